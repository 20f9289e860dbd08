// UDP listener devices on the real listeners of the network layer: socat
// and plain sockets on 127/8 send them datagrams, and in a network
// namespace of the test's own the loopback carries multicast, with and
// without a route for 224.0.0.0/4. The map's clock is the test's, so the
// wait is measured to the second.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CList.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "support/DatagramProbeFixture.h"
#include "support/SocketTestSupport.h"

namespace {

using tqtest::ProbeParams;

// The value is the address read as one number, high byte first: 0xEF is 239, then 1, 2, 3. Devices
// are given the group as text, while CountMulticastMembers takes this form.
constexpr UInt32 kGroup = 0xEF010203;  // 239.1.2.3

// Tests add devices with AddListener, move the map's clock with Turn, 60 ticks to the second, and
// send real datagrams from chosen 127/8 addresses. Since a device is matched by the sender's
// address, the address a datagram leaves from matters as much as the port it goes to.
class UDPListenRouterPeer : public tqtest::DatagramProbeFixture {
protected:
    void SetUp() override { SetUpProbes(); }
    CUDPListenRouter* AddListener(const char* address, UInt16 port, const ProbeParams& params) {
        return AddProbe<CUDPListenRouter>(address, kListener, port, params);
    }
    // A datagram from a plain socket on `from` to `to`:port.
    static void SendFrom(UInt32 from, UInt16 port, UInt32 to = 0x7F000001) {
        // Binding the sender fixes the source address, which is what a verifying device compares
        // with its own.
        tqtest::PlainUDP sender(from);
        sender.SendTo(port, "tick", to);
    }
    // The lookup goes by port and shows that somebody listens there, not which device does; two
    // devices on one port look the same as one.
    static bool Listening(UInt16 port) { return CNetworkServices::FindIP_UDP_Custom(0, port) != nullptr; }
    // Turns at `tick` until the device has counted `n` datagrams.
    void TurnUntilCounted(UInt32 tick, CRouter* d, UInt32 n) {
        // The test is "at least n", so a surplus datagram ends the wait too. Where the exact
        // number matters, the caller compares itsPktsReceived afterwards.
        Turn(tick, 2000, [&] { return d->GetStats().itsPktsReceived >= n; });
    }
};

TEST_F(UDPListenRouterPeer, DatagramsKeepTheDeviceUpUntilOneSecondPastTheWait) {
    TQ_REQUIRE_TOOL("socat");
    UInt16 port = tqtest::FreeUdpPort();
    CUDPListenRouter* d = AddListener("127.0.0.5", port, {{"Seconds to wait", "0"}});
    // The first turn comes before anything is sent: a datagram to a port that nobody has bound is
    // lost, not kept.
    Turn(0, 0);
    ASSERT_TRUE(Listening(port));
    EXPECT_EQ(d->GetWait(), 10u) << "0 seconds gives 10";
    // Here bind= gives the datagram the device's own address as its source; without it the kernel
    // would choose one and the device would not count it.
    ASSERT_EQ(tqtest::RunProgram({"socat", "-u", "SYSTEM:echo tick",
                                  "UDP4-SENDTO:127.0.0.1:" + std::to_string(port) + ",bind=127.0.0.5"}),
              0);
    TurnUntilCounted(60, d, 1);
    EXPECT_EQ(d->GetStatus(), kNodeUp);
    // The datagram was counted at second 1; ten seconds of silence are
    // allowed, eleven are not.
    Turn(60 + 600, 0);
    EXPECT_EQ(d->GetStatus(), kNodeUp);
    // The count was at tick 60, so tick 660 is exactly ten seconds later and still up, while tick
    // 721 is eleven seconds and one tick later, past the allowance.
    Turn(60 + 661, 0);
    EXPECT_EQ(d->GetStatus(), kNodeDown);
    // The next datagram brings it back.
    SendFrom(0x7F000005, port);
    TurnUntilCounted(800, d, 2);
    EXPECT_EQ(d->GetStatus(), kNodeUp);
}

TEST_F(UDPListenRouterPeer, OnlyTheDevicesOwnAddressCountsUnlessVerificationIsOff) {
    UInt16 port = tqtest::FreeUdpPort();
    CUDPListenRouter* strict = AddListener("127.0.0.5", port, {});
    CUDPListenRouter* open = AddListener("127.0.0.7", port, {{"Verify Source Address[True,False]", "false"}});
    Turn(0, 0);
    SendFrom(0x7F000006, port);
    // Waiting on the device that accepts any sender shows that the datagram has arrived; the zero
    // checked for the strict one is then not just a look taken too early.
    TurnUntilCounted(10, open, 1);
    EXPECT_EQ(open->GetStatus(), kNodeUp);
    EXPECT_EQ(strict->GetStats().itsPktsReceived, 0u);
    // Unknown, not down: it has heard nothing yet, and at tick 10 its wait has not run out.
    EXPECT_EQ(strict->GetStatus(), kNodeUnknown);
    SendFrom(0x7F000005, port);
    TurnUntilCounted(20, strict, 1);
    EXPECT_EQ(strict->GetStatus(), kNodeUp);
    // Two devices, one socket: the second device's end keeps it open.
    CObject::ForgetCObject(&open);
    EXPECT_TRUE(Listening(port));
    CObject::ForgetCObject(&strict);
    EXPECT_FALSE(Listening(port));
}

TEST_F(UDPListenRouterPeer, APortChangeMovesTheListenerAtOnceAndPortZeroNeverListens) {
    UInt16 first = tqtest::FreeUdpPort();
    // A wait that is no number ends as the same 10 seconds that "0" gives.
    CUDPListenRouter* d = AddListener("127.0.0.5", first, {{"Seconds to wait", "banana"}});
    Turn(0, 0);
    EXPECT_EQ(d->GetWait(), 10u);
    ASSERT_TRUE(Listening(first));
    UInt16 second = tqtest::FreeUdpPort();
    SetParams(d, second, {{"Seconds to wait", "3"}});
    EXPECT_FALSE(Listening(first)) << "moved without waiting for a poll";
    EXPECT_TRUE(Listening(second));
    EXPECT_EQ(d->GetWait(), 3u);
    // The old port is tried first. If it were still read, the count could reach 2.
    SendFrom(0x7F000005, first);
    SendFrom(0x7F000005, second);
    TurnUntilCounted(10, d, 1);
    // A further turn gives a wrongly counted second datagram time to show before the exact count
    // is checked.
    Turn(20, 100);
    EXPECT_EQ(d->GetStats().itsPktsReceived, 1u) << "only the datagram to the port listened on";

    // Port 0: no listener, and down once the wait has passed since the
    // statistics were reset (at tick 0).
    CUDPListenRouter* none = AddListener("127.0.0.8", 0, {});
    Turn(30, 0);
    EXPECT_EQ(none->GetListenPort(), 0);
    // The one listener is that of the moved device; the device with port 0 has added none.
    EXPECT_EQ(CNetworkServices::GetCustomListeners()->GetNumItems(), 1);
    Turn(600, 0);
    EXPECT_NE(none->GetStatus(), kNodeDown);
    // Tick 600 is second 10, still within the wait, and tick 661 is one tick past second 11, the
    // same boundary as for a device that has heard a datagram.
    Turn(661, 0);
    EXPECT_EQ(none->GetStatus(), kNodeDown);
}

TEST_F(UDPListenRouterPeer, AddressesOutsideTheMulticastRangeListenWithoutJoining) {
    // Installed before the devices get their first turn, so that a line about a failed join would
    // be caught.
    tqtest::DispatcherInstalled events;
    UInt16 port = tqtest::FreeUdpPort();
    CUDPListenRouter* unicast = AddListener("127.0.0.5", port, {{"Multicast IP Address", "10.1.2.3"}});
    CUDPListenRouter* banana = AddListener("127.0.0.5", port, {{"Multicast IP Address", "banana"}});
    Turn(0, 0);
    EXPECT_EQ(unicast->GetListenGroup(), 0u);
    EXPECT_EQ(banana->GetListenGroup(), 0u);
    EXPECT_EQ(CNetworkServices::CountMulticastMembers(port, 0x0A010203), 0);
    SendFrom(0x7F000005, port);
    TurnUntilCounted(10, banana, 1);
    EXPECT_EQ(unicast->GetStatus(), kNodeUp);
    EXPECT_EQ(banana->GetStatus(), kNodeUp);
    EXPECT_TRUE(events.Lines().empty());
    EXPECT_EQ(tqtest::RecordedBugReports().size(), 0u);
}

// Enter has to run before a device is added, because a socket belongs to the network namespace it
// was opened in. Inside it the tests see neither the host's routes nor its ports.
class UDPListenMulticastPeer : public UDPListenRouterPeer {
protected:
    // A namespace whose loopback carries multicast; with `route`, the
    // groups are routed there.
    void Enter(bool route) {
        itsNamespace = std::make_unique<tqtest::NetNamespace>("mcast");
        ASSERT_TRUE(itsNamespace->Ok());
        ASSERT_EQ(itsNamespace->Run({"ip", "link", "set", "lo", "multicast", "on"}), 0);
        if (route) {
            ASSERT_EQ(itsNamespace->Run({"ip", "route", "add", "224.0.0.0/4", "dev", "lo"}), 0);
        }
        itsInside = std::make_unique<tqtest::EnterNetns>(*itsNamespace);
        ASSERT_TRUE(itsInside->Ok());
    }
    void TearDown() override {
        // The listeners close inside the namespace they were opened in.
        UDPListenRouterPeer::TearDown();
        // The test leaves the namespace before the object that stands for it goes.
        itsInside.reset();
        itsNamespace.reset();
    }
    std::unique_ptr<tqtest::NetNamespace> itsNamespace;
    std::unique_ptr<tqtest::EnterNetns> itsInside;
};

TEST_F(UDPListenMulticastPeer, TwoDevicesShareTheGroupAndTheOneLeftKeepsReceivingIt) {
    TQ_REQUIRE_TOOL("socat");
    Enter(true);
    tqtest::DispatcherInstalled events;
    // A fixed port will do here: in a namespace of the test's own no other program can hold it.
    UInt16 port = 8006;
    CUDPListenRouter* a = AddListener("127.0.0.5", port, {{"Multicast IP Address", "239.1.2.3"}});
    CUDPListenRouter* b = AddListener("127.0.0.5", port, {{"Multicast IP Address", "239.1.2.3"}});
    Turn(0, 0);
    EXPECT_EQ(CNetworkServices::CountMulticastMembers(port, kGroup), 2) << "one join, two holders";
    EXPECT_TRUE(events.Lines().empty()) << events.Lines().front();
    auto toGroup = [&] {
        ASSERT_EQ(itsNamespace->Run({"socat", "-u", "SYSTEM:echo tick",
                                     "UDP4-SENDTO:239.1.2.3:" + std::to_string(port) + ",bind=127.0.0.5"}),
                  0);
    };
    toGroup();
    TurnUntilCounted(10, b, 1);
    // One datagram to the group raises both counts, though the socket has joined once.
    EXPECT_EQ(a->GetStats().itsPktsReceived, 1u);
    EXPECT_EQ(b->GetStats().itsPktsReceived, 1u);
    // The first holder goes while the second still needs the group. Leaving it here would lose the
    // next datagram, which the second count would show.
    CObject::ForgetCObject(&a);
    EXPECT_EQ(CNetworkServices::CountMulticastMembers(port, kGroup), 1);
    toGroup();
    TurnUntilCounted(20, b, 2);
    EXPECT_EQ(b->GetStats().itsPktsReceived, 2u) << "the group is still joined";
}

TEST_F(UDPListenMulticastPeer, AJoinWithoutARouteIsAnEventLineAndUnicastStillCounts) {
    Enter(false);
    tqtest::DispatcherInstalled events;
    UInt16 port = tqtest::FreeUdpPort();
    CUDPListenRouter* d = AddListener("127.0.0.5", port, {{"Multicast IP Address", "239.1.2.3"}});
    Turn(0, 0);
    EXPECT_TRUE(Listening(port));
    // A failed join leaves no holder behind, but the listener stays open for datagrams sent to the
    // host itself.
    EXPECT_EQ(CNetworkServices::CountMulticastMembers(port, kGroup), 0);
    ASSERT_EQ(events.Lines().size(), 1u);
    EXPECT_NE(events.Lines()[0].find("dbug|Could not join multicast group 239.1.2.3 on UDP port " +
                                     std::to_string(port)),
              std::string::npos)
        << events.Lines()[0];
    SendFrom(0x7F000005, port);
    TurnUntilCounted(10, d, 1);
    EXPECT_EQ(d->GetStatus(), kNodeUp);
    EXPECT_EQ(tqtest::RecordedBugReports().size(), 0u);
}

}  // namespace
