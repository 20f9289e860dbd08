// Aliases as O_PATH descriptors read back from /proc/self/fd.
#include "XFileAlias.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "XPlatform.h"

XFileAlias::~XFileAlias() { Forget(); }

Boolean XFileAlias::Make(const XFile* file) {
    XAssert(file);
    Forget();
    XString path(256);
    file->GetFullPath(&path);
    if (path.GetLength() == 0) return FALSE;
    // O_PATH opens without reading or writing and needs no permission on
    // the file itself: an alias of a file the user may not read is still
    // an alias.
    itsFD = open(path.GetCStr(), O_PATH | O_CLOEXEC);
    return itsFD >= 0;
}

void XFileAlias::Forget() {
    if (itsFD >= 0) close(itsFD);
    itsFD = -1;
}

Boolean XFileAlias::Resolve(XFile* file) const {
    XAssert(file);
    if (itsFD < 0) return FALSE;
    struct stat info;
    if (fstat(itsFD, &info) != 0 || info.st_nlink == 0) return FALSE;
    std::string link = "/proc/self/fd/" + std::to_string(itsFD);
    char target[4096];
    ssize_t n = readlink(link.c_str(), target, sizeof target);
    if (n <= 0 || size_t(n) >= sizeof target || target[0] != '/') return FALSE;
    std::string path(target, size_t(n));
    // The link count can lag an unlink on some file systems; the kernel's
    // mark on the name does not. A file whose own name ends so is told
    // apart by being there.
    static const char kDeleted[] = " (deleted)";
    const size_t markLength = sizeof kDeleted - 1;
    if (path.size() > markLength && path.compare(path.size() - markLength, markLength, kDeleted) == 0) {
        struct stat there;
        if (stat(path.c_str(), &there) != 0 || there.st_dev != info.st_dev || there.st_ino != info.st_ino)
            return FALSE;
    }
    file->SpecifyFile(path.c_str());
    return TRUE;
}
