// Open files as POSIX file descriptors.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "XFile.h"
#include "XFileHandle.h"
#include "USharedAccess.h"
#include "XPlatform.h"
#include "XPThread.h"
#include "XString.h"

namespace {

// What an open found, checked on its descriptor: a plain file (a FIFO,
// socket, block device or folder where a file belongs is refused), for a
// writer one with no other names (a hard link to a file elsewhere would
// take the writes there). Character devices pass: only root can make one,
// and a link to one is refused by the open, so none can be planted; they
// are what /dev/urandom and /dev/full are. Leaves the descriptor blocking
// again. 0 or the error to throw.
SInt32 CheckOpened(int fd, const char* path, bool writing) {
    struct stat info;
    if (fstat(fd, &info) != 0) return errno;
    if (!S_ISREG(info.st_mode) && !S_ISCHR(info.st_mode)) {
        USharedAccess::ReportRefused("File", path, S_ISDIR(info.st_mode) ? "a folder stands where the file belongs"
                                                                         : "not a plain file (a FIFO or a device)");
        return kErrNotAFile;
    }
    if (writing && S_ISREG(info.st_mode) && info.st_nlink > 1) {
        USharedAccess::ReportRefused("File", path, "it has other names (hard links)");
        return kErrNotAFile;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return errno;
    return 0;
}

}  // namespace

XFileHandle::XFileHandle() : itsFiledes(kInvalidFileDescriptor) {}

XFileHandle::~XFileHandle() {
    try {
        Close();
    } catch (...) {
        XCatchLog();
    }
}

void XFileHandle::Open(const XFile* file, const char* mode, const char*, SInt32 access) {
    XAssert(file);
    XString path(256);
    file->GetFullPath(&path);
    OpenIn(AT_FDCWD, path.GetCStr(), path.GetCStr(), mode, access);
}

void XFileHandle::OpenAt(int folder, const XFile* file, const char* mode, SInt32 access) {
    XAssert(file);
    XAssert(folder >= 0);
    // The last component of the path, in the file system's encoding.
    XString path(256);
    file->GetFullPath(&path);
    std::string full(path.GetCStr());
    std::string leaf = full.substr(full.rfind('/') + 1);
    if (leaf.empty() || leaf == "." || leaf == "..") XThrow(EINVAL);
    OpenIn(folder, leaf.c_str(), full.c_str(), mode, access);
}

void XFileHandle::OpenIn(int folder, const char* where, const char* shown, const char* mode, SInt32 access) {
    XAssert(itsFiledes == kInvalidFileDescriptor);
    XAssert(mode);
    XAssert((access & ~0777) == 0);
    bool readFlag = false, writeFlag = false, truncFlag = false, lockFlag = false;
    int oflag = O_CLOEXEC;
    for (const char* m = mode; *m; ++m) {
        switch (toupper(static_cast<unsigned char>(*m))) {
            case 'R': readFlag = true; break;
            case 'W': writeFlag = true; break;
            case 'A': oflag |= O_APPEND; break;
            case 'C': oflag |= O_CREAT; break;
            case 'X': oflag |= O_CREAT | O_EXCL; break;
            case 'Z': truncFlag = true; break;
            case 'L': lockFlag = true; break;
            default: break;
        }
    }
    if (truncFlag) {
        XAssert(writeFlag);
        XAssert((oflag & O_EXCL) == 0);
    }
    if (writeFlag)
        oflag |= readFlag ? O_RDWR : O_WRONLY;
    else
        oflag |= O_RDONLY;
    // A writer never follows a link in the last step of the path: whoever
    // can write the folder could otherwise point the writes at any file.
    // No open waits on a FIFO planted where a file belongs (non-blocking
    // until the file is known to be plain) or takes a terminal.
    const bool writing = writeFlag || (oflag & (O_CREAT | O_APPEND)) != 0;
    oflag |= O_NOCTTY | O_NONBLOCK;
    if (writing) oflag |= O_NOFOLLOW;

    bool created = false;
    int fd;
    if ((oflag & O_CREAT) != 0 && (oflag & O_EXCL) == 0) {
        // Made here or found: only a file this open made takes the shared
        // group, so the two cases are told apart by an exclusive try first.
        for (int tries = 0;; ++tries) {
            fd = openat(folder, where, oflag | O_EXCL, mode_t(access));
            if (fd >= 0) {
                created = true;
                break;
            }
            if (errno != EEXIST || tries == 3) break;
            fd = openat(folder, where, oflag & ~O_CREAT);
            if (fd >= 0 || errno != ENOENT) break;
        }
    } else {
        fd = openat(folder, where, oflag, mode_t(access));
        created = fd >= 0 && (oflag & O_EXCL) != 0;
    }
    if (fd < 0) {
        SInt32 err = errno;
        if (err == ELOOP && writing) {
            USharedAccess::ReportRefused("File", shown, "a link stands where the file belongs");
        } else if (err == ENXIO) {
            // A FIFO without a reader (or a device without its driver)
            // refuses a non-blocking writer.
            USharedAccess::ReportRefused("File", shown, "not a plain file (a FIFO or a device)");
            err = kErrNotAFile;
        } else if (gDebug) {
            gDebug->LogOnly("open(%s): %s\n", shown, strerror(err));
        }
        XThrow(err == EEXIST && (oflag & O_EXCL) ? SInt32(kErrFileExists) : err);
    }
    if (SInt32 err = CheckOpened(fd, shown, writing)) {
        close(fd);
        XThrow(err);
    }
    if (created) {
        gid_t group;
        if ((access & 070) != 0 && USharedAccess::GetGroup(&group)) {
            if (SInt32 err = USharedAccess::Apply(fd, access)) {
                close(fd);
                XThrow(err);
            }
        }
    }
    // The file is emptied only once it is known to be a plain file of its
    // own (and, with a lock, once the lock is ours: the open itself must
    // not destroy what the lock's holder is writing).
    if ((lockFlag && flock(fd, LOCK_EX | LOCK_NB) != 0) || (truncFlag && ftruncate(fd, 0) != 0)) {
        SInt32 err = errno;
        close(fd);
        if (gDebug) gDebug->LogOnly("open(%s): %s\n", shown, strerror(err));
        XThrow(err);
    }
    itsFiledes = fd;
}

void XFileHandle::Close() {
    if (itsFiledes == kInvalidFileDescriptor) return;
    int fd = itsFiledes;
    itsFiledes = kInvalidFileDescriptor;
    close(fd);  // the descriptor is gone whatever close reports
}

SInt32 XFileHandle::Read(void* data, SInt32 len) {
    XAssert(itsFiledes != kInvalidFileDescriptor);
    XAssert(data);
    XAssert(len > 0);
    ssize_t n;
    do {
        n = read(itsFiledes, data, size_t(len));
    } while (n < 0 && errno == EINTR);
    if (n < 0) XThrow(errno);
    return SInt32(n);
}

namespace {
// A write may take only part of the data; what is left goes in further
// writes until all is written, a write takes nothing, or the system
// reports why it cannot be (the error number). *count: what was written.
SInt32 WriteAll(int fd, const void* data, SInt32 len, SInt32* count) {
    const char* p = static_cast<const char*>(data);
    *count = 0;
    while (*count < len) {
        ssize_t n = write(fd, p + *count, size_t(len - *count));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) break;
        *count += SInt32(n);
    }
    return 0;
}
}  // namespace

SInt32 XFileHandle::Write(const void* data, SInt32 len) {
    XAssert(itsFiledes != kInvalidFileDescriptor);
    XAssert(data);
    XAssert(len >= 0);
    SInt32 count;
    SInt32 err = WriteAll(itsFiledes, data, len, &count);
    if (err != 0) XThrow(err);
    return count;
}

SInt32 XFileHandle::TryWrite(const void* data, SInt32 len) {
    XAssert(itsFiledes != kInvalidFileDescriptor);
    XAssert(data);
    XAssert(len >= 0);
    SInt32 count;
    SInt32 err = WriteAll(itsFiledes, data, len, &count);
    if (err == 0 && count < len) err = ENOSPC;
    if (err != 0 && count > 0) {
        // The position is the end of what this call wrote (an appending
        // file's end): cut back to where it began.
        off_t end = lseek(itsFiledes, 0, SEEK_CUR);
        if (end >= count && ftruncate(itsFiledes, end - count) == 0) lseek(itsFiledes, end - count, SEEK_SET);
    }
    return err;
}

SInt32 XFileHandle::GetLength() {
    XAssert(itsFiledes != kInvalidFileDescriptor);
    struct stat info;
    if (fstat(itsFiledes, &info) != 0) XThrow(errno);
    // Lengths are 32-bit: a larger file is an error, never a wrong length.
    if (info.st_size > 0x7FFFFFFF) XThrow(EFBIG);
    return SInt32(info.st_size);
}

void XFileHandle::Truncate(SInt32 len) {
    XAssert(itsFiledes != kInvalidFileDescriptor);
    XAssert(len >= 0);
    if (ftruncate(itsFiledes, len) != 0 && errno != 0) XThrow(errno);
}

SInt32 XFileHandle::GetPosition() {
    XAssert(itsFiledes != kInvalidFileDescriptor);
    off_t pos = lseek(itsFiledes, 0, SEEK_CUR);
    if (pos < 0) XThrow(errno);
    return SInt32(pos);
}

void XFileHandle::MoveTo(SInt32 pos) {
    XAssert(itsFiledes != kInvalidFileDescriptor);
    XAssert(pos >= 0);
    if (lseek(itsFiledes, pos, SEEK_SET) < 0) XThrow(errno);
}

void XFileHandle::UpdateFileOnDisk() {
    XAssert(itsFiledes != kInvalidFileDescriptor);
    if (fsync(itsFiledes) != 0 && errno != 0) XThrow(errno);
}

namespace {

// Syncs `fd` into `sync`'s error, closes it when asked and then ends the
// sync.
void SyncInto(int fd, XFileHandle::BackgroundSync& sync, bool closeAfter) {
    if (fsync(fd) != 0 && errno != 0) sync.error.store(errno);
    if (closeAfter) close(fd);
    sync.running.store(false);
}

struct SyncJob {
    int fd;
    std::shared_ptr<XFileHandle::BackgroundSync> sync;
};

void* SyncThread(void* arg) {
    std::unique_ptr<SyncJob> job(static_cast<SyncJob*>(arg));
    SyncInto(job->fd, *job->sync, true);
    return nullptr;
}

}  // namespace

Boolean XFileHandle::StartBackgroundSync(const std::shared_ptr<BackgroundSync>& sync) {
    XAssert(itsFiledes != kInvalidFileDescriptor);
    XAssert(sync);
    if (sync->running.exchange(true)) return FALSE;
    const int fd = fcntl(itsFiledes, F_DUPFD_CLOEXEC, 0);
    SyncJob* job = fd < 0 ? nullptr : new (std::nothrow) SyncJob{fd, sync};
    if (job != nullptr) {
        try {
            XPThread thread;
            thread.CreateDetached(&SyncThread, job);
            return TRUE;
        } catch (...) {
            delete job;
        }
    }
    if (fd >= 0) close(fd);
    SyncInto(itsFiledes, *sync, false);
    return TRUE;
}

namespace {
struct flock WholeFile(short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // to the end, however long the file grows
    return lock;
}
}  // namespace

// Open-file-description locks: a classic fcntl lock belongs to the process
// and vanishes when the process closes any descriptor of the file, so a
// second look at a locked file (a question, a copy) would silently drop it.
Boolean XFileHandle::CanWriteLock() {
    XAssert(itsFiledes != kInvalidFileDescriptor);
    struct flock lock = WholeFile(F_WRLCK);
    if (fcntl(itsFiledes, F_OFD_GETLK, &lock) != 0) XThrow(errno);
    return lock.l_type == F_UNLCK;
}

Boolean XFileHandle::SetWriteLock(bool on) {
    XAssert(itsFiledes != kInvalidFileDescriptor);
    struct flock lock = WholeFile(on ? F_WRLCK : F_UNLCK);
    if (fcntl(itsFiledes, F_OFD_SETLK, &lock) == 0) return TRUE;
    if (errno == EACCES || errno == EAGAIN) return FALSE;
    XThrow(errno);
}

void XFileHandle::Swap(XFileHandle* fileHandle) {
    XAssert(fileHandle);
    SInt32 fd = itsFiledes;
    itsFiledes = fileHandle->itsFiledes;
    fileHandle->itsFiledes = fd;
}

void XFileHandle::TakeAccessOf(const XFileHandle* model) {
    XAssert(itsFiledes != kInvalidFileDescriptor);
    XAssert(model);
    XAssert(model->itsFiledes != kInvalidFileDescriptor);
    if (SInt32 err = ShareAccess(itsFiledes, model->itsFiledes)) XThrow(err);
}

SInt32 XFileHandle::ShareAccess(SInt32 fd, SInt32 modelFd) {
    struct stat model, own;
    if (fstat(modelFd, &model) != 0 || fstat(fd, &own) != 0) return errno;
    mode_t bits = model.st_mode & 07777;
    if (own.st_gid != model.st_gid && fchown(fd, uid_t(-1), model.st_gid) != 0) {
        if (errno != EPERM) return errno;
        bits &= ~mode_t(S_ISGID | S_IRWXG);
    }
    if (fchmod(fd, bits) != 0) return errno;
    return 0;
}

SInt32 XFileHandle::CopyContents(SInt32 fromFd, SInt32 toFd) {
    if (SInt32 err = ShareAccess(toFd, fromFd)) return err;
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fromFd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) break;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(toFd, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) return errno;
            done += w;
        }
    }
    struct stat model;
    if (fstat(fromFd, &model) != 0) return errno;
    return (model.st_mode & (S_ISUID | S_ISGID)) != 0 ? ShareAccess(toFd, fromFd) : 0;
}
