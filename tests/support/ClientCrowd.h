// A crowd of silent TCP clients, as an attacker with many source addresses
// holds a server: a number of connections from each of some addresses of
// 127/8 to a port, each opened again as soon as the server closes it. A
// thread of its own keeps them (made after the caller entered its network
// namespace, it runs there too) until the object goes.
//
// What the crowd sees is counted per port: connections made, those the
// server closed before sending a byte (refused as they were accepted), and
// the bytes the server sent (the first 64 KB).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "XTypes.h"

namespace tqtest {

class ClientCrowd {
public:
    struct Group {
        UInt32 source;  // host order, 127.x.y.z
        UInt16 port;    // of 127.0.0.1
        int count;
    };
    struct Seen {
        size_t opened = 0;
        size_t closedUnheard = 0;
        std::string received;
    };

    explicit ClientCrowd(const std::vector<Group>& groups) {
        for (const Group& g : groups)
            for (int i = 0; i < g.count; i++) itsSlots.push_back(Slot{g.source, g.port});
        itsThread = std::thread([this] { Run(); });
    }
    ~ClientCrowd() {
        itsStop = true;
        itsThread.join();
        for (Slot& s : itsSlots)
            if (s.fd >= 0) close(s.fd);
    }
    ClientCrowd(const ClientCrowd&) = delete;
    ClientCrowd& operator=(const ClientCrowd&) = delete;

    Seen SeenAt(UInt16 port) {
        std::lock_guard<std::mutex> lock(itsMutex);
        return itsSeen[port];
    }
    // Waits until what was seen at the port satisfies `done` (at most
    // `wait`); its last word.
    bool WaitFor(UInt16 port, const std::function<bool(const Seen&)>& done,
                 std::chrono::milliseconds wait = std::chrono::seconds(30)) {
        auto end = std::chrono::steady_clock::now() + wait;
        while (!done(SeenAt(port))) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

private:
    struct Slot {
        UInt32 source;
        UInt16 port;
        int fd = -1;
        bool heard = false;
    };

    void Open(Slot& s) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) return;
        sockaddr_in from{}, to{};
        from.sin_family = to.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(s.source);
        to.sin_port = htons(s.port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
            (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS)) {
            close(fd);
            return;
        }
        s.fd = fd;
        s.heard = false;
        std::lock_guard<std::mutex> lock(itsMutex);
        itsSeen[s.port].opened++;
    }

    // Reads what the server sent; closes the slot once the server closed.
    void Read(Slot& s) {
        char buffer[4096];
        for (;;) {
            ssize_t n = recv(s.fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                s.heard = true;
                std::lock_guard<std::mutex> lock(itsMutex);
                std::string& text = itsSeen[s.port].received;
                if (text.size() < 65536) text.append(buffer, size_t(n));
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            if (n < 0 && errno == EINTR) continue;
            break;
        }
        close(s.fd);
        s.fd = -1;
        if (!s.heard) {
            std::lock_guard<std::mutex> lock(itsMutex);
            itsSeen[s.port].closedUnheard++;
        }
    }

    void Run() {
        std::vector<pollfd> fds;
        std::vector<Slot*> polled;
        while (!itsStop) {
            fds.clear();
            polled.clear();
            for (Slot& s : itsSlots) {
                if (s.fd < 0) Open(s);
                if (s.fd < 0) continue;
                fds.push_back(pollfd{s.fd, POLLIN, 0});
                polled.push_back(&s);
            }
            if (poll(fds.data(), fds.size(), 50) <= 0) continue;
            for (size_t i = 0; i < fds.size(); i++)
                if (fds[i].revents != 0) Read(*polled[i]);
        }
    }

    std::vector<Slot> itsSlots;
    std::map<UInt16, Seen> itsSeen;
    std::mutex itsMutex;
    std::atomic<bool> itsStop{false};
    std::thread itsThread;
};

}  // namespace tqtest
