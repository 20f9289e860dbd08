// The access rule of what the daemon writes, applied through descriptors.
#include "USharedAccess.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "XConfigReader.h"
#include "XFile.h"
#include "XPlatform.h"
#include "XString.h"
#include "XSysLog.h"

Boolean USharedAccess::GetGroup(gid_t* group) {
    if (gConfigReader == nullptr || gConfigReader->GetGroup()[0] == '\0') return FALSE;
    struct group entry, *found = nullptr;
    char buffer[4096];
    if (getgrnam_r(gConfigReader->GetGroup(), &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr)
        return FALSE;
    *group = found->gr_gid;
    return TRUE;
}

namespace {
Boolean HasGroup() {
    gid_t group;
    return USharedAccess::GetGroup(&group);
}
}  // namespace

SInt32 USharedAccess::FileMode() { return HasGroup() ? 0660 : 0600; }

SInt32 USharedAccess::FolderMode() { return HasGroup() ? 0770 : 0700; }

SInt32 USharedAccess::ReadableFileMode() { return HasGroup() ? 0640 : 0600; }

SInt32 USharedAccess::ReadableFolderMode() { return HasGroup() ? 0750 : 0700; }

SInt32 USharedAccess::Apply(int fd, SInt32 mode) {
    mode_t bits = mode_t(mode) & 07777;
    gid_t group;
    struct stat own;
    if (fstat(fd, &own) != 0) return errno;
    // The group first: the mode then grants its bits to that group alone.
    if (GetGroup(&group) && own.st_gid != group && fchown(fd, uid_t(-1), group) != 0) {
        if (errno != EPERM) return errno;
        bits &= ~mode_t(S_ISGID | S_IRWXG);
    }
    if ((own.st_mode & 07777) != bits && fchmod(fd, bits) != 0) return errno;
    return 0;
}

SInt32 USharedAccess::MakeFolder(const XFile* folder, SInt32 mode) {
    XAssert(folder);
    XString path(256);
    folder->GetFullPath(&path);
    // A trailing slash would make the calls below follow a link.
    std::string text(path.GetCStr());
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    if (mkdir(text.c_str(), mode_t(mode)) != 0) {
        SInt32 err = errno;
        struct stat info;
        if (err != EEXIST || lstat(text.c_str(), &info) != 0) return err;
        if (S_ISDIR(info.st_mode)) return 0;
        ReportRefused("Folder", text.c_str(), S_ISLNK(info.st_mode) ? "a link stands where the folder belongs"
                                                                    : "something else stands where the folder belongs");
        return ENOTDIR;
    }
    // Given its group and exact mode (the creation mask may have taken
    // bits) through a descriptor of the folder just made, never by path.
    int fd = open(text.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    SInt32 err = Apply(fd, mode);
    close(fd);
    return err;
}

void USharedAccess::ReportRefused(const char* what, const char* path, const char* why) {
    XSysLog::Log(XSysLog::kError, "%s %s: %s; left untouched.", what, path, why);
    if (gDebug) gDebug->Printf("%s %s: %s; left untouched.\r", what, path, why);
}
