// Packet dispatch: replies routed from the shared sockets' broadcast
// through the packet dispatcher to one map and its node list, with 1,000,
// 10,000 and 100,000 requests outstanding. The mix is a third each of
// SNMP replies (routed by request identifier: their sender is on no map),
// ICMP echo replies (by echo identifier) and DNS replies (by the sender's
// address). Routing must not grow with the outstanding requests: the
// figure to compare is the time per reply at 100,000 against 1,000, with
// the replies answering the same 1,000 devices (the search alone) and
// spread over all of them (the search and the cache misses of touching
// 100,000 devices).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "CInternet.h"
#include "CNetworkServices.h"
#include "CNetworkServicesTCP.h"
#include "CNodeList.h"
#include "CPktDispatcher.h"
#include "CRouter.h"
#include "SKNodeAddr.h"
#include "UMIB.h"
#include "UProbeTypeRegistrar.h"
#include "XPlatform.h"

namespace {

// A device with one outstanding request that takes every reply offered.
class Outstanding : public CRouter {
public:
    void IOutstanding(CNodeList* list, UInt32 address, UInt32 id, UInt32 mask) {
        INode(list);
        SKNodeAddr addr;
        addr->SetNodeAddr(kIPTransport, address);
        SetAddress(addr);
        SetNameQueryHint(kNameQueryNever);
        ClaimPacketID(id, mask);
    }
    Boolean AcceptPacketID(SInt32) override { return TRUE; }
    // Taken, and still outstanding, so every round finds the same claims.
    Boolean Receive(CSocket*) override {
        ++itsReplies;
        return TRUE;
    }
    UInt64 itsReplies = 0;

protected:
    ~Outstanding() override = default;
};

// The map: the dispatcher's questions go to its node list.
class BenchMap : public CInternet {
public:
    void IBenchMap() {
        // Only what the dispatcher asks: no user list, thresholds or
        // networks behind it.
        INetCollaborator();
        itsList = New<CNodeList>(&CNodeList::INodeList, this);
    }
    void Dispose() override {
        CObject::ForgetCObject(&itsList);
        CInternet::Dispose();
    }
    SInt32 ReceivePktByAddress(CSocket* sock) override { return itsList->ReceivePktByAddress(sock); }
    SInt32 ReceivePktByID(CSocket* sock, SInt32 id) override { return itsList->ReceivePktByID(sock, id); }
    CNodeList* itsList = nullptr;

protected:
    ~BenchMap() override = default;
};

// A received datagram as the real sockets leave it.
class Held : public CSocket {
public:
    void IHeld(SocketType type, SInt32 id) {
        ISocket(512, type);
        itsSocketID = id;
    }
    void Hold(UInt32 source, UInt16 pktType, const std::string& data) {
        itsSource = source;
        itsPktType = pktType;
        itsPktLen = SInt32(data.size());
        std::copy(data.begin(), data.end(), itsPkt);
    }

protected:
    ~Held() override = default;
};

// An SNMPv1 GetResponse with a 4-byte request identifier, no bindings.
std::string SNMPResponse(UInt32 id) {
    const unsigned char bytes[] = {0x30, 0x1B, 0x02, 0x01, 0x00, 0x04, 0x06, 'p', 'u', 'b', 'l', 'i', 'c',
                                   0xA2, 0x0E, 0x02, 0x04, UInt8(id >> 24), UInt8(id >> 16), UInt8(id >> 8),
                                   UInt8(id), 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x00};
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

constexpr UInt32 kSNMPBase = 0x00100000;   // SNMP identifiers: above any echo identifier
constexpr UInt32 kDeviceBase = 0x0A000000; // 10.x.y.z
constexpr UInt32 kStranger = 0xC0A80001;   // 192.168.0.1, on no map

struct Reply {
    Held* sock;
    CSocketEnvelope* via;
};

void BM_RouteReplies(benchmark::State& state) {
    const UInt32 outstanding = UInt32(state.range(0));
    // The replies answer requests of the first `spread` devices only.
    const UInt32 spread = UInt32(state.range(1));
    CNetworkServices::Initialize();
    UProbeTypeRegistrar::Install();
    CNetworkServicesTCP::Initialize();
    UMIB::Initialize();
    BenchMap* map = New<BenchMap>(&BenchMap::IBenchMap);
    CPktDispatcher::DependsOnPktInfo(map);
    // Device i: SNMP (i % 3 == 0), ICMP (1) or DNS (2), each with its own
    // outstanding identifier (echo identifiers are 16 bits).
    std::vector<Outstanding*> devices;
    for (UInt32 i = 0; i < outstanding; ++i) {
        UInt32 id = i % 3 == 0 ? kSNMPBase + i * 16 : i / 3 + 1;
        UInt32 mask = i % 3 == 0 ? 0xFFFFFFF0 : 0xFFFFFFFF;
        devices.push_back(New<Outstanding>(&Outstanding::IOutstanding, map->itsList, kDeviceBase + i + 1, id, mask));
    }
    // A fixed spread of replies over the whole range.
    std::vector<Reply> replies;
    const UInt32 kReplies = 3000;
    for (UInt32 k = 0; k < kReplies; ++k) {
        UInt32 i = UInt32((UInt64(k) * 2654435761u) % spread);
        Held* sock = nullptr;
        CSocketEnvelope* via = nullptr;
        switch (i % 3) {
            case 0:
                sock = New<Held>(&Held::IHeld, CSocket::kIPUDPSocket, CNetworkServices::kUDPSocketID);
                sock->Hold(kStranger, 161, SNMPResponse(kSNMPBase + i * 16));
                via = CNetworkServices::GetUDPSocket();
                break;
            case 1:
                sock = New<Held>(&Held::IHeld, CSocket::kIPICMPSocket, CNetworkServices::kICMPSocketID);
                sock->Hold(kStranger, UInt16(i / 3 + 1), std::string(56, 'x'));
                via = CNetworkServices::GetICMPSocket();
                break;
            default:
                sock = New<Held>(&Held::IHeld, CSocket::kIPUDPSocket, CNetworkServices::kUDPSocketID);
                sock->Hold(kDeviceBase + i + 1, 53, std::string("\x12\x34\x81\x80", 4) + std::string(8, '\0'));
                via = CNetworkServices::GetUDPSocket();
                break;
        }
        replies.push_back({sock, via});
    }
    for (auto _ : state) {
        for (const Reply& r : replies)
            r.via->BroadcastChange(CSocket::kSocketDataReceived, static_cast<CSocket*>(r.sock));
    }
    UInt64 taken = 0;
    for (Outstanding* d : devices) taken += d->itsReplies;
    if (taken != UInt64(state.iterations()) * kReplies) state.SkipWithError("a reply was not taken");
    state.SetItemsProcessed(int64_t(state.iterations()) * kReplies);
    state.counters["outstanding"] = outstanding;
    state.counters["answered"] = spread;
    for (Reply& r : replies) CObject::ForgetCObject(&r.sock);
    CObject::ForgetCObject(&map);
    CPktDispatcher::Destroy();
    UMIB::Destroy();
    CNetworkServicesTCP::Destroy();
    CNetworkServices::Destroy();
}

}  // namespace

// Arguments: outstanding requests, and how many of them the replies
// answer. With 100,000 outstanding and replies to 1,000 of them, the time
// is that of the search alone; replies spread over all 100,000 add the
// memory traffic of touching that many devices.
BENCHMARK(BM_RouteReplies)
    ->Args({1000, 1000})
    ->Args({10000, 10000})
    ->Args({100000, 1000})
    ->Args({100000, 100000})
    ->Unit(benchmark::kMicrosecond);
