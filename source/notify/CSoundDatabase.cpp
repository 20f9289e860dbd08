/*
 * Builds one list of playable sounds and turns names into files for playing, listing and sending.
 * ISoundDatabase prepares the folder, adds the built-in sounds from the resources and then has
 * LoadSoundFiles add the folder's files. PlaySound and SaveSound both go through FindSoundByName
 * and FileOf, so they agree on which file a name means. Entries are only appended and the search
 * stops at the first match, so a built-in sound wins over a file of the same name.
 */
#include "CSoundDatabase.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "CSoundNotifier.h"
#include "CTQPrefs.h"
#include "RTQDaemonConfig.h"
#include "UResource.h"
#include "USharedAccess.h"
#include "UString.h"
#include "UTQGlobals.h"
#include "XFile.h"
#include "XMemory.h"
#include "XSoundPlayer.h"

CSoundDatabase* gSoundDatabase = nullptr;

namespace {

// The sizes are compared first because this form of std::equal reads as many characters of b as a
// has.
bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return tolower(x) == tolower(y); });
}

constexpr char kBuiltinSuffix[] = ".au";

}  // namespace

void CSoundDatabase::ISoundDatabase(const std::string& folder) {
    itsFolder = folder;
    // With no path and no gPrefs the folder stays empty: the folder work and LoadSoundFiles are
    // skipped, and only the resource names are listed.
    if (itsFolder.empty() && gPrefs != nullptr) {
        XFile sounds;
        gPrefs->GetPrefFolderItem("Sounds"_p, &sounds);
        XString path("");
        sounds.GetFullPath(&path);
        itsFolder.assign(path.GetCStr(), path.GetLength());
    }
    if (!itsFolder.empty()) {
        XFile sounds(itsFolder.c_str());
        try {
            // Made as every folder of the settings folder is (0700, 0770
            // with a group); one found keeps the access it has.
            if (!sounds.Exists()) XThrowIfError(USharedAccess::MakeFolder(&sounds, USharedAccess::FolderMode()));
            // Our own built-in sounds as files of the folder, for the
            // player and for remote clients; a file of that name already
            // there (the user's) is kept.
            UResource::ExpandIntoDirectory(kSoundType, &sounds);
        } catch (...) {
            // A folder that can't be made or filled is logged, and the list is still built.
            XCatchLog();
        }
    }
    UResource::DoForAppResources1(
        kSoundType,
        [](Handle h, void* me) {
            Str255 name;
            UResource::LookupResourceName(h, name);
            std::string text = UString::PToStd(name);
            // n is 3, without the terminating zero: "Klaxon.au" is listed as "Klaxon", while a
            // resource named just ".au" or lacking the suffix is passed over.
            const size_t n = sizeof kBuiltinSuffix - 1;
            if (text.size() > n && text.compare(text.size() - n, n, kBuiltinSuffix) == 0)
                static_cast<CSoundDatabase*>(me)->AddSound(text.substr(0, text.size() - n), kBuiltin);
        },
        this);
    LoadSoundFiles();
}

void CSoundDatabase::LoadSoundFiles() {
    if (itsFolder.empty()) return;
    int dir = open(itsFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = dir < 0 ? nullptr : fdopendir(dir);
    if (listing == nullptr) {
        // A failed fdopendir leaves the descriptor with us; a successful one hands it to listing,
        // and closedir then closes both.
        if (dir >= 0) close(dir);
        gDebug->Printf("Error %ld loading sounds from folder.\r", SInt32(errno));
        return;
    }
    std::vector<std::string> names;
    while (dirent* e = readdir(listing)) {
        std::string name = e->d_name;
        // A longer name could not be asked for, since callers pass Pascal strings of at most 255
        // characters.
        if (name.empty() || name[0] == '.' || name.size() > 255) continue;
        struct stat st;
        // Only regular files of the folder itself: never behind a link.
        if (fstatat(dirfd(listing), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        names.push_back(name);
    }
    closedir(listing);
    // readdir promises no order; sorting by bytes keeps the list the same for the same files,
    // "Zoo" before "alarm".
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) AddSound(name, kSoundFile);
}

void CSoundDatabase::AddSound(const std::string& name, SoundEntryType type) { itsEntries.push_back({name, type}); }

// The result is one above the index, so callers test for a negative and then subtract 1.
SInt32 CSoundDatabase::FindSoundByName(const std::string& name) const {
    for (size_t i = 0; i < itsEntries.size(); ++i)
        if (SameName(itsEntries[i].name, name)) return SInt32(i + 1);
    return -1;
}

std::string CSoundDatabase::FileOf(const Entry& entry) const {
    return itsFolder + "/" + entry.name + (entry.type == kBuiltin ? kBuiltinSuffix : "");
}

SInt16 CSoundDatabase::PlaySound(const unsigned char* name, SInt32 volume) {
    SInt32 i = FindSoundByName(UString::PToStd(name));
    if (i < 0) {
        gDebug->Printf("CSoundDatabase: Sound %#s not found.\r", name);
        return kErrNotFound;
    }
    const Entry& entry = itsEntries[size_t(i - 1)];
    if (entry.type != kBuiltin && entry.type != kSoundFile) return kErrNotFound;
    return SInt16(XSoundPlayer::Play(FileOf(entry), volume));
}

void CSoundDatabase::PlayBuiltinSoundResource(const unsigned char* name) {
    // The entry is made on the spot, not looked up, so the list plays no part; the player's answer
    // is dropped.
    Entry entry{UString::PToStd(name), kBuiltin};
    XSoundPlayer::Play(FileOf(entry), kDefaultVolume);
}

Handle CSoundDatabase::BuildSoundList() const {
    std::string text;
    for (const Entry& e : itsEntries) text += e.name + "\r";
    Handle h = XNewHandle(text.data(), SInt32(text.size()));
    XThrowIfNULL(h);
    return h;
}

Handle CSoundDatabase::SaveSound(const unsigned char* name) const {
    SInt32 i = FindSoundByName(UString::PToStd(name));
    // A built-in sound is sent as the file it was expanded into.
    if (i < 0 || (itsEntries[size_t(i - 1)].type != kSoundFile && itsEntries[size_t(i - 1)].type != kBuiltin))
        return nullptr;
    const std::string path = FileOf(itsEntries[size_t(i - 1)]);
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return nullptr;
    Handle h = nullptr;
    struct stat st;
    // Checked on the open descriptor, so size and type belong to the very file being read.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        if (st.st_size > kMaxSoundFile) {
            gDebug->Printf("CSoundDatabase: Sound %#s is larger than 16 MB; not sent.\r", name);
        } else {
            h = XNewHandle(SInt32(st.st_size));
            if (h != nullptr) {
                SInt32 done = 0;
                // read may return less than asked, so it is repeated. An error or an early end
                // leaves done short; the partial handle is then freed and the answer is NULL.
                while (done < SInt32(st.st_size)) {
                    ssize_t n = read(fd, *h + done, size_t(st.st_size - done));
                    if (n <= 0) break;
                    done += SInt32(n);
                }
                if (done != SInt32(st.st_size)) XForgetHandle(&h);
            }
        }
    }
    close(fd);
    return h;
}

void CSoundDatabase::InstallInServerCore() {
    UTQGlobals::Subsystem steps;
    steps.make = [] {
        if (gDaemonConfig) XSoundPlayer::SetCommand(gDaemonConfig->GetSoundCommand());
        CSoundNotifier::LoadPrefSettings();
        gSoundDatabase = New<CSoundDatabase>(&CSoundDatabase::ISoundDatabase, std::string());
    };
    steps.dispose = [] {
        // The player is stopped before the database goes; CSoundNotifier tests gSoundDatabase
        // before using it.
        XSoundPlayer::Stop();
        CObject::ForgetCObject(&gSoundDatabase);
    };
    UTQGlobals::InstallSubsystem(UTQGlobals::kSoundDatabase, steps);
}
