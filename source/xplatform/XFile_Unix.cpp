// File references as POSIX paths, and the folder-walk filter.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "UString.h"
#include "XFile.h"
#include "XFileHandle.h"
#include "XPlatform.h"

namespace {

const char* Text(const XString& s) { return s.GetCStr(); }

Boolean EndsWithSlash(const XString& s) { return s.GetLength() > 0 && s.LastChar() == '/'; }

// Throws the error number of a failed call; a call that failed without
// one throws nothing, as the caller then goes on with what it has.
void ThrowErrno() {
    SInt32 err = errno;
    if (err != 0) XThrow(err);
}

// Clearing errno first means ThrowErrno sees an error of this stat alone. The call follows links,
// so the answer describes what a link points to, and info may be read only when no error came
// back.
void StatOrThrow(const XString& path, struct stat* info) {
    errno = 0;
    if (stat(Text(path), info) != 0) ThrowErrno();
}

// Every caller has made sure the destination is free; refusing to replace
// keeps a file that appears there meanwhile from being overwritten.
void RenameOrThrow(const XString& from, const XString& to) {
    if (renameat2(AT_FDCWD, Text(from), AT_FDCWD, Text(to), RENAME_NOREPLACE) == 0) return;
    SInt32 err = errno;
    // File systems that cannot refuse fall back to the plain form.
    if (err == EINVAL || err == ENOSYS) {
        // rename sets an errno of its own, so err is read again before the mapping below.
        if (rename(Text(from), Text(to)) == 0) return;
        err = errno;
    }
    // Two failures get the program's own codes: a taken name becomes kErrDuplicateName, and a move
    // between file systems kErrDiffVolume. Other errors are thrown as plain errno values.
    if (err == EEXIST) XThrow(kErrDuplicateName);
    XThrow(err == EXDEV ? SInt32(kErrDiffVolume) : err);
}

// The last component: [*start, *end) of the path, one trailing "/" ignored.
void LastComponent(const XString& path, UInt32* start, UInt32* end) {
    const char* p = Text(path);
    UInt32 e = path.GetLength();
    // With "/a/bc/" the end drops from 6 to 5 and the start walks back to 3, which leaves "bc".
    // For "/" both become 0, an empty range.
    if (e > 0 && p[e - 1] == '/') --e;
    UInt32 s = e;
    while (s > 0 && p[s - 1] != '/') --s;
    *start = s;
    *end = e;
}

// Writes a Pascal string: the length byte first, then the bytes, with no terminator. Longer text
// is cut to 255 bytes, so a dest of 256 bytes holds whatever is passed.
void SetPString(unsigned char* dest, const char* bytes, UInt32 len) {
    if (len > 255) len = 255;
    memcpy(dest + 1, bytes, len);
    dest[0] = static_cast<unsigned char>(len);
}

// The length byte decides how much is copied. A zero byte inside the name survives in the string,
// but callers that pass c_str() on lose what follows it.
std::string PStringText(const unsigned char* s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

// Closes a folder listing on every way out.
struct DirCloser {
    DIR* itsDir;
    ~DirCloser() {
        if (itsDir) closedir(itsDir);
    }
};

// Either returns an open listing or throws, so the loops below need no null check. The caller owns
// the result and hands it to a DirCloser at once.
DIR* OpenFolder(const XString& path) {
    DIR* dir = opendir(Text(path));
    if (!dir) XThrow(errno);
    return dir;
}

// The next entry's name, false at the end; a failed read is thrown rather
// than taken for the end of the folder.
Boolean NextEntry(DIR* dir, std::string* name) {
    // readdir returns null both at the end and on a failure; only an errno that was cleared
    // beforehand tells the two apart.
    errno = 0;
    // The entry belongs to the listing and may be overwritten by the next read, so the name is
    // copied out before returning.
    struct dirent* entry = readdir(dir);
    if (!entry) {
        if (errno != 0) XThrow(errno);
        return FALSE;
    }
    *name = entry->d_name;
    return TRUE;
}

}  // namespace

// ---------------------------------------------------------------------------
// Naming a file

XFile::XFile() : itsPath(256) {}

XFile::XFile(const char* fullPathName) : itsPath(256) { SpecifyFile(fullPathName); }

XFile::XFile(const char* dir, const char* name) : itsPath(256) { SpecifyFile(dir, name); }

XFile::XFile(const XFile* dir, const unsigned char* name) : itsPath(256) { SpecifyFile(dir, name); }

XFile::XFile(const XFile* dir, const char* name) : itsPath(256) { SpecifyFile(dir, name); }

XFile::XFile(DirectoryName code) : itsPath(256) { SpecifyFile(code); }

XFile::XFile(DirectoryName code, const unsigned char* name) : itsPath(256) { SpecifyFile(code, name); }

// Paths that cannot be held are refused as too long, never asserted on:
// they may come from outside.
void XFile::AppendName(const char* name, UInt32 len) {
    // The sum is taken in 64 bits so that it cannot wrap around. The check comes before the
    // append, so a refused name leaves the path as it was.
    if (UInt64(itsPath.GetLength()) + len >= XString::kMaxCapacity) XThrow(ENAMETOOLONG);
    itsPath.Append(name, len);
}

void XFile::SpecifyFile(const char* fullPathName) {
    XAssert(fullPathName);
    // The cast selects the overload with a text folder; a bare nullptr would fit the XFile one as
    // well. A null folder means that the name is the whole path.
    SpecifyFile(static_cast<const char*>(nullptr), fullPathName);
}

void XFile::SpecifyFile(const char* dir, const char* name) {
    XAssert(name);
    // The path is emptied before dir and name are read, so neither may point into this reference's
    // own text.
    SetInvalid();
    if (dir) {
        AppendName(dir, UInt32(strlen(dir)));
        // Exactly one separator is supplied: "/a" and "/a/" both give "/a/b" for the name "b". An
        // empty dir has no last slash either, so it gives "/b".
        if (!EndsWithSlash(itsPath)) AppendName("/", 1);
    }
    AppendName(name, UInt32(strlen(name)));
}

void XFile::SpecifyFile(const XFile* dir, const char* name) {
    XAssert(dir);
    XAssert(name);
    // An empty folder path would turn the name into an item of "/", so it is refused, and before
    // this reference has been touched.
    if (!dir->IsValid()) XThrow(kErrParam);
    XString folder(dir->itsPath);  // `dir` may be this reference
    SetInvalid();
    AppendName(Text(folder), folder.GetLength());
    if (!EndsWithSlash(itsPath)) AppendName("/", 1);
    AppendName(name, UInt32(strlen(name)));
}

void XFile::SpecifyFile(const XFile* dir, const unsigned char* name) {
    XAssert(dir);
    XAssert(name);
    // The name goes on as C text, so it ends at its first zero byte if it contains one.
    SpecifyFile(dir, PStringText(name).c_str());
}

// The four known codes share one folder here, the one XGetApplicationDir reports. Another code is
// a programming error, not a condition to handle at run time.
void XFile::LookupDirectory(DirectoryName code, XString* path) {
    XAssert(path);
    switch (code) {
        case kApplicationDirectory:
        case kExecutableDirectory:
        case kPreferencesDirectory:
        case kApplicationSupportDirectory: {
            const char* dir = XGetApplicationDir(FALSE);
            path->SetData(dir, UInt32(strlen(dir)));
            break;
        }
        default:
            XImpossible();
    }
}

void XFile::SpecifyFile(DirectoryName code) {
    SetInvalid();
    LookupDirectory(code, &itsPath);
    if (!EndsWithSlash(itsPath)) AppendName("/", 1);  // a program in "/"
}

void XFile::SpecifyFile(DirectoryName code, const unsigned char* name) {
    XAssert(name);
    SetInvalid();
    LookupDirectory(code, &itsPath);
    if (!EndsWithSlash(itsPath)) AppendName("/", 1);
    // The length byte is used directly, without the detour through C text that the overload with a
    // folder reference takes.
    AppendName(reinterpret_cast<const char*>(name + 1), name[0]);
}

Boolean XFile::SpecifyFile(FileSpecType, const void*) { XImpossible(); }

// Valid means no more than a path that is not empty; whether something exists there is a question
// for Exists.
Boolean XFile::IsValid() const { return itsPath.GetLength() > 0; }

void XFile::SetInvalid() { itsPath.Truncate(0); }

// ---------------------------------------------------------------------------
// Queries

Boolean XFile::Exists() const {
    // stat follows links, so a link whose target is gone counts as not existing, and so does an
    // item that cannot be looked at for some other reason.
    struct stat info;
    return IsValid() && stat(Text(itsPath), &info) == 0;
}

Boolean XFile::IsFile() const {
    struct stat info;
    // A path that ends in a slash names a folder by convention and is turned down without asking
    // the disk.
    return IsValid() && !EndsWithSlash(itsPath) && stat(Text(itsPath), &info) == 0 && S_ISREG(info.st_mode);
}

Boolean XFile::IsDirectory() const {
    struct stat info;
    if (!IsValid()) return FALSE;
    // The trailing slash settles it without a look at the disk, so "/a/b/" counts as a folder even
    // before it has been created.
    return EndsWithSlash(itsPath) || (stat(Text(itsPath), &info) == 0 && S_ISDIR(info.st_mode));
}

Boolean XFile::IsSymbolicLink() const {
    struct stat info;
    // lstat looks at the link itself, where stat would report on its target.
    return IsValid() && lstat(Text(itsPath), &info) == 0 && S_ISLNK(info.st_mode);
}

Boolean XFile::IsInvisible() const {
    if (!IsValid()) return FALSE;
    UInt32 start, end;
    LastComponent(itsPath, &start, &end);
    // The range test comes first because "/" has an empty last component, with no first character
    // to compare.
    return start < end && Text(itsPath)[start] == '.';
}

// Returns a pointer into the path's own text, to the slash before the last component: "/a/bc/"
// gives the slash at index 2. It holds only until the path changes. The path must be absolute, and
// "/" alone, having no parent, gives null.
const char* XFile::SplitPath(const XString* path) {
    XAssert(path->GetLength() > 0);
    XAssert(path->FirstChar() == '/');
    if (path->GetLength() == 1) return nullptr;
    const char* text = Text(*path);
    const char* p = text + path->GetLength() - 1;
    if (*p == '/') --p;
    while (p > text && *p != '/') --p;
    XAssert(*p == '/');
    return p;
}

void XFile::GetName(unsigned char* name) const {
    XAssert(itsPath.GetLength() > 0);
    XAssert(name);
    name[0] = 0;
    const char* ptr = SplitPath(&itsPath);
    // The root has no name, so the caller gets the empty string set above.
    if (!ptr) return;
    XAssert(*ptr == '/');
    UInt32 start, end;
    LastComponent(itsPath, &start, &end);
    SetPString(name, Text(itsPath) + start, end - start);
}

Boolean XFile::GetFileExtension(unsigned char* ext) const {
    ext[0] = 0;
    const char* p = Text(itsPath);
    SInt32 end = SInt32(itsPath.GetLength());
    if (end > 0 && p[end - 1] == '/') --end;
    // The search runs backwards, so the last dot wins: "/d/x.tar.gz" gives "gz". Stopping at a
    // slash keeps a dot in a folder's name from being taken for the file's extension.
    for (SInt32 i = end - 1; i >= 0; --i) {
        if (p[i] == '/') return TRUE;
        if (p[i] == '.') {
            SetPString(ext, p + i + 1, UInt32(end - i - 1));
            return ext[0] > 0;
        }
    }
    return FALSE;
}

SInt32 XFile::GetLength() const {
    struct stat info;
    StatOrThrow(itsPath, &info);
    return SInt32(UInt32(info.st_size));
}

XDateTime XFile::GetDateCreated() const {
    struct stat info;
    StatOrThrow(itsPath, &info);
    return XDateTime(UInt32(info.st_ctime));
}

XDateTime XFile::GetDateModified() const {
    struct stat info;
    StatOrThrow(itsPath, &info);
    return XDateTime(UInt32(info.st_mtime));
}

// The parent keeps its trailing slash: "/a/b/c" splits at index 4 and is cut to 5 characters,
// "/a/b/". That slash makes IsDirectory accept the result without a stat. For "/" the result is a
// copy of this reference and the answer is FALSE.
Boolean XFile::GetParent(XFile* result) const {
    XAssert(result);
    const char* ptr = SplitPath(&itsPath);
    if (!ptr) {
        *result = *this;
        return FALSE;
    }
    XAssert(*ptr == '/');
    XString parent(itsPath);  // `result` may be this reference
    parent.Truncate(UInt32(ptr - Text(itsPath)) + 1);
    result->itsPath = parent;
    return TRUE;
}

void XFile::GetFullPath(XString* path) const {
    XAssert(path);
    *path = itsPath;
}

Boolean XFile::EqualFile(const XFile* theFile) const {
    XAssert(theFile);
    // Equal text is answered without the disk, so two references to the same missing item are
    // still equal.
    if (itsPath.GetLength() == theFile->itsPath.GetLength() &&
        memcmp(Text(itsPath), Text(theFile->itsPath), itsPath.GetLength()) == 0)
        return TRUE;
    struct stat mine, theirs;
    if (stat(Text(itsPath), &mine) != 0 || stat(Text(theFile->itsPath), &theirs) != 0) {
        // The || stops at the first stat that fails, so errno belongs to that one. If either item
        // is missing they cannot be the same file; other errors leave the question open and are
        // thrown.
        if (errno == ENOENT) return FALSE;
        XThrow(errno);
    }
    // Device and inode together identify an item, so two paths that reach it through links or
    // other names compare equal.
    return mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
}

Boolean XFile::EqualName(const unsigned char* name) const {
    XAssert(name);
    Str255 mine;
    GetName(mine);
    return UString::EqualsCaseInsens(mine, name);
}

UInt32 XFile::GetUnixOwnerID() const {
    if (!IsValid()) XThrow(kErrFileNotFound);
    struct stat info;
    StatOrThrow(itsPath, &info);
    return info.st_uid;
}

Boolean XFile::IsLegalFileName(const unsigned char* name) {
    XAssert(name);
    SInt32 len = name[0];
    if (len < 1 || len > 31) return FALSE;
    if (len == 1 && name[1] == '.') return FALSE;
    if (len == 2 && name[1] == '.' && name[2] == '.') return FALSE;
    for (SInt32 i = 1; i <= len; ++i)
        if (name[i] == '/' || name[i] == '\0') return FALSE;
    return TRUE;
}

// The limit is asked for once and kept. One is added to it, so a limit of 4096 gives 4097; where
// the system states no limit, which it reports as -1 with errno untouched, 1024 is used.
SInt32 XFile::GetMaxPathLength() {
    static SInt32 sMaxPathLength = 0;
    if (sMaxPathLength == 0) {
        errno = 0;
        long limit = pathconf("/", _PC_PATH_MAX);
        if (limit < 0) {
            if (errno != 0) XThrow(errno);
            sMaxPathLength = 1024;
        } else {
            sMaxPathLength = SInt32(limit) + 1;
        }
    }
    return sMaxPathLength;
}

namespace {
// The text of the link at `path`, or -1 with errno set. A relative text is
// relative to the link's own folder, so the folder part of `path` goes in
// front of it: taken on its own it would name a different item.
SInt32 ReadLink(const XString& path, XString* target) {
    std::vector<char> buf(size_t(XFile::GetMaxPathLength()) + 1);
    // readlink adds no terminator, so from here on the text is handled by its returned length.
    ssize_t result = readlink(Text(path), buf.data(), buf.size());
    if (result < 0) return -1;
    XAssert(result > 0);
    if (buf[0] == '/') {
        target->SetData(buf.data(), UInt32(result));
    } else {
        UInt32 start, end;
        LastComponent(path, &start, &end);
        if (UInt64(start) + UInt64(result) >= XString::kMaxCapacity) XThrow(ENAMETOOLONG);
        // For a link "/a/b/link" with the text "../c", start is 5, so the target becomes "/a/b/"
        // followed by "../c". The ".." is left in for the system to resolve.
        target->SetData(Text(path), start);
        target->Append(buf.data(), UInt32(result));
    }
    return SInt32(result);
}
}  // namespace

// Reads one link and then stats the result, which follows further links in a chain. A missing
// target is not thrown: the caller gets target filled in, isDirectory false and a status other
// than 0.
SInt32 XFile::ResolveSymbolicLink(XString* target, Boolean* isDirectory) const {
    XAssert(target);
    XAssert(isDirectory);
    if (IsSymbolicLink()) {
        if (ReadLink(itsPath, target) < 0) XThrow(errno);
    } else {
        *target = itsPath;
    }
    struct stat info;
    SInt32 status = stat(Text(*target), &info);
    *isDirectory = status == 0 && S_ISDIR(info.st_mode);
    return status;
}

// ---------------------------------------------------------------------------
// Changes

void XFile::CreateDirectory() {
    if (mkdir(Text(itsPath), 0755) == 0) return;
    // Saved before the logging and strerror, which may change errno.
    SInt32 err = errno;
    if (gDebug) gDebug->Printf("mkdir(\"%s\"): %s\n", Text(itsPath), strerror(err));
    XThrow(err);
}

void XFile::Delete() {
    // remove takes a file, a link (not its target) or an empty folder; a folder with contents
    // makes it fail.
    if (remove(Text(itsPath)) != 0) XThrow(errno);
}

// The item stays in its folder and gets the new name. This reference is not updated: it still
// holds the old path afterwards, and so it does after MoveTo.
void XFile::Rename(const unsigned char* name) {
    XAssert(Exists());
    XAssert(name);
    XAssert(name[0] > 0);
    XFile parent;
    if (!GetParent(&parent)) XThrow(kErrParam);
    XFile newFile(&parent, name);
    XAssert(!newFile.Exists());
    RenameOrThrow(itsPath, newFile.itsPath);
}

void XFile::MoveTo(const XFile* theDest) {
    XAssert(theDest);
    XAssert(Exists());
    XAssert(theDest->IsDirectory() || !theDest->Exists());
    if (gDebug) gDebug->Printf("XFile::MoveTo(\"%s\", \"%s\")\r", Text(itsPath), Text(theDest->itsPath));
    // An existing folder receives the item under its present name; otherwise theDest is itself the
    // new path.
    if (theDest->IsDirectory()) {
        Str255 name;
        GetName(name);
        XFile temp(theDest, name);
        XAssert(!temp.Exists());
        RenameOrThrow(itsPath, temp.itsPath);
    } else {
        RenameOrThrow(itsPath, theDest->itsPath);
    }
}

void XFile::CopyTo(const XFile* theDest) {
    XAssert(theDest);
    XAssert(Exists());
    XAssert(!theDest->Exists());
    // A FIFO or device is no file to copy, and must not hold the copy up.
    int src = open(Text(itsPath), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (src < 0) XThrow(errno);
    struct stat info;
    // The check is made on the open descriptor, so it concerns the very item that will be read,
    // whatever happens to the path meanwhile.
    SInt32 srcErr = fstat(src, &info) != 0 ? errno : !S_ISREG(info.st_mode) ? SInt32(kErrNotAFile) : 0;
    // Setting the flags without O_NONBLOCK makes the reads blocking again; the flag was wanted for
    // the open alone.
    if (srcErr == 0 && fcntl(src, F_SETFL, O_RDONLY) != 0) srcErr = errno;
    if (srcErr != 0) {
        close(src);
        XThrow(srcErr);
    }
    // Exclusive: never write through a link or over an item that appeared
    // meanwhile. Private until it has the source's access, so a copy of a
    // private file is never open to others.
    int dst = open(Text(theDest->itsPath), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, XFileHandle::kPrivateAccess);
    if (dst < 0) {
        // Taken before close(src), which could put another error in its place.
        SInt32 err = errno;
        close(src);
        XThrow(err);
    }
    // CopyContents sets the access first and then moves the data. It reports errors as numbers
    // instead of throwing and closes neither descriptor, so both are closed here whatever it
    // returns.
    SInt32 err = XFileHandle::CopyContents(src, dst);
    close(src);
    // Data still in flight on some file systems is written at the close: a
    // full disk shows there.
    if (close(dst) != 0 && err == 0) err = errno;
    if (err != 0) XThrow(err);
}

void XFile::Exchange(const XFile* theFile) {
    XAssert(theFile);
    XAssert(Exists());
    XAssert(theFile->Exists());
    // The system swaps both names in one step, so neither path is ever missing in between.
    if (renameat2(AT_FDCWD, Text(itsPath), AT_FDCWD, Text(theFile->itsPath), RENAME_EXCHANGE) == 0) return;
    SInt32 err = errno;
    if (err == EINVAL || err == ENOSYS || err == EOPNOTSUPP)
        ExchangeByMoving(theFile);  // the file system cannot swap in one step
    else
        XThrow(err == EXDEV ? SInt32(kErrDiffVolume) : err);
}

// Three moves through a temporary name beside this item. A move that fails
// takes back the moves before it, so both items keep a name.
void XFile::ExchangeByMoving(const XFile* theFile) {
    // With this at "/d/a" and theFile at "/e/b": a goes to "/d/a~old~", b to "/d/a", and
    // "/d/a~old~" to "/e/b". This works because references keep their paths when items move, so
    // each one names a place and not the item that began there.
    XFile parent;
    if (!GetParent(&parent)) XThrow(kErrParam);
    Str255 name;
    GetName(name);
    XFile temp(&parent, (PStringText(name) + "~old~").c_str());
    // A leftover of an earlier, interrupted exchange is not ours to replace.
    struct stat info;
    // lstat also finds a link whose target is gone, which Exists would miss.
    if (lstat(Text(temp.itsPath), &info) == 0) XThrow(kErrDuplicateName);
    // MoveTo changes the object it is called on as far as the compiler knows, so the const theFile
    // needs a copy.
    XFile other(*theFile);
    MoveTo(&temp);
    try {
        other.MoveTo(this);
    } catch (...) {
        try {
            // Only the first move has happened by now, so putting this item back restores both. If
            // that fails too it is logged, and the caller still gets the first error.
            temp.MoveTo(this);
        } catch (...) {
            XCatchLog();
        }
        throw;
    }
    try {
        temp.MoveTo(&other);
    } catch (...) {
        try {
            // By now the other item sits at this path. It has to go back first, because that frees
            // the name which the item under the temporary name needs.
            XFile(*this).MoveTo(&other);
            temp.MoveTo(this);
        } catch (...) {
            XCatchLog();
        }
        throw;
    }
}

// Follows one link per call, so a link to a link needs another call. TRUE means that the path was
// replaced.
Boolean XFile::ResolveAlias() {
    if (!IsSymbolicLink()) return FALSE;
    XString target(256);
    if (ReadLink(itsPath, &target) < 0) {
        if (errno == EINVAL) return FALSE;  // not a link after all
        XThrow(errno);
    }
    itsPath = target;
    return TRUE;
}

Boolean XFile::LocateDirectory(Boolean create) {
    if (Exists()) {
        XString target(256);
        Boolean isDirectory = FALSE;
        // When the folder is reached through a link, this reference changes to the link's target.
        // Something that exists but is no folder gives FALSE, even with create set.
        ResolveSymbolicLink(&target, &isDirectory);
        if (!isDirectory) return FALSE;
        itsPath = target;
        return TRUE;
    }
    if (!create) return FALSE;
    // Makes the last component only; a missing parent folder makes it throw.
    CreateDirectory();
    return TRUE;
}

namespace {
// Temporary names: the prefix and this many of the letters below.
constexpr char kTemporaryPrefix[] = "TQtmp";
constexpr size_t kTemporaryRandomLength = 6;
constexpr char kTemporaryLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
}  // namespace

Boolean XFile::IsTemporaryFileName(const char* name) {
    XAssert(name);
    const size_t prefix = sizeof kTemporaryPrefix - 1;
    // The prefix has 5 letters and the random part 6, so only names of exactly 11 characters get
    // as far as the letter check.
    if (strlen(name) != prefix + kTemporaryRandomLength || strncmp(name, kTemporaryPrefix, prefix) != 0) return FALSE;
    for (const char* c = name + prefix; *c; ++c)
        if (!strchr(kTemporaryLetters, *c)) return FALSE;
    return TRUE;
}

// The name goes into hintFile if that is a folder, otherwise beside it. Failure is not thrown but
// leaves this reference invalid, so callers must ask IsValid before they use it.
void XFile::GenerateTemporaryFileName(const XFile* hintFile) {
    XAssert(hintFile);
    XFile folder;
    if (hintFile->IsDirectory())
        folder = *hintFile;
    else if (!hintFile->IsValid() || !hintFile->GetParent(&folder)) {
        SetInvalid();
        return;
    }
    // Unpredictable names: the caller creates the file exclusively, so a
    // name taken meanwhile makes that creation fail rather than reuse it.
    const size_t prefix = sizeof kTemporaryPrefix - 1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char bytes[kTemporaryRandomLength];
        // A short or failed read ends the attempts, since a name must not be built from bytes that
        // were not filled.
        if (getrandom(bytes, sizeof bytes, 0) != SInt32(sizeof bytes)) break;
        // Filled with zeros, so the text is already terminated after its 11 characters.
        char name[prefix + kTemporaryRandomLength + 1] = {};
        memcpy(name, kTemporaryPrefix, prefix);
        // The remainder picks one of the 62 letters, with the array's terminator left out of the
        // count: a byte of 200 gives 200 - 3 * 62 = 14, the letter "O".
        for (size_t i = 0; i < sizeof bytes; ++i)
            name[prefix + i] = kTemporaryLetters[bytes[i] % (sizeof kTemporaryLetters - 1)];
        XFile candidate(&folder, name);
        struct stat info;
        // Only a definite "no such item" makes the name free. Other errors count as taken, and so
        // does a link without a target.
        if (lstat(Text(candidate.itsPath), &info) != 0 && errno == ENOENT) {
            *this = candidate;
            return;
        }
    }
    SetInvalid();
}

// A free name is kept as it is; otherwise "report" becomes "report.1", then "report.2", up to 999.
// Nothing is created, so the name is free only at the moment of the check.
void XFile::GenerateUniqueFileName() {
    if (!Exists()) return;
    XFile parent;
    if (!GetParent(&parent)) XThrow(kErrParam);
    Str255 name;
    GetName(name);
    for (SInt32 n = 1; n <= 999; ++n) {
        Str255 candidate;
        candidate[0] = 0;
        // The name is cut shorter as the number grows, so the result stays within the 31 bytes
        // IsLegalFileName allows: 29 + 1 + 1, 28 + 1 + 2 and 27 + 1 + 3.
        const char* format = n < 10 ? "%#-.29s.%d" : n < 100 ? "%#-.28s.%d" : "%#-.27s.%d";
        UPrintf::Format(UPrintf::AppendToPString, candidate, format, static_cast<const unsigned char*>(name), n);
        XFile file(&parent, candidate);
        if (!file.Exists()) {
            *this = file;
            return;
        }
    }
    XThrow(kErrParam);
}

void XFile::SetMacFileType(OSType, OSType) {}

void XFile::SetUnixPermissions(const unsigned char* perms) {
    XAssert(perms);
    XAssert(perms[0] == 9);
    if (!IsValid()) XThrow(kErrFileNotFound);
    static const mode_t kBits[9] = {0400, 0200, 0100, 040, 020, 010, 04, 02, 01};
    static const char kLetters[] = "rwxrwxrwx";
    // "rw-r--r--" adds up to 0400 + 0200 + 040 + 04 = 0644. A character other than the expected
    // letter leaves its bit off, and since the mode starts at 0 the set-ID and sticky bits are
    // cleared.
    mode_t mode = 0;
    for (int i = 0; i < 9; ++i)
        if (perms[i + 1] == kLetters[i]) mode |= kBits[i];
    if (chmod(Text(itsPath), mode) != 0) XThrow(errno);
}

void XFile::SetUnixGroupName(const unsigned char* group) {
    XAssert(group);
    if (!IsValid()) XThrow(kErrFileNotFound);
    struct group* entry = getgrnam(PStringText(group).c_str());
    if (!entry) XThrow(kErrParam);
    // An owner of -1 leaves the owner unchanged. The entry is storage shared by getgrnam calls, so
    // its group number is used at once.
    if (chown(Text(itsPath), uid_t(-1), entry->gr_gid) != 0) XThrow(errno);
}

void XFile::SetCreationDate(const XDateTimeRecord* when) {
    XAssert(when);
    struct tm tm {};
    tm.tm_sec = when->second;
    tm.tm_min = when->minute;
    tm.tm_hour = when->hour;
    tm.tm_mday = when->day;
    // struct tm counts months from 0 and years from 1900, so March 2024 becomes 2 and 124. mktime
    // ignores the weekday and day of year passed in.
    tm.tm_mon = when->month - 1;
    tm.tm_year = when->year - 1900;
    tm.tm_wday = when->dayOfWeek - 1;
    tm.tm_yday = 0;
    // The record is local time as the calendar shows it: let the system
    // decide whether daylight saving applies, or summer dates end up an
    // hour off.
    tm.tm_isdst = -1;
    // mktime may fail without setting errno; cleared first, the log then shows 0 and not some
    // older error.
    errno = 0;
    time_t t = mktime(&tm);
    // utime sets the access and the modification time, and both get the same date. Failure is only
    // logged, so callers are not told.
    struct utimbuf times = {t, t};
    if (t == time_t(-1) || utime(Text(itsPath), &times) != 0) {
        if (gDebug) gDebug->Printf("Error setting creation date %d\r", errno);
    }
}

// Returns how many entries were visited; what Visit answers is ignored. The listing includes "."
// and "..", which go through the filter like the rest; both begin with a dot, so skipping
// invisible items drops them.
SInt32 XFile::DoForFiles(XFileVisitor* visitor) {
    XAssert(visitor);
    XAssert(IsDirectory());
    XFile folder(*this);  // the visitor may change this reference
    DirCloser closer{OpenFolder(folder.itsPath)};
    SInt32 count = 0;
    std::string name, next;
    Boolean more = NextEntry(closer.itsDir, &name);
    while (more) {
        XFile entry(&folder, name.c_str());
        // Read ahead, so the visitor may delete or rename this entry.
        more = NextEntry(closer.itsDir, &next);
        if (visitor->IsFileAllowed(&entry)) {
            visitor->Visit(&entry);
            ++count;
        }
        // The name read ahead becomes the current one, and the old buffer is reused for the next
        // read.
        name.swap(next);
    }
    return count;
}

Boolean XFile::FindFile(XFileVisitor* visitor, XFile* result) {
    XAssert(visitor);
    XAssert(result);
    XAssert(IsDirectory());
    XFile folder(*this);  // `result` may be this reference
    DirCloser closer{OpenFolder(folder.itsPath)};
    std::string name, next;
    Boolean more = NextEntry(closer.itsDir, &name);
    while (more) {
        // The candidate is built in result itself, so on TRUE it already names the match. On FALSE
        // it is left at the last entry tried, or untouched if there was none.
        result->SpecifyFile(&folder, name.c_str());
        more = NextEntry(closer.itsDir, &next);
        // Visit sees only entries the filter let through, and its TRUE ends the search.
        if (visitor->IsFileAllowed(result) && visitor->Visit(result)) return TRUE;
        name.swap(next);
    }
    return FALSE;
}

// ---------------------------------------------------------------------------
// The folder-walk filter

Boolean XFileVisitor::IsFileAllowed(XFile* file) {
    XAssert(file);
    Boolean isDirectory = file->IsDirectory();
    // IsDirectory follows links, so a link to a folder falls under the folder setting and one to a
    // file under the file setting.
    if (isDirectory ? itsSkipDirectories : itsSkipFiles) return FALSE;
    if (itsSkipAliases && file->IsSymbolicLink()) return FALSE;
    if (itsSkipInvisible && file->IsInvisible()) return FALSE;
    // The type list applies to files alone: folders that got this far pass, and without a list
    // every remaining file does.
    if (isDirectory || !itsFileTypes) return TRUE;
    Str255 ext;
    file->GetFileExtension(ext);
    // Files are judged by extension here. With stars passed as creator and type, an
    // eight-character list entry matches only if it is all stars.
    return MatchFileTypeSuffix(itsFileTypes, FourCC("****"), FourCC("****"), ext);
}

namespace {
Boolean CodeMatches(const unsigned char* half, OSType code) {
    static const unsigned char kAny[4] = {'*', '*', '*', '*'};
    // The code is unpacked with its highest byte first, so 0x54455854 compares as "TEXT" whatever
    // the machine's byte order.
    const unsigned char packed[4] = {UInt8(code >> 24), UInt8(code >> 16), UInt8(code >> 8), UInt8(code)};
    return memcmp(half, kAny, 4) == 0 || memcmp(half, packed, 4) == 0;
}

// The list is a Pascal string of entries split by commas: a dot and a suffix, or eight characters
// with the creator before the type. In ".txt,********" the first entry matches the suffix "txt",
// the second everything. Case and spaces count, and no list matches nothing.
Boolean MatchList(const unsigned char* list, OSType creator, OSType type, const unsigned char* suffix) {
    if (!list) return FALSE;
    const unsigned char* p = list + 1;
    const unsigned char* end = p + list[0];
    // An empty entry, as after a trailing comma, has p equal to end and length 0, so it is passed
    // over without reading p[0]. After the last entry p is end + 1, which ends the loop.
    while (p <= end) {
        const unsigned char* comma = p;
        while (comma < end && *comma != ',') ++comma;
        size_t len = size_t(comma - p);
        if (len > 0 && p[0] == '.') {
            if (suffix && suffix[0] > 0 && len - 1 == suffix[0] && memcmp(p + 1, suffix + 1, len - 1) == 0)
                return TRUE;
        } else if (len == 8 && CodeMatches(p, creator) && CodeMatches(p + 4, type)) {
            return TRUE;
        }
        p = comma + 1;
    }
    return FALSE;
}
}  // namespace

Boolean XFileVisitor::MatchFileType(const unsigned char* list, OSType creator, OSType type) {
    // Without a suffix, entries that begin with a dot cannot match, so only the creator and type
    // pairs decide.
    return MatchList(list, creator, type, nullptr);
}

Boolean XFileVisitor::MatchFileTypeSuffix(const unsigned char* list, OSType creator, OSType type,
                                          const unsigned char* suffix) {
    XAssert(suffix);
    return MatchList(list, creator, type, suffix);
}
