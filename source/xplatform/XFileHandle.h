// Open files.
//
// An XFileHandle owns one file descriptor: closing or destroying the handle
// closes it. Every descriptor is opened close-on-exec, so no program this
// one starts inherits it. Failed system calls throw their error number,
// positive and unchanged; the handle is as it was before the failed call.
#pragma once

#include "XTypes.h"

class XFile;

class XFileHandle {
public:
    enum : SInt32 { kInvalidFileDescriptor = -1 };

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
    // A new file gets the permissions 0644 less the process's mask.
    // `codes` (a creator and type) means nothing here.
    void Open(const XFile* file, const char* mode, const char* codes = nullptr);
    void Close();
    Boolean IsOpen() const { return itsFiledes != kInvalidFileDescriptor; }

    // Up to `len` bytes from the current position: the number read, 0 at
    // the end of the file.
    SInt32 Read(void* data, SInt32 len);
    // All `len` bytes, or an exception (a full disk is 28).
    SInt32 Write(const void* data, SInt32 len);
    SInt32 GetLength();
    void Truncate(SInt32 len);
    SInt32 GetPosition();
    void MoveTo(SInt32 pos);
    void UpdateFileOnDisk();

    // Advisory write locks over the whole file, between processes (a
    // process never conflicts with its own locks). CanWriteLock: no other
    // process holds a conflicting lock. SetWriteLock: places or removes the
    // lock without waiting; false when another process holds one.
    Boolean CanWriteLock();
    Boolean SetWriteLock(bool on);

    void Swap(XFileHandle* fileHandle);

private:
    SInt32 itsFiledes;
};
