// The Open Transport DDP socket and the address queries over the
// stand-in: DDP over UDP on loopback with a responder standing for node
// 7.9, native DDP refused, the machine's addresses against the BSD
// back-end, and AppleTalk queries ending as on a machine without it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <string>

#include "AtlkServicesOT.h"
#include "CDDPSocketOT.h"
#include "CNetworkServicesOT.h"
#include "TestSupport.h"
#include "XByteOrder.h"
#include "XSocketDDP.h"
#include "support/SocketTestSupport.h"

namespace {

CDDPSocketOT* OpenDDP(SInt16 socketNumber) {
    return New<CDDPSocketOT>(&CDDPSocketOT::IDDPSocket, socketNumber, SInt16(0));
}

TEST(CDDPSocketOT, NativeDDPIsRefusedWithTheSystemsError) {
    // The UDP setting holds for the whole process, so this test depends on no other test having
    // left it on.
    ASSERT_EQ(XSocketDDP::GetOverUDP(), 0);
    // EAFNOSUPPORT as Open Transport numbers it.
    EXPECT_XTHROW(OpenDDP(0), -3199 - 47);
    // An open that fails with an exception must not leave a provider behind.
    EXPECT_EQ(OTCountOpenProviders(), 0);
}

TEST(CDDPSocketOT, DatagramsOfAnyTypeTravelOverUDP) {
    // The base depends on the process id so that runs side by side tend to use different ports: id
    // 1234 gives 24000 + 1234 * 20 = 48680. DDP socket n then sits on UDP port base + n.
    const UInt16 base = UInt16(24000 + (getpid() % 2000) * 20);
    ASSERT_TRUE(XSocketDDP::SetOverUDP(base));
    CDDPSocketOT* s = OpenDDP(0);
    const UInt16 mine = s->GetSocketPortNum();
    // Socket number 0 asks for one to be assigned, and assigned DDP sockets start at 128.
    EXPECT_GE(mine, 128);
    EXPECT_EQ(s->GetMaxPktLen(), 586);
    tqtest::PlainUDP responder(0x7F000709, UInt16(base + 4));
    for (UInt8 type : {4, 2}) {
        s->Send(0x00070904, "echo", 4, type);
        UInt16 fromPort = 0;
        const std::string request = responder.ReceiveFrom(nullptr, &fromPort);
        // Thirteen bytes of header and the four of "echo" make 17. The type is the last header
        // byte, at offset 12.
        ASSERT_EQ(request.size(), 17u);
        EXPECT_EQ(UInt8(request[12]), type);
        EXPECT_EQ(fromPort, base + mine) << "every type leaves from the one socket";
        unsigned char header[13];
        XSocketDDP::BuildHeader(header, 0x00000100 | mine, type, 5);
        responder.SendTo(fromPort, std::string(reinterpret_cast<char*>(header), 13) + "hello");
        CSocket* got = nullptr;
        // Receive returns null while nothing has arrived, so it is polled for about two seconds.
        for (int i = 0; i < 2000 && got == nullptr; ++i) {
            got = s->Receive();
            if (got == nullptr) usleep(1000);
        }
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(got->GetPkt()), size_t(got->GetLength())), "hello");
        EXPECT_EQ(got->GetType(), type);
        // Nothing given to BuildHeader names the sender, so the source has to come from the UDP
        // address and port the datagram was sent from.
        EXPECT_EQ(got->GetSource(), 0x00070904u);
    }
    CObject::ForgetCObject(&s);
    // Goes back to native mode once the socket is gone, as the setting would otherwise carry over
    // into later tests.
    XSocketDDP::SetOverUDP(0);
}

TEST(CNetworkServicesOT, AgreesWithTheBSDBackEnd) {
    CNetworkServicesOT* ot = New<CNetworkServicesOT>(&CNetworkServicesOT::INetworkServicesOT);
    CNetworkServicesX* bsd = New<CNetworkServicesX>(&CNetworkServicesX::INetworkServicesX);
    UInt32 a1 = 0, m1 = 0, a2 = 0, m2 = 0;
    bsd->GetIPAddress(&a2, &m2);
    const SInt32 err = ot->GetIPAddress(&a1, &m1);
    // A machine without an address is a valid place to run this: the Open Transport side then
    // reports an error, and the addresses must still agree, both being 0.
    if (a2 == 0) {
        EXPECT_EQ(err, kOTNotFoundErr);
    } else {
        EXPECT_EQ(err, 0);
    }
    EXPECT_EQ(a1, a2);
    EXPECT_EQ(m1, m2);
    UInt32 r1 = 0, r2 = 0;
    ot->GetIPRouterAddress(&r1);
    bsd->GetIPRouterAddress(&r2);
    EXPECT_EQ(r1, r2);
    UInt8 e1[6], e2[6];
    ot->GetEthernetAddress(e1);
    bsd->GetEthernetAddress(e2);
    if (a2 != 0) {
        EXPECT_EQ(std::string(reinterpret_cast<char*>(e1), 6), std::string(reinterpret_cast<char*>(e2), 6));
    }
    UInt32 dns1[4] = {}, dns2[4] = {};
    const SInt32 n1 = ot->GetDNSServerList(dns1, 4);
    const SInt32 n2 = bsd->GetDNSServerList(dns2, 4);
    // The Open Transport side lists one server at most, and none when the machine has no address,
    // even if the BSD side finds some.
    EXPECT_EQ(n1, a2 != 0 && n2 > 0 ? 1 : 0) << "only the first server";
    EXPECT_EQ(dns1[0], n1 > 0 ? dns2[0] : 0u);
    EXPECT_ASSERTION(ot->GetDNSServerList(dns1, 0), "maxAddr >= 1");

    // Starting from 1 shows that the failing query clears its results. All four are unsigned, so
    // their sum is 0 only if each of them is 0.
    UInt16 net = 1, routerNet = 1;
    UInt8 node = 1, routerNode = 1;
    EXPECT_EQ(ot->GetAppleTalkAddress(&net, &node, &routerNet, &routerNode), kOTNotSupportedErr);
    EXPECT_EQ(net + node + routerNet + routerNode, 0);
    CObject::ForgetCObject(&ot);
    CObject::ForgetCObject(&bsd);
    EXPECT_EQ(OTCountOpenProviders(), 0);
}

TEST(AtlkServicesOT, QueriesEndWithoutAppleTalkAndCanBeAbandoned) {
    AtlkServicesOT at;
    Str255 zone = {3, 'x', 'y', 'z'};
    EXPECT_EQ(at.GetMyZone(zone), kOTNotSupportedErr);
    EXPECT_EQ(zone[0], 0);
    // A made-up handle that is not null shows that the failing call resets it. It must not be used
    // as a handle.
    Handle zones = reinterpret_cast<Handle>(1);
    EXPECT_EQ(at.GetZoneList(&zones), kOTNotSupportedErr);
    EXPECT_EQ(zones, nullptr);
    EXPECT_FALSE(at.IsLocalTalk());
    // An abort function that says stop ends the wait at once.
    at.SetAbortFunc([](void*) -> Boolean { return TRUE; }, nullptr);
    AppleTalkInfo info;
    // The cancel is reported, not the missing AppleTalk, although the queries above failed for
    // that reason on the same machine.
    EXPECT_EQ(at.GetInfo(&info), AtlkServicesOT::kUserCanceledErr);
    EXPECT_EQ(OTCountOpenProviders(), 0);
}

}  // namespace
