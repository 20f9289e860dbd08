// The POSIX path of an existing file or folder, for the system calls that
// need one. On this platform a file reference already is a path, so the
// keeper holds a copy of it; a reference to a missing item, or a path of
// more than 1024 bytes, gives none (logged, never thrown).
#pragma once

#include "XTypes.h"

class XFile;

class SKPosixPath {
public:
    enum { kMaxPathLength = 1024 };

    explicit SKPosixPath(const XFile* file);
    ~SKPosixPath();
    SKPosixPath(const SKPosixPath&) = delete;
    SKPosixPath& operator=(const SKPosixPath&) = delete;

    // The NUL-terminated path, or NULL when there is none.
    const char* GetPath() const { return itsPath; }
    // Hands the path block to the caller, who frees it with XDisposePtr.
    char* DetachPtr();

private:
    char* itsPath;
};
