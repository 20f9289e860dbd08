// File records as a folder path and a name.
#include "UFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "SKPosixPath.h"
#include "TCLSystem.h"
#include "UString.h"
#include "XFile.h"
#include "XFileHandle.h"
#include "XPlatform.h"

namespace {

// The first byte is the length, so the text may hold any byte and needs no terminator.
std::string PString(const unsigned char* s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

// Does not check the length: callers must already have limited the name to what the record's name
// field holds, 63 bytes in MakeFSSpec and IsItemName.
void SetName(FSSpec* fileSpec, const std::string& name) {
    fileSpec->name[0] = UInt8(name.size());
    memcpy(fileSpec->name + 1, name.data(), name.size());
}

// An empty name stands for the folder itself. The root already ends in a slash, so "/" and "tmp"
// give "/tmp", while "/home" and "a" give "/home/a".
std::string PathOf(const FSSpec* fileSpec) {
    std::string folder = fileSpec->folder;
    if (fileSpec->name[0] == 0) return folder;
    if (folder != "/") folder += '/';
    return folder + PString(fileSpec->name);
}

// Turns an errno value into the framework's error code. Callers in this file compare the result
// with kErrFileNotFound to tell a missing item from other failures.
OSErr ErrorOf(int err) { return OSErr(XNormalizeError(UInt32(err))); }

// A single item name: 1 to 63 bytes, no "/" or NUL, not "." or "..".
Boolean IsItemName(const std::string& name) {
    return !name.empty() && name.size() <= 63 && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos && name != "." && name != "..";
}

// Volumes and folder ids, handed out as they are asked for.
std::mutex sTableLock;
// Both tables only grow and are guarded by sTableLock. An index never changes, so an id stays
// valid until the process ends, but it means nothing to another run.
std::vector<dev_t> sVolumes;         // volume -(i + 1)
std::vector<std::string> sFolders;   // folder id kFirstFolderID + i
const SInt32 kFirstFolderID = 16;

SInt16 VolumeOf(dev_t device) {
    std::lock_guard<std::mutex> lock(sTableLock);
    for (size_t i = 0; i < sVolumes.size(); ++i)
        if (sVolumes[i] == device) return SInt16(-SInt32(i) - 1);
    sVolumes.push_back(device);
    // The size is taken after the push, so the first device gets -1 and the second -2, the same
    // values the search above gives for indexes 0 and 1.
    return SInt16(-SInt32(sVolumes.size()));
}

// The id of a folder given by its resolved path.
SInt32 FolderIDOf(const std::string& path) {
    // The root has a fixed id and never enters the table. Other folders count up from 16 in order
    // of first request. The path must come from ResolvePath, or one folder reached by two
    // spellings would get two ids.
    if (path == "/") return UFile::kRootFolderID;
    std::lock_guard<std::mutex> lock(sTableLock);
    for (size_t i = 0; i < sFolders.size(); ++i)
        if (sFolders[i] == path) return kFirstFolderID + SInt32(i);
    sFolders.push_back(path);
    return kFirstFolderID + SInt32(sFolders.size()) - 1;
}

Boolean FolderPathOf(SInt32 dirID, std::string* path) {
    if (dirID == UFile::kRootFolderID) {
        *path = "/";
        return TRUE;
    }
    // The string is copied out under the lock because a push_back in FolderIDOf may move the
    // table's contents. Testing for ids below 16 first keeps the subtraction from going negative
    // and wrapping as a size_t.
    std::lock_guard<std::mutex> lock(sTableLock);
    if (dirID < kFirstFolderID || size_t(dirID - kFirstFolderID) >= sFolders.size()) return FALSE;
    *path = sFolders[size_t(dirID - kFirstFolderID)];
    return TRUE;
}

// Follows every symbolic link, and every part of the path must exist. On failure only err is set;
// on success only resolved.
Boolean ResolvePath(const std::string& path, std::string* resolved, int* err) {
    char buffer[PATH_MAX];
    if (!realpath(path.c_str(), buffer)) {
        *err = errno;
        return FALSE;
    }
    *resolved = buffer;
    return TRUE;
}

std::string SignatureText() {
    char text[5];
    OSType signature = TCLSystem::cSignature;
    // Takes the most significant byte first, so the text reads in the order of the four-character
    // code.
    for (int i = 0; i < 4; ++i) text[i] = char((signature >> (24 - 8 * i)) & 0xFF);
    text[4] = '\0';
    return text;
}

// The private folder for temporary files: made when asked, and refused
// unless it is a real folder of this user closed to everyone else.
OSErr FindTemporaryFolder(Boolean create, std::string* path) {
    // secure_getenv: in a set-user-id program the caller's environment
    // must not choose where the privileged user's files go.
    const char* base = secure_getenv("TMPDIR");
    // A relative TMPDIR is ignored, since its meaning would depend on the working directory.
    std::string folder = (base && base[0] == '/') ? base : "/tmp";
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // The effective user id in the name gives each user a separate folder, so the ownership test
    // below does not make users block one another.
    folder += "/topowatcher-" + std::to_string(geteuid());
    // An existing item is no error here; the checks below decide whether it can be used.
    if (create && mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return ErrorOf(errno);
    struct stat info;
    if (lstat(folder.c_str(), &info) != 0) return ErrorOf(errno);
    // The data comes from lstat, so a symbolic link fails the folder test even if it leads to a
    // suitable folder. Any group or other bit refuses: 0755 & 077 is 055, while 0700 gives 0.
    if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid() || (info.st_mode & 077) != 0) return EACCES;
    *path = folder;
    return 0;
}

// "%.4s-tmp%ld%#s": signature, "-tmp", the number and the suffix.
std::string TemporaryName(const std::string& signature, UInt32 number, const unsigned char* suffix) {
    Str255 name;
    // Format appends to the string, so it must start out empty.
    name[0] = 0;
    UPrintf::Format(UPrintf::AppendToPString, name, "%.4s-tmp%ld%#s", signature.c_str(), SInt32(number), suffix);
    return PString(name);
}

Boolean NameInUse(const std::string& path) {
    struct stat info;
    // lstat also finds a link whose target is missing. Any failure except ENOENT counts as in use,
    // because the name is then not known to be free.
    return lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

template <typename... Args>
void Debug(const char* format, const Args&... args) {
    if (gDebug) gDebug->Printf(format, args...);
}

// The path of the item; none (logged) when it does not exist.
class RecordPath {
public:
    explicit RecordPath(const FSSpec* fileSpec) : itsFile(PathOf(fileSpec).c_str()), itsPath(&itsFile) {}
    const char* Get() const { return itsPath.GetPath(); }

private:
    // Must stay declared before itsPath: members are built in this order, and itsPath is given the
    // address of itsFile.
    XFile itsFile;
    SKPosixPath itsPath;
};
}  // namespace

// Splits an absolute path into a resolved folder and a last name. The record is complete before
// the item is looked up, so kErrFileNotFound still leaves a usable record for a file yet to be
// made: "/tmp/new" gives folder "/tmp" and name "new". Callers such as GetDesktopItem and
// EqualFile depend on that. A missing folder gives kErrNoFolder instead.
OSErr UFile::MakeFSSpec(const char* path, FSSpec* fileSpec) {
    XAssert(path);
    XAssert(fileSpec);
    memset(fileSpec, 0, sizeof *fileSpec);
    std::string p = path;
    if (p.empty() || p[0] != '/') return kErrBadName;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    int err = 0;
    std::string folder, name;
    size_t slash = p.rfind('/');
    name = p.substr(slash + 1);
    // "." and ".." cannot be stored as item names, so the whole path is resolved and split again:
    // "/usr/lib/.." becomes "/usr", then folder "/" and name "usr".
    if (name == "." || name == "..") {
        // Names the folder itself: resolve it as a whole.
        std::string resolved;
        if (!ResolvePath(p, &resolved, &err)) return err == ENOENT || err == ENOTDIR ? kErrNoFolder : ErrorOf(err);
        p = resolved;
        slash = p.rfind('/');
        name = p.substr(slash + 1);
    }
    // The root has no parent to split off, so it is recorded with an empty name, which PathOf
    // turns back into "/".
    if (p == "/") {
        strcpy(fileSpec->folder, "/");
        return 0;
    }
    // Only the folder part is resolved, so a symbolic link as the last item keeps its own name.
    // For "/etc" the slash is at 0 and the folder part would be empty, hence the explicit root.
    if (!ResolvePath(slash == 0 ? "/" : p.substr(0, slash), &folder, &err))
        return err == ENOENT || err == ENOTDIR ? kErrNoFolder : ErrorOf(err);
    if (name.size() > 63 || folder.size() >= size_t(FSSpec::kMaxFolderPath)) return kErrBadName;
    memcpy(fileSpec->folder, folder.c_str(), folder.size() + 1);
    SetName(fileSpec, name);
    struct stat info;
    if (lstat(PathOf(fileSpec).c_str(), &info) != 0) return ErrorOf(errno);
    return 0;
}

OSErr UFile::GetPosixPath(const FSSpec* fileSpec, char* path, SInt32 size) {
    XAssert(fileSpec);
    XAssert(path);
    std::string p = PathOf(fileSpec);
    // The size must include the terminating NUL: "/tmp/a.txt" has 10 characters and needs 11
    // bytes. Nothing is written when it does not fit, and the item need not exist.
    if (size <= 0 || p.size() >= size_t(size)) return kErrBadName;
    memcpy(path, p.c_str(), p.size() + 1);
    return 0;
}

Boolean UFile::EqualFile(const FSSpec* a, const FSSpec* b) {
    XAssert(a);
    XAssert(b);
    FSSpec na, nb;
    // Both records are normalised first. A missing file still gives a full record, so files not
    // yet made can be compared; after any other error the record is used as it came.
    OSErr ea = MakeFSSpec(PathOf(a).c_str(), &na), eb = MakeFSSpec(PathOf(b).c_str(), &nb);
    if (ea != 0 && ea != kErrFileNotFound) na = *a;
    if (eb != 0 && eb != kErrFileNotFound) nb = *b;
    struct stat fa, fb;
    Boolean sameFolder;
    // Device and inode identify a folder whatever path leads to it. The path texts are compared
    // only when either folder cannot be read.
    if (stat(na.folder, &fa) == 0 && stat(nb.folder, &fb) == 0)
        sameFolder = fa.st_dev == fb.st_dev && fa.st_ino == fb.st_ino;
    else
        sameFolder = strcmp(na.folder, nb.folder) == 0;
    return sameFolder && UString::EqualsCaseInsens(na.name, nb.name);
}

// The codes are kept in the record alone; nothing is written to disk. The item must still exist
// and be a regular file. Equal codes return early and leave the Finder flags as they were.
OSErr UFile::SetFileType(FSSpec* fileSpec, OSType creator, OSType type) {
    XAssert(fileSpec);
    struct stat info;
    if (stat(PathOf(fileSpec).c_str(), &info) != 0) return ErrorOf(errno);
    if (!S_ISREG(info.st_mode)) return kErrFileNotFound;
    if (fileSpec->creator == creator && fileSpec->type == type) return 0;
    fileSpec->creator = creator;
    fileSpec->type = type;
    fileSpec->finderFlags &= UInt16(~kHasBeenInited);
    return 0;
}

void UFile::GetFileType(FSSpec* fileSpec, OSType* creator, OSType* type) {
    XAssert(fileSpec);
    XAssert(creator);
    XAssert(type);
    struct stat info;
    // Unlike SetFileType, this reports failures by throwing, and the outputs are then untouched.
    if (stat(PathOf(fileSpec).c_str(), &info) != 0) XThrow(ErrorOf(errno));
    if (!S_ISREG(info.st_mode)) XThrow(kErrFileNotFound);
    *creator = fileSpec->creator;
    *type = fileSpec->type;
}

// The id is 0 after a failure, which is also root's id, so callers must look at the returned error
// before using it.
OSErr UFile::GetFileOwner(FSSpec* fileSpec, UInt32* uid) {
    XAssert(fileSpec);
    XAssert(uid);
    *uid = 0;
    RecordPath path(fileSpec);
    if (!path.Get()) return kErrFileNotFound;
    struct stat info;
    if (stat(path.Get(), &info) != 0) return ErrorOf(errno);
    *uid = info.st_uid;
    return 0;
}

OSErr UFile::SetFileGroup(FSSpec* fileSpec, const unsigned char* group) {
    XAssert(fileSpec);
    XAssert(group);
    RecordPath path(fileSpec);
    if (!path.Get()) return kErrFileNotFound;
    struct group* entry = getgrnam(PString(group).c_str());
    // An unknown group and a failed lookup both give -1.
    if (!entry) return -1;
    // An owner of -1 tells chown to leave the owner as it is.
    if (chown(path.Get(), uid_t(-1), entry->gr_gid) != 0) return ErrorOf(errno);
    return 0;
}

OSErr UFile::SetFilePermissions(FSSpec* fileSpec, const unsigned char* perms) {
    XAssert(fileSpec);
    XAssert(perms);
    XAssert(perms[0] == 9);
    RecordPath path(fileSpec);
    if (!path.Get()) return kErrFileNotFound;
    static const char kLetters[] = "rwxrwxrwx";
    mode_t mode = 0;
    // Each position counts only if it holds its own letter; anything else is off. "rw-r-----" sets
    // 0400, 0200 and 0040, so the mode is 0640. The result replaces the old mode, including any
    // set-user-id bit.
    for (int i = 0; i < 9; ++i)
        if (perms[i + 1] == kLetters[i]) mode |= mode_t(0400 >> i);
    if (chmod(path.Get(), mode) != 0) return ErrorOf(errno);
    return 0;
}

OSErr UFile::LocateFolder(const FSSpec* fileSpec, Boolean create, SInt16* vRefNum, SInt32* dirID) {
    XAssert(fileSpec);
    XAssert(vRefNum);
    XAssert(dirID);
    struct stat info;
    if (stat(fileSpec->folder, &info) != 0) return ErrorOf(errno);
    *vRefNum = VolumeOf(info.st_dev);
    std::string path = PathOf(fileSpec);
    if (stat(path.c_str(), &info) != 0) {
        OSErr err = ErrorOf(errno);
        // Only a missing item is created, and only on request. The new folder's access is 0777
        // less the process's umask, and the second stat fills info for the folder test below.
        if (err != kErrFileNotFound || !create) return err;
        if (mkdir(path.c_str(), 0777) != 0) return ErrorOf(errno);
        if (stat(path.c_str(), &info) != 0) return ErrorOf(errno);
    }
    if (!S_ISDIR(info.st_mode)) return kErrNoFolder;
    std::string resolved;
    int err = 0;
    if (!ResolvePath(path, &resolved, &err)) return ErrorOf(err);
    *dirID = FolderIDOf(resolved);
    return 0;
}

OSErr UFile::CopyFile(const FSSpec* src, const FSSpec* dst) {
    XAssert(src);
    XAssert(dst);
    int in = open(PathOf(src).c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return ErrorOf(errno);
    struct stat info;
    // The source is checked through its open descriptor, so the type and times belong to the very
    // file being copied. Anything but a regular file is reported as not found.
    OSErr err = fstat(in, &info) != 0 ? ErrorOf(errno) : S_ISREG(info.st_mode) ? OSErr(0) : OSErr(kErrFileNotFound);
    if (err != 0) {
        close(in);
        return err;
    }
    std::string target = PathOf(dst);
    // Private until it has the source's access (CopyContents): a copy of a
    // private file is never open to others.
    int out = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, XFileHandle::kPrivateAccess);
    // O_EXCL makes an existing target fail here, before the unlink at the end, so a file that was
    // already there is neither overwritten nor removed.
    if (out < 0) {
        err = ErrorOf(errno);
        close(in);
        return err;
    }
    if (SInt32 copyErr = XFileHandle::CopyContents(in, out)) err = ErrorOf(copyErr);
    // The times are set after the contents, because writing would change the modification time
    // again. They were read before copying, so the access time is the earlier one.
    struct timespec times[2] = {info.st_atim, info.st_mtim};
    if (err == 0 && futimens(out, times) != 0) err = ErrorOf(errno);
    // close can report a write error that had been held back, so its result counts, but it does
    // not replace an earlier error.
    if (close(out) != 0 && err == 0) err = ErrorOf(errno);
    close(in);
    // A copy cut short is not left behind under the new name.
    if (err != 0) unlink(target.c_str());
    return err;
}

// Renames within the same folder. The caller's record is not changed and still holds the old name
// afterwards.
OSErr UFile::RenameFile(const FSSpec* fileSpec, const unsigned char* name) {
    XAssert(fileSpec);
    XAssert(name);
    std::string newName = PString(name);
    if (!IsItemName(newName)) return kErrBadName;
    std::string from = PathOf(fileSpec);
    FSSpec target = *fileSpec;
    SetName(&target, newName);
    std::string to = PathOf(&target);
    // The kernel refuses an existing target in the same step as the rename. Only EINVAL and ENOSYS
    // lead to the plain rename below; other errors are final.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return ErrorOf(errno);
    // File systems without the no-replace flag.
    if (NameInUse(to)) return kErrDuplicateName;
    if (rename(from.c_str(), to.c_str()) != 0) return ErrorOf(errno);
    return 0;
}

OSErr UFile::GetDirectoryID(FSSpec* fileSpec, SInt32* dirID) {
    XAssert(fileSpec);
    XAssert(dirID);
    std::string path = PathOf(fileSpec);
    struct stat info;
    // stat follows links, so a link to a folder gives the id of the folder it leads to.
    if (stat(path.c_str(), &info) != 0) return ErrorOf(errno);
    if (!S_ISDIR(info.st_mode)) return kErrNoFolder;
    std::string resolved;
    int err = 0;
    if (!ResolvePath(path, &resolved, &err)) return ErrorOf(err);
    *dirID = FolderIDOf(resolved);
    return 0;
}

// Turns an id from GetDirectoryID or LocateFolder back into a record. The id alone finds the path;
// the volume must then match the device the folder is on now. An id not handed out in this
// process, or a folder since removed, gives kErrNoFolder.
OSErr UFile::GetDirectoryFSSpec(SInt16 vRefNum, SInt32 dirID, FSSpec* outFolder) {
    XAssert(outFolder);
    std::string path;
    if (!FolderPathOf(dirID, &path)) return kErrNoFolder;
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || VolumeOf(info.st_dev) != vRefNum)
        return kErrNoFolder;
    OSErr err = MakeFSSpec(path.c_str(), outFolder);
    return err == kErrFileNotFound ? kErrNoFolder : err;
}

XDateTime UFile::GetFileCreationDate(FSSpec* fileSpec) {
    XAssert(fileSpec);
    struct statx info;
    // A file that cannot be read gives a default XDateTime, not an error. stx_mask below tells
    // whether the file system supplied a birth time.
    if (statx(AT_FDCWD, PathOf(fileSpec).c_str(), 0, STATX_BTIME | STATX_MTIME, &info) != 0) return XDateTime();
    // Without a birth time the modification time stands in: unlike the
    // status-change time it survives copies that keep their dates.
    UInt64 seconds = (info.stx_mask & STATX_BTIME) ? UInt64(info.stx_btime.tv_sec) : UInt64(info.stx_mtime.tv_sec);
    return XDateTime(UInt32(seconds));
}

XDateTime UFile::GetFileModificationDate(FSSpec* fileSpec) {
    XAssert(fileSpec);
    struct stat info;
    if (stat(PathOf(fileSpec).c_str(), &info) != 0) return XDateTime();
    return XDateTime(UInt32(info.st_mtime));
}

void UFile::GetCurrentApplication(FSSpec* fileSpec, Boolean /*classic*/) {
    XAssert(fileSpec);
    // No bundles here: either way the program's own file.
    XThrowIfError(MakeFSSpec(XGetApplicationName(FALSE), fileSpec));
}

OSErr UFile::GetDesktopItem(FSSpec* fileSpec, const unsigned char* fileName) {
    XAssert(fileName);
    XAssert(fileSpec);
    std::string name = PString(fileName);
    if (!IsItemName(name)) return kErrBadName;
    std::string home;
    const char* env = secure_getenv("HOME");  // as TMPDIR above
    if (env && env[0] == '/') {
        home = env;
    } else {
        // With no absolute HOME, the password entry of the effective user supplies the folder.
        struct passwd* entry = getpwuid(geteuid());
        if (!entry || !entry->pw_dir || entry->pw_dir[0] != '/') return kErrNoFolder;
        home = entry->pw_dir;
    }
    std::string desktop = home + "/Desktop";
    if (mkdir(desktop.c_str(), 0755) != 0 && errno != EEXIST) return ErrorOf(errno);
    OSErr err = MakeFSSpec((desktop + "/" + name).c_str(), fileSpec);
    // The item need not exist yet, so a missing one is success and the record can be used to
    // create it.
    return err == kErrFileNotFound ? 0 : err;
}

Boolean UFile::FileExists(FSSpec* fileSpec) {
    XAssert(fileSpec);
    struct stat info;
    // Follows links and accepts regular files only, so a folder or a link with no target gives
    // false.
    return stat(PathOf(fileSpec).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

Boolean UFile::ItemExists(FSSpec* fileSpec) {
    XAssert(fileSpec);
    struct stat info;
    // Accepts any kind of item and does not follow links, so a link with no target counts as
    // existing.
    return lstat(PathOf(fileSpec).c_str(), &info) == 0;
}

OSErr UFile::GenerateUniqueFileName(FSSpec* fileSpec) {
    XAssert(fileSpec);
    XAssert(fileSpec->name[0] <= 31);
    if (!NameInUse(PathOf(fileSpec))) return 0;
    for (SInt32 n = 1; n <= 999; ++n) {
        // The stem is cut so that the name stays within 31 bytes: 29 + 1 + 1, 28 + 1 + 2 or 27 + 1
        // + 3 for the stem, the dot and the digits.
        const char* format = n < 10 ? "%#-.29s.%d" : n < 100 ? "%#-.28s.%d" : "%#-.27s.%d";
        Str255 name;
        name[0] = 0;
        UPrintf::Format(UPrintf::AppendToPString, name, format, static_cast<const unsigned char*>(fileSpec->name), n);
        FSSpec candidate = *fileSpec;
        SetName(&candidate, PString(name));
        if (!NameInUse(PathOf(&candidate))) {
            SetName(fileSpec, PString(name));
            return 0;
        }
    }
    // All 999 numbers are taken; the record still has its original name.
    return kErrParam;
}

// Only finds a free name; CreateTempFile also makes the file. A folder that cannot be used throws
// here, while a bad name is returned as an error.
OSErr UFile::GetTemporaryFileName(SInt16 /*vRefNum*/, const unsigned char* suffix, FSSpec* out) {
    XAssert(suffix);
    XAssert(out);
    std::string folder;
    XThrowIfError(FindTemporaryFolder(TRUE, &folder));
    Debug("GetTempFileName = %s\r", folder.c_str());
    std::string signature = SignatureText();
    for (UInt32 number = XTickCount();; ++number) {
        std::string name = TemporaryName(signature, number, suffix);
        // The caller's suffix may hold a slash or make the name too long. Another number would not
        // cure that, so the search stops.
        if (!IsItemName(name)) return kErrBadName;
        std::string path = folder + "/" + name;
        if (!NameInUse(path)) {
            OSErr err = MakeFSSpec(path.c_str(), out);
            return err == kErrFileNotFound ? 0 : err;
        }
    }
}

OSErr UFile::CreateTempFile(SInt16 /*vRefNum*/, OSType creator, OSType type, const unsigned char* suffix,
                            FSSpec* out) {
    XAssert(suffix);
    XAssert(out);
    std::string folder;
    OSErr err = FindTemporaryFolder(TRUE, &folder);
    if (err != 0) return err;
    std::string signature = SignatureText();
    for (UInt32 number = XTickCount();; ++number) {
        std::string name = TemporaryName(signature, number, suffix);
        if (!IsItemName(name)) return kErrBadName;
        std::string path = folder + "/" + name;
        // O_EXCL joins the test for a free name and the creation in one step. If another process
        // takes the name first, EEXIST moves on to the next number.
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return ErrorOf(errno);
        close(fd);
        err = MakeFSSpec(path.c_str(), out);
        if (err != 0) return err;
        // Set after MakeFSSpec, which clears the whole record.
        out->creator = creator;
        out->type = type;
        return 0;
    }
}

OSErr UFile::DeleteTempFiles(SInt16 /*vRefNum*/) {
    std::string folder;
    OSErr err = FindTemporaryFolder(FALSE, &folder);
    if (err != 0) return err;
    int dirfd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirfd < 0) return ErrorOf(errno);
    DIR* dir = fdopendir(dirfd);
    if (!dir) {
        // The error is kept before close, which may change errno. Once fdopendir succeeds, the
        // stream owns dirfd and closedir closes it.
        err = ErrorOf(errno);
        close(dirfd);
        return err;
    }
    std::string signature = SignatureText();
    std::vector<std::string> doomed;
    while (struct dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        // A name needs at least four bytes to match, and the signature alone decides; the "-tmp"
        // part is not looked at.
        if (name.size() <= 3 || name.compare(0, 4, signature) != 0) continue;
        struct stat info;
        if (fstatat(dirfd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(info.st_mode))
            doomed.push_back(name);
    }
    // Deletion waits until the listing is finished, since removing entries during readdir can
    // affect what it returns. Going through dirfd keeps it in the folder that was opened. Failed
    // removals are passed over.
    for (const std::string& name : doomed) unlinkat(dirfd, name.c_str(), 0);
    closedir(dir);
    // A completed pass ends with this code whether or not files were removed, so callers should
    // not read it as a failed cleanup.
    return kErrFileNotFound;
}
