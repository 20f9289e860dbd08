// The audible delivery method of a recipient ("audible", 4): a sound name
// and a volume (1 to 10) for each of down, up, alarm, warning, OK and
// trap. New: "Klaxon" for down and "Yahoo!" for up, the rest empty, all
// at volume 10. An empty name means no sound for that event.
//
// Volumes stored on the older 0-to-256 scale are converted on the way in
// (ConvertVolume). A delivery plays the event's sound through the sound
// database (down 1, up 2, alarm 4, warning 8, OK 16, trap 256; any other
// event and a test notification play nothing), at most once per 3 seconds
// for the same name, and only while sounds are on (preference 1675 holds
// "off"). Without a configured player nothing is heard and the answer is
// 0; an unknown sound answers -43.
//
// XML: "<audible" and per event "down='Klaxon'", "down_vol='5'" or both
// (an empty name at volume 10 writes nothing), then "/>". The sound-set
// form for remote clients names each sound, "Klaxon" and "Yahoo!" with
// ".au" appended.
#pragma once

#include "CUserNotifier.h"

class CSoundNotifier : public CUserNotifier {
public:
    enum SoundEvent : SInt32 { kDown = 0, kUp, kAlarm, kWarning, kOK, kTrap, kSoundCount };

    void ISoundNotifier();
    SInt16 Notify(const unsigned char* userName, CUserMessage* message) override;
    void SaveXML(CStream* stream) override;
    void SaveSoundSetXML(CStream* stream, UInt32 userID) const;
    Boolean LoadXML(RXMLAttrList* attrs);
    void CopyNotifier(const CSoundNotifier* other);

    void GetSound(SoundEvent which, unsigned char* out) const;
    void SetSound(SoundEvent which, const unsigned char* name);
    SInt16 GetVolume(SoundEvent which) const { return itsVolumes[which]; }
    // Stores ConvertVolume(volume).
    void SetVolume(SoundEvent which, SInt32 volume);
    // 0 or less: 1; 1..10 stay; above: the smallest volume whose platform
    // level reaches it, 10 when none.
    static SInt16 ConvertVolume(SInt32 volume);
    // The platform scale (0 to 256) of a 1-to-10 volume, clamped.
    static SInt32 NormalizeVolume(SInt32 volume);

    enum : SInt16 { kPrefSoundsOff = 1675 };
    static constexpr UInt32 kRepeatTicks = 180;
    static Boolean IsSoundOn() { return cSoundOn; }
    static void SetSoundOn(Boolean on) { cSoundOn = on; }
    static void LoadPrefSettings();
    static void SavePrefSettings();
    // The recipient's sound for an event bit; 0 when none is played.
    SInt16 TestSound(UInt16 event);
    static SInt16 PlayAsyncSound(const unsigned char* name, SInt32 volume);
    static void PlayScream();
    // The next sound plays whatever played last (the tick count alone
    // would not do in the first 3 seconds of the program).
    static void ResetAsyncSoundTimer() {
        cLastSoundTickCount = 0;
        cLastSoundName[0] = 0;
    }

protected:
    ~CSoundNotifier() override = default;

private:
    Str255 itsSounds[kSoundCount] = {};
    SInt16 itsVolumes[kSoundCount] = {10, 10, 10, 10, 10, 10};

    static inline Boolean cSoundOn = TRUE;
    static inline Str255 cLastSoundName = {0};
    static inline UInt32 cLastSoundTickCount = 0;
};
