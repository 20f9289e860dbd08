// Datagram probes at scale: 10,000 DNS devices against dnsmasq and 10,000
// time-server devices against chrony, each device at an address of its
// own in 127/8, inside a network namespace of the benchmark's own whose
// loopback holds the servers (bound to the wildcard address, they answer
// from whichever address was asked). One iteration is one poll of every
// device: the map's turns send the requests (at most 64 a turn), the
// shared UDP socket is read between turns, and each reply is routed to its
// device, judged and turned into the device's update. The map's tick clock
// stands still during an iteration, so no request times out; it moves a
// whole poll interval between iterations, in steps of a second.
//
// Reported: polls (request, reply, device update) per second of this
// thread's CPU time, and, beside it, dnsperf sending the same 10,000
// queries to the same dnsmasq: CPU seconds per query of each, and their
// ratio.
//
// Needs root (the namespace), dnsmasq, chronyd and dnsperf.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchMap.h"
#include "BenchNetworkMap.h"
#include "CDNSRouter.h"
#include "CInternet.h"
#include "CNTPRouter.h"
#include "CNetworkServices.h"
#include "CNetworkServicesTCP.h"
#include "CNodeList.h"
#include "CPktDispatcher.h"
#include "CProbeTypeDatabase.h"
#include "CTCPStringMap.h"
#include "SKNodeAddr.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "UProbeTypeRegistrar.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "support/FakeTicks.h"

namespace {

constexpr int kDevices = 10000;
constexpr UInt32 kFirst = 0x7F010001;  // 127.1.0.1
constexpr UInt16 kDNSPort = 11053;
constexpr UInt16 kNTPPort = 11123;

using tqtest::Dotted;

// Probe types 3 (DNS) and 4 (time server).
class Probes : public CProbeTypeDatabase {
public:
    SInt32 LookupByName(const unsigned char* name) override {
        std::string n(reinterpret_cast<const char*>(name + 1), name[0]);
        return n == "com.quillbay.dns" ? 3 : n == "com.quillbay.ntp" ? 4 : 0;
    }
    Boolean ProbeExists(SInt32 id) override { return id == 3 || id == 4; }
    void GetProbeHumanName(SInt32 id, unsigned char* out) override { GetProbeName(id, out); }
    void GetProbeName(SInt32 id, unsigned char* out) override {
        const std::vector<unsigned char> n = tqtest::MakeP(id == 3 ? "com.quillbay.dns" : "com.quillbay.ntp");
        memcpy(out, n.data(), n.size());
    }
    Boolean IsAddressTypeLegal(SInt32, NodeAddrType) override { return TRUE; }
    Boolean IsSnmpProbeID(SInt32) override { return FALSE; }
    Boolean IsTcpProbeID(SInt32) override { return FALSE; }
    Boolean IsUrlProbeID(SInt32) override { return FALSE; }
    CRouter* AllocRouter(SInt32 id) override { return id == 3 ? CDNSRouter::Alloc() : CNTPRouter::Alloc(); }

protected:
    ~Probes() override = default;
};

// The debug output, formatted and thrown away (the map writes a line for
// each probe name it does not know).
class NullDebug : public XDebugBase {
public:
    void VPrintf(const char* format, const UPrintf::ArgList& args) override {
        UPrintf::VFormat([](void*, const char*, SInt32) {}, nullptr, format, args);
    }
    void PrintPtr(const void*, SInt32) override {}
};

using tqbench::ThreadCPU;

// The namespace with 10,000 addresses on its loopback and the two servers.
struct Servers {
    tqtest::NetNamespace ns{"dgbench"};
    tqtest::TempDir dir;
    std::unique_ptr<tqtest::PeerProcess> dnsmasq, chrony;
    bool ok = false;
    Servers() {
        if (!ns.Ok()) return;
        std::string batch;
        for (int i = 0; i < kDevices; ++i) batch += "addr add " + Dotted(kFirst + UInt32(i)) + "/32 dev lo\n";
        tqtest::WriteFileBytes(dir.File("addrs"), batch);
        tqtest::WriteFileBytes(dir.File("empty.conf"), "");
        tqtest::WriteFileBytes(dir.File("chrony.conf"), "port " + std::to_string(kNTPPort) +
                                                            "\nallow 127.0.0.0/8\nlocal stratum 8\ncmdport 0\n"
                                                            "pidfile " + dir.File("chronyd.pid") + "\n");
        std::string out;
        if (ns.Run({"ip", "-batch", dir.File("addrs")}, &out) != 0) {
            fprintf(stderr, "addresses: %s\n", out.c_str());
            return;
        }
        tqtest::PeerProcess::Options inside{ns.Name()};
        dnsmasq = std::make_unique<tqtest::PeerProcess>(
            std::vector<std::string>{"dnsmasq", "--keep-in-foreground", "--no-resolv", "--no-hosts",
                                     "--conf-file=" + dir.File("empty.conf"), "--log-facility=-",
                                     "--interface=lo", "--port=" + std::to_string(kDNSPort),
                                     "--address=/bench.test/10.1.2.3", "--dns-forward-max=10000",
                                     "--cache-size=10000", "--user=root", "--group=root", "--pid-file="},
            inside);
        chrony = std::make_unique<tqtest::PeerProcess>(
            std::vector<std::string>{"chronyd", "-d", "-x", "-u", "root", "-f", dir.File("chrony.conf")}, inside);
        ok = dnsmasq->WaitForUdpPort(kDNSPort) && chrony->WaitForUdpPort(kNTPPort);
        if (!ok) fprintf(stderr, "servers: %s\n%s\n", dnsmasq->Output().c_str(), chrony->Output().c_str());
    }
};

Servers& Net() {
    static Servers servers;
    return servers;
}

using tqbench::ReplyCounter;

// A map of 10,000 devices of one kind on the network layer, inside the
// namespace, on a tick clock of its own.
struct BenchMap {
    tqtest::FakeTicks ticks;
    CInternet* map = nullptr;
    ReplyCounter* counter = nullptr;
    std::vector<CRouter*> devices;
    UInt32 tick = 0;

    BenchMap(SInt32 probe, UInt16 port) {
        static NullDebug debug;
        gDebug = &debug;
        gUserList = New<tqbench::BenchUsers>(&tqbench::BenchUsers::IUserList);
        gProbeTypeDatabase = new Probes;
        CNetworkServices::Initialize();
        UProbeTypeRegistrar::Install();
        CNetworkServicesTCP::Initialize();
        map = New<CInternet>(&CInternet::IInternet, RTQDoc());
        CPktDispatcher::DependsOnPktInfo(map);
        counter = New<ReplyCounter>(&ReplyCounter::IReplyCounter);
        counter->DependUpon(CNetworkServices::GetUDPSocket());
        for (int i = 0; i < kDevices; ++i) {
            SKNodeAddr addr;
            addr->SetNodeAddr(kIPTransport, kFirst + UInt32(i));
            CRouter* d = map->AddRouter(RProbeTypeID(probe), addr, nullptr, 0);
            d->SetNameQueryHint(kNameQueryNever);
            Handle params = CTCPStringMap::NewEmptyHandle();
            std::string name = "host" + std::to_string(i) + ".bench.test";
            CTCPStringMap::AddToHandle(params, "Domain Name"_p, tqtest::MakeP(name).data());
            d->SetTCPProbeInfo(port, d->GetProbeTypeID(), params);
            XDisposeHandle(params);
            devices.push_back(d);
        }
    }
    ~BenchMap() {
        CObject::ForgetCObject(&counter);
        tqbench::EndNetworkMap(&map);
    }
    UInt64 Replies() const {
        UInt64 n = 0;
        for (CRouter* d : devices) n += d->GetStats().itsPktsReceived;
        return n;
    }
    // One poll of every device; the replies taken. As the
    // daemon's loop sleeps on its sockets between turns, the next turn
    // waits while more than kWindow requests are unanswered: a burst of
    // 10,000 would only overflow the servers' socket buffers.
    UInt64 Round() {
        static constexpr UInt64 kWindow = 48;
        counter->itsCount = 0;
        // In steps the map does not take for a stalled loop.
        for (UInt32 t = tick >= 1800 ? tick - 1800 : 0; t < tick; t += 60) {
            ticks.Set(t);
            map->Poll();
        }
        ticks.Set(tick);
        UInt64 sent = 0;
        for (int idle = 0; idle < 2000;) {
            map->Poll();
            sent = std::min<UInt64>(sent + CNodeList::kMaxPollsPerTurn, kDevices);
            CNetworkServices::Poll();
            while (sent - std::min<UInt64>(sent, counter->itsCount) > kWindow && idle < 2000) {
                usleep(100);
                CNetworkServices::Poll();
                ++idle;
            }
            if (counter->itsCount >= UInt64(kDevices)) break;
            if (sent == UInt64(kDevices)) {
                usleep(100);
                ++idle;
            }
        }
        // The next round's cycles are due a poll interval later.
        tick += 1800;
        return counter->itsCount;
    }
};

void RunKind(benchmark::State& state, SInt32 probe, UInt16 port) {
    Servers& net = Net();
    if (!net.ok) return state.SkipWithError("no namespace or servers");
    tqtest::EnterNetns inside(net.ns);
    BenchMap bench(probe, port);
    bench.Round();
    double cpu = 0;
    UInt64 polls = 0, replies = 0, rounds = 0;
    for (auto _ : state) {
        UInt64 before = bench.Replies();
        double start = ThreadCPU();
        replies += bench.Round();
        cpu += ThreadCPU() - start;
        polls += bench.Replies() - before;
        ++rounds;
    }
    // A loaded machine's servers drop a few requests; more than 1% is a
    // fault of the run.
    if (polls < rounds * kDevices * 99 / 100) {
        fprintf(stderr, "%llu polls of %llu, %llu datagrams\n", (unsigned long long)polls,
                (unsigned long long)(rounds * kDevices), (unsigned long long)replies);
        state.SkipWithError("more than 1% of the replies missing");
    }
    state.counters["polls_per_cpu_second"] = double(polls) / cpu;
    state.counters["cpu_us_per_poll"] = cpu * 1e6 / double(polls);
    state.counters["replies_missing"] = double(rounds * kDevices - polls) / double(rounds);
    state.counters["datagrams"] = double(replies) / double(rounds);
    int down = 0;
    for (CRouter* d : bench.devices) down += d->GetStatus() == kNodeDown;
    state.counters["devices_down"] = down;
}

void BM_DNSDevices(benchmark::State& state) { RunKind(state, 3, kDNSPort); }
BENCHMARK(BM_DNSDevices)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_NTPDevices(benchmark::State& state) { RunKind(state, 4, kNTPPort); }
BENCHMARK(BM_NTPDevices)->Unit(benchmark::kMillisecond)->Iterations(10);

// dnsperf with the same 10,000 queries to the same dnsmasq, one at a time
// per socket as our devices' are not: its CPU time per query.
void BM_Dnsperf(benchmark::State& state) {
    Servers& net = Net();
    if (!net.ok) return state.SkipWithError("no namespace or servers");
    if (tqtest::FindTool("dnsperf").empty()) return state.SkipWithError("no dnsperf");
    std::string queries;
    for (int i = 0; i < kDevices; ++i) queries += "host" + std::to_string(i) + ".bench.test A\n";
    tqtest::WriteFileBytes(net.dir.File("queries"), queries);
    std::string path = tqtest::FindTool("dnsperf");
    double cpu = 0;
    UInt64 sent = 0;
    for (auto _ : state) {
        pid_t pid = fork();
        if (pid == 0) {
            tqtest::EnterNetns there(net.ns);
            freopen("/dev/null", "w", stdout);
            std::string file = net.dir.File("queries");
            execl(path.c_str(), "dnsperf", "-s", "127.1.0.1", "-p", "11053", "-d", file.c_str(), "-n", "1", "-c",
                  "1", "-T", "1", "-q", "64", nullptr);
            _exit(127);
        }
        int status = 0;
        rusage u{};
        if (pid < 0 || wait4(pid, &status, 0, &u) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("dnsperf failed");
        cpu += tqbench::UsageSeconds(u);
        sent += kDevices;
    }
    state.counters["cpu_us_per_query"] = cpu * 1e6 / double(sent);
}
BENCHMARK(BM_Dnsperf)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
