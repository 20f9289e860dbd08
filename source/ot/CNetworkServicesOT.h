// The machine's own addresses from Open Transport: the alternative to
// CNetworkServicesX that no factory makes.
//
// IPv4 address and mask, default router and the first DNS server come
// from the first interface's information (OTInetGetInterfaceInfo); only
// one DNS server is known this way. The Ethernet address is the
// interface's hardware address when it has six bytes, zeros otherwise.
// The AppleTalk addresses come from AtlkServicesOT (zeros and its error
// where there is no AppleTalk). Each query returns 0 or the Open
// Transport error, with zeroed outputs on failure.
#pragma once

#include "CNetworkServicesX.h"

class CNetworkServicesOT : public CNetworkServicesBase {
public:
    void INetworkServicesOT() { INetworkServicesBase(); }
    SInt32 GetEthernetAddress(UInt8* bytes) override;
    SInt32 GetAppleTalkAddress(UInt16* network, UInt8* node, UInt16* routerNetwork, UInt8* routerNode) override;
    SInt32 GetIPAddress(UInt32* address, UInt32* netmask) override;
    SInt32 GetIPRouterAddress(UInt32* address) override;
    // Asserts "maxAddr >= 1"; 1 when a server is known, else 0.
    SInt32 GetDNSServerList(UInt32* addresses, SInt32 max) override;

protected:
    ~CNetworkServicesOT() override = default;
};
