// What a trap costs the trap dispatcher with the shipped budgets of trap
// lines (100 a second from a source, 1,000 from all sources), by the map
// it is routed on:
//
// BM_SampleMap: the shipped sample map (loaded from the file a new
// settings folder starts with; its six demo devices given the three links
// each that their first poll makes), and the stream of the daemon's trap
// test: traps from 1,024 sources (127.1.0.1 onwards) that name "Local
// Host 1" (127.0.1.1) and an agent on no map by turns.
//
// BM_LargeMap/N/kind: a map of N devices (127.64.0.1 onwards), each with an
// interface address on a link of its own (127.128.0.1 onwards), and a
// stream of one kind: 0, traps from 1,024 sources that are no device,
// naming agents that are none either (10.9.0.0 onwards); 1, traps from
// 1,024 devices of the map, each its own agent; 2, the same from those
// devices' interface addresses.
//
// Each iteration has a sender thread queue 64 traps (SNMPv1 linkDown with
// two variables, sent with sendmmsg, each datagram's source set with
// IP_PKTINFO) on the dispatcher's UDP socket on 127.0.0.1, as a sender on
// another core would, then times the drain through the server core's
// polling path (the socket, the dispatcher, the event logs) by the
// thread's CPU time, which is the iteration's time; the counter
// "cpu_us_per_trap" is that per trap, "lines_per_trap" the share of them
// that wrote an event line (the rest were over the budgets), and, on the
// large map, "over_sample_map" its ratio to the sample map's figure of the
// same run. The event lines go to a real Event Log file in a settings
// folder under /tmp.
//
// Run from the build folder: bench/TrapMapSize_bench (needs the sample map
// of the build: source/daemon/Resources/Maps).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchTrapCore.h"
#include "CHandleStream.h"
#include "CInternet.h"
#include "CLink.h"
#include "CNetwork.h"
#include "CNetworkID.h"
#include "CRouter.h"
#include "CTQFileLoader.h"
#include "CTrapDispatcher.h"
#include "RSNMPPkt.h"
#include "SKNodeAddr.h"
#include "UString.h"
#include "XMemory.h"
#include "support/TestMapDoc.h"

namespace {

constexpr int kBatch = 64;
constexpr UInt32 kSources = 1024;
constexpr UInt32 kFirstDevice = 0x7F400001;     // 127.64.0.1
constexpr UInt32 kFirstInterface = 0x7F800001;  // 127.128.0.1

// An SNMPv1 linkDown trap naming the agent.
std::string LinkDown(UInt32 agent) {
    static const unsigned char kCommunity[] = "public";
    RSNMPPkt pkt(RSNMPPkt::kTrapV1);
    pkt.SetVersion(0);
    pkt.SetCommunity(kCommunity, 6);
    pkt.SetEnterprise(RSNMPObjectID("1.3.6.1.4.1.9.1.516"));
    pkt.SetAgentIPAddress(agent);
    pkt.SetGenericTrap(2);
    return tqbench::EncodeWithInterface(pkt);
}

struct Datagram {
    UInt32 source;
    std::string bytes;
};

// Sends datagrams first.. of the stream (in turn) to the port, each from
// its own source address, in one sendmmsg call.
void SendBatch(int fd, UInt16 port, const std::vector<Datagram>& stream, size_t first) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    mmsghdr msgs[kBatch] = {};
    iovec pieces[kBatch];
    union Control {
        char bytes[CMSG_SPACE(sizeof(in_pktinfo))];
        cmsghdr align;
    } controls[kBatch] = {};
    for (int i = 0; i < kBatch; ++i) {
        const Datagram& d = stream[(first + size_t(i)) % stream.size()];
        pieces[i] = {const_cast<char*>(d.bytes.data()), d.bytes.size()};
        msghdr& h = msgs[i].msg_hdr;
        h.msg_name = &to;
        h.msg_namelen = sizeof to;
        h.msg_iov = &pieces[i];
        h.msg_iovlen = 1;
        h.msg_control = controls[i].bytes;
        h.msg_controllen = sizeof controls[i].bytes;
        cmsghdr* c = CMSG_FIRSTHDR(&h);
        c->cmsg_level = IPPROTO_IP;
        c->cmsg_type = IP_PKTINFO;
        c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        in_pktinfo info{};
        info.ipi_spec_dst.s_addr = htonl(d.source);
        memcpy(CMSG_DATA(c), &info, sizeof info);
    }
    for (int sent = 0; sent < kBatch;) {
        int got = sendmmsg(fd, msgs + sent, unsigned(kBatch - sent), 0);
        if (got < 0) {
            perror("sendmmsg");
            abort();
        }
        sent += got;
    }
}

// The trap core with the shipped budgets, a sender thread, and one map
// at a time.
struct Intake {
    std::unique_ptr<tqbench::TrapCore> held = std::make_unique<tqbench::TrapCore>(false);
    tqbench::TrapCore& core = *held;
    tqtest::MapDoc* doc = nullptr;
    CInternet* bare = nullptr;
    int sender = -1;
    // The sender thread sends the batch of `stream` from `first` when
    // asked (a new ask number) and says when it has (the same number).
    std::thread senderThread;
    std::atomic<long> asked{0}, done{0};
    std::atomic<bool> stopping{false};
    const std::vector<Datagram>* stream = nullptr;
    size_t first = 0;

    Intake() {
        sender = socket(AF_INET, SOCK_DGRAM, 0);
        const UInt16 port = core.Port();
        senderThread = std::thread([this, port] {
            long served = 0;
            while (!stopping) {
                if (asked == served) {
                    std::this_thread::yield();
                    continue;
                }
                served = asked;
                SendBatch(sender, port, *stream, first);
                done = served;
            }
        });
    }
    ~Intake() {
        stopping = true;
        senderThread.join();
        DropMap();
        close(sender);
        const std::string folder = core.folder;
        held.reset();
        tqbench::RemoveFolder(folder);
    }
    CInternet* Map() const { return doc ? doc->itsInternet : bare; }
    void DropMap() {
        if (doc) {
            doc->Dispose();
            doc = nullptr;
        }
        CObject::ForgetCObject(&bare);
    }
    // One batch from the stream, drained as the server core's turns do:
    // the thread's CPU seconds.
    double Batch(const std::vector<Datagram>& from, size_t at) {
        const long target = tqbench::TrapCore::Handled() + kBatch;
        stream = &from;
        first = at;
        const long ask = asked + 1;
        asked = ask;
        while (done != ask) std::this_thread::yield();
        const double cpu0 = tqbench::ThreadCPUSeconds();
        while (tqbench::TrapCore::Handled() < target) core.Turn();
        return tqbench::ThreadCPUSeconds() - cpu0;
    }
};

Intake& TheIntake() {
    static Intake intake;
    return intake;
}

// The shipped sample map, as the daemon runs it.
void UseSampleMap(Intake& in) {
    if (in.doc) return;
    in.DropMap();
    std::ifstream file(TQ_SAMPLE_MAP, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.empty()) {
        fprintf(stderr, "no sample map at %s\n", TQ_SAMPLE_MAP);
        exit(1);
    }
    in.doc = New<tqtest::MapDoc>(&tqtest::MapDoc::IMapDoc);
    Handle h = XNewHandle(bytes.data(), SInt32(bytes.size()));
    CHandleStream* stream = New<CHandleStream>(&CHandleStream::IHandleStream, h, 1 << 16);
    CTQFileLoader* loader = New<CTQFileLoader>(&CTQFileLoader::ITQFileLoader, stream, "Sample Map"_p);
    loader->Load(RTQDoc(in.doc));
    loader->Dispose();
    stream->Dispose();
    XDisposeHandle(h);
    // The demo devices' three links each, as their first poll makes them.
    CInternet* map = in.Map();
    struct Demo {
        CInternet* map;
        UInt32 next;
    } demo{map, 0};
    map->DoForRouters1(
        [](CObject* o, void* data) {
            auto* d = static_cast<Demo*>(data);
            CRouter* device = static_cast<CRouter*>(o);
            if ((device->GetAddress()->GetAddress() >> 8) != 0xC00002) return;
            for (SInt32 i = 1; i <= 3; ++i) {
                const UInt32 net = 0x0AC80000u + (++d->next << 8);
                CNetworkID* id = New<CNetworkID>(&CNetworkID::INetworkIDOld, CNetworkID::kNetIDIP, net, 0u, 0xFFFFFF00u);
                CLink* link = d->map->CreateLink(device, id, UInt32(i));
                id->Dispose();
                SKNodeAddr a;
                a->SetNodeAddr(kIPTransport, net + 1);
                link->AddLinkAddress(a, 0xFFFFFF00u);
            }
        },
        &demo);
    tqbench::TrapCore::Attach(in.Map());
}

// N devices, each with an interface address on a link of its own.
void UseLargeMap(Intake& in, int devices) {
    if (in.bare && in.bare->GetNumRouters() == devices) return;
    in.DropMap();
    in.bare = New<CInternet>(&CInternet::IInternet, RTQDoc());
    CNetworkID* id = New<CNetworkID>(&CNetworkID::INetworkIDOld, CNetworkID::kNetIDIP, 0x7F800000u, 0u, 0xFF800000u);
    CNetwork* net = in.bare->AddNetwork(id);
    id->Dispose();
    for (int d = 0; d < devices; d++) {
        SKNodeAddr addr;
        addr->SetNodeAddr(kIPTransport, kFirstDevice + UInt32(d));
        CRouter* router = in.bare->AddRouter(RProbeTypeID(3), addr, nullptr, 0);
        router->SetUserDefinedName("device"_p);
        CLink* link = New<CLink>([router, net](CLink* l) { l->ILink(router, net, 1); });
        addr->SetNodeAddr(kIPTransport, kFirstInterface + UInt32(d));
        link->AddLinkAddress(addr, 0xFF800000u);
    }
    tqbench::TrapCore::Attach(in.Map());
}

// Times batches until the benchmark has its time; the counters.
void Run(benchmark::State& state, Intake& in, const std::vector<Datagram>& stream, double* figure) {
    size_t first = 0;
    double cpu = 0;
    const long lines0 = in.core.lines->itsLines;
    long traps = 0;
    for (auto _ : state) {
        const double seconds = in.Batch(stream, first);
        state.SetIterationTime(seconds);
        cpu += seconds;
        traps += kBatch;
        first += kBatch;
    }
    const double perTrap = cpu * 1e6 / double(traps);
    state.counters["cpu_us_per_trap"] = perTrap;
    state.counters["lines_per_trap"] = double(in.core.lines->itsLines - lines0) / double(traps);
    if (figure) *figure = perTrap;
}

double gSampleFigure = 0;

void BM_SampleMap(benchmark::State& state) {
    Intake& in = TheIntake();
    UseSampleMap(in);
    std::vector<Datagram> stream;
    const std::string device = LinkDown(0x7F000101), nobody = LinkDown(0x0A090909);
    for (UInt32 i = 0; i < 2 * kSources; ++i) stream.push_back({0x7F010001 + i % kSources, i % 2 ? nobody : device});
    Run(state, in, stream, &gSampleFigure);
}
BENCHMARK(BM_SampleMap)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_LargeMap(benchmark::State& state) {
    Intake& in = TheIntake();
    const int devices = int(state.range(0));
    UseLargeMap(in, devices);
    std::vector<Datagram> stream;
    for (UInt32 i = 0; i < kSources; ++i) {
        // Devices spread over the whole map.
        const UInt32 d = UInt32((UInt64(i) * 7919) % UInt64(devices));
        switch (state.range(1)) {
            case 0: stream.push_back({0x7F010001 + i, LinkDown(0x0A090000 + i)}); break;
            case 1: stream.push_back({kFirstDevice + d, LinkDown(kFirstDevice + d)}); break;
            default: stream.push_back({kFirstInterface + d, LinkDown(kFirstInterface + d)}); break;
        }
    }
    double figure = 0;
    Run(state, in, stream, &figure);
    if (gSampleFigure > 0) state.counters["over_sample_map"] = figure / gSampleFigure;
}
BENCHMARK(BM_LargeMap)
    ->ArgNames({"devices", "kind"})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Args({100000, 2})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
