// The audible delivery method of a recipient ("audible", 4): a sound name
// and a volume (1 to 10) for each of down, up, alarm, warning, OK and
// trap. New: "Klaxon" for down and "Yahoo!" for up, the rest empty, all
// at volume 10. An empty name means no sound for that event.
//
// Volumes stored on the older 0-to-256 scale are converted on the way in
// (ConvertVolume). This program plays no sounds: a delivery plays nothing
// and reports no error.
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

protected:
    ~CSoundNotifier() override = default;

private:
    Str255 itsSounds[kSoundCount] = {};
    SInt16 itsVolumes[kSoundCount] = {10, 10, 10, 10, 10, 10};
};
