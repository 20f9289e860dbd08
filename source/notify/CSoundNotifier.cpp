/*
 * Chooses the sound and volume for an event and hands them to gSoundDatabase. Notify passes the
 * message's event to TestSound, which picks the slot; PlayAsyncSound then drops quick repeats and
 * turns the 1-to-10 volume into the player's scale. The on/off switch and the last name and time
 * are static, so a repeat is dropped even when another recipient caused the first one. Names and
 * volumes are kept per event and saved as XML attributes named from kWords, which LoadXML reads
 * back.
 */
#include "CSoundNotifier.h"

#include "CSoundDatabase.h"
#include "CStream.h"
#include "CUserMessage.h"
#include "XDateTime.h"
#include "XPrefsReader.h"
#include "RXMLParser.h"
#include "UString.h"

namespace {

// Indexed by SoundEvent, so the order must follow that enum.
const char* const kWords[CSoundNotifier::kSoundCount] = {"down", "up", "alarm", "warning", "okay", "trap"};
const unsigned char kEmpty[1] = {0};
// Tenths of 256, rounded: 3 gives 77 (76.8). Index 0 is not reached, since both conversions stay
// within 1 to 10.
const SInt32 kVolumes[11] = {0, 26, 51, 77, 102, 128, 154, 179, 205, 230, 256};

}  // namespace

void CSoundNotifier::ISoundNotifier() {
    SetSound(kDown, "Klaxon"_p);
    SetSound(kUp, "Yahoo!"_p);
}

SInt16 CSoundNotifier::Notify(const unsigned char*, CUserMessage* message) {
    return message ? TestSound(message->GetEvent()) : 0;
}

SInt16 CSoundNotifier::TestSound(UInt16 event) {
    if (!cSoundOn) return 0;
    SoundEvent which;
    // The value must be exactly one event bit: 3 (1 and 2 together) plays nothing.
    switch (event) {
        case 1: which = kDown; break;
        case 2: which = kUp; break;
        case 4: which = kAlarm; break;
        case 8: which = kWarning; break;
        case 16: which = kOK; break;
        case 256: which = kTrap; break;
        default: return 0;
    }
    return PlayAsyncSound(itsSounds[which], itsVolumes[which]);
}

SInt16 CSoundNotifier::PlayAsyncSound(const unsigned char* name, SInt32 volume) {
    if (name[0] == 0) return 0;
    // Just the last name is kept, so A, B, A in quick succession all play. A dropped repeat
    // doesn't renew the time, so one sound requested without pause is still heard about every 180
    // ticks. The unsigned difference stays right when the tick count wraps.
    if (UString::EqualsCaseInsens(name, cLastSoundName) && XTickCount() - cLastSoundTickCount < kRepeatTicks)
        return 0;
    // Noted before playing, so the repeat of a sound that fails is held back too and answers 0.
    UString::CopyPString(name, cLastSoundName, 255);
    cLastSoundTickCount = XTickCount();
    if (gSoundDatabase == nullptr) return 0;
    return gSoundDatabase->PlaySound(name, NormalizeVolume(volume));
}

void CSoundNotifier::PlayScream() {
    // Goes past the repeat check and leaves the last name and time alone.
    if (cSoundOn && gSoundDatabase != nullptr) gSoundDatabase->PlayBuiltinSoundResource("Scream"_p);
}

void CSoundNotifier::LoadPrefSettings() {
    if (gPrefsReader) cSoundOn = !gPrefsReader->GetPrefBoolean(kPrefSoundsOff);
}

void CSoundNotifier::SavePrefSettings() {
    if (gPrefsReader) gPrefsReader->SetPrefBoolean(kPrefSoundsOff, !cSoundOn);
}

SInt32 CSoundNotifier::NormalizeVolume(SInt32 volume) {
    if (volume <= 0) return kVolumes[1];
    if (volume > 10) return kVolumes[10];
    return kVolumes[volume];
}

void CSoundNotifier::GetSound(SoundEvent which, unsigned char* out) const { UString::CopyPString(itsSounds[which], out); }

void CSoundNotifier::SetSound(SoundEvent which, const unsigned char* name) {
    UString::CopyPString(name, itsSounds[which], 255);
}

void CSoundNotifier::SetVolume(SoundEvent which, SInt32 volume) { itsVolumes[which] = ConvertVolume(volume); }

SInt16 CSoundNotifier::ConvertVolume(SInt32 volume) {
    if (volume <= 0) return 1;
    if (volume <= 10) return SInt16(volume);
    // 200 becomes 8, as level 7 is 179 and level 8 is 205; 300 is above the whole table and
    // becomes 10.
    for (SInt16 i = 1; i <= 10; ++i)
        if (kVolumes[i] >= volume) return i;
    return 10;
}

void CSoundNotifier::CopyNotifier(const CSoundNotifier* other) {
    XAssertText(other, "notifier");
    for (SInt32 i = 0; i < kSoundCount; ++i) {
        UString::CopyPString(other->itsSounds[i], itsSounds[i]);
        itsVolumes[i] = other->itsVolumes[i];
    }
}

Boolean CSoundNotifier::LoadXML(RXMLAttrList* attrs) {
    for (SInt32 i = 0; i < kSoundCount; ++i) {
        unsigned char key[32];
        UString::CopyCStringToP(kWords[i], key, 31);
        const unsigned char* name = attrs->GetAttrValue(key);
        // A missing name clears the slot, a default such as "Klaxon" included, because SaveXML
        // leaves out empty names.
        SetSound(SoundEvent(i), name ? name : kEmpty);
        UString::Printf(key, "%s_vol", kWords[i]);
        const unsigned char* volume = attrs->GetAttrValue(key);
        // Read wide: a huge stored number is a loud old volume, not a
        // negative one.
        UInt32 v = volume ? UString::ParseUnsigned(volume) : 10;
        itsVolumes[i] = ConvertVolume(v > 0x7FFFFFFF ? 0x7FFFFFFF : SInt32(v));
    }
    return TRUE;
}

void CSoundNotifier::SaveXML(CStream* stream) {
    stream->Printf("<audible");
    for (SInt32 i = 0; i < kSoundCount; ++i) {
        Boolean named = itsSounds[i][0] > 0, loud = itsVolumes[i] == 10;
        if (!named && loud) continue;
        if (named) {
            stream->Printf(" %s='", kWords[i]);
            WriteAttrText(stream, itsSounds[i]);
            stream->Printf("'");
        }
        if (!loud) stream->Printf(" %s_vol='%d'", kWords[i], SInt32(itsVolumes[i]));
    }
    stream->Printf("/>");
}

void CSoundNotifier::SaveSoundSetXML(CStream* stream, UInt32 userID) const {
    // The id is in hex: user 26 is written as 's1a'.
    stream->Printf("<soundset id='s%lx'", userID);
    for (SInt32 i = 0; i < kSoundCount; ++i) {
        if (itsSounds[i][0] == 0) continue;
        stream->Printf(" %s='", kWords[i]);
        WriteAttrText(stream, itsSounds[i]);
        if (UString::EqualsCaseInsens(itsSounds[i], "Klaxon"_p) || UString::EqualsCaseInsens(itsSounds[i], "Yahoo!"_p))
            stream->Printf(".au");
        stream->Printf("'");
    }
    stream->Printf("/>");
}
