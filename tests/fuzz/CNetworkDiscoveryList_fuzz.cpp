// libFuzzer entry point for the replies that reach a map's subnet scans:
// any datagram no device claimed (an ICMP echo reply, a UDP datagram from
// any port, a DDP datagram of any type), offered to a scan of
// 127.0.0.0/24 with any methods.
//
// Input: byte 0 the socket (low two bits: ICMP, UDP, DDP), byte 1 the
// methods (masked to the five there are, never empty), bytes 2-3 the UDP
// source port, ICMP identifier or DDP type, bytes 4-7 the source address,
// the rest the datagram.
//
// A finding is any sanitizer report, an assertion, an exception, more than
// one scan taking the datagram, a device outside the scanned subnet, of a
// probe type no method gives, with the wrong attribute bits, or more than
// one device from one datagram.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstdint>
#include <cstring>
#include <string>

#include "../net/support/FakePrefs.h"
#include "CInternet.h"
#include "CNameResolutionTaskList.h"
#include "CNetworkDiscoveryList.h"
#include "CNetworkID.h"
#include "CNetworkServices.h"
#include "CProbeTypeDatabase.h"
#include "CRouter.h"
#include "CSocket.h"
#include "FuzzSupport.h"
#include "FuzzUserList.h"
#include "UMIB.h"

namespace {

using tqfuzz::Finding;

// A socket holding one datagram as a real socket leaves it after Receive.
class HeldDatagram : public CSocket {
public:
    void IHeldDatagram(SocketType type) { ISocket(2000, type); }
    void Hold(UInt32 source, UInt16 pktType, const uint8_t* data, size_t size) {
        itsSource = source;
        itsPktType = pktType;
        itsPktLen = SInt32(size);
        memcpy(itsPkt, data, size);
    }

protected:
    ~HeldDatagram() override = default;
};

class FuzzDevice : public CRouter {
protected:
    ~FuzzDevice() override = default;
};

// 3 "com.quillbay.automatic", 4 "com.quillbay.snmp".
class FuzzProbes : public CProbeTypeDatabase {
public:
    SInt32 LookupByName(const unsigned char* name) override {
        std::string n(reinterpret_cast<const char*>(name + 1), name[0]);
        return n == "com.quillbay.automatic" ? 3 : n == "com.quillbay.snmp" ? 4 : 0;
    }
    Boolean ProbeExists(SInt32 id) override { return id == 3 || id == 4; }
    void GetProbeHumanName(SInt32 id, unsigned char* out) override { Copy(id == 3 ? "Automatic" : "SNMP", out); }
    void GetProbeName(SInt32 id, unsigned char* out) override {
        Copy(id == 3 ? "com.quillbay.automatic" : "com.quillbay.snmp", out);
    }
    Boolean IsAddressTypeLegal(SInt32, NodeAddrType) override { return TRUE; }
    Boolean IsSnmpProbeID(SInt32 id) override { return id == 4; }
    Boolean IsTcpProbeID(SInt32) override { return FALSE; }
    Boolean IsUrlProbeID(SInt32) override { return FALSE; }
    CRouter* AllocRouter(SInt32) override { return new FuzzDevice; }

protected:
    ~FuzzProbes() override = default;

private:
    static void Copy(const char* s, unsigned char* out) {
        out[0] = static_cast<unsigned char>(strlen(s));
        memcpy(out + 1, s, out[0]);
    }
};

constexpr UInt32 kSubnet = 0x7F000000;

void SetUpOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    gUserList = New<tqfuzz::FuzzUserList>(&tqfuzz::FuzzUserList::IUserList);
    gProbeTypeDatabase = new FuzzProbes;
    CNetworkServices::Initialize();
    CNetworkServices::InitEchoData();
    // Nothing leaves: UDP and DDP are off, and the echo requests an answer
    // sends go to the scanned loopback subnet only.
    CNetworkServices::cUDPEnabled = FALSE;
    CNetworkServices::cDDPEnabled = FALSE;
    UMIB::Initialize();
    static tqtest::MemoryPrefs prefs;  // no DNS server: the reverse queries go nowhere
    gNameResolverTasks = New<CNameResolutionTaskList>(&CNameResolutionTaskList::INameResolutionTaskList, FALSE);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("CNetworkDiscoveryList_fuzz", true);
    SetUpOnce();
    if (size < 8 || size > 2000) return 0;
    static const CSocket::SocketType kTypes[] = {CSocket::kIPICMPSocket, CSocket::kIPUDPSocket,
                                                 CSocket::kATDDPSocket, CSocket::kIPUDPSocket};
    CSocket::SocketType type = kTypes[data[0] & 3];
    UInt32 flags = data[1] & 0x8F;
    if (flags == 0) flags = 0x1;
    UInt16 pktType = UInt16(data[2] << 8 | data[3]);
    UInt32 source = UInt32(data[4]) << 24 | UInt32(data[5]) << 16 | UInt32(data[6]) << 8 | data[7];

    CInternet* map = New<CInternet>(&CInternet::IInternet, RTQDoc());
    CNetworkID* netid = New<CNetworkID>(&CNetworkID::INetworkIDOld, CNetworkID::kNetIDIP, kSubnet, 0u, 0xFFFFFF00u);
    CNetworkDiscoveryList* list = map->GetNetworkDiscoveryList();
    list->SetNetidDiscoveryFlags(netid, flags);
    HeldDatagram* sock = New<HeldDatagram>(&HeldDatagram::IHeldDatagram, type);
    sock->Hold(source, pktType, data + 8, size - 8);
    SInt32 taken = 0;
    try {
        taken = list->Receive(sock);
    } catch (...) {
        Finding("an exception left Receive");
    }
    if (taken < 0 || taken > 1) Finding("more scans took it than there are");
    int devices = 0;
    map->DoForRouters1(
        [](CObject* o, void* n) {
            CRouter* r = static_cast<CRouter*>(o);
            *static_cast<int*>(n) += 1;
            CNodeAddr* a = r->GetAddress();
            if (!a->IsIP() || (a->GetAddress() & 0xFFFFFF00) != kSubnet) Finding("a device outside the subnet");
            SInt32 probe = r->GetProbeTypeID().GetProbeTypeID();
            if (probe != 3 && probe != 4) Finding("a device of a probe type no method gives");
            bool router = !r->HasAttribute(CRouter::kAttrFoundBySubnetScan);
            if (router && probe != 4) Finding("a router that is no SNMP device");
        },
        &devices);
    if (devices > 1) Finding("more than one device from one datagram");
    if (devices == 1 && taken != 1) Finding("a device from a datagram no scan took");
    CObject::ForgetCObject(&sock);
    CObject::ForgetCObject(&netid);
    CObject::ForgetCObject(&map);
    return 0;
}
