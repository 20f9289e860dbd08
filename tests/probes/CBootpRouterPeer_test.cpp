// DHCP devices between two network namespaces of the test's own, joined by
// a veth pair on 10.213.0.0/24: the device side (10.213.0.2, where this
// test's thread and the privileged helper that opens port 68 run) and the
// server side, where dnsmasq, isc-dhcp-server or a responder of the test's
// own answers, and tshark reads the requests off the wire.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "TestPeers.h"
#include "TestSupport.h"
#include "XByteOrder.h"
#include "support/DatagramProbeFixture.h"
#include "support/SocketTestSupport.h"

namespace {

using tqtest::ProbeParams;

const char* const kMessageType = "DHCP Message Type[DHCP-INFORM,DHCP-DISCOVER]";
const ProbeParams kDefaults{{"BOOTP Relay Address", "255.255.255.255"},
                            {"DHCP Client ID", ""},
                            {"DHCP Subnet Mask", ""},
                            {"DHCP Router Address", ""},
                            {kMessageType, "DHCP-INFORM"}};

ProbeParams With(ProbeParams params, const std::string& name, const std::string& value) {
    for (auto& [n, v] : params)
        if (n == name) {
            v = value;
            return params;
        }
    params.emplace_back(name, value);
    return params;
}

class BootpRouterPeer : public tqtest::DatagramProbeFixture {
protected:
    void SetUp() override {
        itsClient = std::make_unique<tqtest::NetNamespace>("dhcpc");
        itsServer = std::make_unique<tqtest::NetNamespace>("dhcps");
        ASSERT_TRUE(itsClient->Ok() && itsServer->Ok());
        ASSERT_EQ(itsClient->Run({"ip", "link", "add", "dhc", "type", "veth", "peer", "name", "dhs", "netns",
                                  itsServer->Name()}),
                  0);
        ASSERT_EQ(itsClient->Run({"ip", "addr", "add", "10.213.0.2/24", "dev", "dhc"}), 0);
        ASSERT_EQ(itsClient->Run({"ip", "link", "set", "dhc", "up"}), 0);
        // A broadcast follows the default route.
        ASSERT_EQ(itsClient->Run({"ip", "route", "add", "default", "dev", "dhc"}), 0);
        ASSERT_EQ(itsServer->Run({"ip", "link", "set", "dhs", "up"}), 0);
        itsInside = std::make_unique<tqtest::EnterNetns>(*itsClient);
        ASSERT_TRUE(itsInside->Ok());
        SetUpProbes(TQ_HELPER_PROGRAM);
    }
    void TearDown() override {
        // The helper and the listener end inside the namespace.
        DatagramProbeFixture::TearDown();
        itsInside.reset();
        itsServer.reset();
        itsClient.reset();
    }
    void ServerAddress(const std::string& cidr) {
        ASSERT_EQ(itsServer->Run({"ip", "addr", "add", cidr, "dev", "dhs"}), 0);
    }
    CBootpRouter* AddDHCP(const ProbeParams& params, const char* address = "10.213.0.1") {
        return AddProbe<CBootpRouter>(address, kDHCP, 0, params);
    }
    // Turns every 10 ticks from `tick` until done() or `ms` of real time;
    // the next tick.
    UInt32 Run(UInt32 tick, int ms, const std::function<bool()>& done) { return TurnUntil(tick, ms, done) + 10; }
    // A UDP socket of the server side bound to port 67 of every address.
    int ServerSocket() {
        tqtest::EnterNetns there(*itsServer);
        EXPECT_TRUE(there.Ok());
        int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(67);
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0) << errno;
        return fd;
    }
    std::unique_ptr<tqtest::NetNamespace> itsClient;
    std::unique_ptr<tqtest::NetNamespace> itsServer;
    std::unique_ptr<tqtest::EnterNetns> itsInside;
};

std::string Addr(UInt32 a) {
    Str255 text;
    CNodeAddr::IP2String(a, text);
    return tqtest::P(text);
}

TEST_F(BootpRouterPeer, DnsmasqAnswersInformsAndDiscoversAndTheOptionsAreChecked) {
    TQ_REQUIRE_TOOL("dnsmasq");
    TQ_REQUIRE_TOOL("tshark");
    ServerAddress("10.213.0.1/24");
    tqtest::TempDir dir;
    tqtest::WriteFileBytes(dir.File("empty.conf"), "");
    tqtest::PeerProcess::Options there{itsServer->Name()};
    tqtest::PeerProcess tshark({"tshark", "-i", "dhs", "-n", "-l", "-c", "2", "-f", "udp dst port 67", "-T",
                                "fields", "-e", "ip.dst", "-e", "udp.length", "-e", "dhcp.ip.client", "-e",
                                "dhcp.option.dhcp", "-e", "dhcp.option.type", "-e", "dhcp.option.length"},
                               there);
    // dumpcap is capturing only once tshark says the capture started.
    ASSERT_TRUE(tshark.WaitForOutput("Capture started", 30000)) << tshark.Output();
    tqtest::PeerProcess dnsmasq({"dnsmasq", "--keep-in-foreground", "--no-resolv", "--no-hosts",
                                 "--conf-file=" + dir.File("empty.conf"), "--log-facility=-", "--log-dhcp",
                                 "--port=0", "--interface=dhs", "--dhcp-range=10.213.0.50,10.213.0.150,255.255.255.0",
                                 "--dhcp-option=3,10.213.0.254,10.213.0.253", "--dhcp-option=6,10.213.0.53",
                                 "--dhcp-broadcast", "--dhcp-leasefile=" + dir.File("leases"), "--user=root",
                                 "--group=root", "--pid-file="},
                                there);
    ASSERT_TRUE(dnsmasq.WaitForUdpPort(67)) << dnsmasq.Output();

    CBootpRouter* d = AddDHCP(kDefaults);
    UInt32 tick = Run(0, 5000, [&] { return d->GetStatus() == kNodeUp; });
    ASSERT_EQ(d->GetStatus(), kNodeUp) << dnsmasq.Output();
    EXPECT_EQ(d->GetThreshLevel(), kThresholdOkay);
    EXPECT_EQ(Addr(d->GetSubnetMask()), "255.255.255.0");
    EXPECT_EQ(Addr(d->GetRouter(0)), "10.213.0.254");
    EXPECT_EQ(Addr(d->GetRouter(1)), "10.213.0.253");
    EXPECT_EQ(Addr(d->GetDNSServer(0)), "10.213.0.53");
    std::string info = LongInfo(d);
    EXPECT_NE(info.find("Subnet Mask:\xB2" "0\xB3        255.255.255.0\r"), std::string::npos) << info;
    EXPECT_NE(info.find("Router Address(es):\xB2" "0\xB3 10.213.0.254\r                      10.213.0.253\r"),
              std::string::npos)
        << info;
    EXPECT_NE(info.find("DNS Address(es):\xB2" "0\xB3    10.213.0.53\r"), std::string::npos) << info;
    // The cycle is over: the listener goes at the next turn.
    tick = Run(tick, 1000, [&] { return !d->IsListenerOpen(); });
    EXPECT_FALSE(d->IsListenerOpen());
    EXPECT_FALSE(CNetworkServices::IsCreatedIP_UDP_Custom(0, 68));

    // Straight to the device, with a mask and a router the reply does not
    // have: the router's reason, tested last, wins.
    CBootpRouter* both = AddDHCP(With(With(With(kDefaults, "BOOTP Relay Address", ""), "DHCP Subnet Mask",
                                           "255.255.0.0"),
                                      "DHCP Router Address", "10.213.0.9"));
    tick = Run(tick, 5000, [&] { return both->GetStatus() == kNodeUp; });
    EXPECT_EQ(both->GetThreshLevel(), kThresholdAlarm);
    EXPECT_EQ(both->GetThreshReasonCode(), CBootpRouter::kReasonRouter);
    EXPECT_EQ(Reason(both), "[DHCP] Router address(es) don't match 10.213.0.9.");

    // The first request as the wire has it: 548 bytes of BOOTP, broadcast,
    // ciaddr our address, DHCPINFORM, option 61 of length 1; the second
    // went to the device.
    ASSERT_TRUE(tshark.WaitForOutput("10.213.0.1\t", 10000)) << tshark.Output();
    std::string wire = tshark.Output();
    EXPECT_NE(wire.find("255.255.255.255\t556\t10.213.0.2\t8\t53,61,"), std::string::npos) << wire;
    EXPECT_NE(wire.find("\t1,1\n"), std::string::npos) << "option 53 and option 61 of length 1: " << wire;
    EXPECT_NE(wire.find("10.213.0.1\t556\t10.213.0.2\t8\t"), std::string::npos) << wire;

    // A DISCOVER (ciaddr 0), answered by a broadcast offer.
    CBootpRouter* discover = AddDHCP(With(kDefaults, kMessageType, "DHCP-DISCOVER"));
    Run(tick, 5000, [&] { return discover->GetStatus() == kNodeUp; });
    EXPECT_EQ(discover->GetStatus(), kNodeUp) << dnsmasq.Output();
    EXPECT_NE(discover->GetOfferedAddr(), 0u);
    EXPECT_NE(dnsmasq.Output().find("DHCPDISCOVER(dhs)"), std::string::npos) << dnsmasq.Output();
}

// A BOOTP reply to request from `server`, with the options given after the
// cookie (none, and no cookie, when `cookie` is false).
// The next datagram on the socket, waiting at most 3 s; empty when none came.
std::string ReceiveWithin3s(int fd) {
    char buffer[1500];
    ssize_t n = -1;
    for (int i = 0; i < 300 && n < 0; ++i) {
        n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0) usleep(10000);
    }
    return n < 0 ? std::string() : std::string(buffer, size_t(n));
}

std::string BootReply(const std::string& request, UInt32 server, bool cookie, const std::string& options) {
    std::string r(236, '\0');
    r[0] = 2;
    r[1] = 1;
    r[2] = 6;
    r.replace(4, 4, request.substr(4, 4));
    unsigned char s[4];
    PutBE32(s, server);
    r.replace(20, 4, reinterpret_cast<char*>(s), 4);
    r.replace(28, 16, request.substr(28, 16));
    if (cookie) r += std::string("\x63\x82\x53\x63", 4) + options;
    return r;
}

TEST_F(BootpRouterPeer, RepliesWithoutCookieOrOptionsAlarmAndAnotherServersIsListedNotTaken) {
    ServerAddress("10.213.0.1/24");
    int fd = ServerSocket();
    struct Case {
        const char* what;
        bool cookie;
        std::string options;
        size_t cut;  // 0: the whole reply
        bool counted;
        SInt16 reason;
    };
    const Case cases[] = {
        {"no cookie", false, "", 0, true, CBootpRouter::kReasonNoCookie},
        {"a pad first", true, std::string("\0\x01\x04\xff\xff\0\0\xff", 8), 0, true, CBootpRouter::kReasonNoOptions},
        {"options", true, std::string("\x01\x04\xff\xff\xff\0\xff", 7), 0, true, 0},
        {"an option past the end", true, std::string("\x01\x04\xff\xff\xff\0\x03\x08\x0a\0\0\x01", 12), 0, true, 0},
        {"shorter than the header", false, "", 235, false, 0},
    };
    UInt32 tick = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CBootpRouter* d = AddDHCP(kDefaults);
        Turn(tick, 0);
        std::string request = ReceiveWithin3s(fd);
        ASSERT_EQ(request.size(), 548u);
        // The options: the cookie, DHCPINFORM, the empty client ID, the end.
        EXPECT_EQ(tqtest::Hex(request.substr(236, 12)), "63825363350108" "3d0100ff" "00");
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(68);
        to.sin_addr.s_addr = inet_addr("10.213.0.2");
        // Another server answers first: listed, not taken.
        std::string other = BootReply(request, 0x0AD50003, true, std::string("\x01\x04\xff\xff\xff\0\xff", 7));
        std::string own = BootReply(request, 0x0AD50001, c.cookie, c.options);
        if (c.cut) own.resize(c.cut);
        for (const std::string& r : {other, own})
            ASSERT_EQ(sendto(fd, r.data(), r.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
                      ssize_t(r.size()));
        Turn(tick += 10, c.counted ? 2000 : 300, [&] { return d->GetStatus() == kNodeUp; });
        EXPECT_EQ(d->GetStatus(), c.counted ? kNodeUp : kNodeUnknown);
        EXPECT_EQ(Addr(d->GetOtherServer(0)), "10.213.0.3");
        EXPECT_EQ(d->GetOtherServer(1), 0u);
        if (c.counted) {
            EXPECT_EQ(d->GetThreshLevel(), c.reason == 0 ? kThresholdOkay : kThresholdAlarm);
            EXPECT_EQ(d->GetThreshReasonCode(), c.reason);
            EXPECT_NE(LongInfo(d).find("DHCP replies from:\xB2" "0\xB3  10.213.0.3\r"), std::string::npos);
        }
        tick += 10;
        Turn(tick, 0);
        CObject::ForgetCObject(&d);
    }
    // A client ID of 255 bytes is cut to 254, so its length byte (n + 1)
    // fits; a DISCOVER has ciaddr 0.
    CBootpRouter* d = AddDHCP(With(With(kDefaults, "DHCP Client ID", std::string(255, 'c')), kMessageType,
                                   "DHCP-DISCOVER"));
    Turn(tick, 0);
    std::string request = ReceiveWithin3s(fd);
    ASSERT_EQ(request.size(), 548u);
    EXPECT_EQ(tqtest::Hex(request.substr(12, 4)), "00000000");
    EXPECT_EQ(tqtest::Hex(request.substr(240, 6)), "3501013dff00");
    EXPECT_EQ(request.substr(246, 254), std::string(254, 'c'));
    EXPECT_EQ(UInt8(request[500]), 0xFF);
    EXPECT_EQ(request.substr(501), std::string(47, '\0'));
    CObject::ForgetCObject(&d);
    close(fd);
}

TEST_F(BootpRouterPeer, AnIscServerAnsweringInsteadOfTheDeviceIsListedAndTheDeviceGoesDown) {
    TQ_REQUIRE_TOOL("dhcpd");
    ServerAddress("10.213.0.3/24");
    tqtest::TempDir dir;
    tqtest::WriteFileBytes(dir.File("dhcpd.conf"),
                           "ddns-update-style none;\nauthoritative;\n"
                           "subnet 10.213.0.0 netmask 255.255.255.0 {\n range 10.213.0.100 10.213.0.120;\n"
                           " option routers 10.213.0.254;\n}\n");
    tqtest::WriteFileBytes(dir.File("leases"), "");
    tqtest::PeerProcess dhcpd({"dhcpd", "-f", "-d", "-4", "-cf", dir.File("dhcpd.conf"), "-lf", dir.File("leases"),
                               "-pf", dir.File("dhcpd.pid"), "dhs"},
                              tqtest::PeerProcess::Options{itsServer->Name()});
    ASSERT_TRUE(dhcpd.WaitForOutput("Sending on", 10000)) << dhcpd.Output();
    CBootpRouter* d = AddDHCP(With(kDefaults, "Hardware Address", "02 00 5e 10 20 3f"));
    Run(0, 15000, [&] { return d->GetStatus() == kNodeDown; });
    EXPECT_EQ(d->GetStatus(), kNodeDown) << dhcpd.Output();
    EXPECT_NE(dhcpd.Output().find("DHCPINFORM from 10.213.0.2"), std::string::npos) << dhcpd.Output();
    EXPECT_EQ(Addr(d->GetOtherServer(0)), "10.213.0.3");
    std::string info = LongInfo(d);
    EXPECT_NE(info.find("No DHCP response from 10.213.0.1"), std::string::npos) << info;
    EXPECT_NE(info.find("MAC Address used: 02:00:5E:10:20:3F"), std::string::npos) << info;
    EXPECT_NE(info.find("DHCP replies from:\xB2" "0\xB3  10.213.0.3\r"), std::string::npos) << info;
}

}  // namespace
