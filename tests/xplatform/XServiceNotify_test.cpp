// The names NOTIFY_SOCKET gives: absolute paths with room for their
// terminator, abstract names after "@"; anything else names no socket.
// A manager that is gone answers the system's error.
#include "XServiceNotify.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <string>

TEST(XServiceNotify, NamesArePathsOrAbstractNamesThatFitTheAddress) {
    const size_t field = sizeof(sockaddr_un::sun_path);  // 108
    const socklen_t base = socklen_t(offsetof(sockaddr_un, sun_path));
    struct Case {
        std::string name;
        Boolean valid;
        socklen_t length;
        char first;  // the first byte of the address field
    } cases[] = {
        {"/run/systemd/notify", TRUE, socklen_t(base + 20), '/'},
        {"/" + std::string(field - 2, 'a'), TRUE, socklen_t(base + field), '/'},  // 107 bytes and the terminator
        {"/" + std::string(field - 1, 'a'), FALSE, 0, 0},
        {"@tq", TRUE, socklen_t(base + 3), '\0'},
        {"@" + std::string(field - 1, 'a'), TRUE, socklen_t(base + field), '\0'},
        {"@" + std::string(field, 'a'), FALSE, 0, 0},
        {"@", FALSE, 0, 0},
        {"", FALSE, 0, 0},
        {"run/notify", FALSE, 0, 0},
    };
    for (const Case& c : cases) {
        sockaddr_un address;
        socklen_t length = 0;
        EXPECT_EQ(XServiceNotify::MakeAddress(c.name.c_str(), &address, &length), c.valid) << c.name;
        if (!c.valid) continue;
        EXPECT_EQ(length, c.length) << c.name;
        EXPECT_EQ(address.sun_family, AF_UNIX);
        EXPECT_EQ(address.sun_path[0], c.first) << c.name;
        EXPECT_EQ(std::string(address.sun_path + 1, length - base - 1),
                  c.name[0] == '@' ? c.name.substr(1) : c.name.substr(1) + '\0')
            << c.name;
    }
    EXPECT_FALSE(XServiceNotify::MakeAddress(nullptr, nullptr, nullptr));

    unsetenv("NOTIFY_SOCKET");
    EXPECT_FALSE(XServiceNotify::HasManager());
    EXPECT_EQ(XServiceNotify::Notify("WATCHDOG=1"), XServiceNotify::kErrNoManager);
    // Named, but nobody listens there.
    setenv("NOTIFY_SOCKET", "/nonexistent/tq-notify", 1);
    EXPECT_TRUE(XServiceNotify::HasManager());
    EXPECT_EQ(XServiceNotify::Notify("WATCHDOG=1"), ENOENT);
    unsetenv("NOTIFY_SOCKET");
}
