// Every sound the program can play, by name (one instance, gSoundDatabase):
// the built-in sounds "Klaxon", "Yahoo!" and "Scream" (type 0; shipped as
// our own .au files, resources 'Snds' 128-130, expanded into the settings
// folder's "Sounds" folder as "<name>.au" when missing) and the files of
// that folder (type 2, by file name). Only regular files count: dot-files,
// symbolic links and folders are passed over. The list is built once.
//
// Playing goes to the configured sound command (XSoundPlayer); without one
// nothing is played and the answer is 0. An unknown name answers -43 with
// a debug line. SaveSound hands a remote client the bytes of a file of the
// folder, a built-in sound's those of the file it was expanded into (at
// most 16 MB; larger ones give NULL).
//
// Sound-set names reach XML only escaped (see CSoundNotifier). Main thread
// only.
#pragma once

#include <string>
#include <vector>

#include "CObject.h"

class CSoundDatabase : public CObject {
public:
    enum SoundEntryType : SInt32 { kBuiltin = 0, kResourceFile = 1, kSoundFile = 2, kUserFile = 3, kSystemFile = 4 };
    static constexpr ResType kSoundType = FourCC("Snds");
    static constexpr SInt32 kMaxSoundFile = 16 * 1024 * 1024;
    enum : SInt16 { kErrNotFound = -43 };
    enum : SInt32 { kDefaultVolume = 256 };

    // The list, from the program's resources and `folder` (made when
    // missing). An empty folder path takes the settings folder's "Sounds".
    void ISoundDatabase(const std::string& folder = "");

    void AddSound(const std::string& name, SoundEntryType type);
    // 1-based, by name without regard to case; -1 when none.
    SInt32 FindSoundByName(const std::string& name) const;
    // volume on the 0-to-256 scale.
    SInt16 PlaySound(const unsigned char* name, SInt32 volume);
    void PlayBuiltinSoundResource(const unsigned char* name);
    // Every name followed by CR, in list order; a new handle.
    Handle BuildSoundList() const;
    // The file's bytes in a new handle, or NULL.
    Handle SaveSound(const unsigned char* name) const;
    const std::string& GetFolder() const { return itsFolder; }
    SInt32 GetCount() const { return SInt32(itsEntries.size()); }

    static void InstallInServerCore();

protected:
    ~CSoundDatabase() override = default;

private:
    struct Entry {
        std::string name;
        SoundEntryType type;
    };
    void LoadSoundFiles();
    // The file that plays the entry.
    std::string FileOf(const Entry& entry) const;

    std::vector<Entry> itsEntries;
    std::string itsFolder;
};

extern CSoundDatabase* gSoundDatabase;
