/*
 * Answers questions about the machine's addresses without keeping anything between calls: the IP
 * and Ethernet queries ask for the first interface anew through GetInterface, and the AppleTalk
 * one goes through a short-lived AtlkServicesOT.
 */
#include "CNetworkServicesOT.h"

#include <cstring>

#include "AtlkServicesOT.h"
#include "OpenTransport.h"

namespace {

// The first interface's information, with room for its hardware address.
SInt32 GetInterface(InetInterfaceInfo* info, UInt8* hardware) {
    std::memset(info, 0, sizeof(*info));
    info->fHWAddr = hardware;
    // The length goes in as the room in hardware and is read back as the length of the address.
    // The buffer has to live as long as info, which points to it.
    info->fHWAddrLen = 6;
    return OTInetGetInterfaceInfo(info, 0);
}

}  // namespace

SInt32 CNetworkServicesOT::GetEthernetAddress(UInt8* bytes) {
    std::memset(bytes, 0, 6);
    InetInterfaceInfo info;
    UInt8 hardware[6] = {};
    SInt32 err = GetInterface(&info, hardware);
    if (err == 0 && info.fHWAddrLen == 6) std::memcpy(bytes, hardware, 6);
    return err;
}

SInt32 CNetworkServicesOT::GetAppleTalkAddress(UInt16* network, UInt8* node, UInt16* routerNetwork,
                                               UInt8* routerNode) {
    // No abort function is set, so only the time limit of AtlkServicesOT cuts a wait short.
    AtlkServicesOT services;
    return services.GetNodeInfo(network, node, routerNetwork, routerNode);
}

SInt32 CNetworkServicesOT::GetIPAddress(UInt32* address, UInt32* netmask) {
    InetInterfaceInfo info;
    UInt8 hardware[6];
    SInt32 err = GetInterface(&info, hardware);
    *address = err == 0 ? info.fAddress : 0;
    *netmask = err == 0 ? info.fNetmask : 0;
    return err;
}

SInt32 CNetworkServicesOT::GetIPRouterAddress(UInt32* address) {
    InetInterfaceInfo info;
    UInt8 hardware[6];
    SInt32 err = GetInterface(&info, hardware);
    *address = err == 0 ? info.fDefaultGatewayAddr : 0;
    return err;
}

SInt32 CNetworkServicesOT::GetDNSServerList(UInt32* addresses, SInt32 max) {
    XAssertText(max >= 1, "maxAddr >= 1");
    InetInterfaceInfo info;
    UInt8 hardware[6];
    addresses[0] = 0;
    // A failed query and an interface without a DNS server look the same to the caller: 0, with
    // the first entry 0.
    if (GetInterface(&info, hardware) != 0 || info.fDNSAddr == 0) return 0;
    addresses[0] = info.fDNSAddr;
    return 1;
}
