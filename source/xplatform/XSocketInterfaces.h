// The machine's own network identity: IPv4 address and netmask, default
// gateway, AppleTalk address, Ethernet address, the resolver's name
// servers; and dotted-quad texts.
//
// Linux forms: the interfaces come from getifaddrs (IPv4 addresses, and
// the link-layer addresses of AF_PACKET entries), the default gateway from
// the kernel's IPv4 routing table in /proc/net/route, the name servers
// from /etc/resolv.conf. Only interfaces that are up and not the loopback
// count. The kernel has no AppleTalk, so the AppleTalk address is always
// zero. No suitable interface, route or name server is not an error: the
// outputs are zero. A failing system call is thrown as its error number.
//
// Addresses are host-order 32-bit values, first octet in the high byte.
#pragma once

#include "XTypes.h"

class XSocketInterfaces {
public:
    // The first IPv4 address and its netmask of an interface that is up and
    // not the loopback; 0 and 0 when there is none.
    static void GetIPAddress(UInt32* address, UInt32* netmask);
    // The gateway of the default route (destination 0.0.0.0); 0 when none.
    static void GetIPDefaultGateway(UInt32* gateway);
    // Zeros: this platform has no AppleTalk.
    static void GetATAddress(UInt16* network, UInt8* node, UInt16* routerNetwork, UInt8* routerNode);
    // The 6-byte address of the first up, non-loopback Ethernet interface;
    // six zero bytes when there is none.
    static void GetEthernetAddress(UInt8* bytes);
    // The address of this machine's interface on the route toward
    // destination, and that interface's 6-byte hardware address (zeros
    // when it has none, as the loopback). No traffic is sent: the kernel
    // picks the route for an unconnected-then-connected datagram socket.
    // False, with both zero, when no route leads there.
    static Boolean GetRouteToward(UInt32 destination, UInt32* localAddress, UInt8* hardware);
    // Nothing calls this: reading the Ethernet address by ioctl is not done
    // on this platform. It fails the assertion "_IMPOSSIBLE_"; the six
    // bytes are zeros.
    static void GetEthernetAddressIOCTL(unsigned char* address);

    // True when the length-prefixed text is exactly four decimal numbers,
    // each at most 255, joined by dots; the address is left alone otherwise.
    static Boolean StringToIPAddress(const unsigned char* str, UInt32* outAddr);
    // The length-prefixed dotted text.
    static void IPAddressToString(UInt32 address, unsigned char* str);
    // The IPv4 name servers of the host's resolver, at most max of them in
    // file order: the "nameserver" lines of /etc/resolv.conf, of which the
    // resolver reads the first three (IPv6 ones count among the three but
    // are not given). 0 when the file is missing, unreadable or not a
    // regular file, or names none.
    static SInt32 GetDNSList(UInt32* addresses, SInt32 max);
    // The reading of GetDNSList on a resolv.conf text (any bytes). A line
    // that starts with "nameserver" and a space or tab names the address
    // that follows (a dotted quad, or an IPv6 address with an optional
    // "%scope"); lines that start with "#" or ";" are comments; everything
    // else is skipped. Lines end at a line feed or a carriage return.
    static SInt32 ParseResolverConf(const char* text, size_t length, UInt32* addresses, SInt32 max);
    // Tests read another file; nullptr restores /etc/resolv.conf.
    static void SetResolverConfPath(const char* path);
};

// An AppleTalk socket address, as the DDP socket uses it: cleared, then
// family AF_APPLETALK, port (the DDP socket number), network and node.
// The second form unpacks a 32-bit node address (network in the high 16
// bits, node, socket in the low 8).
struct sockaddr_at;
void MakeATAddress(struct sockaddr_at* address, UInt16 network, UInt8 node, UInt8 socket);
void MakeATAddress(struct sockaddr_at* address, UInt32 packed);
