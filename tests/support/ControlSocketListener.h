// A daemon's control socket stand-in: accepts one connection on the path,
// keeps what it was sent and answers with exactly the given bytes (nothing
// when empty). Received waits for that one exchange, or for none once the
// listener is shut: "" when nobody connected.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace tqtest {

class TestListener {
public:
    TestListener(const std::string& path, const std::string& answer) {
        itsFd = socket(AF_UNIX, SOCK_STREAM, 0);
        struct sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        strcpy(address.sun_path, path.c_str());
        EXPECT_EQ(bind(itsFd, reinterpret_cast<struct sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(listen(itsFd, 1), 0);
        itsThread = std::thread([this, answer] {
            int conn = accept(itsFd, nullptr, nullptr);
            if (conn < 0) return;
            char buf[256];
            ssize_t got = read(conn, buf, sizeof buf);
            if (got > 0) itsReceived.assign(buf, size_t(got));
            if (!answer.empty()) (void)!write(conn, answer.data(), answer.size());
            close(conn);
        });
    }
    ~TestListener() {
        shutdown(itsFd, SHUT_RDWR);
        if (itsThread.joinable()) itsThread.join();
        close(itsFd);
    }
    TestListener(const TestListener&) = delete;
    TestListener& operator=(const TestListener&) = delete;

    std::string Received() {
        shutdown(itsFd, SHUT_RDWR);
        if (itsThread.joinable()) itsThread.join();
        return itsReceived;
    }

private:
    int itsFd;
    std::thread itsThread;
    std::string itsReceived;
};

}  // namespace tqtest
