// Reading what a program sent to a test's own system-log socket.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace tqtest {

// A datagram socket bound at path, for a program's system log (point the
// log there with XSysLog::SetSocketPath); -1 when it cannot be bound.
inline int BindSysLogSocket(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    struct sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        fd = -1;
    }
    return fd;
}

// The messages waiting on the datagram socket fd, without their headers:
// "<PRI>Mmm dd hh:mm:ss ident: text", whose time holds no ": ".
inline std::vector<std::string> SysLogMessages(int fd) {
    std::vector<std::string> lines;
    char buffer[1024];
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;) {
        std::string m(buffer, size_t(n));
        lines.push_back(m.substr(m.find(": ") + 2));
    }
    return lines;
}

}  // namespace tqtest
