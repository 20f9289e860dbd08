// Writes the map of the map picture benchmark, through the program's own
// map model and map file writer:
//
//   MakeBenchMap <probe definition folder> <output file>
//
// In a content area of 1600 x 1000: 1,000 ping devices "D1" to "D1000"
// (10.80.0.1 on) on a grid of 40 x 25 cells of 40 pixels, icons of the
// built-in set (128 to 139 by turns) and rectangles by turns, each
// labelled with two lines (its name, then its probe kind); 100 networks
// 10.81.n.0/24, wire shapes 120 pixels long across the grid every 10
// cells; and 1,100 links: every device to network (device mod 100), and
// every tenth device also to the next network. The devices' statuses,
// the halos and the colours are the benchmark's to set.
#include <cstdio>
#include <filesystem>
#include <vector>

#include "CInternet.h"
#include "CLink.h"
#include "CNetwork.h"
#include "CNetworkID.h"
#include "CNetworkList.h"
#include "CRouter.h"
#include "CVertexPane.h"
#include "MapToolSupport.h"
#include "SKNodeAddr.h"
#include "XMemory.h"

namespace fs = std::filesystem;
using namespace maptool;

namespace {

// 1 January 2026, 00:00, in seconds since 1904.
constexpr UInt32 kCreationDate = 3850070400u;
constexpr int kDevices = 1000, kNetworks = 100, kColumns = 40, kCell = 40;
constexpr UInt32 kFirstDevice = 0x0A500001, kFirstNetwork = 0x0A510000;
constexpr SInt16 kRectShape = -1, kWireShape = -3, kFirstIcon = 128, kIconCount = 12;

void BuildMap(ToolMapDocument* doc) {
    CInternet* map = doc->GetInternet();
    CInternetPane* view = doc->GetView();
    CNetworkList* list = map->GetNetworkList();
    std::vector<CNetwork*> nets;
    for (int n = 0; n < kNetworks; ++n) {
        CNetwork* net = New<CNetwork>([list](CNetwork* x) { x->INetwork(list); });
        CNetworkID* id = New<CNetworkID>(&CNetworkID::INetworkIDOld, CNetworkID::kNetIDIP,
                                         kFirstNetwork + (UInt32(n) << 8), 0u, 0xFFFFFF00u);
        net->AddID(id);
        id->Dispose();
        Str255 name;
        UString::Printf(name, "Net %ld", SInt32(n + 1));
        net->SetUserDefinedName(name);
        nets.push_back(net);
    }
    UInt32 uniqueID = 0;
    std::vector<CRouter*> devices;
    for (int i = 0; i < kDevices; ++i) {
        SKNodeAddr addr;
        addr->SetNodeAddr(kIPTransport, kFirstDevice + UInt32(i));
        Str255 name;
        UString::Printf(name, "D%ld", SInt32(i + 1));
        CRouter* device = map->AddRouter(ProbeType("com.quillbay.ping"), addr, name, 0);
        if (!device) throw Failure{"no device made for D" + std::to_string(i + 1)};
        device->SetUniqueID(++uniqueID);
        device->SetUserDefinedName(name);
        VertexInfo info;
        info.left = SInt16((i % kColumns) * kCell + 4);
        info.top = SInt16((i / kColumns) * kCell + 2);
        info.shape = i % 2 == 0 ? SInt16(kFirstIcon + i / 2 % kIconCount) : kRectShape;
        UString::CopyPString("${NICKNAME}\r${PROBETYPE}"_p, info.labelFormat);
        view->RestoreRouter(device)->SetVertexInfo(&info);
        devices.push_back(device);
    }
    for (int n = 0; n < kNetworks; ++n) {
        CVertexPane* v = view->RestoreNetwork(nets[size_t(n)]);
        SetVertex(v, SInt16((n % 10) * 160 + 20), SInt16((n / 10) * 100 + 36), kRectShape, "${NETID}"_p);
        v->SetEndPts(Point{SInt16((n / 10) * 100 + 38), SInt16((n % 10) * 160 + 20)},
                     Point{SInt16((n / 10) * 100 + 38), SInt16((n % 10) * 160 + 140)});
        if (v->GetShape() != kWireShape) throw Failure{"a network is no wire"};
    }
    auto link = [view](CRouter* device, CNetwork* net, SInt32 ifIndex) {
        CLink* l = New<CLink>([device, net, ifIndex](CLink* x) { x->ILink(device, net, ifIndex); });
        l->GetUniqueID();
        view->RestoreLink(l);
    };
    for (int i = 0; i < kDevices; ++i) {
        link(devices[size_t(i)], nets[size_t(i % kNetworks)], 1);
        if (i % 10 == 0) link(devices[size_t(i)], nets[size_t((i + 1) % kNetworks)], 2);
    }
    doc->SetLastUniqueID(uniqueID);
    view->SetUniqueGraphID(GraphIDFor("Bench Map"));
    view->SetUsingColorDefinitions(FALSE);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fputs("usage: MakeBenchMap <probe definition folder> <output file>\n", stderr);
        return 2;
    }
    const fs::path output = fs::absolute(argv[2]);
    return RunMapTool(argc, argv, "MakeBenchMap", argv[1], "Bench Map"_p, [&](ToolMapDocument* doc) {
        BuildMap(doc);
        WriteFile(output, SaveMap(doc, kCreationDate));
    });
}
