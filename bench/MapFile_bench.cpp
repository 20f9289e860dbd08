// Saving and loading a large map: 10,000 devices, 1,000 networks, a link
// from every device to its network, a vertex for every device and network
// and an edge for every link. Reported per save and per load: the time,
// the file's size, and the heap the loaded map holds (counters "bytes" and
// "heapMB"); the process's peak resident size is printed at the end.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>
#include <string>

#include "CHandleStream.h"
#include "CLink.h"
#include "CNetwork.h"
#include "CNetworkID.h"
#include "CNetworkList.h"
#include "CProbeTypeDatabase.h"
#include "CRouter.h"
#include "CTQFileLoader.h"
#include "CTQFileSaver.h"
#include "CUserList.h"
#include "CVertexPane.h"
#include "SKNodeAddr.h"
#include "BenchMap.h"
#include "support/TestMapDoc.h"

namespace {

// Ten devices share each network, and BuildMap relies on that: d / 10 runs to 999 for the last
// device, the last index in nets. Raising this count alone would index past the vector.
constexpr int kDevices = 10000;
constexpr int kNetworks = 1000;

using tqbench::BenchProbes;
using tqbench::BenchUsers;
using tqbench::QuietDebug;

// Both benchmarks call this before they build a map. The static flag makes later calls return at
// once, and the static quiet object stays valid for gDebug after the return.
void Globals() {
    static bool made = false;
    if (made) return;
    made = true;
    static QuietDebug quiet;
    gDebug = &quiet;
    gUserList = New<BenchUsers>(&BenchUsers::IUserList);
    gProbeTypeDatabase = New<BenchProbes>(&CProbeTypeDatabase::IProbeTypeDatabaseEmpty);
}

tqtest::MapDoc* BuildMap() {
    tqtest::MapDoc* doc = New<tqtest::MapDoc>(&tqtest::MapDoc::IMapDoc);
    CInternet* map = doc->itsInternet;
    CInternetPane* view = doc->itsGraph;
    std::vector<CNetwork*> nets;
    CNetworkList* list = map->GetNetworkList();
    for (int n = 0; n < kNetworks; n++) {
        CNetwork* net = New<CNetwork>([list](CNetwork* x) { x->INetwork(list); });
        // Each network takes its own 256-address block, masked to 24 bits: n = 258 gives
        // 0x0A010200, which is 10.1.2.0.
        CNetworkID* id =
            New<CNetworkID>(&CNetworkID::INetworkIDOld, CNetworkID::kNetIDIP, 0x0A000000u + (UInt32(n) << 8), 0u, 0xFFFFFF00u);
        net->AddID(id);
        id->Dispose();
        nets.push_back(net);
        view->AddNetwork(net, FALSE);
    }
    for (int d = 0; d < kDevices; d++) {
        SKNodeAddr addr;
        // The address falls inside the block of the network the device is linked to below: d = 25
        // gives 10.0.2.6. Adding 1 keeps the first device off the network's own address.
        addr->SetNodeAddr(kIPTransport, 0x0A000000u + (UInt32(d / 10) << 8) + UInt32(d % 10) + 1);
        CRouter* router = map->AddRouter(RProbeTypeID(3), addr, nullptr, 0);
        // IDs start at 1 and differ for every device.
        router->SetUniqueID(UInt32(d + 1));
        router->SetUserDefinedName("device"_p);
        CNetwork* net = nets[size_t(d / 10)];
        CLink* link = New<CLink>([router, net](CLink* l) { l->ILink(router, net, 1); });
        link->AddLinkAddress(addr, 0xFFFFFF00u);
        CVertexPane* v = view->AddRouter(router, FALSE);
        VertexInfo info;
        // A grid 100 columns wide in steps of 40: d = 1234 lands at left 1360, top 480. The
        // largest coordinate is 3960, well within SInt16.
        info.left = SInt16(d % 100 * 40);
        info.top = SInt16(d / 100 * 40);
        UString::CopyPString("^A"_p, info.labelFormat);
        v->SetVertexInfo(&info);
        view->AddLink(link, FALSE, FALSE);
    }
    return doc;
}

std::string SaveMap(tqtest::MapDoc* doc) {
    CHandleStream* out = New<CHandleStream>(&CHandleStream::IHandleStream, nullptr, 1 << 16);
    CTQFileSaver* saver = New<CTQFileSaver>(&CTQFileSaver::ITQFileSaver, out);
    // The fixed time keeps the clock from making one save differ from the next.
    saver->Save(RTQDoc(doc), XDateTime(0x5F000000u));
    Handle h = out->GetStreamHandle();
    // Copied by explicit size, since the file may contain zero bytes, and taken while the stream
    // still exists.
    std::string bytes(*h, size_t(XGetHandleSize(h)));
    saver->Dispose();
    out->Dispose();
    return bytes;
}

void BM_SaveMap(benchmark::State& state) {
    Globals();
    tqtest::MapDoc* doc = BuildMap();
    size_t bytes = 0;
    // The map is built once outside the loop, so the time covers the stream, the saver and the
    // copy into the string.
    for (auto _ : state) bytes = SaveMap(doc).size();
    state.counters["bytes"] = double(bytes);
    doc->Dispose();
}
BENCHMARK(BM_SaveMap)->Unit(benchmark::kMillisecond);

void BM_LoadMap(benchmark::State& state) {
    Globals();
    tqtest::MapDoc* source = BuildMap();
    std::string bytes = SaveMap(source);
    // Disposed before the loop, as only the saved bytes are needed from here on.
    source->Dispose();
    double heap = 0;
    for (auto _ : state) {
        // Taken before the document is made, so the difference below includes the document itself.
        size_t before = mallinfo2().uordblks;
        tqtest::MapDoc* doc = New<tqtest::MapDoc>(&tqtest::MapDoc::IMapDoc);
        Handle h = XNewHandle(bytes.data(), SInt32(bytes.size()));
        CHandleStream* in = New<CHandleStream>(&CHandleStream::IHandleStream, h, 1 << 16);
        CTQFileLoader* loader = New<CTQFileLoader>(&CTQFileLoader::ITQFileLoader, in, "bench"_p);
        loader->Load(RTQDoc(doc));
        loader->Dispose();
        in->Dispose();
        // The input bytes must go before the second heap reading, or they would count as part of
        // the loaded map.
        XDisposeHandle(h);
        heap = double(mallinfo2().uordblks - before) / 1e6;
        // Freeing the map is kept out of the load time.
        state.PauseTiming();
        doc->Dispose();
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(bytes.size());
    state.counters["heapMB"] = heap;
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in KiB. It is the peak of the whole process, so building the source
    // map counts too.
    state.counters["peakRSS_MB"] = double(usage.ru_maxrss) / 1024;
}
BENCHMARK(BM_LoadMap)->Unit(benchmark::kMillisecond);

}  // namespace
