// An open folder that files are opened in.
#include "XFolderHandle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "XFile.h"
#include "XPlatform.h"
#include "XString.h"

XFolderHandle::XFolderHandle(const XFile* folder) {
    XAssert(folder);
    XString path(256);
    folder->GetFullPath(&path);
    itsPath = path.GetCStr();
    // A trailing slash would make the open follow a link at the name.
    while (itsPath.size() > 1 && itsPath.back() == '/') itsPath.pop_back();
    itsFd = open(itsPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (itsFd < 0) XThrow(errno == ELOOP ? ENOTDIR : errno);
}

XFolderHandle::~XFolderHandle() {
    if (itsFd >= 0) close(itsFd);
}

Boolean XFolderHandle::IsRemoved() const {
    struct stat info;
    return fstat(itsFd, &info) != 0 || info.st_nlink == 0;
}
