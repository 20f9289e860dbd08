// The platform object behind the server core's network services: the
// machine's own addresses as operations that return an error code instead
// of throwing.
//
// CNetworkServicesBase declares the five queries; CNetworkServicesX answers
// them from XSocketInterfaces. The server core holds the one instance and
// disposes it. Each query returns 0, or the code of what was thrown on the
// way (-108 for an exhausted heap, 999999999 for anything foreign); the
// outputs are then whatever the interface layer had set (zeros).
#pragma once

#include "CObject.h"
#include "XTypes.h"

class CNetworkServicesBase : public CObject {
public:
    void INetworkServicesBase() {}
    virtual SInt32 GetEthernetAddress(UInt8* bytes) = 0;
    virtual SInt32 GetAppleTalkAddress(UInt16* network, UInt8* node, UInt16* routerNetwork, UInt8* routerNode) = 0;
    virtual SInt32 GetIPAddress(UInt32* address, UInt32* netmask) = 0;
    virtual SInt32 GetIPRouterAddress(UInt32* address) = 0;
    // The number of DNS server addresses filled in (at most `max`).
    virtual SInt32 GetDNSServerList(UInt32* addresses, SInt32 max) = 0;

protected:
    ~CNetworkServicesBase() override = default;
};

class CNetworkServicesX : public CNetworkServicesBase {
public:
    void INetworkServicesX() { INetworkServicesBase(); }
    SInt32 GetEthernetAddress(UInt8* bytes) override;
    SInt32 GetAppleTalkAddress(UInt16* network, UInt8* node, UInt16* routerNetwork, UInt8* routerNode) override;
    SInt32 GetIPAddress(UInt32* address, UInt32* netmask) override;
    SInt32 GetIPRouterAddress(UInt32* address) override;
    SInt32 GetDNSServerList(UInt32* addresses, SInt32 max) override;

protected:
    ~CNetworkServicesX() override = default;
};
