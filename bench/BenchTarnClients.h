// Clients of the remote-access protocol for the benchmarks that time
// updates: this process's own non-blocking sockets on 127.0.0.1, logged in
// through the protocol's challenge and response, read on the main thread
// between the server's turns. Also the reference those benchmarks run
// beside theirs (a plain loop writing the same bytes to the server's ends
// of the same sockets, the clients reading them in the same way) and the
// counters both report.
#pragma once

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "RMesgDigest5.h"

namespace tqbench {

using TarnClock = std::chrono::steady_clock;

// One client: its socket and what it has read since the last whole update.
struct TarnClient {
    int fd = -1;
    std::string pending;
    int updates = 0;
    std::string lastUpdate;  // the bytes of the last whole update
    std::string kept;        // the update the reference writes again
};

// Reads what is waiting; counts whole updates of the element (one with
// content: "<element ...>...</element>"). False when the server closed the
// connection.
inline bool ReadUpdates(TarnClient& c, const std::string& element) {
    char buffer[16384];
    bool arrived = false;
    for (;;) {
        ssize_t got = recv(c.fd, buffer, sizeof buffer, 0);
        if (got > 0) {
            c.pending.append(buffer, size_t(got));
            arrived = true;
            continue;
        }
        if (got == 0) return false;
        if (errno == EINTR) continue;
        break;
    }
    // Nothing new holds no new update: a client that found its socket
    // empty costs the call and nothing more, on both sides of a comparison.
    if (!arrived) return true;
    const std::string open = "<" + element, close = "</" + element + ">";
    size_t end;
    while ((end = c.pending.find(close)) != std::string::npos) {
        end += close.size();
        size_t start = c.pending.rfind(open, end);
        if (start == std::string::npos) start = 0;
        c.lastUpdate = c.pending.substr(start, end - start);
        c.updates++;
        c.pending.erase(0, end);
    }
    return true;
}

// Reads every client until each has `target` updates; `between` runs
// after every round that left one short. False when a client was closed
// or the deadline passed.
template <typename Between>
bool ReadUntil(std::vector<TarnClient>& clients, const std::string& element, int target, Between between,
               double seconds = 10) {
    auto deadline = TarnClock::now() + std::chrono::duration<double>(seconds);
    size_t done = 0;
    std::vector<bool> finished(clients.size(), false);
    while (done < clients.size()) {
        for (size_t i = 0; i < clients.size(); i++) {
            if (finished[i]) continue;
            if (!ReadUpdates(clients[i], element)) return false;
            if (clients[i].updates >= target) {
                finished[i] = true;
                done++;
            }
        }
        if (done == clients.size()) break;
        if (TarnClock::now() > deadline) return false;
        between();
    }
    return true;
}

// Connects to the port on 127.0.0.1 without waiting for the handshake.
inline bool ConnectTarn(TarnClient& c, UInt16 port) {
    c.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return c.fd >= 0 && (connect(c.fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 || errno == EINPROGRESS);
}

// Sends the command, then turns the server's loop until one whole reply
// came; what followed the reply stays pending.
template <typename Turn>
bool AskTarn(TarnClient& c, const std::string& command, std::string* reply, Turn turn) {
    size_t sent = 0;
    auto deadline = TarnClock::now() + std::chrono::seconds(10);
    c.pending.clear();
    while (TarnClock::now() < deadline) {
        if (sent < command.size()) {
            ssize_t n = send(c.fd, command.data() + sent, command.size() - sent, MSG_NOSIGNAL);
            if (n > 0) sent += size_t(n);
        }
        turn();
        char buffer[4096];
        ssize_t got;
        while ((got = recv(c.fd, buffer, sizeof buffer, 0)) > 0) c.pending.append(buffer, size_t(got));
        if (got == 0) return false;
        size_t end = c.pending.find("</KR>");
        if (end != std::string::npos) {
            *reply = c.pending.substr(0, end + 5);
            c.pending.erase(0, end + 5);
            return true;
        }
        usleep(100);
    }
    return false;
}

// KC_login, and KC_authenticate with the MD5 response to the challenge;
// the error, or empty.
template <typename Turn>
std::string LogInTarn(TarnClient& c, const std::string& user, const std::string& password, Turn turn) {
    std::string challenge;
    if (!AskTarn(c, "<KC_login id='1' user='" + user + "'/>", &challenge, turn))
        return "no answer to the log-in: " + c.pending;
    const std::string prefix = "response='301'>";
    size_t at = challenge.find(prefix);
    if (at == std::string::npos) return "no challenge: " + challenge;
    challenge = challenge.substr(at + prefix.size(), challenge.find("</KR>") - at - prefix.size());
    std::string text = "response:" + user + password + challenge;
    UInt8 digest[16];
    RMesgDigest5::MakeDigest(text.data(), SInt32(text.size()), digest);
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (UInt8 b : digest) {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
    }
    std::string reply;
    if (!AskTarn(c, "<KC_authenticate id='2' user='" + user + "'>" + hex + "</KC_authenticate>", &reply, turn) ||
        reply.find("response='200'") == std::string::npos)
        return "not logged in: " + reply;
    return "";
}

// The server's end of a client's connection, among this process's
// descriptors; -1 when none is found.
inline int ServerEndOf(int clientFd) {
    sockaddr_in mine{};
    socklen_t length = sizeof mine;
    if (getsockname(clientFd, reinterpret_cast<sockaddr*>(&mine), &length) != 0) return -1;
    int found = -1;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(dir)) {
            int fd = atoi(e->d_name);
            if (e->d_name[0] == '.' || fd == clientFd) continue;
            sockaddr_in peer{};
            socklen_t peerLength = sizeof peer;
            if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 || peer.sin_family != AF_INET)
                continue;
            if (peer.sin_port == mine.sin_port && peer.sin_addr.s_addr == mine.sin_addr.s_addr) found = fd;
        }
        closedir(dir);
    }
    return found;
}

inline double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    size_t at = std::min(values.size() - 1, size_t(double(values.size()) * p));
    return values[at];
}

// The reference: `rounds` times, each client's kept update written on the
// server's end of its socket, timed (µs) from the first write to the last
// client having read it. The error, or empty.
inline std::string TimePlainWrites(std::vector<TarnClient>& clients, const std::string& element, int rounds,
                                   std::vector<double>* times) {
    std::vector<int> serverEnds;
    for (TarnClient& c : clients) {
        int fd = ServerEndOf(c.fd);
        if (fd < 0) return "a server end was not found";
        serverEnds.push_back(fd);
        c.updates = 0;
    }
    for (int round = 1; round <= rounds; round++) {
        auto start = TarnClock::now();
        for (size_t i = 0; i < serverEnds.size(); i++) {
            const std::string& bytes = clients[i].kept;
            if (send(serverEnds[i], bytes.data(), bytes.size(), MSG_NOSIGNAL) != ssize_t(bytes.size()))
                return "a plain write was short";
        }
        if (!ReadUntil(clients, element, round, [] {})) return "clients did not all read a plain write";
        times->push_back(std::chrono::duration<double, std::micro>(TarnClock::now() - start).count());
    }
    return "";
}

// A server lets one user hold at most half of its sessions: the clients
// log in by turns as these two administrators, both with the password "pw".
inline constexpr const char* kTarnUsers[] = {"ann", "bob"};
inline const char* TarnUserOf(size_t client) { return kTarnUsers[client % 2]; }

// Makes `count` clients, each readied by `open` with its user (it returns
// the error, or empty); false, with the benchmark skipped, when one fails.
template <typename Open>
bool OpenClients(benchmark::State& state, std::vector<TarnClient>& clients, int count, Open open) {
    clients.resize(size_t(count));
    for (int i = 0; i < count; i++) {
        std::string error = open(clients[size_t(i)], TarnUserOf(size_t(i)));
        if (!error.empty()) {
            state.SkipWithError(("client " + std::to_string(i + 1) + ": " + error).c_str());
            return false;
        }
    }
    return true;
}

// Runs the reference for as many rounds as ours has times, then reports
// p50, p99 and the largest time (µs) of each, the ratios, and whether our
// p99 met the goal of 10 ms.
inline void ReportBesidePlainWrites(benchmark::State& state, std::vector<TarnClient>& clients,
                                    const std::string& element, const std::vector<double>& ours) {
    std::vector<double> loop;
    std::string error = TimePlainWrites(clients, element, int(ours.size()), &loop);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    size_t updateBytes = clients.front().kept.size();
    double ourP99 = Percentile(ours, 0.99), loopP99 = Percentile(loop, 0.99);
    state.counters["update_bytes"] = double(updateBytes);
    state.counters["ours_p50_us"] = Percentile(ours, 0.5);
    state.counters["ours_p99_us"] = ourP99;
    state.counters["ours_max_us"] = Percentile(ours, 1.0);
    state.counters["loop_p50_us"] = Percentile(loop, 0.5);
    state.counters["loop_p99_us"] = loopP99;
    state.counters["loop_max_us"] = Percentile(loop, 1.0);
    state.counters["p99_ratio"] = ourP99 / loopP99;
    state.counters["p50_ratio"] = Percentile(ours, 0.5) / Percentile(loop, 0.5);
    state.counters["p99_goal_10ms_met"] = ourP99 <= 10000 ? 1 : 0;
}

}  // namespace tqbench
