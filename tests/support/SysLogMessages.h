// Reading what a program sent to a test's own system-log socket.
#pragma once

#include <sys/socket.h>

#include <string>
#include <vector>

namespace tqtest {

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
