// Writes the sample map that a new settings folder starts with, through the
// program's own map model and map file writer, so the shipped file is
// always one this version reads back as it wrote it.
//
//   MakeSampleMap <probe definition folder> <output file>
//
// The map, polled every 30 seconds:
// - "This Computer" (127.0.0.1) and "Local Host 1" to "Local Host 3"
//   (127.0.1.1 to 127.0.1.3), polled with echo requests (com.quillbay.ping);
// - "Automatic Host" (127.0.1.4), which finds out how to poll itself
//   (com.quillbay.automatic);
// - "Demo Device 1" to "Demo Device 6" (192.0.2.1 to 192.0.2.6, addresses
//   reserved for documentation: demo devices send nothing), simulated with
//   three links each (com.quillbay.demo, "Link Count" 3);
// - the network "Loopback" (127.0.0.0/8, its number kept as typed in) with
//   a link from each loopback device, drawn as edges: the placeholder link
//   (interface 0) that a device polled without an interface table keeps on
//   its address's network, so the first answer updates it instead of
//   adding a second. (A number not typed in goes once no link address
//   carries its mask, and the placeholders carry none: the links would
//   go with it after a few answers.)
// Every device has the community of new devices ("public" as shipped).
// Each label is the object's name as plain text, so the name it gives its
// object when the map opens is the one above.
// Its web and remote-access lists keep a new list's one rule, which denies
// every address: a new installation serves the map to nobody until told to.
//
// The output is the same bytes at every run: a fixed creation date, the
// objects numbered in the order they are made. The probe definitions are
// the ones the daemon ships; the program carries the daemon's version
// resource, so the file names the daemon's version as its writer.
#include <cstdio>
#include <filesystem>
#include <vector>

#include "CInternet.h"
#include "CLink.h"
#include "CNetwork.h"
#include "CNetworkID.h"
#include "CNetworkList.h"
#include "CRouter.h"
#include "CTCPStringMap.h"
#include "CVertexPane.h"
#include "MapToolSupport.h"
#include "SKNodeAddr.h"
#include "XMemory.h"

namespace fs = std::filesystem;
using namespace maptool;

namespace {

// 1 January 2026, 00:00, in seconds since 1904.
constexpr UInt32 kCreationDate = 3850070400u;
constexpr SInt32 kPollSeconds = 30;
constexpr UInt32 kLoopbackNet = 0x7F000000, kLoopbackMask = 0xFF000000;
constexpr SInt16 kDeviceShape = -1, kNetworkShape = -3;

struct DeviceRow {
    const char* name;
    const char* address;
    const char* probe;
    SInt16 left, top;
    bool onLoopback;  // linked to the loopback network
};

const DeviceRow kDevices[] = {
    {"This Computer", "127.0.0.1", "com.quillbay.ping", 280, 40, true},
    {"Local Host 1", "127.0.1.1", "com.quillbay.ping", 80, 120, true},
    {"Local Host 2", "127.0.1.2", "com.quillbay.ping", 80, 260, true},
    {"Local Host 3", "127.0.1.3", "com.quillbay.ping", 480, 120, true},
    {"Automatic Host", "127.0.1.4", "com.quillbay.automatic", 480, 260, true},
    {"Demo Device 1", "192.0.2.1", "com.quillbay.demo", 40, 400, false},
    {"Demo Device 2", "192.0.2.2", "com.quillbay.demo", 140, 400, false},
    {"Demo Device 3", "192.0.2.3", "com.quillbay.demo", 240, 400, false},
    {"Demo Device 4", "192.0.2.4", "com.quillbay.demo", 340, 400, false},
    {"Demo Device 5", "192.0.2.5", "com.quillbay.demo", 440, 400, false},
    {"Demo Device 6", "192.0.2.6", "com.quillbay.demo", 540, 400, false},
};
constexpr const char* kDemoLinkCount = "3";

// The demo device's own parameter list: "Link Count" 3; the rest comes
// from the probe definition.
void SetDemoLinkCount(CRouter* device) {
    Handle params = CTCPStringMap::NewEmptyHandle();
    XThrowIfNULL(params);
    try {
        CTCPStringMap::AddToHandle(params, "Link Count"_p, Pascal(kDemoLinkCount).data());
        device->SetTCPProbeInfo(0, device->GetProbeTypeID(), params);
    } catch (...) {
        XDisposeHandle(params);
        throw;
    }
    XDisposeHandle(params);
}

void BuildMap(ToolMapDocument* doc) {
    CInternet* map = doc->GetInternet();
    CInternetPane* view = doc->GetView();

    CNetworkList* nets = map->GetNetworkList();
    CNetwork* loopback = New<CNetwork>([nets](CNetwork* n) { n->INetwork(nets); });
    loopback->SetUserDefinedName("Loopback"_p);
    CNetworkID* id = New<CNetworkID>(&CNetworkID::INetworkIDOld, CNetworkID::kNetIDIP, kLoopbackNet, 0u, kLoopbackMask);
    loopback->AddID(id);
    id->Dispose();
    // Typed in, as a user would: the number stays while the devices'
    // placeholder links carry only their own addresses.
    loopback->GetNetworkID(1)->SetUserEntered(TRUE);

    UInt32 uniqueID = 0;
    std::vector<CRouter*> onLoopback;
    for (const DeviceRow& row : kDevices) {
        SKNodeAddr addr;
        SInt16 error = 0;
        if (!addr->SpecifyAddress(Pascal(row.address).data(), &error))
            throw Failure{std::string("not an address: ") + row.address};
        CRouter* device = map->AddRouter(ProbeType(row.probe), addr, Pascal(row.name).data(), 0);
        if (!device) throw Failure{std::string("no device made for ") + row.name};
        device->SetUniqueID(++uniqueID);
        device->SetUserDefinedName(Pascal(row.name).data());
        if (device->GetProbeTypeID() == ProbeType("com.quillbay.demo")) SetDemoLinkCount(device);
        SetVertex(view->RestoreRouter(device), row.left, row.top, kDeviceShape, Pascal(row.name).data());
        if (row.onLoopback) onLoopback.push_back(device);
    }
    doc->SetLastUniqueID(uniqueID);
    SetVertex(view->RestoreNetwork(loopback), 280, 190, kNetworkShape, "Loopback"_p);
    for (CRouter* device : onLoopback) {
        CLink* link = New<CLink>([device, loopback](CLink* l) { l->ILink(device, loopback, 0); });
        link->AddLinkAddress(device->GetAddress(), kLoopbackMask);
        // Numbered now, after the devices, so the file carries every ID.
        link->GetUniqueID();
        view->RestoreLink(link);
    }
    // 1: the ID the other map tools leave to the sample map (GraphIDFor).
    view->SetUniqueGraphID(1);
    // Drawn in the shared colour definitions, not a table of its own.
    view->SetUsingColorDefinitions(FALSE);
    map->SetPollingInterval(kPollSeconds);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fputs("usage: MakeSampleMap <probe definition folder> <output file>\n", stderr);
        return 2;
    }
    const fs::path output = fs::absolute(argv[2]);
    return RunMapTool(argc, argv, "MakeSampleMap", argv[1], "Sample Map"_p, [&](ToolMapDocument* doc) {
        BuildMap(doc);
        WriteFile(output, SaveMap(doc, kCreationDate));
    });
}
