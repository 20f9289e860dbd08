// New files and folders made under a temporary name and renamed when whole.
#include "UWholeFile.h"

#include "USharedAccess.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "XFileHandle.h"
#include "XPlatform.h"
#include "XString.h"
#include "XSysLog.h"

namespace {

std::string PathOf(const XFile* item) {
    XString path(256);
    item->GetFullPath(&path);
    return path.GetCStr();
}

// The folder's entries reach the disk: a rename done is not lost with the
// power, so the name never outlives what it stood for, nor the reverse.
void SyncFolder(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) XThrow(errno);
    int err = fsync(fd) == 0 ? 0 : errno;
    close(fd);
    // Some file systems cannot sync a folder; that loses nothing here.
    if (err != 0 && err != EINVAL && err != EROFS) XThrow(err);
}

std::string ParentPath(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Gives `from` the name `to` only while nothing has it.
void RenameNoReplace(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
    SInt32 err = errno;
    if (err == EEXIST) XThrow(kErrFileExists);
    // File systems without the flag: a hard link fails on an existing name
    // just the same; folders cannot be linked, so they are moved after a
    // look (their names are the program's own in its settings folder).
    if (err == EINVAL || err == ENOSYS) {
        struct stat info;
        if (lstat(from.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            if (lstat(to.c_str(), &info) == 0) XThrow(kErrFileExists);
            if (rename(from.c_str(), to.c_str()) == 0) return;
            XThrow(errno);
        }
        if (link(from.c_str(), to.c_str()) != 0) XThrow(errno == EEXIST ? SInt32(kErrFileExists) : SInt32(errno));
        unlink(from.c_str());
        return;
    }
    XThrow(err);
}

// Empties the folder open as `fd` and closes it.
void RemoveContents(int fd) {
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        int err = errno;
        close(fd);
        XThrow(err);
    }
    SInt32 err = 0;
    for (;;) {
        errno = 0;
        struct dirent* entry = readdir(dir);
        if (entry == nullptr) {
            if (errno != 0) err = errno;
            break;
        }
        const char* name = entry->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) continue;
        if (unlinkat(dirfd(dir), name, 0) == 0) continue;
        if (errno != EISDIR) {
            err = errno;
            break;
        }
        int sub = openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) {
            err = errno;
            break;
        }
        try {
            RemoveContents(sub);
        } catch (const XPlatform_Exception& e) {
            err = e.code;
            break;
        }
        if (unlinkat(dirfd(dir), name, AT_REMOVEDIR) != 0) {
            err = errno;
            break;
        }
    }
    closedir(dir);
    if (err != 0) XThrow(err);
}

// A folder's path may end in its slash already.
std::string Joined(const std::string& folder, const std::string& name) {
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The leftover temporaries of the folder open as `fd` (named `path` in
// the logs); `fd` stays open.
void RemoveTemporariesIn(int fd, const std::string& path) {
    int listFd = dup(fd);
    DIR* dir = listFd < 0 ? nullptr : fdopendir(listFd);
    if (dir == nullptr) {
        const int err = errno;
        if (listFd >= 0) close(listFd);
        XFile folder(path.c_str());
        UWholeFile::Report("list the folder", &folder, err);
        return;
    }
    for (struct dirent* entry; (entry = readdir(dir)) != nullptr;) {
        const char* name = entry->d_name;
        if (!XFile::IsTemporaryFileName(name)) continue;
        // Nothing else writes here now, so the name cannot be swapped for a
        // link meanwhile; and unlinkat never follows one anyway.
        struct stat info;
        if (fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
        const std::string item = Joined(path, name);
        if (unlinkat(fd, name, 0) != 0) {
            const int err = errno;
            XFile file(item.c_str());
            UWholeFile::Report("remove the leftover", &file, err);
            continue;
        }
        if (gDebug) gDebug->Printf("Removed \"%s\", left over by an interrupted write\r", item.c_str());
    }
    closedir(dir);
}

}  // namespace

void UWholeFile::RemoveLeftoverTemporaries(const XFile* folder,
                                           std::initializer_list<const unsigned char*> subfolders) {
    XAssert(folder);
    const std::string path = PathOf(folder);
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) Report("open the folder", folder, errno);
        return;
    }
    RemoveTemporariesIn(fd, path);
    for (const unsigned char* subfolder : subfolders) {
        const std::string name(reinterpret_cast<const char*>(subfolder + 1), subfolder[0]);
        // A linked subfolder may be another installation's, written now.
        int sub = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) {
            // None yet, or a link or file: not a folder of ours.
            const int err = errno;
            if (err != ENOENT && err != ELOOP && err != ENOTDIR) {
                XFile item(folder, subfolder);
                Report("open the folder", &item, err);
            }
            continue;
        }
        RemoveTemporariesIn(sub, Joined(path, name));
        close(sub);
    }
    close(fd);
}

void UWholeFile::Report(const char* what, const XFile* item, SInt32 err) {
    const std::string path = PathOf(item);
    if (err > 0)
        XSysLog::Log(XSysLog::kError, "Could not %s \"%s\": %s", what, path.c_str(), strerror(err));
    else
        XSysLog::Log(XSysLog::kError, "Could not %s \"%s\": error %ld", what, path.c_str(), err);
    if (gDebug) gDebug->Printf("Could not %s \"%s\": error %ld\r", what, path.c_str(), err);
}

void UWholeFile::WriteNew(const XFile* target, const void* data, SInt32 length, SInt32 access) {
    XAssert(target);
    XAssert(data || length == 0);
    XFile temporary;
    temporary.GenerateTemporaryFileName(target);
    try {
        if (!temporary.IsValid()) XThrow(kErrParam);
        XFileHandle out;
        out.Open(&temporary, "wx", nullptr, access);
        try {
            if (length > 0 && out.Write(data, length) != length) XThrow(EIO);
            // On the disk before it has its name: after a crash the name
            // stands for the whole file or for nothing.
            out.UpdateFileOnDisk();
            out.Close();
            RenameNoReplace(PathOf(&temporary), PathOf(target));
        } catch (...) {
            out.Close();
            unlink(PathOf(&temporary).c_str());
            throw;
        }
        SyncFolder(ParentPath(PathOf(target)));
    } catch (const XPlatform_Exception& e) {
        // Someone else's file of that name is not a failure to report.
        if (e.code != kErrFileExists) Report("write", target, e.code);
        throw;
    }
}

void UWholeFile::MakeFilledFolder(const XFile* folder, const std::function<void(XFile* partial)>& fill) {
    XAssert(folder);
    const std::string path = PathOf(folder);
    const size_t slash = path.find_last_of('/');
    const std::string partialPath = path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".new";
    XFile partial(partialPath.c_str());
    try {
        // A leftover is what a killed start began: it is never finished,
        // since nothing tells which of its files are whole.
        RemoveTree(&partial);
        // Made with the access of what the daemon writes, never widened later.
        XThrowIfError(USharedAccess::MakeFolder(&partial, USharedAccess::FolderMode()));
        try {
            fill(&partial);
            SyncFolder(partialPath);
            RenameNoReplace(partialPath, path);
        } catch (...) {
            try {
                RemoveTree(&partial);
            } catch (...) {
                XCatchLog();
            }
            throw;
        }
        SyncFolder(ParentPath(path));
    } catch (const XPlatform_Exception& e) {
        Report("make the folder", folder, e.code);
        throw;
    }
}

void UWholeFile::SyncFolderOf(const XFile* item) {
    XAssert(item);
    SyncFolder(ParentPath(PathOf(item)));
}

void UWholeFile::RemoveTree(const XFile* item) {
    XAssert(item);
    const std::string path = PathOf(item);
    if (unlink(path.c_str()) == 0) return;
    if (errno == ENOENT) return;
    if (errno != EISDIR) XThrow(errno);
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) XThrow(errno);
    RemoveContents(fd);
    if (rmdir(path.c_str()) != 0) XThrow(errno);
}
