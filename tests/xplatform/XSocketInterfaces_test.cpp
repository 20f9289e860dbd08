// The machine's own addresses, read inside network namespaces the tests
// make, against what `ip -j` reports there.
#include "XSocketInterfaces.h"

#include <arpa/inet.h>
#include <linux/atalk.h>
#include <sys/socket.h>

#include <cstdio>
#include <string>

#include "CNetworkServicesX.h"
#include "TestPeers.h"
#include "TestSupport.h"

namespace {

using tqtest::EnterNetns;
using tqtest::NetNamespace;

std::string Dotted(UInt32 address) {
    char text[16];
    snprintf(text, sizeof text, "%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
             address & 0xFF);
    return text;
}

// Reads exactly six bytes. The digits are lower case because the result is compared as text with
// what `ip` prints.
std::string Mac(const UInt8* bytes) {
    char text[18];
    snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", bytes[0], bytes[1], bytes[2], bytes[3], bytes[4],
             bytes[5]);
    return text;
}

// `ip -j` in the namespace, one value picked out by the oracle script.
std::string IpOracle(const NetNamespace& ns, const std::string& ipArgs, const std::string& what) {
    // The -n option makes `ip` look into the named namespace from outside, so the tests can ask
    // before they enter it themselves.
    return tqtest::OracleLine("ip -n " + ns.Name() + " -j " + ipArgs + " | /usr/bin/python3 " TQ_TEST_DATA_DIR
                              "/ip_oracle.py " + what);
}

// Counts the leading ones of the mask, so 0xFFFFFF00 gives "/24", the form in which the oracle
// reports an address.
std::string Prefixed(UInt32 address, UInt32 mask) {
    int bits = 0;
    while (bits < 32 && (mask & (0x80000000u >> bits))) ++bits;
    // Rebuilds the mask from the count to catch holes: 0xFF00FF00 stops counting at 8, and
    // 0xFF000000 does not equal it. A count of zero is handled apart because shifting a 32-bit
    // value by 32 is undefined.
    EXPECT_EQ(mask, bits ? ~0u << (32 - bits) : 0u) << "a netmask is a run of ones";
    return Dotted(address) + "/" + std::to_string(bits);
}

TEST(XSocketInterfaces, NamespaceWithVethMatchesIp) {
    TQ_REQUIRE_TOOL("ip");
    NetNamespace ns("if");
    ASSERT_TRUE(ns.Ok());
    // A down interface with an address comes first and is passed over.
    ASSERT_EQ(ns.Run({"ip", "link", "add", "tqdown0", "type", "veth", "peer", "name", "tqdown1"}), 0);
    ASSERT_EQ(ns.Run({"ip", "addr", "add", "10.254.254.1/24", "dev", "tqdown0"}), 0);
    ASSERT_TRUE(ns.AddVeth());
    // The route needs the veth pair in place first, since the kernel refuses a gateway it cannot
    // reach through an interface.
    ASSERT_EQ(ns.Run({"ip", "route", "add", "default", "via", ns.HostAddress()}), 0);

    std::string address = IpOracle(ns, "-4 addr show", "address");
    std::string mac = IpOracle(ns, "link show", "ether");
    std::string gateway = IpOracle(ns, "-4 route show", "gateway");
    ASSERT_EQ(address.substr(0, address.find('/')), ns.InsideAddress());
    ASSERT_EQ(gateway, ns.HostAddress());
    ASSERT_NE(mac, "");

    EnterNetns inside(ns);
    ASSERT_TRUE(inside.Ok());
    UInt32 ip = 0, mask = 0, router = 0;
    XSocketInterfaces::GetIPAddress(&ip, &mask);
    EXPECT_EQ(Prefixed(ip, mask), address);
    XSocketInterfaces::GetIPDefaultGateway(&router);
    EXPECT_EQ(Dotted(router), gateway);
    UInt8 ether[6];
    XSocketInterfaces::GetEthernetAddress(ether);
    EXPECT_EQ(Mac(ether), mac);

    // The same through the platform object, which never throws.
    CNetworkServicesX* services = New<CNetworkServicesX>(&CNetworkServicesX::INetworkServicesX);
    UInt32 ip2 = 0, mask2 = 0, router2 = 0, dns[4];
    EXPECT_EQ(services->GetIPAddress(&ip2, &mask2), 0);
    EXPECT_EQ(services->GetIPRouterAddress(&router2), 0);
    // Only the return value is checked, so the uninitialised dns entries are never read.
    EXPECT_EQ(services->GetDNSServerList(dns, 4), 0);
    EXPECT_EQ(ip2, ip);
    EXPECT_EQ(mask2, mask);
    EXPECT_EQ(router2, router);
    // Starting at 1 shows that the call writes all four outputs. Their OR is zero only when each
    // of them is.
    UInt16 net = 1, routerNet = 1;
    UInt8 node = 1, routerNode = 1;
    EXPECT_EQ(services->GetAppleTalkAddress(&net, &node, &routerNet, &routerNode), 0);
    EXPECT_EQ(net | node | routerNet | routerNode, 0) << "no AppleTalk here";
    CObject::ForgetCObject(&services);
}

TEST(XSocketInterfaces, LoopbackOnlyGivesZeros) {
    TQ_REQUIRE_TOOL("ip");
    NetNamespace ns("lo");
    ASSERT_TRUE(ns.Ok());
    EnterNetns inside(ns);
    ASSERT_TRUE(inside.Ok());
    // Nonzero starting values show that the zeros are written by the calls and not left over. No
    // veth is added here, and the loopback address must not be reported in its place.
    UInt32 ip = 1, mask = 1, router = 1;
    XSocketInterfaces::GetIPAddress(&ip, &mask);
    XSocketInterfaces::GetIPDefaultGateway(&router);
    UInt8 ether[6] = {1, 1, 1, 1, 1, 1};
    XSocketInterfaces::GetEthernetAddress(ether);
    EXPECT_EQ(ip, 0u);
    EXPECT_EQ(mask, 0u);
    EXPECT_EQ(router, 0u);
    EXPECT_EQ(Mac(ether), "00:00:00:00:00:00");
}

// Each accepted text is also turned back and must come out the same, which works because the
// table's valid entries have no leading zeros. In the last entry 4294967306 is 2^32 + 10, which
// would pass for 10 if the parser let a 32-bit value wrap.
TEST(XSocketInterfaces, DottedQuadTexts) {
    struct {
        const char* text;
        bool ok;
        UInt32 address;
    } cases[] = {
        {"10.0.0.1", true, 0x0A000001},   {"255.255.255.255", true, 0xFFFFFFFF},
        {"0.0.0.0", true, 0},             {"256.0.0.1", false, 0},
        {"10.0.1", false, 0},             {"10.0.0.1x", false, 0},
        {"10.0.0.1 ", false, 0},          {"10.0.0.1.5", false, 0},
        {"10..0.1", false, 0},            {"", false, 0},
        {"4294967306.0.0.1", false, 0},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> text = tqtest::MakeP(c.text);
        // A marker value: a rejected text must leave the caller's address untouched.
        UInt32 address = 0xDEADBEEF;
        EXPECT_EQ(XSocketInterfaces::StringToIPAddress(text.data(), &address), c.ok) << c.text;
        EXPECT_EQ(address, c.ok ? c.address : 0xDEADBEEF) << c.text;
        if (c.ok) {
            Str255 back;
            XSocketInterfaces::IPAddressToString(c.address, back);
            EXPECT_EQ(tqtest::P(back), c.text);
        }
    }
    UInt32 address;
    // The second argument is the text of the asserted expression, so renaming these parameters in
    // XSocketInterfaces means changing it here too.
    EXPECT_ASSERTION(XSocketInterfaces::StringToIPAddress(nullptr, &address), "str");
    EXPECT_ASSERTION(XSocketInterfaces::StringToIPAddress("1"_p, nullptr), "outAddr");
    EXPECT_ASSERTION(XSocketInterfaces::IPAddressToString(0, nullptr), "str");
    EXPECT_EQ(XSocketInterfaces::GetDNSList(&address, 1), 0);
}

// The packed value holds the net in its upper 16 bits, then the node, then the socket: 0x12345602
// splits into 0x1234, 0x56 and 0x02.
TEST(XSocketInterfaces, AppleTalkSocketAddressFromAPackedNodeAddress) {
    struct sockaddr_at address;
    // Filled with ones so that the check of sat_zero fails unless MakeATAddress clears the
    // padding.
    memset(&address, 0xFF, sizeof address);
    MakeATAddress(&address, 0x12345602);
    EXPECT_EQ(sizeof address, 16u);
    EXPECT_EQ(address.sat_family, AF_APPLETALK);
    // The net is stored in network byte order; node and port are single bytes and need no swap.
    EXPECT_EQ(ntohs(address.sat_addr.s_net), 0x1234);
    EXPECT_EQ(address.sat_addr.s_node, 0x56);
    EXPECT_EQ(address.sat_port, 0x02);
    for (char c : address.sat_zero) EXPECT_EQ(c, 0);
}

}  // namespace
