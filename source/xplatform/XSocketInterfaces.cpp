// The machine's own network identity from the Linux interface list and
// routing table.
#include "XSocketInterfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/atalk.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <net/route.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "CNodeAddr.h"
#include "XPlatform.h"

namespace {
// The interface list for the length of one query.
class InterfaceList {
public:
    InterfaceList() : itsList(nullptr) {
        if (getifaddrs(&itsList) != 0) XThrow(errno);
    }
    ~InterfaceList() {
        if (itsList) freeifaddrs(itsList);
    }
    InterfaceList(const InterfaceList&) = delete;
    InterfaceList& operator=(const InterfaceList&) = delete;
    struct ifaddrs* First() const { return itsList; }

private:
    struct ifaddrs* itsList;
};

bool UpAndNotLoopback(const struct ifaddrs* entry) {
    return (entry->ifa_flags & IFF_UP) != 0 && (entry->ifa_flags & IFF_LOOPBACK) == 0;
}
}  // namespace

void XSocketInterfaces::GetIPAddress(UInt32* address, UInt32* netmask) {
    *address = 0;
    *netmask = 0;
    InterfaceList list;
    for (struct ifaddrs* entry = list.First(); entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !UpAndNotLoopback(entry)) continue;
        if (!entry->ifa_netmask) continue;
        *address = ntohl(reinterpret_cast<const struct sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
        *netmask = ntohl(reinterpret_cast<const struct sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr);
        return;
    }
}

// /proc/net/route: a header line, then one line per route of the main
// table; addresses are the 32-bit values in network order, printed as hex.
void XSocketInterfaces::GetIPDefaultGateway(UInt32* gateway) {
    *gateway = 0;
    FILE* table = fopen("/proc/net/route", "r");
    if (!table) XThrow(errno);
    char line[256];
    bool header = true;
    while (fgets(line, sizeof line, table)) {
        if (header) {
            header = false;
            continue;
        }
        char name[IFNAMSIZ + 1];
        unsigned int destination = 0, via = 0, flags = 0;
        if (sscanf(line, "%16s %X %X %X", name, &destination, &via, &flags) != 4) continue;
        if (destination == 0 && (flags & RTF_GATEWAY) != 0 && via != 0) {
            *gateway = ntohl(via);
            break;
        }
    }
    fclose(table);
}

void XSocketInterfaces::GetATAddress(UInt16* network, UInt8* node, UInt16* routerNetwork, UInt8* routerNode) {
    *network = 0;
    *node = 0;
    *routerNetwork = 0;
    *routerNode = 0;
}

void XSocketInterfaces::GetEthernetAddress(UInt8* bytes) {
    memset(bytes, 0, 6);
    InterfaceList list;
    for (struct ifaddrs* entry = list.First(); entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET || !UpAndNotLoopback(entry)) continue;
        const struct sockaddr_ll* link = reinterpret_cast<const struct sockaddr_ll*>(entry->ifa_addr);
        if (link->sll_hatype != ARPHRD_ETHER || link->sll_halen != 6) continue;
        memcpy(bytes, link->sll_addr, 6);
        return;
    }
}

void XSocketInterfaces::GetEthernetAddressIOCTL(unsigned char* address) {
    memset(address, 0, 6);
    XImpossible();
}

Boolean XSocketInterfaces::StringToIPAddress(const unsigned char* str, UInt32* outAddr) {
    XAssert(str);
    XAssert(outAddr);
    return CNodeAddr::IsIPAddressStr(str, outAddr);
}

void XSocketInterfaces::IPAddressToString(UInt32 address, unsigned char* str) {
    XAssert(str);
    CNodeAddr::IP2String(address, str);
}

SInt32 XSocketInterfaces::GetDNSList(UInt32*, SInt32) { return 0; }

// ---------------------------------------------------------------------------
// AppleTalk socket addresses

void MakeATAddress(struct sockaddr_at* address, UInt16 network, UInt8 node, UInt8 socket) {
    memset(address, 0, sizeof *address);
    address->sat_family = AF_APPLETALK;
    address->sat_port = socket;
    address->sat_addr.s_net = htons(network);
    address->sat_addr.s_node = node;
}

void MakeATAddress(struct sockaddr_at* address, UInt32 packed) {
    MakeATAddress(address, UInt16(packed >> 16), UInt8(packed >> 8), UInt8(packed));
}
