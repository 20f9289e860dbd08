// The folder of the daemon's control socket.
#include "UControlSocketFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "XPlatform.h"

namespace {
// Closes a descriptor when it goes out of scope.
class FdHolder {
public:
    explicit FdHolder(int fd) : itsFd(fd) {}
    ~FdHolder() {
        if (itsFd >= 0) close(itsFd);
    }
    FdHolder(const FdHolder&) = delete;
    FdHolder& operator=(const FdHolder&) = delete;
    int Get() const { return itsFd; }

private:
    int itsFd;
};
}  // namespace

SInt32 UControlSocketFolder::Prepare(const char* socketPath, uid_t owner, gid_t group, Boolean groupShared) {
    XAssert(socketPath);
    std::string path(socketPath);
    size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return 0;
    std::string folder = path.substr(0, slash);
    size_t parentSlash = folder.rfind('/');
    std::string parent = parentSlash == 0 ? "/" : folder.substr(0, parentSlash);
    std::string name = folder.substr(parentSlash + 1);
    if (name.empty() || name == "." || name == "..") return EINVAL;

    FdHolder parentFd(open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parentFd.Get() < 0) return errno;
    // Born private: it is opened up only once it has its owner.
    bool made = mkdirat(parentFd.Get(), name.c_str(), 0700) == 0;
    if (!made && errno != EEXIST) return errno;
    FdHolder fd(openat(parentFd.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0) {
        // A link, or something that is no folder.
        if (errno == ELOOP || errno == ENOTDIR) {
            struct stat entry;
            if (fstatat(parentFd.Get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(entry.st_mode))
                return ELOOP;
            return ENOTDIR;
        }
        return errno;
    }
    struct stat info;
    if (fstat(fd.Get(), &info) != 0) return errno;
    if (!S_ISDIR(info.st_mode)) return ENOTDIR;
    if (!made) {
        if (info.st_uid != 0 && info.st_uid != owner) return EPERM;
        // Anyone could put a listening socket of their own at the path
        // first (the sticky bit of /tmp keeps nobody from that).
        return (info.st_mode & S_IWOTH) != 0 ? kErrOpenToAll : 0;
    }
    // Swapped for another's folder between the make and the open.
    if (info.st_uid != geteuid()) return EPERM;
    if ((info.st_uid != owner || info.st_gid != group) && fchown(fd.Get(), owner, group) != 0) return errno;
    if (fchmod(fd.Get(), groupShared ? 0770 : 0750) != 0) return errno;
    return 0;
}
