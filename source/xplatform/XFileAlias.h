// A file followed through renames and moves: an O_PATH descriptor on the
// file, whose present path the kernel tells through /proc/self/fd. It
// follows the file (the inode), not the name: a file replaced by another
// of the same name (a safe save's exchange) is the old one, now deleted,
// so whoever saves must make the alias again after every commit.
//
// Resolve answers FALSE for an empty alias and for a file that has gone
// (no link left, or the kernel's " (deleted)" mark); it never throws. The
// descriptor is the object's own and closes with it. Make answers FALSE
// and keeps nothing when the file cannot be opened.
#pragma once

#include "XFile.h"

class XFileAlias {
public:
    XFileAlias() = default;
    ~XFileAlias();
    XFileAlias(const XFileAlias&) = delete;
    XFileAlias& operator=(const XFileAlias&) = delete;

    Boolean Make(const XFile* file);
    void Forget();
    Boolean IsValid() const { return itsFD >= 0; }
    // The file where it is now.
    Boolean Resolve(XFile* file) const;

private:
    int itsFD = -1;
};
