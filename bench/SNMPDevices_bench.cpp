// SNMP devices at scale: 1,000 SNMPv2c devices, each at an address of its
// own, reached across a veth pair into a network namespace of the
// benchmark's own, where one snmpd answers on port 161 of every address.
// The devices first read their agents fully (system, addresses, interfaces);
// then one iteration is one counters burst of every device, in turns of
// the daemon's loop: the shared sockets are read, the map sends the
// requests of the devices that are due (at most 64 a turn), and the loop
// sleeps on the sockets. Each reply is routed to its device, parsed into
// its link's counters and rates, and the device's next request goes out in
// the next turn. The map's tick clock stands still while datagrams come; a
// tick of waiting for nothing moves it a second, so a lost request goes
// again after its time-out. Between iterations it moves a whole poll
// interval. The one snmpd stands in for 1,000 agents: its receive buffer is
// made large enough to queue a whole burst.
//
// A device's counters burst is two get-next requests of 16 variables: the
// first names the bare columns (the agent's first row, the loopback's,
// comes back), the second the veth's row. Beside it, a client on
// net-snmp's asynchronous session API (one session per agent address, the
// sessions' sockets watched with epoll) asks the same bindings of the same
// agents.
//
// Reported: our counter replies handled per second of this thread's CPU
// time and CPU time per reply; the net-snmp client's CPU time per reply
// and the ratio of ours to it; the heap the map holds per device after
// its full reading.
//
// Needs root (the namespace) and snmpd.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/library/large_fd_set.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchMap.h"
#include "BenchNetworkMap.h"
#include "CInternet.h"
#include "CLink.h"
#include "CListOfLinks.h"
#include "CNetworkServices.h"
#include "CNetworkServicesTCP.h"
#include "CNodeList.h"
#include "CPktDispatcher.h"
#include "CPktTimer.h"
#include "CProbeTypeDatabase.h"
#include "CSNMPRouter.h"
#include "CSocket.h"
#include "SKNodeAddr.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "UMIB.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XWaitSet.h"
#include "support/FakeTicks.h"

namespace {

constexpr int kDevices = 1000;

constexpr UInt32 kFirst = 0x0AE80001;  // 10.232.0.1
constexpr SInt32 kProbe = 5;
constexpr const char* kCommunity = "tq-bench";
// Requests the net-snmp client keeps in flight at once.
constexpr int kWindow = 48;
// Seconds of the clock a burst may wait for nothing before it gives up:
// more than a cycle of three tries at the longest time-out.
constexpr int kQuietSeconds = 40;

using tqtest::Dotted;

class Probes : public CProbeTypeDatabase {
public:
    SInt32 LookupByName(const unsigned char*) override { return kProbe; }
    Boolean ProbeExists(SInt32 id) override { return id == kProbe; }
    void GetProbeHumanName(SInt32 id, unsigned char* out) override { GetProbeName(id, out); }
    void GetProbeName(SInt32, unsigned char* out) override {
        UString::CopyPString(tqtest::MakeP("com.quillbay.snmpv2c").data(), out);
    }
    Boolean IsAddressTypeLegal(SInt32, NodeAddrType) override { return TRUE; }
    Boolean IsSnmpProbeID(SInt32) override { return TRUE; }
    Boolean IsTcpProbeID(SInt32) override { return FALSE; }
    Boolean IsUrlProbeID(SInt32) override { return FALSE; }
    Boolean UseSnmpV2c(SInt32) override { return TRUE; }
    CRouter* AllocRouter(SInt32) override { return CSNMPRouter::Alloc(); }

protected:
    ~Probes() override = default;
};

std::string Address(int n) { return Dotted(kFirst + UInt32(n)); }

// The namespace, its veth, the route to the 1,000 addresses and snmpd. The
// namespace takes the whole block as its own (a local route on the veth),
// so snmpd answers on every address of it while its address table holds
// only the veth's address: each device reads one numbered interface, as
// of an agent with a single address.
struct Agent {
    tqtest::NetNamespace ns{"snmpbench"};
    tqtest::TempDir dir;
    std::unique_ptr<tqtest::PeerProcess> snmpd;
    bool ok = false;
    Agent() {
        if (!ns.Ok() || !ns.AddVeth()) return;
        std::string out;
        if (ns.Run({"ip", "route", "add", "local", "10.232.0.0/22", "dev", ns.InsideInterface()}, &out) != 0 ||
            tqtest::RunProgram({"ip", "route", "replace", "10.232.0.0/22", "via", ns.InsideAddress(), "dev",
                                ns.HostInterface()},
                               &out) != 0) {
            fprintf(stderr, "addresses: %s\n", out.c_str());
            return;
        }
        // The one agent stands in for 1,000: its socket must hold a whole
        // burst, as their 1,000 sockets would (the default holds some 200
        // requests, and the rest would be lost and asked again).
        tqtest::WriteFileBytes(dir.File("snmpd.conf"), std::string("agentAddress udp:161\nrocommunity ") + kCommunity +
                                                           "\n[snmp] serverRecvBuf 4194304\n");
        snmpd = std::make_unique<tqtest::PeerProcess>(
            std::vector<std::string>{"snmpd", "-f", "-Lo", "-C", "-c", dir.File("snmpd.conf")},
            tqtest::PeerProcess::Options{.netns = ns.Name(),
                                         .env = {"MIBS=", "MIBDIRS=/dev/null", "SNMP_PERSISTENT_DIR=" + dir.File("p")}});
        ok = snmpd->WaitForUdpPort(161);
        if (!ok) fprintf(stderr, "snmpd: %s\n", snmpd->Output().c_str());
    }
    ~Agent() { tqtest::RunProgram({"ip", "route", "del", "10.232.0.0/22"}); }
};

Agent& Net() {
    static Agent agent;
    return agent;
}

// The veth's interface index inside the namespace, which the devices read
// from the agent, and their counters requests a burst; the net-snmp client
// asks the same.
UInt32 gVethIndex = 0;
int gRequestsPerDevice = 0;
// Our CPU time per reply, for the ratio the net-snmp run reports.
double gOurCPUPerReply = 0;

// A map of 1,000 SNMP devices on the network layer, on a tick clock of its
// own.
struct SNMPMap {
    tqtest::FakeTicks ticks;
    // The MIB tables outlive the map.
    struct MIBTables {
        MIBTables() { UMIB::Initialize(); }
        ~MIBTables() { UMIB::Destroy(); }
    } mib;
    tqbench::NetworkMap net{new Probes};
    CInternet* map = net.map;
    tqbench::ReplyCounter* counter = net.counter;
    std::vector<CSNMPRouter*> devices;
    UInt32 tick = 0;

    SNMPMap() {
        for (int i = 0; i < kDevices; ++i) {
            SKNodeAddr addr;
            addr->SetNodeAddr(kIPTransport, kFirst + UInt32(i));
            auto* d = static_cast<CSNMPRouter*>(map->AddRouter(RProbeTypeID(kProbe), addr, nullptr, 0));
            d->SetNameQueryHint(kNameQueryNever);
            d->SetCommunity(tqtest::MakeP(kCommunity).data());
            devices.push_back(d);
        }
    }
    UInt64 Replies() const {
        UInt64 n = 0;
        for (CSNMPRouter* d : devices) n += d->GetStats().itsPktsReceived;
        return n;
    }
    // The clock reaches the next burst of every device in steps the map
    // does not take for a stalled loop.
    void NextInterval() {
        UInt32 due = tick + UInt32(devices.front()->GetTimer()->GetPollInterval()) * 60;
        for (CSNMPRouter* d : devices) due = std::max(due, d->GetTimer()->GetNextPollTime());
        for (; tick < due; tick += 60) {
            ticks.Set(tick);
            map->Poll();
        }
        tick = due;
        ticks.Set(tick);
    }
    // One turn of the daemon's loop: the datagrams that came, the devices
    // that are due (at most 64 a turn), then the wait on the sockets until
    // a datagram comes, a device is due or a tick passes. A tick that
    // passed with nothing to read moves the clock a whole second, so that
    // a lost request goes again once its time-out has run out, as it does
    // in the daemon (a second in some 17 ms of waiting). True when the
    // turn waited for nothing.
    bool Turn() {
        CNetworkServices::Poll();
        map->Poll();
        XWaitSet wait(tick, 1);
        CNetworkServices::AddWaits(wait);
        map->AddWaits(wait);
        if (wait.GetWaitTicks() == 0 || wait.Wait() != 0) return false;
        ticks.Set(tick += 60);
        return true;
    }
    // The full readings: bursts of many queries each, until every device
    // waits for its next interval. Not measured: it walks the devices.
    bool ReadFully() {
        NextInterval();
        for (int quiet = 0; quiet < kQuietSeconds;) {
            int done = 0;
            for (CSNMPRouter* d : devices)
                done += d->GetTimer()->GetCurrentState() == CPktTimer::WAIT_STATE &&
                        d->GetTimer()->GetNextPollTime() > tick;
            if (done == kDevices) return true;
            quiet = Turn() ? quiet + 1 : 0;
        }
        return false;
    }
    // One counters burst of every device, turn by turn, until `expected`
    // datagrams have come (the burst's replies, counted in a burst before)
    // or the loop has waited for nothing for half a minute of the clock.
    UInt64 Round(UInt64 expected) {
        counter->itsCount = 0;
        for (int quiet = 0; counter->itsCount < expected && quiet < kQuietSeconds;) quiet = Turn() ? quiet + 1 : 0;
        return counter->itsCount;
    }
};

// Whether every device holds its veth link with a counters sample.
bool Counted(const std::vector<CSNMPRouter*>& devices) {
    for (CSNMPRouter* d : devices) {
        CListOfLinks* links = d->GetLinks();
        if (links == nullptr || links->GetNumLinks() != 1) return false;
        LinkTrafficStats s;
        links->NthLink(1)->GetCurrStats(&s);
        if (s.sysUpTime == 0) return false;
    }
    return true;
}

void BM_SNMPDeviceCounters(benchmark::State& state) {
    Agent& net = Net();
    if (!net.ok) return state.SkipWithError("no namespace or snmpd");
    const size_t heapBefore = mallinfo2().uordblks;
    SNMPMap bench;
    // The full readings, then a first counters burst, which counts the
    // replies of one.
    const UInt64 datagrams0 = bench.counter->itsCount;
    const bool read = bench.ReadFully();
    UInt64 perBurst = bench.Replies();
    const bool counted = bench.ReadFully();
    perBurst = bench.Replies() - perBurst;
    if (!read || !counted || !Counted(bench.devices)) {
        // Where the devices stand, for the one who runs it.
        fprintf(stderr, "%llu datagrams, %llu taken\n", (unsigned long long)(bench.counter->itsCount - datagrams0),
                (unsigned long long)bench.Replies());
        std::map<std::string, int> kinds;
        for (CSNMPRouter* d : bench.devices) {
            LinkTrafficStats stats{};
            if (d->GetNumLinks() > 0) d->GetLinks()->NthLink(1)->GetCurrStats(&stats);
            kinds["links " + std::to_string(d->GetNumLinks()) + " state " +
                  std::to_string(d->GetTimer()->GetCurrentState()) + " query " +
                  std::to_string(d->GetScript().GetQueryType()) + " sample " + std::to_string(stats.sysUpTime != 0) +
                  " replies " + std::to_string(d->GetStats().itsPktsReceived)]++;
        }
        for (const auto& [kind, n] : kinds) fprintf(stderr, "%5d devices: %s\n", n, kind.c_str());
        return state.SkipWithError("the devices did not read their agents");
    }
    gRequestsPerDevice = int(perBurst / kDevices);
    // The readings left the devices' schedules seconds apart; one burst
    // started at one tick puts them all on the same one.
    for (CSNMPRouter* d : bench.devices) d->SetNextPollTime(0);
    bench.Round(perBurst);
    const size_t heapAfter = mallinfo2().uordblks;
    gVethIndex = UInt32(bench.devices.front()->GetLinks()->NthLink(1)->GetID());

    CSocket* ours = CNetworkServices::GetUDPSocket()->GetImplementation();
    ours->TakeDropCount();
    double cpu = 0;
    UInt64 replies = 0, rounds = 0, before = bench.Replies();
    for (auto _ : state) {
        state.PauseTiming();
        bench.NextInterval();
        state.ResumeTiming();
        const double start = tqbench::ThreadCPU();
        bench.Round(perBurst);
        cpu += tqbench::ThreadCPU() - start;
        ++rounds;
    }
    replies = bench.Replies() - before;
    if (replies < rounds * perBurst * 99 / 100) {
        fprintf(stderr, "%llu replies of %llu\n", (unsigned long long)replies, (unsigned long long)(rounds * perBurst));
        state.SkipWithError("more than 1% of the replies missing");
    }
    gOurCPUPerReply = cpu / double(replies);
    state.counters["replies_per_cpu_second"] = double(replies) / cpu;
    state.counters["cpu_us_per_reply"] = gOurCPUPerReply * 1e6;
    state.counters["replies_per_device_burst"] = double(perBurst) / kDevices;
    // Replies our socket had no room for (none expected: they would be
    // asked again after the time-out).
    state.counters["socket_drops"] = ours->TakeDropCount();
    state.counters["heap_bytes_per_device"] = (double(heapAfter) - double(heapBefore)) / kDevices;
    int down = 0;
    for (CSNMPRouter* d : bench.devices) down += d->GetStatus() == kNodeDown;
    state.counters["devices_down"] = down;
}
BENCHMARK(BM_SNMPDeviceCounters)->Unit(benchmark::kMillisecond)->Iterations(10);

// net-snmp's asynchronous client: a session per agent address.
struct NetSnmpClient {
    std::vector<void*> sessions;
    std::vector<int> sockets;
    int epoll = -1;
    netsnmp_large_fd_set readable;
    UInt64 replies = 0, bad = 0;
    int outstanding = 0;

    static int Received(int op, netsnmp_session*, int, netsnmp_pdu* pdu, void* magic) {
        auto* self = static_cast<NetSnmpClient*>(magic);
        --self->outstanding;
        if (op != NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE) {
            ++self->bad;
            return 1;
        }
        int count = 0;
        for (netsnmp_variable_list* v = pdu->variables; v; v = v->next_variable) ++count;
        if (pdu->errstat == SNMP_ERR_NOERROR && count == 16)
            ++self->replies;
        else
            ++self->bad;
        return 1;
    }

    bool Open() {
        setenv("MIBS", "", 1);
        setenv("MIBDIRS", "/dev/null", 1);
        netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
        init_snmp("tqbench");
        rlimit files{};
        getrlimit(RLIMIT_NOFILE, &files);
        files.rlim_cur = std::max<rlim_t>(files.rlim_cur, std::min<rlim_t>(files.rlim_max, 4096));
        setrlimit(RLIMIT_NOFILE, &files);
        epoll = epoll_create1(0);
        int highest = 0;
        for (int i = 0; i < kDevices; ++i) {
            netsnmp_session s;
            snmp_sess_init(&s);
            s.version = SNMP_VERSION_2c;
            std::string peer = Address(i);
            s.peername = peer.data();
            s.community = reinterpret_cast<u_char*>(const_cast<char*>(kCommunity));
            s.community_len = strlen(kCommunity);
            s.retries = 0;
            s.timeout = 5000000;
            s.callback = Received;
            s.callback_magic = this;
            void* handle = snmp_sess_open(&s);
            if (handle == nullptr) return false;
            const int fd = snmp_sess_transport(handle)->sock;
            epoll_event e{};
            e.events = EPOLLIN;
            e.data.u32 = UInt32(sessions.size());
            epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &e);
            sessions.push_back(handle);
            sockets.push_back(fd);
            highest = std::max(highest, fd);
        }
        netsnmp_large_fd_set_init(&readable, highest + 1);
        return true;
    }
    ~NetSnmpClient() {
        for (void* s : sessions) snmp_sess_close(s);
        if (epoll >= 0) {
            netsnmp_large_fd_set_cleanup(&readable);
            close(epoll);
        }
    }
    // A counters request as our devices send them: of the agent's first
    // row (the bare columns) or of the veth's.
    static netsnmp_pdu* Request(bool first) {
        netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_GETNEXT);
        auto add = [&](std::vector<oid> name) {
            if (!first) name.push_back(gVethIndex - 1);
            snmp_add_null_var(pdu, name.data(), name.size());
        };
        for (oid column : {7, 8, 11, 14, 13, 17, 20, 19, 9}) add({1, 3, 6, 1, 2, 1, 2, 2, 1, column});
        snmp_add_null_var(pdu, std::vector<oid>{1, 3, 6, 1, 2, 1, 1, 3}.data(), 8);
        for (oid column : {6, 10, 2, 3, 4, 5}) add({1, 3, 6, 1, 2, 1, 31, 1, 1, 1, column});
        return pdu;
    }
    void Read(int waitMs) {
        epoll_event events[64];
        const int n = epoll_wait(epoll, events, 64, waitMs);
        for (int i = 0; i < n; ++i) {
            const UInt32 at = events[i].data.u32;
            netsnmp_large_fd_setfd(sockets[at], &readable);
            snmp_sess_read2(sessions[at], &readable);
            netsnmp_large_fd_clr(sockets[at], &readable);
        }
    }
    // The requests of one burst to every agent; the good replies.
    UInt64 Round(int perAgent) {
        const UInt64 start = replies;
        int next = 0;
        const int requests = kDevices * perAgent;
        for (int idle = 0; (next < requests || outstanding > 0) && idle < 100;) {
            while (next < requests && outstanding < kWindow) {
                netsnmp_pdu* pdu = Request(perAgent == 2 && next % 2 == 0);
                if (snmp_sess_async_send(sessions[size_t(next / perAgent)], pdu, Received, this) == 0) {
                    snmp_free_pdu(pdu);
                    ++bad;
                } else {
                    ++outstanding;
                }
                ++next;
            }
            const UInt64 before = replies + bad;
            Read(10);
            if (replies + bad == before) ++idle;
        }
        return replies - start;
    }
};

void BM_NetSnmpAsyncCounters(benchmark::State& state) {
    Agent& net = Net();
    if (!net.ok) return state.SkipWithError("no namespace or snmpd");
    if (gVethIndex == 0) return state.SkipWithError("our devices' run found no veth row");
    NetSnmpClient client;
    if (!client.Open()) return state.SkipWithError("snmp_sess_open failed");
    if (gRequestsPerDevice < 1 || gRequestsPerDevice > 2) return state.SkipWithError("a burst of our devices is not one or two requests");
    client.Round(gRequestsPerDevice);
    double cpu = 0;
    UInt64 replies = 0, rounds = 0;
    for (auto _ : state) {
        const double start = tqbench::ThreadCPU();
        replies += client.Round(gRequestsPerDevice);
        cpu += tqbench::ThreadCPU() - start;
        ++rounds;
    }
    if (replies < rounds * kDevices * gRequestsPerDevice * 99 / 100) state.SkipWithError("more than 1% of the replies missing");
    const double perReply = cpu / double(replies);
    state.counters["replies_per_cpu_second"] = double(replies) / cpu;
    state.counters["cpu_us_per_reply"] = perReply * 1e6;
    state.counters["ours_over_netsnmp"] = gOurCPUPerReply / perReply;
}
BENCHMARK(BM_NetSnmpAsyncCounters)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
