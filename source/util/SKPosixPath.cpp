/*
 * Copies a file's full path into a heap block of its own, which the destructor frees unless
 * DetachPtr has handed it out.
 */
#include "SKPosixPath.h"

#include <cstring>

#include "XFile.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XString.h"

SKPosixPath::SKPosixPath(const XFile* file) : itsPath(nullptr) {
    XAssert(file);
    try {
        if (!file->Exists()) XThrow(kErrFileNotFound);
        XString path(256);
        file->GetFullPath(&path);
        if (path.GetLength() > kMaxPathLength) XThrow(kErrParam);
        Ptr block = XNewPtr(kMaxPathLength + 1);
        XThrowIfNULL(block);
        memcpy(block, path.GetCStr(), size_t(path.GetLength()) + 1);
        // Set only once the copy is complete, so a failure above leaves the path null.
        itsPath = block;
    } catch (...) {
        XCatchLog();
    }
}

SKPosixPath::~SKPosixPath() {
    if (itsPath) XDisposePtr(itsPath);
}

char* SKPosixPath::DetachPtr() {
    char* path = itsPath;
    itsPath = nullptr;
    return path;
}
