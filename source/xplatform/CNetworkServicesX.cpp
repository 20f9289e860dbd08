// The network services' platform object over XSocketInterfaces.
#include "CNetworkServicesX.h"

#include "XSocketInterfaces.h"

namespace {
// Runs one query; what it throws becomes the returned code.
template <typename Query>
SInt32 Guarded(Query query) {
    // The query runs before Guarded returns, so the callers' lambdas can safely capture their
    // parameters by reference.
    try {
        query();
        return 0;
    } catch (...) {
        // Called inside the handler, while the exception is still the current one.
        return XCaughtException();
    }
}
}  // namespace

SInt32 CNetworkServicesX::GetEthernetAddress(UInt8* bytes) {
    return Guarded([&] { XSocketInterfaces::GetEthernetAddress(bytes); });
}

SInt32 CNetworkServicesX::GetAppleTalkAddress(UInt16* network, UInt8* node, UInt16* routerNetwork, UInt8* routerNode) {
    return Guarded([&] { XSocketInterfaces::GetATAddress(network, node, routerNetwork, routerNode); });
}

SInt32 CNetworkServicesX::GetIPAddress(UInt32* address, UInt32* netmask) {
    return Guarded([&] { XSocketInterfaces::GetIPAddress(address, netmask); });
}

SInt32 CNetworkServicesX::GetIPRouterAddress(UInt32* address) {
    return Guarded([&] { XSocketInterfaces::GetIPDefaultGateway(address); });
}

SInt32 CNetworkServicesX::GetDNSServerList(UInt32* addresses, SInt32 max) {
    SInt32 count = 0;
    // A throw skips the assignment, so count stays 0 and the code is returned instead. Three
    // servers found give 3; an exhausted heap gives -108.
    SInt32 code = Guarded([&] { count = XSocketInterfaces::GetDNSList(addresses, max); });
    return code == 0 ? count : code;
}
