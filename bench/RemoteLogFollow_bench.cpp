// Following the Event Log at scale: 100 clients over loopback, each logged
// in as an administrator and following "Event Log" (KC_openlog), on the
// remote-access server of the tests' world. A device of the map goes down
// in a poll turn: a fake TCP probe reply saying DOWN is handed to the
// packet dispatcher as the TCP probe service hands it, the device's DOWN
// line goes through the event-line dispatcher into the log, and the log's
// new line goes to every client as KU_log. Measured: from the start of
// that poll turn to the last of the 100 clients having read the whole
// update, over 1,000 changes (the device comes back up between them,
// unmeasured). Goal: p99 at most 10 ms.
//
// Beside it, in the same run: a plain loop writing the same bytes (each
// client's last update) to the same 100 sockets (the server's ends),
// timed from the first write to the last client having read them, the
// clients reading in the same way. Reported: p50, p99 and the largest
// time of each (µs), and the ratios of the p50s and of the p99s.
//
// The clients are this process's own sockets, read on the main thread
// between the server's turns (ours) or after the writes (the loop).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchMap.h"
#include "BenchResources.h"
#include "CEventLogFileList.h"
#include "CInternet.h"
#include "CInternetDispatcher.h"
#include "CNetworkServicesTCP.h"
#include "CPktDispatcher.h"
#include "RMesgDigest5.h"
#include "SKNodeAddr.h"
#include "TCPProbeInfo.h"
#include "support/TarnDispatch.h"
#include "support/TarnWorld.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kClients = 100;
constexpr int kChanges = 1000;
constexpr UInt32 kDeviceAddress = 0x0A010203;  // 10.1.2.3
const char* const kEndOfUpdate = "</KU_log>";

// The one device: a TCP probe's report decides its status.
class FollowedDevice : public CRouter {
public:
    Boolean ReceiveTCPStatus(TCPProbeInfo* record) override {
        if (record->status == TCPProbeInfo::kDown)
            TimerExpired();
        else
            Receive(nullptr);
        return TRUE;
    }

protected:
    ~FollowedDevice() override = default;
};

class FollowedProbes : public tqbench::BenchProbes {
public:
    CRouter* AllocRouter(SInt32) override { return new FollowedDevice; }

protected:
    ~FollowedProbes() override = default;
};

// One client: its socket and what it has read since the last message
// counted.
struct Client {
    int fd = -1;
    std::string pending;
    int updates = 0;
    std::string lastUpdate;  // the bytes of the last whole update
    std::string downUpdate;  // those of the last change's DOWN line
};

// Reads what is waiting; counts whole updates. False when the server
// closed the connection.
bool ReadWaiting(Client& c) {
    char buffer[16384];
    for (;;) {
        ssize_t got = recv(c.fd, buffer, sizeof buffer, 0);
        if (got > 0) {
            c.pending.append(buffer, size_t(got));
            continue;
        }
        if (got == 0) return false;
        if (errno == EINTR) continue;
        break;
    }
    size_t end;
    while ((end = c.pending.find(kEndOfUpdate)) != std::string::npos) {
        end += strlen(kEndOfUpdate);
        size_t start = c.pending.rfind("<KU_log", end);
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
bool ReadUntil(std::vector<Client>& clients, int target, Between between, double seconds = 10) {
    auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    size_t done = 0;
    std::vector<bool> finished(clients.size(), false);
    while (done < clients.size()) {
        for (size_t i = 0; i < clients.size(); i++) {
            if (finished[i]) continue;
            if (!ReadWaiting(clients[i])) return false;
            if (clients[i].updates >= target) {
                finished[i] = true;
                done++;
            }
        }
        if (done == clients.size()) break;
        if (Clock::now() > deadline) return false;
        between();
    }
    return true;
}

std::string Hex(const UInt8* bytes, size_t n) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; i++) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
    return out;
}

// The server's end of a client's connection, among this process's
// descriptors; -1 when none is found.
int ServerEndOf(int clientFd) {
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

double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    size_t at = std::min(values.size() - 1, size_t(double(values.size()) * p));
    return values[at];
}

class LogFollowWorld {
public:
    LogFollowWorld() : itsLogs(Prepare(itsWorld)) {
        tarntest::AddUser(itsWorld, "ann", true);
        // The server's default limit is 10 connections.
        itsWorld.Start(tarntest::kLoopback, false, kClients);
        CNetworkServicesTCP::Initialize();
        itsMap = New<CInternet>(&CInternet::IInternet, RTQDoc());
        CPktDispatcher::DependsOnPktInfo(itsMap);
        gInternetDispatcher->DependUponInternet(itsMap);
        SKNodeAddr addr;
        addr->SetNodeAddr(kIPTransport, kDeviceAddress);
        itsMap->AddRouter(RProbeTypeID(3), addr, nullptr, 0);
    }
    ~LogFollowWorld() {
        for (Client& c : itsClients)
            if (c.fd >= 0) close(c.fd);
        CObject::ForgetCObject(&itsMap);
        CPktDispatcher::Destroy();
        CNetworkServicesTCP::Destroy();
    }
    LogFollowWorld(const LogFollowWorld&) = delete;
    LogFollowWorld& operator=(const LogFollowWorld&) = delete;

    // One turn of the loop as the server core runs it, for what is here:
    // the shared sockets and probe services (here the fake reply, when
    // there is one), the remote-access server, the event logs.
    void Turn(SInt16 reply = -1) {
        if (reply >= 0) {
            TCPProbeInfo info;
            info.ipAddr = kDeviceAddress;
            info.port = 80;
            info.probeType = RProbeTypeID(3);
            info.status = reply;
            info.done = TRUE;
            CPktDispatcher::GetDispatcher()->ProviderChanged(nullptr, TCPProbeInfo::kTCPProbeDone, &info);
        }
        itsWorld.Poll();
        gEventLogList->Poll();
    }

    // Connects, logs in and follows the Event Log; the error, or empty.
    std::string Follow(Client& c) {
        c.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(itsWorld.itsPort);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(c.fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS)
            return "connect failed";
        std::string challenge;
        if (!Ask(c, "<KC_login id='1' user='ann'/>", &challenge)) return "no answer to the log-in: " + c.pending;
        std::string prefix = "response='301'>";
        size_t at = challenge.find(prefix);
        if (at == std::string::npos) return "no challenge: " + challenge;
        challenge = challenge.substr(at + prefix.size(), challenge.find("</KR>") - at - prefix.size());
        std::string text = "response:annpw" + challenge;
        UInt8 digest[16];
        RMesgDigest5::MakeDigest(text.data(), SInt32(text.size()), digest);
        std::string reply;
        if (!Ask(c, "<KC_authenticate id='2' user='ann'>" + Hex(digest, 16) + "</KC_authenticate>", &reply) ||
            reply.find("response='200'") == std::string::npos)
            return "not logged in: " + reply;
        if (!Ask(c, "<KC_openlog id='3' name='Event Log' lines='0'/>", &reply) ||
            reply.find("response='200'") == std::string::npos)
            return "the log is not open: " + reply;
        return "";
    }

    // Sends the command, then turns the loop until one whole reply came.
    bool Ask(Client& c, const std::string& command, std::string* reply) {
        size_t sent = 0;
        auto deadline = Clock::now() + std::chrono::seconds(10);
        c.pending.clear();
        while (Clock::now() < deadline) {
            if (sent < command.size()) {
                ssize_t n = send(c.fd, command.data() + sent, command.size() - sent, MSG_NOSIGNAL);
                if (n > 0) sent += size_t(n);
            }
            Turn();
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

    tarntest::TarnWorld itsWorld;
    tarntest::Logs itsLogs;
    CInternet* itsMap = nullptr;
        std::vector<Client> itsClients;

private:
    // The event-line dispatcher must be there before the logs.
    static tarntest::TarnWorld& Prepare(tarntest::TarnWorld& w) {
        gInternetDispatcher = New<CInternetDispatcher>(&CInternetDispatcher::IInternetDispatcher);
        return w;
    }
};

void Measure(benchmark::State& state) {
    LogFollowWorld world;
    world.itsClients.resize(kClients);
    for (int i = 0; i < kClients; i++) {
        std::string error = world.Follow(world.itsClients[size_t(i)]);
        if (!error.empty()) {
            state.SkipWithError(("client " + std::to_string(i + 1) + ": " + error).c_str());
            return;
        }
    }
    // The device known up first; what the log-ins left unread goes.
    world.Turn(TCPProbeInfo::kOkay);
    for (int i = 0; i < 100; i++) world.Turn();
    for (Client& c : world.itsClients) {
        ReadWaiting(c);
        c.updates = 0;
    }

    std::vector<double> ours, loop;
    for (auto _ : state) {
        for (int change = 1; change <= kChanges; change++) {
            auto start = Clock::now();
            world.Turn(TCPProbeInfo::kDown);
            if (!ReadUntil(world.itsClients, 2 * change - 1, [&] { world.Turn(); })) {
                state.SkipWithError(("clients did not all read update " + std::to_string(change)).c_str());
                return;
            }
            ours.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
            if (change == kChanges)
                for (Client& c : world.itsClients) c.downUpdate = c.lastUpdate;
            world.Turn(TCPProbeInfo::kOkay);
            if (!ReadUntil(world.itsClients, 2 * change, [&] { world.Turn(); })) {
                std::string error = "clients did not all read the up line of change " + std::to_string(change);
                state.SkipWithError(error.c_str());
                return;
            }
        }
    }
    for (Client& c : world.itsClients) {
        if (c.downUpdate.find("DOWN  10.1.2.3::") == std::string::npos ||
            c.lastUpdate.find("UP  ") == std::string::npos) {
            state.SkipWithError(("a client's last updates are not the device's lines: " + c.downUpdate).c_str());
            return;
        }
    }
    const std::string& first = world.itsClients[0].downUpdate;

    // The plain loop: the same sockets, each client's last DOWN update
    // written again on the server's end.
    std::vector<int> serverEnds;
    for (Client& c : world.itsClients) {
        int fd = ServerEndOf(c.fd);
        if (fd < 0) {
            state.SkipWithError("a server end was not found");
            return;
        }
        serverEnds.push_back(fd);
        c.updates = 0;
    }
    for (int change = 1; change <= kChanges; change++) {
        auto start = Clock::now();
        for (size_t i = 0; i < serverEnds.size(); i++) {
            const std::string& bytes = world.itsClients[i].downUpdate;
            if (send(serverEnds[i], bytes.data(), bytes.size(), MSG_NOSIGNAL) != ssize_t(bytes.size())) {
                state.SkipWithError("a plain write was short");
                return;
            }
        }
        if (!ReadUntil(world.itsClients, change, [] {})) {
            state.SkipWithError("clients did not all read a plain write");
            return;
        }
        loop.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }

    double ourP99 = Percentile(ours, 0.99), loopP99 = Percentile(loop, 0.99);
    state.counters["update_bytes"] = double(first.size());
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

void BM_RemoteLogFollow(benchmark::State& state) {
    tqbench::FindOwnResources();
    static tqbench::QuietDebug quiet;
    gDebug = &quiet;
    gUserList = New<tqbench::BenchUsers>(&tqbench::BenchUsers::IUserList);
    gProbeTypeDatabase = New<FollowedProbes>(&CProbeTypeDatabase::IProbeTypeDatabaseEmpty);
    Measure(state);
    // The map went with the world; the recipients and probe types remain.
    CInternet* none = nullptr;
    tqbench::EndNetworkMap(&none);
    CObject::ForgetCObject(&gInternetDispatcher);
}
BENCHMARK(BM_RemoteLogFollow)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
