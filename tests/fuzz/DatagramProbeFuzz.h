// What the reply-parser targets of the datagram probes share: a map with
// one device of the kind under test at 10.0.0.1, its parameters set, and
// a held datagram that the device receives as the map would hand it on.
// Each input starts a fresh cycle (the device's Send, with the shared UDP
// socket off and no privileged helper, so nothing leaves the process),
// then offers the datagram: its first byte chooses whether it is an
// unreachable report and whether it comes from the probe port, the rest
// is the datagram. Include in one source file of a target only.
#pragma once

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "CInternet.h"
#include "CLink.h"
#include "CListOfLinks.h"
#include "CNetworkServices.h"
#include "CProbeTypeDatabase.h"
#include "CRouter.h"
#include "CSocket.h"
#include "CTCPStringMap.h"
#include "RPacketHistory.h"
#include "FuzzSupport.h"
#include "FuzzUserList.h"
#include "SKNodeAddr.h"
#include "XMemory.h"
#include "XSocketUtils.h"

namespace tqfuzz {

class HeldDatagram : public CSocket {
public:
    void IHeldDatagram() { ISocket(2000, kIPUDPSocket); }
    void Hold(UInt32 source, UInt16 port, Boolean unreachable, const uint8_t* data, size_t size) {
        itsSource = source;
        itsPktType = port;
        itsUnreachable = unreachable;
        itsPktLen = SInt32(size);
        if (size) memcpy(itsPkt, data, size);
        itsTimestamp.SetCurrentTime();
    }
    Boolean IsUnreachable() override { return itsUnreachable; }

protected:
    ~HeldDatagram() override = default;

private:
    Boolean itsUnreachable = FALSE;
};

// A DDP socket holding one datagram of the given DDP type, from node
// 5.255, socket 0x22.
class HeldDDP : public CSocket {
public:
    void IHeldDDP() { ISocket(600, kATDDPSocket); }
    void Hold(UInt8 ddpType, const uint8_t* data, size_t size) {
        itsSource = 0x0005FF22;
        itsPktType = ddpType;
        itsPktLen = SInt32(size);
        if (size) memcpy(itsPkt, data, size);
        itsTimestamp.SetCurrentTime();
    }

protected:
    ~HeldDDP() override = default;
};

// Takes every link of the device away, so each input starts without any.
inline void ForgetLinks(CRouter* device) {
    while (device->GetNumLinks() > 0) {
        CLink* link = device->GetLinks()->NthLink(1);
        device->RmvLink(link);
        link->Dispose();
    }
}

// The input as a DDP datagram (its first byte the DDP type, the rest the
// bytes) to the device's ParsePacket, the device first losing its links;
// whether it was taken. False without parsing for an input that is no
// datagram: empty, or more than the 586 bytes DDP carries.
inline bool ParseDDP(CRouter* device, const uint8_t* data, size_t size, Boolean* taken) {
    static HeldDDP* sock = New<HeldDDP>(&HeldDDP::IHeldDDP);
    *taken = FALSE;
    if (size < 1 || size > 587) return false;
    ForgetLinks(device);
    sock->Hold(data[0], data + 1, size - 1);
    try {
        *taken = device->ParsePacket(sock);
    } catch (...) {
        Finding("an exception left the device");
    }
    return true;
}

// One probe type, 3, of the canonical name given, whose devices the
// allocator makes.
class OneProbe : public CProbeTypeDatabase {
public:
    OneProbe(const char* name, CRouter* (*alloc)()) : itsName(name), itsAlloc(alloc) {}
    SInt32 LookupByName(const unsigned char* name) override {
        return std::string(reinterpret_cast<const char*>(name + 1), name[0]) == itsName ? 3 : 0;
    }
    Boolean ProbeExists(SInt32 id) override { return id == 3; }
    void GetProbeHumanName(SInt32, unsigned char* out) override { Copy(out); }
    void GetProbeName(SInt32, unsigned char* out) override { Copy(out); }
    Boolean IsAddressTypeLegal(SInt32, NodeAddrType) override { return TRUE; }
    Boolean IsSnmpProbeID(SInt32) override { return FALSE; }
    Boolean IsTcpProbeID(SInt32) override { return FALSE; }
    Boolean IsUrlProbeID(SInt32) override { return FALSE; }
    CRouter* AllocRouter(SInt32) override { return itsAlloc(); }

protected:
    ~OneProbe() override = default;

private:
    void Copy(unsigned char* out) const {
        out[0] = static_cast<unsigned char>(itsName.size());
        memcpy(out + 1, itsName.data(), itsName.size());
    }
    std::string itsName;
    CRouter* (*itsAlloc)();
};

constexpr UInt32 kDeviceAddress = 0x0A000001;

// The map, once per process, and its device of kind T.
template <class T>
T* MakeDevice(const char* name, const std::vector<std::pair<std::string, std::string>>& params) {
    XSocketUtils::SetAuthDaemonPathName("/nonexistent");
    gUserList = New<FuzzUserList>(&FuzzUserList::IUserList);
    gProbeTypeDatabase = new OneProbe(name, &T::Alloc);
    CNetworkServices::Initialize();
    CNetworkServices::cUDPEnabled = FALSE;
    CInternet* map = New<CInternet>(&CInternet::IInternet, RTQDoc());
    SKNodeAddr addr;
    addr->SetNodeAddr(kIPTransport, kDeviceAddress);
    T* device = dynamic_cast<T*>(map->AddRouter(RProbeTypeID(3), addr, nullptr, 0));
    if (!device) Finding("the device kind was not made");
    device->SetNameQueryHint(kNameQueryNever);
    Handle list = CTCPStringMap::NewEmptyHandle();
    for (const auto& [n, v] : params) {
        std::vector<unsigned char> pn(n.size() + 1), pv(v.size() + 1);
        pn[0] = UInt8(n.size());
        memcpy(pn.data() + 1, n.data(), n.size());
        pv[0] = UInt8(v.size());
        memcpy(pv.data() + 1, v.data(), v.size());
        CTCPStringMap::AddToHandle(list, pn.data(), pv.data());
    }
    device->SetTCPProbeInfo(0, device->GetProbeTypeID(), list);
    XDisposeHandle(list);
    return device;
}

// The datagram of an input; false when the input is too short to say.
struct Offer {
    Boolean unreachable;
    Boolean fromProbePort;
    const uint8_t* data;
    size_t size;
};

inline bool ReadOffer(const uint8_t* data, size_t size, Offer* offer) {
    if (size < 1 || size > 1600) return false;
    offer->unreachable = (data[0] & 1) != 0;
    offer->fromProbePort = (data[0] & 2) == 0;
    offer->data = data + 1;
    offer->size = size - 1;
    return true;
}

// The identifier the next cycle of a packet history takes.
inline UInt32 NextRequestID() {
    return (RPacketHistory::cUniqueID > 0x7FFFFFE ? 1 : RPacketHistory::cUniqueID + 1) << 4;
}

// The datagram to the device, as the map hands it on; whether it was
// taken.
inline Boolean Receive(CRouter* device, UInt16 probePort, const Offer& offer) {
    static HeldDatagram* sock = New<HeldDatagram>(&HeldDatagram::IHeldDatagram);
    try {
        sock->Hold(kDeviceAddress, offer.fromProbePort ? probePort : UInt16(probePort + 1), offer.unreachable,
                   offer.data, offer.size);
        return device->Receive(sock);
    } catch (...) {
        Finding("an exception left the device");
    }
}

// A fresh cycle, then the datagram.
inline Boolean Deliver(CRouter* device, UInt16 probePort, const Offer& offer) {
    try {
        device->Send(0, 3);
    } catch (...) {
        Finding("an exception left Send");
    }
    return Receive(device, probePort, offer);
}

}  // namespace tqfuzz
