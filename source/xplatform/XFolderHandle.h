// An open folder, for files that must be made where the folder was
// checked: its descriptor, opened once by path (never through a link at
// the folder's own name), and every file then opened inside it
// (XFileHandle::OpenAt). Whoever can write the folder's parent may rename
// it away or put a link or another folder at its name afterwards: the
// files still go into the folder that was checked.
//
// Shared by the objects that open files in it (std::shared_ptr); the
// descriptor closes with the last one. Opening throws the system's error,
// ENOTDIR for a link or anything that is no folder at the name.
#pragma once

#include <string>

#include "XTypes.h"

class XFile;

class XFolderHandle {
public:
    explicit XFolderHandle(const XFile* folder);
    ~XFolderHandle();
    XFolderHandle(const XFolderHandle&) = delete;
    XFolderHandle& operator=(const XFolderHandle&) = delete;

    int GetDescriptor() const { return itsFd; }
    // The path it was opened by (it may lead elsewhere by now).
    const std::string& GetPath() const { return itsPath; }
    // The folder was removed since (no name leads to it any more): nothing
    // can be made in it.
    Boolean IsRemoved() const;

private:
    int itsFd = -1;
    std::string itsPath;
};
