// Open files.
//
// An XFileHandle owns one file descriptor: closing or destroying the handle
// closes it. Every descriptor is opened close-on-exec, so no program this
// one starts inherits it. Failed system calls throw their error number,
// positive and unchanged; the handle is as it was before the failed call.
//
// Only plain files open (and character devices, which only root can make):
// a FIFO, socket, block device or folder where a file belongs is refused
// with -1302 (kErrNotAFile), and no open waits on a FIFO or takes a
// terminal. An open that writes or creates never follows a link in the
// last step of the path (ELOOP) and refuses a file with other hard links
// (-1302), so whoever can write a folder cannot point the program's writes
// at a file elsewhere. Each refusal writes one line to the system log and
// the debug output naming the path.
//
// A file's readers are fixed when it is created: whoever opens it then
// keeps the descriptor and reads everything written later, whatever the
// permissions become. So a file that will hold a secret, and a file that
// replaces or copies another, is created private (kPrivateAccess) and given
// its final access before the first byte goes in.
#pragma once

#include <atomic>
#include <memory>

#include "XTypes.h"

class XFile;

class XFileHandle {
public:
    enum : SInt32 { kInvalidFileDescriptor = -1 };
    // Permission bits for a file an open creates: kDefaultAccess for an
    // ordinary file (0644), kPrivateAccess for a secret (0600).
    enum : SInt32 { kDefaultAccess = 0644, kPrivateAccess = 0600 };

    XFileHandle();
    ~XFileHandle();
    XFileHandle(const XFileHandle&) = delete;
    XFileHandle& operator=(const XFileHandle&) = delete;

    // Mode letters, case ignored, others ignored:
    //   R read, W write (both: read and write; neither: read only),
    //   A append (every write lands at the end), C create when missing,
    //   X create and fail when the file exists (-1421),
    //   Z truncate to length 0 (needs W, not with X),
    //   L take an exclusive lock on the whole file (flock), failing at once
    //     when another open file holds one.
    // A new file gets the permission bits `access` less the process's mask;
    // in the daemon with a configured group (USharedAccess), a new file
    // whose `access` has group bits gets that group and exactly `access`,
    // set on the descriptor before anything is written.
    // `codes` (a creator and type) means nothing here.
    void Open(const XFile* file, const char* mode, const char* codes = nullptr, SInt32 access = kDefaultAccess);
    // The same for the file `file` names inside the folder open as
    // `folder` (XFolderHandle), opened by the last component of its path
    // alone, whatever stands at the folder's path by now. The descriptor
    // stays the caller's.
    void OpenAt(int folder, const XFile* file, const char* mode, SInt32 access = kDefaultAccess);
    void Close();
    Boolean IsOpen() const { return itsFiledes != kInvalidFileDescriptor; }

    // Up to `len` bytes from the current position: the number read, 0 at
    // the end of the file.
    SInt32 Read(void* data, SInt32 len);
    // All `len` bytes, or an exception (a full disk is 28).
    SInt32 Write(const void* data, SInt32 len);
    // All `len` bytes and 0, or the error number (ENOSPC for a write that
    // took nothing) without an exception: for writers that meet the same
    // failure on every try (a full disk) and must not report each one. The
    // bytes of a write that failed part way are cut off again, so the file
    // ends where it ended before (where it can be cut).
    SInt32 TryWrite(const void* data, SInt32 len);
    SInt32 GetLength();
    void Truncate(SInt32 len);
    SInt32 GetPosition();
    void MoveTo(SInt32 pos);
    void UpdateFileOnDisk();

    // One file's syncs in the background: whether one still runs, and the
    // error number of the last that failed, until taken.
    struct BackgroundSync {
        std::atomic<bool> running{false};
        std::atomic<SInt32> error{0};
        SInt32 TakeError() { return error.exchange(0); }
    };
    // Syncs the file to disk as UpdateFileOnDisk does, but on a thread of
    // its own, and returns at once: a loop that writes the file never waits
    // for the disk. The thread syncs a duplicate of the descriptor, so the
    // handle may be closed or reopened meanwhile. False, with nothing
    // started, while the last sync of `sync` still runs. Where no thread or
    // duplicate can be had the sync is made here, its error kept the same.
    Boolean StartBackgroundSync(const std::shared_ptr<BackgroundSync>& sync);

    // Advisory write locks over the whole file, held by this open file:
    // every other open file conflicts with it, in this process too, and
    // closing another descriptor of the file leaves it in place. They
    // conflict with other programs' fcntl and lockf locks. CanWriteLock: no
    // other open file holds a conflicting lock. SetWriteLock: places or
    // removes the lock without waiting; false when another holds one.
    Boolean CanWriteLock();
    Boolean SetWriteLock(bool on);

    void Swap(XFileHandle* fileHandle);

    // Gives the file open here the owner group and permission bits of the
    // file `model` has open, for a file that takes the model's place. Call it
    // while the file is still empty and private; see ShareAccess.
    void TakeAccessOf(const XFileHandle* model);

    // Descriptor-level pieces of replacements and copies, for callers that
    // hold bare descriptors too; each returns 0 or an error number.
    //
    // Gives the file open as `fd` the owner group and permission bits
    // (set-id bits included) of the file open as `modelFd`, group first, so
    // that no moment grants the model's group bits to another group. Where
    // the process may not give the file that group, the group bits are left
    // out rather than granted to the group the file has.
    static SInt32 ShareAccess(SInt32 fd, SInt32 modelFd);
    // Copies the rest of the file open as `fromFd` into the empty file open
    // as `toFd`, which was created private: its access first (ShareAccess),
    // then the data, then the set-id bits again, which a write by anyone
    // but root clears.
    static SInt32 CopyContents(SInt32 fromFd, SInt32 toFd);

private:
    // `where` is opened relative to `folder` (AT_FDCWD: the working
    // folder); `shown` names the file in refusals and debug lines.
    void OpenIn(int folder, const char* where, const char* shown, const char* mode, SInt32 access);

    SInt32 itsFiledes;
};
