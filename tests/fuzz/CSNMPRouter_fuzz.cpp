// The SNMP device's reply parser on arbitrary replies: a map with one SNMP
// device at 10.0.0.1, which each input finds with links 1 to 6 and its
// script on the query the input's first byte chooses (0 to 23; bit 0x80
// the SNMPv2c probe, 0x40 unnumbered links shown, 0x20 enterprise 18). The rest of the input is a run of
// datagrams, each a 16-bit big-endian length and its bytes; before each
// the device sends its request, whose identifier is always 16 (seeds from
// a real agent carry it), and the datagram comes back from the agent.
// Findings: an assertion, an exception out of the device, more links than
// the interfaces and addresses the replies can name (one per datagram).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "CInternet.h"
#include "CLink.h"
#include "CListOfLinks.h"
#include "CNetwork.h"
#include "CNetworkServices.h"
#include "CProbeTypeDatabase.h"
#include "CSNMPRouter.h"
#include "CSocket.h"
#include "FuzzSupport.h"
#include "FuzzUserList.h"
#include "RPacketHistory.h"
#include "SKNodeAddr.h"
#include "UCollabDestroyer.h"
#include "UMIB.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XSocketUtils.h"

namespace {

using tqfuzz::Finding;

constexpr UInt32 kAgent = 0x0A000001;
constexpr SInt32 kLinks = 6;
constexpr SInt32 kMaxDatagram = 2500;

class AgentDatagram : public CSocket {
public:
    void IAgentDatagram() { ISocket(kMaxDatagram, kIPUDPSocket); }
    void Hold(const uint8_t* data, size_t size) {
        itsSource = kAgent;
        itsPktType = UMIB::kSNMPPort;
        itsPktLen = SInt32(size);
        if (size) memcpy(itsPkt, data, size);
        itsTimestamp.SetCurrentTime();
    }

protected:
    ~AgentDatagram() override = default;
};

// Probe type 3, the SNMP probe (v2c when 4).
class SNMPProbes : public CProbeTypeDatabase {
public:
    SInt32 LookupByName(const unsigned char* name) override {
        const std::string n(reinterpret_cast<const char*>(name + 1), name[0]);
        return n == "com.quillbay.snmp" ? 3 : n == "com.quillbay.snmpv2c" ? 4 : 0;
    }
    Boolean ProbeExists(SInt32 id) override { return id == 3 || id == 4; }
    void GetProbeHumanName(SInt32 id, unsigned char* out) override { GetProbeName(id, out); }
    void GetProbeName(SInt32 id, unsigned char* out) override {
        const char* n = id == 4 ? "com.quillbay.snmpv2c" : "com.quillbay.snmp";
        out[0] = UInt8(strlen(n));
        memcpy(out + 1, n, out[0]);
    }
    Boolean IsAddressTypeLegal(SInt32, NodeAddrType) override { return TRUE; }
    Boolean IsSnmpProbeID(SInt32) override { return TRUE; }
    Boolean IsTcpProbeID(SInt32) override { return FALSE; }
    Boolean IsUrlProbeID(SInt32) override { return FALSE; }
    CRouter* AllocRouter(SInt32) override { return CSNMPRouter::Alloc(); }

protected:
    ~SNMPProbes() override = default;
};

UInt32 gWords[24];

}  // namespace

// The program's string lists are found through its own file.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    XPlatformParseArguments(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("CSNMPRouter_fuzz", true);
    static bool ready = [] {
        XSocketUtils::SetAuthDaemonPathName("/nonexistent");
        gUserList = New<tqfuzz::FuzzUserList>(&tqfuzz::FuzzUserList::IUserList);
        gProbeTypeDatabase = new SNMPProbes;
        CNetworkServices::Initialize();
        CNetworkServices::InitEchoData();
        CNetworkServices::cUDPEnabled = FALSE;
        UMIB::Initialize();
        for (UInt32 q = 0; q < 24; ++q) gWords[q] = q;
        return true;
    }();
    (void)ready;
    static AgentDatagram* sock = New<AgentDatagram>(&AgentDatagram::IAgentDatagram);
    if (size < 1 || size > 20000) return 0;
    const UInt32 query = data[0] % 24;
    // One device for the process (making one costs far more than an
    // input); each input finds it with links 1 to 6 and nothing else.
    static CSNMPRouter* device = [] {
        CInternet* map = New<CInternet>(&CInternet::IInternet, RTQDoc());
        SKNodeAddr addr;
        addr->SetNodeAddr(kIPTransport, kAgent);
        auto* d = dynamic_cast<CSNMPRouter*>(map->AddRouter(RProbeTypeID(3), addr, nullptr, 0));
        if (!d) Finding("the SNMP device was not made");
        d->SetNameQueryHint(kNameQueryNever);
        return d;
    }();
    CListOfLinks* links = device->GetLinks();
    links->AgeLinks(device);
    for (SInt32 i = 1; i <= kLinks; ++i) {
        CLink* link = links->LookupLink(i);
        if (!link) link = device->CreateUnnumberedLink(UInt32(i));
        link->SetAgeFlagUpdated(TRUE);
    }
    links->RemoveOldLinks(device, TRUE);
    // Networks left without links go too: the map stays the size of one
    // input.
    std::vector<CNetwork*> empty;
    device->GetInternet()->DoForNetworks1(
        [](CObject* n, void* out) {
            if (static_cast<CNetwork*>(n)->GetNumLinks() == 0)
                static_cast<std::vector<CNetwork*>*>(out)->push_back(static_cast<CNetwork*>(n));
        },
        &empty);
    for (CNetwork* net : empty) net->Dispose();
    // What the model set aside for disposal goes now, as the main loop's
    // turn would take it.
    UCollabDestroyer::Poll();
    device->SetProbeTypeID(RProbeTypeID((data[0] & 0x80) ? 4 : 3));
    device->SetAttribute(CRouter::kAttrDisplayUnnumbered, (data[0] & 0x40) != 0);
    device->SetSysEnterprise((data[0] & 0x20) ? 18 : 0);
    device->GetScript() = RSNMPScript(&gWords[query], 1);
    SInt32 datagrams = 0;
    try {
        for (size_t at = 1; at + 2 <= size; ++datagrams) {
            size_t length = (size_t(data[at]) << 8) | data[at + 1];
            at += 2;
            // A datagram fits the shared socket's buffer.
            length = std::min({length, size - at, size_t(kMaxDatagram)});
            RPacketHistory::cUniqueID = 0;  // the request is number 16
            device->Send(0, 1);
            sock->Hold(data + at, length);
            device->ParsePacket(sock);
            at += length;
        }
    } catch (...) {
        Finding("an exception left the device");
    }
    if (device->GetNumLinks() > kLinks + datagrams) Finding("more links than the replies named");
    return 0;
}
