// The machine's own network identity from the Linux interface list and
// routing table, and the resolver's name servers from resolv.conf.
#include "XSocketInterfaces.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <linux/atalk.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <net/route.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "CNodeAddr.h"
#include "XPlatform.h"

namespace {
// The interface list for the length of one query.
class InterfaceList {
public:
    InterfaceList() : itsList(nullptr) {
        // When this throws, the destructor does not run, and there is no list to free.
        if (getifaddrs(&itsList) != 0) XThrow(errno);
    }
    ~InterfaceList() {
        if (itsList) freeifaddrs(itsList);
    }
    // A copy would free the same list twice.
    InterfaceList(const InterfaceList&) = delete;
    InterfaceList& operator=(const InterfaceList&) = delete;
    // Entries and the names and addresses they point to last only as long as this object.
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
    // The outputs are zeroed before this point because building the list can throw.
    InterfaceList list;
    for (struct ifaddrs* entry = list.First(); entry; entry = entry->ifa_next) {
        // The null test comes first: an interface without an address has a null ifa_addr.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !UpAndNotLoopback(entry)) continue;
        if (!entry->ifa_netmask) continue;
        *address = ntohl(reinterpret_cast<const struct sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
        *netmask = ntohl(reinterpret_cast<const struct sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr);
        // The first match wins; leaving the function frees the list.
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
        // Sixteen characters and the closing zero, matching the %16s below; a larger width there
        // would overrun the array.
        char name[IFNAMSIZ + 1];
        unsigned int destination = 0, via = 0, flags = 0;
        // The first four columns are interface, destination, gateway and flags. A line that does
        // not yield all four is skipped.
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
        // The length test guards the copy of exactly six bytes; the type test leaves out other
        // kinds of link.
        if (link->sll_hatype != ARPHRD_ETHER || link->sll_halen != 6) continue;
        memcpy(bytes, link->sll_addr, 6);
        return;
    }
}

// Connecting a UDP socket makes the kernel choose a route and a local address, which getsockname
// then reads. One pass over the interface list finds the name that owns this address, and a second
// finds the link-layer entry of the same name.
Boolean XSocketInterfaces::GetRouteToward(UInt32 destination, UInt32* localAddress, UInt8* hardware) {
    *localAddress = 0;
    memset(hardware, 0, 6);
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) XThrow(errno);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(destination);
    // Completes the address for connect; no datagram is sent to this port.
    to.sin_port = htons(9);
    sockaddr_in local{};
    socklen_t len = sizeof(local);
    // A broadcast destination needs the permission even to be routed.
    int on = 1;
    setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
    bool routed = connect(s, reinterpret_cast<sockaddr*>(&to), sizeof(to)) == 0 &&
                  getsockname(s, reinterpret_cast<sockaddr*>(&local), &len) == 0;
    // Closed before the interface list is built, because that can throw and would leak the
    // descriptor.
    close(s);
    if (!routed || local.sin_addr.s_addr == htonl(INADDR_ANY)) return FALSE;
    *localAddress = ntohl(local.sin_addr.s_addr);
    InterfaceList list;
    // Points into the list above, so the list must stay alive through the second pass.
    const char* name = nullptr;
    for (struct ifaddrs* entry = list.First(); entry && !name; entry = entry->ifa_next)
        if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET &&
            reinterpret_cast<const struct sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr == local.sin_addr.s_addr)
            name = entry->ifa_name;
    // The route is known even if no listed interface owns the address; the hardware address then
    // stays zero.
    if (!name) return TRUE;
    for (struct ifaddrs* entry = list.First(); entry; entry = entry->ifa_next) {
        // Loopback is not filtered out here, unlike in the other queries, since a route to this
        // machine itself may use it.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET || strcmp(entry->ifa_name, name) != 0) continue;
        const struct sockaddr_ll* link = reinterpret_cast<const struct sockaddr_ll*>(entry->ifa_addr);
        if (link->sll_halen == 6) memcpy(hardware, link->sll_addr, 6);
        break;
    }
    return TRUE;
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

// ---------------------------------------------------------------------------
// The resolver's name servers

namespace {
const char kResolverConf[] = "/etc/resolv.conf";
// A std::string keeps its own copy, so the caller's path need not outlive SetResolverConfPath.
std::string gResolverConfPath = kResolverConf;
// The resolver reads this many name servers; so do we.
constexpr SInt32 kResolverServers = 3;
// More than any resolv.conf holds; the rest of a larger file is not read.
constexpr size_t kMaxResolverConf = 65536;
}  // namespace

void XSocketInterfaces::SetResolverConfPath(const char* path) {
    gResolverConfPath = path != nullptr ? path : kResolverConf;
}

// Two counters run here: servers counts IPv4 and IPv6 entries toward the limit of three, count
// only the addresses stored. One IPv6 line followed by three IPv4 lines stops after the second
// IPv4 one and returns 2.
SInt32 XSocketInterfaces::ParseResolverConf(const char* text, size_t length, UInt32* addresses, SInt32 max) {
    SInt32 count = 0, servers = 0;
    size_t pos = 0;
    while (pos < length && servers < kResolverServers && count < max) {
        size_t end = pos;
        while (end < length && text[end] != '\n' && text[end] != '\r') ++end;
        std::string line(text + pos, end - pos);
        // Steps over the line end. A CR LF pair yields an extra empty line, which fails the
        // keyword test; after a last line without an end, pos passes length and the loop stops.
        pos = end + 1;
        static const char kKeyword[] = "nameserver";
        const size_t keyLength = sizeof kKeyword - 1;
        // The size test must come before line[keyLength] is looked at. A longer word such as
        // "nameservers" fails the blank test.
        if (line.compare(0, keyLength, kKeyword) != 0 || line.size() == keyLength ||
            (line[keyLength] != ' ' && line[keyLength] != '\t'))
            continue;
        size_t start = line.find_first_not_of(" \t", keyLength);
        if (start == std::string::npos) continue;
        // Without a trailing blank, find_first_of gives npos and the huge count makes substr take
        // the rest of the line.
        std::string address = line.substr(start, line.find_first_of(" \t", start) - start);
        struct in_addr v4;
        // Only needed to check the syntax; the parsed IPv6 address is not used. The scope is cut
        // off first, so "fe80::1%eth0" is tested as "fe80::1".
        struct in6_addr v6;
        if (inet_pton(AF_INET, address.c_str(), &v4) == 1) {
            addresses[count++] = ntohl(v4.s_addr);
            ++servers;
        } else if (inet_pton(AF_INET6, address.substr(0, address.find('%')).c_str(), &v6) == 1) {
            ++servers;
        }
    }
    return count;
}

SInt32 XSocketInterfaces::GetDNSList(UInt32* addresses, SInt32 max) {
    if (max <= 0) return 0;
    // A FIFO or device planted at the path must not hold the caller.
    int fd = open(gResolverConfPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return 0;
    std::string text;
    struct stat st;
    // Testing the open descriptor rather than the path ensures that the file checked is the file
    // read.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char buffer[4096];
        ssize_t n;
        // End of file and a read error both end the loop, and what was read so far is parsed.
        while (text.size() < kMaxResolverConf && (n = read(fd, buffer, sizeof buffer)) > 0)
            text.append(buffer, size_t(n));
    }
    close(fd);
    // Short reads can carry text past the limit by up to 4095 bytes, so the length is capped
    // again.
    return ParseResolverConf(text.data(), std::min(text.size(), kMaxResolverConf), addresses, max);
}

// ---------------------------------------------------------------------------
// AppleTalk socket addresses

void MakeATAddress(struct sockaddr_at* address, UInt16 network, UInt8 node, UInt8 socket) {
    // Clears the fields not set below, so no stack contents reach the kernel.
    memset(address, 0, sizeof *address);
    address->sat_family = AF_APPLETALK;
    address->sat_port = socket;
    address->sat_addr.s_net = htons(network);
    address->sat_addr.s_node = node;
}

void MakeATAddress(struct sockaddr_at* address, UInt32 packed) {
    // The casts keep only the low bits: 0x01020304 gives network 0x0102, node 3 and socket 4.
    MakeATAddress(address, UInt16(packed >> 16), UInt8(packed >> 8), UInt8(packed));
}
