// Trap intake, beside snmptrapd. The stream: pre-built SNMPv1 traps from
// 1,000 agents that are devices of a 10,000-device map, and one SNMPv2c
// trap in ten, sent with sendmmsg to a socket on 127.0.0.1. On our side
// the trap dispatcher takes them through the server core's polling path:
// each v1 trap is decoded, matched to its device, texted and appended to
// "Event Log" (a real file of the event-log list, in a settings folder
// under /tmp); v2c traps are counted and dropped. snmptrapd takes the same
// stream and writes every trap to a file (-Lf, format1/format2).
//
// BM_Queued*: the whole stream is queued on the receiver's socket first
// (its buffer enlarged to hold it; snmptrapd stopped meanwhile, its socket
// reached through pidfd_getfd), then timed from the start of the drain to
// the last trap handled or written: "traps_per_s" counts v1 and v2c
// traps, "v1_logged_per_s" ours' event lines; the last line gives the
// ratio.
//
// BM_Paced/N: 10 seconds sent at N traps a second, the receiver's socket
// as it opens: the kernel's drops.
//
// BM_FloodAtTwiceTheRate: a sender thread sends for 10 seconds at twice
// the rate ours handled while ours polls; reports the resident memory
// grown over idle ("rss_growth_MB") and that every datagram is accounted
// for: sent = logged + SNMPv2 dropped + counted drops ("unaccounted" 0).
//
// Run as root from the build folder: bench/TrapIntake_bench
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchMap.h"
#include "BenchTrapCore.h"
#include "CEventLogFile.h"
#include "CEventLogFileList.h"
#include "CInternet.h"
#include "CInternetDispatcher.h"
#include "CProbeTypeDatabase.h"
#include "CResFile.h"
#include "CRouter.h"
#include "CSocketEnvelope.h"
#include "CTQPrefs.h"
#include "CTrapDispatcher.h"
#include "CUDPSocket.h"
#include "CUserList.h"
#include "RSNMPPkt.h"
#include "RTQDaemonConfig.h"
#include "SKNodeAddr.h"
#include "UMIB.h"
#include "UString.h"
#include "XDateTime.h"
#include "XFile.h"
#include "XPrefsReader.h"
#include "XSocketUDP.h"
#include "XWaitSet.h"

namespace {

constexpr int kDevices = 10000;
constexpr int kAgents = 1000;
typedef std::chrono::steady_clock Clock;

// ---------------------------------------------------------------------------
// The traps

std::vector<std::vector<unsigned char>> BuildTraps() {
    std::vector<std::vector<unsigned char>> traps;
    static const unsigned char kCommunity[] = "public";
    for (int i = 0; i < kAgents * 10; ++i) {
        const bool v2 = i % 10 == 9;
        RSNMPPkt pkt(v2 ? RSNMPPkt::kTrapV2 : RSNMPPkt::kTrapV1);
        pkt.SetVersion(v2 ? 1 : 0);
        pkt.SetCommunity(kCommunity, 6);
        const int agent = (i * 7) % kAgents;
        if (v2) {
            pkt.SetRequestID(i);
            pkt.AddVariable("1.3.6.1.2.1.1.3.0");
            pkt.NthVar(1)->SetIntegerVal(i, kASN_TimeTicks);
            pkt.AddVariable("1.3.6.1.6.3.1.1.4.1.0");
            pkt.NthVar(2)->SetOIDVal(RSNMPObjectID("1.3.6.1.6.3.1.1.5.3"));
        } else {
            pkt.SetEnterprise(RSNMPObjectID("1.3.6.1.4.1.9.1.516"));
            // Every tenth device of the map is an agent.
            pkt.SetAgentIPAddress(0x0A000000u + UInt32(agent * 10));
            pkt.SetGenericTrap(2 + i % 2);
            pkt.SetTimeStamp(UInt32(i));
        }
        const std::string bytes = tqbench::EncodeWithInterface(pkt);
        traps.emplace_back(bytes.begin(), bytes.end());
    }
    return traps;
}

// Sends `count` traps of the list to the port, in sendmmsg batches of 64;
// with a rate, paced to that many a second. Returns how many went out.
long Send(int fd, UInt16 port, const std::vector<std::vector<unsigned char>>& traps, long count, double rate = 0) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    constexpr int kVector = 64;
    mmsghdr msgs[kVector];
    iovec pieces[kVector];
    long sent = 0;
    const auto start = Clock::now();
    while (sent < count) {
        int n = int(std::min<long>(kVector, count - sent));
        for (int i = 0; i < n; ++i) {
            const auto& t = traps[size_t(sent + i) % traps.size()];
            pieces[i] = {const_cast<unsigned char*>(t.data()), t.size()};
            msgs[i] = {};
            msgs[i].msg_hdr.msg_name = &to;
            msgs[i].msg_hdr.msg_namelen = sizeof to;
            msgs[i].msg_hdr.msg_iov = &pieces[i];
            msgs[i].msg_hdr.msg_iovlen = 1;
        }
        int got = sendmmsg(fd, msgs, unsigned(n), 0);
        if (got <= 0) continue;
        sent += got;
        if (rate > 0) {
            auto due = start + std::chrono::duration<double>(double(sent) / rate);
            std::this_thread::sleep_until(due);
        }
    }
    return sent;
}

// ---------------------------------------------------------------------------
// Our side: a settings folder with the event logs, a map, the dispatcher

struct Ours {
    // Every datagram comes from 127.0.0.1: with the default budgets of trap
    // lines (100 a second from a source, 1,000 from all), all but those
    // would be suppressed and nothing measured past the decode and the
    // match. Both are raised: this measures the logging too.
    tqbench::TrapCore core{true};
    const std::string folder = core.folder;
    CSocketEnvelope* const envelope = core.envelope;
    tqbench::LineCounter* const lines = core.lines;
    CInternet* map = nullptr;
    int fd = -1;

    Ours() {
        map = New<CInternet>(&CInternet::IInternet, RTQDoc());
        for (int d = 0; d < kDevices; d++) {
            SKNodeAddr addr;
            addr->SetNodeAddr(kIPTransport, 0x0A000000u + UInt32(d));
            CRouter* router = map->AddRouter(RProbeTypeID(3), addr, nullptr, 0);
            router->SetUserDefinedName("device"_p);
        }
        tqbench::TrapCore::Attach(map);
        fd = static_cast<CUDPSocketX*>(envelope->GetImplementation())->GetXSocket()->GetSocketID();
        lines->itsLines = 0;
    }
    ~Ours() { CObject::ForgetCObject(&map); }
    UInt16 Port() { return envelope->GetSocketPortNum(); }
    void Turn() { core.Turn(); }
    long Handled() { return tqbench::TrapCore::Handled(); }
};

long ResidentKB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// Runs our receiver while a thread sends; returns the seconds from the
// first send to the last trap handled.
double RunOurs(Ours& ours, const std::vector<std::vector<unsigned char>>& traps, long count, double rate,
               long* sent, long* peakKB) {
    int sender = socket(AF_INET, SOCK_DGRAM, 0);
    std::atomic<long> done{-1};
    const auto start = Clock::now();
    std::thread t([&] { done = Send(sender, ours.Port(), traps, count, rate); });
    auto last = Clock::now();
    auto idleSince = Clock::now();
    bool closing = false;
    auto sampled = Clock::now();
    for (;;) {
        long handled = ours.Handled();
        ours.Turn();
        if (ours.Handled() != handled) {
            last = idleSince = Clock::now();
        } else if (done >= 0) {
            // The sender is done and the socket empty: one more datagram
            // (an SNMPv2 trap, counted as sent) tells the kernel's drops
            // since the last one read; then it is over.
            if (Clock::now() - idleSince > std::chrono::milliseconds(300)) {
                if (closing) break;
                closing = true;
                done = done + Send(sender, ours.Port(), {traps[9]}, 1);
                idleSince = Clock::now();
            }
            usleep(100);
        }
        if (peakKB && Clock::now() - sampled > std::chrono::milliseconds(50)) {
            *peakKB = std::max(*peakKB, ResidentKB());
            sampled = Clock::now();
        }
    }
    t.join();
    close(sender);
    *sent = done;
    return std::chrono::duration<double>(last - start).count();
}

std::vector<std::vector<unsigned char>>& Traps() {
    static auto traps = BuildTraps();
    return traps;
}
double gOursRate = 0;

// Lines of the files (a shell pattern) that hold one of the texts.
long CountLines(const std::string& pattern, const std::vector<std::string>& texts) {
    std::string cmd = "cat " + pattern + " 2>/dev/null";
    FILE* in = popen(cmd.c_str(), "r");
    if (in == nullptr) return -1;
    long n = 0;
    char line[4096];
    while (fgets(line, sizeof line, in))
        for (const std::string& t : texts)
            if (std::string(line).find(t) != std::string::npos) {
                ++n;
                break;
            }
    pclose(in);
    return n;
}

void GrowBuffer(int fd) {
    int size = 256 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size);
}

constexpr long kQueuedOurs = 50000;
constexpr long kQueuedSnmptrapd = 10000;

void BM_QueuedOurs(benchmark::State& state) {
    std::string folder;
    {
        Ours ours;
        folder = ours.folder;
        GrowBuffer(ours.fd);
        int sender = socket(AF_INET, SOCK_DGRAM, 0);
        for (auto _ : state) {
            state.PauseTiming();
            const auto t0 = CTrapDispatcher::GetIntakeTotals();
            const long lines0 = ours.lines->itsLines;
            const long handled0 = ours.Handled();
            const long sent = Send(sender, ours.Port(), Traps(), kQueuedOurs);
            state.ResumeTiming();
            const auto start = Clock::now();
            const double cpu0 = tqbench::ThreadCPUSeconds();
            int idle = 0;
            // An idle turn waits a tick: 200 of them end a drain that lost some.
            while (ours.Handled() < handled0 + sent && idle < 200) {
                long before = ours.Handled();
                ours.Turn();
                idle = ours.Handled() == before ? idle + 1 : 0;
            }
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            const double cpu = tqbench::ThreadCPUSeconds() - cpu0;
            const auto t1 = CTrapDispatcher::GetIntakeTotals();
            const long logged = ours.lines->itsLines - lines0;
            const long v2 = long(t1.notV1 - t0.notV1);
            state.counters["traps_per_s"] = double(logged + v2) / seconds;
            state.counters["v1_logged_per_s"] = double(logged) / seconds;
            state.counters["kernel_drops"] = double(t1.kernelDrops - t0.kernelDrops);
            state.counters["unaccounted"] = double(sent - logged - v2 - long(t1.kernelDrops - t0.kernelDrops));
            state.counters["cpu_us_per_trap"] = cpu * 1e6 / double(logged + v2);
            gOursRate = double(logged + v2) / seconds;
        }
        close(sender);
    }
    // The event log files hold the lines, once the logs are closed.
    state.counters["event_log_TRAP_lines"] =
        double(CountLines("'" + folder + "/settings/Topowatcher Logs'/Event\\ Log*", {"  TRAP  "}));
    tqbench::RemoveFolder(folder);
}
BENCHMARK(BM_QueuedOurs)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// snmptrapd on a port of its own, writing every trap to a file.
void BM_QueuedSnmptrapd(benchmark::State& state) {
    const std::string tool = "/usr/sbin/snmptrapd";
    if (access(tool.c_str(), X_OK) != 0) {
        state.SkipWithError("snmptrapd is not installed");
        return;
    }
    char dir[] = "/tmp/tq-trapbench-XXXXXX";
    const std::string folder = mkdtemp(dir);
    {
        std::ofstream conf(folder + "/snmptrapd.conf");
        conf << "authCommunity log public\n"
             << "format1 v1 %a %N %w %q %T %v\\n\n"
             << "format2 v2 %b %v\\n\n";
    }
    int probe = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&sin), sizeof sin);
    socklen_t len = sizeof sin;
    getsockname(probe, reinterpret_cast<sockaddr*>(&sin), &len);
    const UInt16 port = ntohs(sin.sin_port);
    close(probe);
    const std::string logFile = folder + "/traps.log";
    pid_t pid = fork();
    if (pid == 0) {
        setenv("MIBS", "", 1);
        setenv("MIBDIRS", "/dev/null", 1);
        // -n: no name look-ups of senders, as ours does none.
        execl(tool.c_str(), "snmptrapd", "-f", "-n", "-C", "-c", (folder + "/snmptrapd.conf").c_str(), "-m", "",
              "-M", "/dev/null", "-On", "-Lf", logFile.c_str(), ("udp:127.0.0.1:" + std::to_string(port)).c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    auto lines = [&] { return CountLines("'" + logFile + "'", {"v1 ", "v2 "}); };
    usleep(500000);
    // Its socket, reached from here, gets room for the whole stream.
    bool grown = false;
    int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
    for (int target = 3; pidfd >= 0 && target < 64 && !grown; ++target) {
        int fd = int(syscall(SYS_pidfd_getfd, pidfd, target, 0));
        if (fd < 0) continue;
        sockaddr_in bound{};
        socklen_t blen = sizeof bound;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &blen) == 0 && bound.sin_family == AF_INET &&
            ntohs(bound.sin_port) == port) {
            GrowBuffer(fd);
            grown = true;
        }
        close(fd);
    }
    if (pidfd >= 0) close(pidfd);
    if (!grown) state.SkipWithError("snmptrapd's socket not found");
    for (auto _ : state) {
        if (!grown) break;
        state.PauseTiming();
        kill(pid, SIGSTOP);
        int sender = socket(AF_INET, SOCK_DGRAM, 0);
        const long sent = Send(sender, port, Traps(), kQueuedSnmptrapd);
        close(sender);
        state.ResumeTiming();
        const auto start = Clock::now();
        kill(pid, SIGCONT);
        long now = 0, seen = -1;
        auto last = Clock::now();
        // Until every trap is written or nothing more comes for 3 s.
        while (now < sent && Clock::now() - last < std::chrono::seconds(3)) {
            usleep(20000);
            now = lines();
            if (now != seen) {
                seen = now;
                last = Clock::now();
            }
        }
        const double seconds = std::chrono::duration<double>(last - start).count();
        state.counters["traps_per_s"] = double(now) / seconds;
        state.counters["written"] = double(now);
        state.counters["sent"] = double(sent);
        if (gOursRate > 0) state.counters["ours_over_snmptrapd"] = gOursRate / (double(now) / seconds);
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    tqbench::RemoveFolder(folder);
}
BENCHMARK(BM_QueuedSnmptrapd)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ten seconds of the stream at `rate` after a warm-up, counted; the
// resident memory after the warm-up and at its peak.
struct StreamCounts {
    long sent = 0, logged = 0, v2 = 0, kernelDrops = 0, undecodable = 0;
    long idleKB = 0, peakKB = 0;
    long Unaccounted() const { return sent - logged - v2 - kernelDrops - undecodable; }
};

StreamCounts RunStream(Ours& ours, double rate) {
    StreamCounts c;
    // Idle: the map, the logs and the dispatcher, after a warm-up.
    RunOurs(ours, Traps(), 20000, 0, &c.sent, nullptr);
    c.idleKB = c.peakKB = ResidentKB();
    const auto t0 = CTrapDispatcher::GetIntakeTotals();
    const long lines0 = ours.lines->itsLines;
    RunOurs(ours, Traps(), long(rate * 10), rate, &c.sent, &c.peakKB);
    const auto t1 = CTrapDispatcher::GetIntakeTotals();
    c.logged = ours.lines->itsLines - lines0;
    c.v2 = long(t1.notV1 - t0.notV1);
    c.kernelDrops = long(t1.kernelDrops - t0.kernelDrops);
    c.undecodable = long(t1.undecodable - t0.undecodable);
    return c;
}

void BM_FloodAtTwiceTheRate(benchmark::State& state) {
    std::string folder;
    {
        Ours ours;
        folder = ours.folder;
        const double rate = 2 * (gOursRate > 0 ? gOursRate : 50000);
        for (auto _ : state) {
            const StreamCounts c = RunStream(ours, rate);
            state.counters["rate_sent_per_s"] = rate;
            state.counters["sent"] = double(c.sent);
            state.counters["logged"] = double(c.logged);
            state.counters["v2c_dropped"] = double(c.v2);
            state.counters["counted_drops"] = double(c.kernelDrops + c.undecodable);
            state.counters["unaccounted"] = double(c.Unaccounted());
            state.counters["rss_idle_MB"] = double(c.idleKB) / 1024;
            state.counters["rss_growth_MB"] = double(c.peakKB - c.idleKB) / 1024;
        }
    }
    tqbench::RemoveFolder(folder);
}
BENCHMARK(BM_FloodAtTwiceTheRate)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A paced stream at the argument's rate (traps a second), the receiver's
// socket as Open leaves it: what the kernel dropped.
void BM_Paced(benchmark::State& state) {
    std::string folder;
    {
        Ours ours;
        folder = ours.folder;
        for (auto _ : state) {
            const StreamCounts c = RunStream(ours, double(state.range(0)));
            state.counters["sent"] = double(c.sent);
            state.counters["logged"] = double(c.logged);
            state.counters["kernel_drops"] = double(c.kernelDrops);
            state.counters["kernel_drop_share"] = double(c.kernelDrops) / double(c.sent);
            state.counters["unaccounted"] = double(c.Unaccounted());
        }
    }
    tqbench::RemoveFolder(folder);
}
BENCHMARK(BM_Paced)->Arg(50000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
