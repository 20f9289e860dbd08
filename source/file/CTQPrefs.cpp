// The preference store over the preferences file and the shipped defaults.
#include "CTQPrefs.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "CResFile.h"
#include "RTQDaemonConfig.h"
#include "SKHandleLock.h"
#include "UFileError.h"
#include "UPosix.h"
#include "UPrintf.h"
#include "UStandardAlert.h"
#include "UWholeFile.h"
#include "USharedAccess.h"
#include "UString.h"
#include "XByteOrder.h"
#include "XFileHandle.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {

constexpr const unsigned char* kSettingsFolderName = "Topowatcher Settings"_p;
constexpr const unsigned char* kOldSettingsFolderName = "Topowatcher Folder"_p;
constexpr const unsigned char* kPrefFileName = "Topowatcher Prefs"_p;
constexpr const unsigned char* kMapsFolderName = "Maps"_p;
// The built-in sounds are written into it at each start.
constexpr const unsigned char* kSoundsFolderName = "Sounds"_p;
constexpr const unsigned char* kInstallCacheName = "Topowatcher Install Cache"_p;
constexpr OSType kPrefFileCreator = FourCC("????");  // the daemon's
constexpr OSType kPrefFileType = FourCC("pref");
constexpr OSType kMapCreator = FourCC("tQ!r");
constexpr OSType kMapFileType = FourCC("tQdd");
constexpr OSType kInstallCacheType = FourCC("tQic");
constexpr SInt16 kFirstCacheID = 128;
constexpr SInt16 kAlertFileInUse = 1020;
constexpr SInt16 kAlertCantOpen = 1038;

template <typename... Args>
void Log(const char* format, const Args&... args) {
    if (gDebug) gDebug->Printf(format, args...);
}

// The whole contents of a file as a new block.
Handle ReadWholeFile(const XFile* file) {
    XFileHandle in;
    in.Open(file, "r");
    SInt32 length = in.GetLength();
    Handle h = XNewHandle(length);
    XThrowIfNULL(h);
    SKHandleLock lock(h);
    for (SInt32 done = 0; done < length;) {
        SInt32 n = in.Read(*h + done, length - done);
        if (n == 0) {  // the file shrank meanwhile
            XDisposeHandle(h);
            XThrow(kErrResNotFound);
        }
        done += n;
    }
    return h;
}

// Every map of a new installation: aliases resolved, each file typed as a
// map document (a no-op on this file system). Always goes on.
class MapFolderVisitor : public XFileVisitor {
public:
    Boolean Visit(XFile* file) override {
        XFile target(*file);
        target.ResolveAlias();
        if (target.IsFile()) target.SetMacFileType(kMapCreator, kMapFileType);
        return FALSE;
    }
};

// Packs each file of a folder into a resource file as a 'Maps' resource
// named by the file.
class FlattenVisitor : public XFileVisitor {
public:
    explicit FlattenVisitor(CResFile* out) : itsOut(out) {
        itsSkipDirectories = 1;
        itsSkipInvisible = 1;
    }
    Boolean Visit(XFile* file) override {
        Handle h = ReadWholeFile(file);
        Str255 name;
        file->GetName(name);
        try {
            itsOut->PutResource(CTQPrefs::kMapsType, itsNextID++, h, name);
        } catch (...) {
            XDisposeHandle(h);
            throw;
        }
        XDisposeHandle(h);
        return FALSE;
    }

private:
    CResFile* itsOut;
    SInt16 itsNextID = kFirstCacheID;
};

// For a plain file or folder owned by the real user: the group (when one
// is named), then the permissions given as text; 0 or an error number.
SInt32 SetSharedPermsOn(int fd, const unsigned char* group, const unsigned char* permissions) {
    struct stat info;
    if (fstat(fd, &info) != 0) return errno;
    if (info.st_uid != UPosix::Getuid()) return 0;
    if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) return kErrNotAFile;
    // The group first: the permissions then grant access to it alone.
    if (group[0] != 0) {
        char name[256];
        UString::CopyPStringToC(group, name);
        struct group* entry = getgrnam(name);
        if (entry == nullptr) return kErrParam;
        if (fchown(fd, uid_t(-1), entry->gr_gid) != 0) return errno;
    }
    static const mode_t kBits[9] = {0400, 0200, 0100, 040, 020, 010, 04, 02, 01};
    static const char kLetters[] = "rwxrwxrwx";
    mode_t mode = 0;
    for (int i = 0; i < 9 && i < permissions[0]; ++i)
        if (permissions[i + 1] == kLetters[i]) mode |= kBits[i];
    return fchmod(fd, mode) != 0 ? errno : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Start and end

void CTQPrefs::ITQPrefs(const XFile* defaults) {
    itsPrefFile = nullptr;
    itsDefaultPrefFile = nullptr;
    itsFirstTime = FALSE;
    itsOverrideSharedPrefs = FALSE;
    itsCreatedSharedPrefs = FALSE;
    XFile prefFile;
    try {
        GetPrefFile(&prefFile);
        OpenPrefFile(&prefFile);
    } catch (...) {
        FailStart(&prefFile);
    }
    // Holding the lock, this program is the one writer of its settings: a
    // temporary file there, among the maps or among the sounds was left by
    // a write that a kill or crash cut short, and no later start would ever
    // remove it.
    XFile folder;
    if (prefFile.GetParent(&folder))
        UWholeFile::RemoveLeftoverTemporaries(&folder, {kMapsFolderName, kSoundsFolderName});
    XFile defaultsFile;
    if (defaults) defaultsFile = *defaults;
    itsDefaultPrefFile = New<CResFile>(&CResFile::IResFile, defaults ? &defaultsFile : nullptr);
    // A resource file of its own may be changed by the tools that prepare
    // defaults; the program's own resources open read-only whatever is asked.
    itsDefaultPrefFile->Open(defaults ? CFile::kReadWritePermission : CFile::kReadPermission);
    gPrefsReader = this;
}

void CTQPrefs::OpenPrefFile(const XFile* prefFile) {
    itsPrefFile = New<CResFile>(&CResFile::IResFile, nullptr);
    itsPrefFile->SpecifyFile(prefFile);
    if (!prefFile->Exists()) {
        // Shared with the group alone from its first moment; the empty
        // resource map goes in after that.
        itsPrefFile->CreateShared(kPrefFileCreator, kPrefFileType);
        itsPrefFile->CreateNew(kPrefFileCreator, kPrefFileType);
        itsFirstTime = TRUE;
    }
    itsPrefFile->Open(CFile::kReadWritePermission);
    // Opening succeeds even when another program holds the write lock;
    // then that program owns these settings and this one may not start.
    if (!IsLockedBySelf()) XThrow(kErrFileOpenForWriting);
}

void CTQPrefs::FailStart(const XFile* prefFile) {
    SInt32 err = XCaughtException();
    if (err == kErrFileOpenForWriting) {
        UStandardAlert::MessageAlert(0, kAlertFileInUse);
    } else {
        UStandardAlert::SetAlertString1(err);
        UStandardAlert::MessageAlert(0, kAlertCantOpen);
    }
    // The operator needs the file and the reason; where in the code it
    // failed is in the debug output's exception lines.
    // Without a file found, the one the configuration asks for.
    std::string where;
    if (prefFile->IsValid()) {
        XString path(256);
        prefFile->GetFullPath(&path);
        where = path.GetCStr();
    } else if (gDaemonConfig) {
        char name[256];
        UString::CopyPStringToC(kPrefFileName, name);
        where = std::string(gDaemonConfig->GetSettingsFolder()) + "/" + name;
    }
    std::string message = "Preference file";
    if (!where.empty()) message += " \"" + where + "\"";
    std::string reason = FailureReason(err);
    // Which program: the operator stops it, or starts this one elsewhere.
    SInt32 holder = 0;
    std::string command;
    if (err == kErrFileOpenForWriting && !where.empty() && UPosix::FindFileHolder(where.c_str(), &holder, &command))
        reason = "another program (" + (command.empty() ? std::string("pid ") : command + ", pid ") +
                 std::to_string(holder) + ") holds these settings";
    message += " can't be opened or created: " + reason + ". (error " + std::to_string(err) + ")";
    XExitProcess(message.c_str());
}

std::string CTQPrefs::FailureReason(SInt32 err) {
    switch (err) {
        case kErrFileOpenForWriting: return "another program holds these settings";
        // What the resource file's checks throw for a header or map that
        // does not add up.
        case kErrResNotFound: return "it is not a preferences file (damaged, or a file of another kind)";
        case kErrFileNotFound: return "its folder could not be found or made";
        default: return UFileError::Text(err);
    }
}

void CTQPrefs::Dispose() {
    if (gPrefsReader == this) gPrefsReader = nullptr;
    // Closing writes what is still pending.
    ForgetCObject(&itsPrefFile);
    ForgetCObject(&itsDefaultPrefFile);
    CObject::Dispose();
}

// ---------------------------------------------------------------------------
// Finding the preferences file

void CTQPrefs::GetPrefFile(XFile* prefFile) {
    if (gDaemonConfig) {
        try {
            XFile folder(gDaemonConfig->GetSettingsFolder());
            if (!folder.Exists()) XThrowIfError(USharedAccess::MakeFolder(&folder, USharedAccess::FolderMode()));
            if (folder.IsDirectory()) {
                prefFile->SpecifyFile(&folder, kPrefFileName);
                return;
            }
        } catch (...) {
            XCatchLog();
        }
    }
    GetPrefFileMacOSX(prefFile);
}

// The search through the standard folders. Here every standard folder is
// the program's own, so the first step finds what the others would.
void CTQPrefs::GetPrefFileMacOSX(XFile* prefFile) {
    for (const unsigned char* name : {kSettingsFolderName, kOldSettingsFolderName}) {
        XFile folder(XFile::kApplicationDirectory, name);
        XFile file(&folder, kPrefFileName);
        if (folder.IsDirectory() && file.Exists()) {
            *prefFile = file;
            return;
        }
    }
    try {
        XFile folder(XFile::kPreferencesDirectory, kSettingsFolderName);
        XFile file(&folder, kPrefFileName);
        if (folder.IsDirectory() && file.Exists()) {
            XFile shared(XFile::kApplicationSupportDirectory, kSettingsFolderName);
            if (shared.IsDirectory() && !shared.EqualFile(&folder)) {
                itsOverrideSharedPrefs = TRUE;
                Log("CTQPrefs::GetPrefFileMacOSX - itsOverrideSharedPrefs = true.\r");
            }
            *prefFile = file;
            return;
        }
    } catch (...) {
        XCatchLog();
    }
    try {
        XFile folder(XFile::kApplicationSupportDirectory, kSettingsFolderName);
        if (!folder.Exists()) XThrowIfError(USharedAccess::MakeFolder(&folder, USharedAccess::FolderMode()));
        if (folder.IsDirectory()) {
            prefFile->SpecifyFile(&folder, kPrefFileName);
            itsCreatedSharedPrefs = TRUE;
            return;
        }
    } catch (...) {
        XCatchLog();
    }
    try {
        XFile folder(XFile::kPreferencesDirectory, kSettingsFolderName);
        folder.CreateDirectory();
        prefFile->SpecifyFile(&folder, kPrefFileName);
        return;
    } catch (...) {
        XCatchLog();
    }
    Log("Failed to create 'Topowatcher Settings' folder!\r");
    XThrow(kErrFileNotFound);
}

// ---------------------------------------------------------------------------
// Reading and writing values

SInt32 CTQPrefs::GetPref(SInt16 number, void* buffer, SInt32* length) {
    XAssert(buffer);
    XAssert(length);
    SInt32 count = 0;
    if (*length > 0 && itsPrefFile && itsPrefFile->IsOpen())
        count = itsPrefFile->GetResourcePtr(kPrefType, number, buffer, *length);
    // An empty value counts as missing: the default shows through.
    if (count == 0) return GetDefaultPref(number, buffer, length);
    *length = count;
    return count;
}

SInt32 CTQPrefs::GetDefaultPref(SInt16 number, void* buffer, SInt32* length) {
    XAssert(buffer);
    XAssert(length);
    SInt32 count = 0;
    if (*length > 0 && itsDefaultPrefFile && itsDefaultPrefFile->IsOpen())
        count = itsDefaultPrefFile->GetResourcePtr(kPrefType, number, buffer, *length);
    *length = count;
    return count;
}

void CTQPrefs::SetPref(SInt16 number, const void* bytes, SInt32 length) {
    XAssert(length >= 0);
    XAssert(bytes || length == 0);
    if (!itsPrefFile || !itsPrefFile->IsOpen()) return;
    itsPrefFile->PutResourcePtr(kPrefType, number, bytes, length, nullptr);
}

Boolean CTQPrefs::GetPrefBoolean(SInt16 number) {
    UInt8 value = 0;
    SInt32 length = 1;
    GetPref(number, &value, &length);
    return value != 0;
}

void CTQPrefs::SetPrefBoolean(SInt16 number, Boolean value) {
    UInt8 stored = value ? 0xFF : 0;
    SetPref(number, &stored, 1);
}

SInt16 CTQPrefs::GetPrefShort(SInt16 number) {
    unsigned char bytes[2] = {0, 0};
    SInt32 length = 2;
    GetPref(number, bytes, &length);
    return SInt16(GetBE16(bytes));
}

void CTQPrefs::SetPrefShort(SInt16 number, SInt16 value) {
    unsigned char bytes[2];
    PutBE16(bytes, UInt16(value));
    SetPref(number, bytes, 2);
}

SInt32 CTQPrefs::GetPrefLong(SInt16 number) {
    unsigned char bytes[4] = {0, 0, 0, 0};
    SInt32 length = 4;
    GetPref(number, bytes, &length);
    return SInt32(GetBE32(bytes));
}

void CTQPrefs::SetPrefLong(SInt16 number, SInt32 value) {
    unsigned char bytes[4];
    PutBE32(bytes, UInt32(value));
    SetPref(number, bytes, 4);
}

namespace {

// A stored string may claim more characters than it holds, or more than
// fitted: the length byte never reaches past what was copied.
void ClampString(unsigned char* str, SInt32 count) {
    if (count == 0)
        str[0] = 0;
    else if (str[0] > count - 1)
        str[0] = UInt8(count - 1);
}

}  // namespace

void CTQPrefs::GetPrefString(SInt16 number, unsigned char* str) {
    XAssert(str);
    SInt32 length = sizeof(Str255);
    ClampString(str, GetPref(number, str, &length));
}

void CTQPrefs::GetDefaultPrefString(SInt16 number, unsigned char* str) {
    XAssert(str);
    SInt32 length = sizeof(Str255);
    ClampString(str, GetDefaultPref(number, str, &length));
}

void CTQPrefs::SetPrefString(SInt16 number, const unsigned char* str) {
    XAssert(str);
    SetPref(number, str, SInt32(str[0]) + 1);
}

void CTQPrefs::GetPrefRect(SInt16 number, Rect* rect) {
    XAssert(rect);
    unsigned char bytes[8] = {};
    SInt32 length = 8;
    GetPref(number, bytes, &length);
    rect->top = SInt16(GetBE16(bytes));
    rect->left = SInt16(GetBE16(bytes + 2));
    rect->bottom = SInt16(GetBE16(bytes + 4));
    rect->right = SInt16(GetBE16(bytes + 6));
}

void CTQPrefs::SetPrefRect(SInt16 number, const Rect* rect) {
    XAssert(rect);
    unsigned char bytes[8];
    PutBE16(bytes, UInt16(rect->top));
    PutBE16(bytes + 2, UInt16(rect->left));
    PutBE16(bytes + 4, UInt16(rect->bottom));
    PutBE16(bytes + 6, UInt16(rect->right));
    SetPref(number, bytes, 8);
}

namespace {

// The resource as a new block, NULL when missing or empty.
Handle NonEmptyResource(CResFile* file, ResType type, SInt16 number) {
    if (!file || !file->IsOpen()) return nullptr;
    Handle h = file->GetResource(type, number);
    if (h && XGetHandleSize(h) == 0) {
        XDisposeHandle(h);
        h = nullptr;
    }
    return h;
}

}  // namespace

Handle CTQPrefs::GetPrefHandle(SInt16 number) {
    Handle h = NonEmptyResource(itsPrefFile, kPrefType, number);
    return h ? h : GetDefaultPrefHandle(number);
}

Handle CTQPrefs::GetDefaultPrefHandle(SInt16 number) {
    return NonEmptyResource(itsDefaultPrefFile, kPrefType, number);
}

void CTQPrefs::SetPrefHandle(SInt16 number, Handle block) {
    if (!block) {
        SetPref(number, nullptr, 0);
        return;
    }
    SKHandleLock lock(block);
    SetPref(number, *block, XGetHandleSize(block));
}

void CTQPrefs::SetDefaultPref(SInt16 number, const void* ptr, SInt32 length) {
    XAssert(ptr);
    XAssert(length >= 0);
    XAssert(itsDefaultPrefFile);
    itsDefaultPrefFile->PutResourcePtr(kPrefType, number, ptr, length, nullptr);
}

void CTQPrefs::SetDefaultPrefString(SInt16 number, const unsigned char* str) {
    XAssert(str);
    SetDefaultPref(number, str, SInt32(str[0]) + 1);
}

void CTQPrefs::SetDefaultPrefHandle(SInt16 number, Handle block) {
    static const char kNothing = 0;
    if (!block) {
        SetDefaultPref(number, &kNothing, 0);
        return;
    }
    SKHandleLock lock(block);
    SetDefaultPref(number, *block, XGetHandleSize(block));
}

void CTQPrefs::WritePrefsToDisk() {
    if (itsPrefFile && itsPrefFile->IsOpen()) itsPrefFile->Update();
}

// ---------------------------------------------------------------------------
// Folders, permissions and the lock

void CTQPrefs::GetPrefFolderItem(const unsigned char* name, XFile* file) {
    XAssert(itsPrefFile);
    XAssert(name);
    XAssert(file);
    XFile prefFile, folder;
    itsPrefFile->GetFile(&prefFile);
    if (!prefFile.GetParent(&folder)) XThrow(kErrParam);
    file->SpecifyFile(&folder, name);
}

Boolean CTQPrefs::LocateSharedFolder(const unsigned char* name, XFile* folder) {
    GetPrefFolderItem(name, folder);
    if (!folder->Exists() && USharedAccess::MakeFolder(folder, USharedAccess::FolderMode()) != 0) return FALSE;
    return folder->LocateDirectory(FALSE);
}

void CTQPrefs::GetApplFolderItem(const unsigned char* name, XFile* file) {
    XAssert(name);
    XAssert(file);
    file->SpecifyFile(XFile::kApplicationDirectory, name);
}

void CTQPrefs::SetSharedFilePerms(const XFile* file, const unsigned char* permissions) {
    XAssert(file);
    XAssert(permissions);
    Str255 group;
    group[0] = 0;
    if (gDaemonConfig) UString::CopyCStringToP(gDaemonConfig->GetGroup(), group, 255);
    try {
        // On a descriptor of the item itself: a link is refused, never
        // followed, and no FIFO holds the open up.
        XString path(256);
        file->GetFullPath(&path);
        int fd = open(path.GetCStr(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) XThrow(errno);
        SInt32 err = SetSharedPermsOn(fd, group, permissions);
        close(fd);
        XThrowIfError(err);
    } catch (...) {
        Str255 name;
        file->GetName(name);
        Log("Caught exception in CTQPrefs::SetShareFilePerms: file = %#s, group = %#s, perms = %#s\r",
            static_cast<const unsigned char*>(name), static_cast<const unsigned char*>(group), permissions);
    }
}

Boolean CTQPrefs::IsLockedBySelf() {
    return itsPrefFile && itsPrefFile->IsOpen() && itsPrefFile->GetBundle()->HasWriteLock();
}

Boolean CTQPrefs::IsPrefFileStillLocked(CTQPrefs* store) {
    try {
        if (!gDaemonConfig) return FALSE;
        XFile folder(gDaemonConfig->GetSettingsFolder());
        if (!folder.IsDirectory()) return FALSE;
        XFile prefFile(&folder, kPrefFileName);
        if (!prefFile.IsFile()) return FALSE;
        // While this store holds the lock no other open file can; and this
        // process's own lock would answer the question below.
        if (store && store->IsLockedBySelf() && store->itsPrefFile->SameFile(&prefFile)) return FALSE;
        // Asking takes no lock, so the other program never finds the file
        // locked by the question; closing this descriptor leaves this
        // process's locks alone.
        XFileHandle handle;
        handle.Open(&prefFile, "r");
        return !handle.CanWriteLock();
    } catch (...) {
        XCatchLog();
        return FALSE;
    }
}

// ---------------------------------------------------------------------------
// Start-up maps

void CTQPrefs::ExpandMapFiles() {
    XAssert(itsDefaultPrefFile);
    XFile maps;
    GetPrefFolderItem(kMapsFolderName, &maps);
    if (maps.IsDirectory()) return;
    if (maps.Exists() || maps.IsSymbolicLink()) {
        XFile aside(maps);
        aside.GenerateUniqueFileName();
        Str255 asideName;
        aside.GetName(asideName);
        maps.Rename(asideName);
    }
    UWholeFile::MakeFilledFolder(&maps, [this](XFile* partial) {
        SInt16 count = itsDefaultPrefFile->CountResources(kMapsType);
        for (SInt16 index = 1; index <= count; ++index) {
            Str255 name;
            SInt16 id = itsDefaultPrefFile->GetIndResourceID(kMapsType, index, name);
            // The name becomes a file name: one name in this folder, nothing else.
            if (!XFile::IsLegalFileName(name)) {
                Log("CTQPrefs::ExpandMapFiles - map %d has no usable file name\r", id);
                continue;
            }
            XFile file(partial, name);
            if (file.Exists() || file.IsSymbolicLink()) continue;
            Handle h = itsDefaultPrefFile->GetResource(kMapsType, id);
            if (!h) continue;
            try {
                SKHandleLock lock(h);
                // Maps hold SNMP communities: the access of the preferences.
                UWholeFile::WriteNew(&file, *h, XGetHandleSize(h), USharedAccess::FileMode());
            } catch (...) {
                XDisposeHandle(h);
                throw;
            }
            XDisposeHandle(h);
        }
    });
    MapFolderVisitor visitor;
    maps.DoForFiles(&visitor);
}

void CTQPrefs::CompressMapFiles() {
    try {
        XFile maps, cache;
        GetPrefFolderItem(kMapsFolderName, &maps);
        GetApplFolderItem(kInstallCacheName, &cache);
        // A fresh cache: a map taken out of the folder must not stay in it.
        if (cache.Exists()) cache.Delete();
        CResFile* out = CResFile::OpenOutputFile(&cache, kMapCreator, kInstallCacheType);
        try {
            FlattenVisitor visitor(out);
            maps.DoForFiles(&visitor);
            out->Update();
        } catch (...) {
            out->Dispose();
            throw;
        }
        out->Dispose();
    } catch (...) {
        SInt32 err = XCaughtException();
        Log("FlattenDirectory failed: err = %ld\r", err);
    }
}
