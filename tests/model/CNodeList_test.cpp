// The node list: which devices a turn polls and in what order, the stall
// rule, replies by identifier, notification-queue polling, the counts and
// the address index.
#include <functional>

#include <gtest/gtest.h>

#include "CNode.h"
#include "CPktTimer.h"
#include "TestSupport.h"
#include "support/NodeListFixture.h"

namespace {

using tqtest::CountingSocket;
using tqtest::FakeDevice;

class CNodeListTest : public tqtest::NodeListFixture {
protected:
    void SetUp() override {
        NodeListFixture::SetUp();
        itsSocket = New<CountingSocket>(&CountingSocket::ICountingSocket, CSocket::kIPUDPSocket);
        FakeDevice::sPollOrder = &itsOrder;
    }
    void TearDown() override {
        FakeDevice::sPollOrder = nullptr;
        CObject::ForgetCObject(&itsSocket);
        NodeListFixture::TearDown();
    }
    // The reply to the device's request, routed by its identifier.
    SInt32 AnswerByID(FakeDevice* d) {
        UInt32 id = d->itsHistory.GetCurrentID();
        itsSocket->Load(d->GetAddress()->GetAddress(), id);
        return itsList->ReceivePktByID(itsSocket, SInt32(id));
    }
    CountingSocket* itsSocket = nullptr;
    std::vector<FakeDevice*> itsOrder;
};

TEST_F(CNodeListTest, IdleDevicesAreNotTouchedAndRepliesReachOnlyTheirClaimant) {
    std::vector<FakeDevice*> devices;
    for (UInt32 i = 0; i < 1000; i++) {
        devices.push_back(Make(0x0A000000 + i + 1));
        devices.back()->itsLogging = FALSE;
        devices.back()->SetPollInterval(60);
    }
    TurnAt(0);
    ASSERT_EQ(itsOrder.size(), 1000u);
    EXPECT_EQ(itsOrder, devices) << "polled in the order they were added";
    for (FakeDevice* d : devices) ASSERT_EQ(AnswerByID(d), 1);
    itsOrder.clear();
    RunTo(3599);
    EXPECT_TRUE(itsOrder.empty()) << itsOrder.size() << " polls of devices with nothing due";
    for (FakeDevice* d : devices) {
        EXPECT_EQ(d->itsAsked, 1u) << "only the claimant is asked";
        EXPECT_EQ(d->GetStatus(), kNodeUp);
    }
    TurnAt(3600);
    EXPECT_EQ(itsOrder.size(), 1000u);
}

TEST_F(CNodeListTest, DevicesDueInOneTurnArePolledInListOrder) {
    FakeDevice* a = Make(0x0A000001);
    FakeDevice* b = Make(0x0A000002);
    FakeDevice* c = Make(0x0A000003);
    a->SetNextPollTime(80);
    b->SetNextPollTime(50);
    c->SetNextPollTime(60);
    TurnAt(40);
    EXPECT_TRUE(itsOrder.empty());
    TurnAt(100);  // a gap of 60 ticks: no stall
    EXPECT_EQ(itsOrder, (std::vector<FakeDevice*>{a, b, c}));
}

TEST_F(CNodeListTest, ATurnPollsABoundedNumberAndTheRestFollowInListOrder) {
    std::vector<FakeDevice*> devices;
    for (UInt32 i = 0; i < 200; i++) {
        devices.push_back(Make(0x0A000000 + i + 1));
        devices.back()->itsLogging = FALSE;
    }
    itsTicks.Set(5);
    itsList->Poll();
    ASSERT_EQ(itsOrder.size(), size_t(CNodeList::kMaxPollsPerTurn));
    EXPECT_TRUE(itsList->HasDueDevices(XTickCount()));
    for (int turn = 0; turn < 3; ++turn) itsList->Poll();
    EXPECT_FALSE(itsList->HasDueDevices(XTickCount()));
    EXPECT_EQ(itsOrder, devices);
}

TEST_F(CNodeListTest, APollThatFailsLosesNoDeviceFromTheQueue) {
    FakeDevice* a = Make(0x0A000001);
    FakeDevice* b = Make(0x0A000002);
    a->itsThrowOnPoll = TRUE;
    EXPECT_ANY_THROW(TurnAt(0));
    a->itsThrowOnPoll = FALSE;
    itsOrder.clear();
    TurnAt(1);
    EXPECT_EQ(itsOrder, (std::vector<FakeDevice*>{a, b}));
    EXPECT_EQ(a->Take() + "|" + b->Take(), "cycle started;send 0;|cycle started;send 0;");
}

TEST_F(CNodeListTest, LoopStallMovesWaitingDevicesAndTimesOutRequests) {
    FakeDevice* waiting = Make(0x0A000001);
    FakeDevice* asking = Make(0x0A000002);
    TurnAt(0);
    ASSERT_EQ(AnswerByID(waiting), 1);
    RunTo(1000);
    waiting->Take();
    EXPECT_EQ(asking->Take(), "cycle started;send 0;send 1;send 2;cycle finished;down;");

    // 90 ticks without a turn is no stall: both are due at 1800.
    TurnAt(1090);
    RunTo(1799);
    EXPECT_EQ(waiting->Take() + asking->Take(), "");
    TurnAt(1800);
    EXPECT_EQ(waiting->Take(), "cycle started;send 0;");
    EXPECT_EQ(asking->Take(), "cycle started;send 0;");
    ASSERT_EQ(AnswerByID(waiting), 1);
    waiting->Take();

    // 91 ticks is: the waiting device's next cycle moves 91 ticks later;
    // the request sent at 1800, whose time-out ran out in the gap, counts
    // as lost and is sent again at once.
    RunTo(1900);
    UInt32 lost = asking->GetStats().itsPktsLost;
    TurnAt(1991);
    EXPECT_EQ(asking->Take(), "send 1;");
    EXPECT_EQ(asking->GetStats().itsPktsLost, lost + 1);
    RunTo(3690);
    EXPECT_EQ(waiting->Take(), "");
    TurnAt(3691);
    EXPECT_EQ(waiting->Take(), "cycle started;send 0;");
}

TEST_F(CNodeListTest, ByIdentifierOnlyTheFirstClaimantIsOffered) {
    FakeDevice* first = Make(0x0A000001);
    FakeDevice* second = Make(0x0A000002);
    TurnAt(0);
    // Both claim the first device's identifier.
    UInt32 id = first->itsHistory.GetCurrentID();
    second->itsHistory.SetIdentifier(id);
    second->ClaimPacketID(id, FakeDevice::kIDMask);
    first->Take();
    second->Take();

    // The first claimant refuses the datagram: nobody else is offered it.
    itsSocket->Load(0x0A000001, 0xDEAD0000);
    EXPECT_EQ(itsList->ReceivePktByID(itsSocket, SInt32(id + 1)), 0);
    EXPECT_EQ(first->Take(), "parse refused;");
    EXPECT_EQ(second->itsAsked, 0u) << "the second claimant is not even asked";
    EXPECT_EQ(second->Take(), "");

    // A device that does not claim the identifier is passed over.
    first->itsRefuseIDs = TRUE;
    itsSocket->Load(0x0A000001, id);
    EXPECT_EQ(itsList->ReceivePktByID(itsSocket, SInt32(id)), 1);
    EXPECT_EQ(first->Take(), "");
    EXPECT_EQ(second->Take(), "parse ok;known up;update;cycle finished;");
    first->itsRefuseIDs = FALSE;
    EXPECT_EQ(itsList->ReceivePktByID(itsSocket, SInt32(id)), 1);
    EXPECT_EQ(first->Take(), "parse ok;known up;update;cycle finished;");
    EXPECT_EQ(second->Take(), "");
    // An identifier nobody claims asks nobody.
    UInt32 asked = first->itsAsked + second->itsAsked;
    EXPECT_EQ(itsList->ReceivePktByID(itsSocket, 0x12345670), 0);
    EXPECT_EQ(first->itsAsked + second->itsAsked, asked);
}

// A device may hold several claims at once: each is offered until it is
// released, in whatever order they go, and a repeated claim adds nothing.
TEST_F(CNodeListTest, EveryClaimOfADeviceIsOfferedUntilItIsReleased) {
    FakeDevice* d = Make(0x0A000001);
    d->itsRefuseIDs = TRUE;
    auto offered = [&](UInt32 id) {
        UInt32 asked = d->itsAsked;
        itsSocket->Load(0x0A000001, id);
        itsList->ReceivePktByID(itsSocket, SInt32(id));
        return d->itsAsked > asked;
    };
    const UInt32 a = 0x1230, b = 0x4560, c = 0x7800;
    struct Step {
        const char* what;
        std::function<void()> change;
        bool a, b, c;
    } steps[] = {
        {"three claims, the first made twice",
         [&] {
             d->ClaimPacketID(a, 0xFFF0);
             d->ClaimPacketID(b, 0xFFF0);
             d->ClaimPacketID(c, 0xFF00);
             d->ClaimPacketID(a + 4, 0xFFF0);
         },
         true, true, true},
        {"the middle one released", [&] { d->ReleasePacketID(b, 0xFFF0); }, true, false, true},
        {"the first one released", [&] { d->ReleasePacketID(a, 0xFFF0); }, false, false, true},
        {"a claim not held released", [&] { d->ReleasePacketID(a, 0xFFF0); }, false, false, true},
        {"all released", [&] { d->ReleasePacketIDs(); }, false, false, false},
        {"claimed again",
         [&] {
             d->ClaimPacketID(b, 0xFFF0);
             d->ClaimPacketID(c, 0xFF00);
         },
         false, true, true},
        {"the last one released", [&] { d->ReleasePacketID(c, 0xFF00); }, false, true, false},
        {"all released again", [&] { d->ReleasePacketIDs(); }, false, false, false},
    };
    for (const Step& s : steps) {
        s.change();
        EXPECT_EQ(offered(a + 2), s.a) << s.what;
        EXPECT_EQ(offered(b), s.b) << s.what;
        EXPECT_EQ(offered(c + 0x12), s.c) << s.what;
        EXPECT_FALSE(offered(0x9990)) << s.what;
    }
}

TEST_F(CNodeListTest, NotificationQueuesArePolledAtMostOncePerSixtyTicks) {
    FakeDevice* d = Make(0x0A000001);
    FakeDevice* quiet = Make(0x0A000002);
    d->itsNotifyPending = TRUE;
    itsList->NotificationsPending(d);
    for (UInt32 t = 1; t <= 150; t++) {
        itsTicks.Set(t);
        itsList->PollNotifyQueue();
    }
    // At 1 (the first call), then once the next time was passed: 62, 123.
    EXPECT_EQ(d->itsNotifyPolls, 3u);
    // A device with nothing queued is not visited; one whose queue ran
    // empty is visited once more (at 184) and then left alone.
    EXPECT_EQ(quiet->itsNotifyPolls, 0u);
    d->itsNotifyPending = FALSE;
    for (UInt32 t = 151; t <= 400; t++) {
        itsTicks.Set(t);
        itsList->PollNotifyQueue();
    }
    EXPECT_EQ(d->itsNotifyPolls, 4u);
    EXPECT_EQ(quiet->itsNotifyPolls, 0u);
}

TEST_F(CNodeListTest, ThresholdAndDownCounts) {
    struct Step {
        SInt16 oldLevel, newLevel;
        SInt32 warnings, alarms;
    } steps[] = {{0, 1, 1, 0}, {1, 2, 0, 1}, {0, 2, 0, 2}, {2, 0, 0, 1}, {0, 0, 0, 1}};
    for (const Step& s : steps) {
        itsList->UpdateThreshCount(s.oldLevel, s.newLevel);
        EXPECT_EQ(itsList->GetNumWarnings(), s.warnings) << s.oldLevel << "->" << s.newLevel;
        EXPECT_EQ(itsList->GetNumAlarms(), s.alarms) << s.oldLevel << "->" << s.newLevel;
    }
    FakeDevice* d = Make(0x0A000001);
    d->SetStatusDOWN();
    d->SetStatusDOWN();
    EXPECT_EQ(itsList->GetNumDown(), 1);
    d->ResetStatusUnknown();
    EXPECT_EQ(itsList->GetNumDown(), 0);
    EXPECT_EQ(d->Take(), "unknown;");
}

TEST_F(CNodeListTest, AddressIndexAndMembership) {
    FakeDevice* a = Make(0x0A000001);
    FakeDevice* b = Make(0x0A000001);
    FakeDevice* c = Make(0x0A000002);
    EXPECT_EQ(itsList->GetNumNodes(), 3);
    EXPECT_EQ(itsList->FindFirstNodeWithAddress(a->GetAddress()), b) << "the one added last";
    EXPECT_ASSERTION(itsList->AddNode(a), "!itsNodes->Includes( node)");
    EXPECT_ASSERTION(itsList->AddNode(nullptr), "node");

    // Probe results go to every device of their address.
    a->itsAcceptAny = TRUE;
    EXPECT_EQ(itsList->ReceiveTCPStatus(a->GetAddress(), nullptr), 1);
    EXPECT_EQ(a->Take() + "|" + b->Take() + "|" + c->Take(), "tcp status;|tcp status;|");

    tqtest::CapturingDebug debug;
    SKNodeAddr stranger;
    stranger->SetNodeAddr(kIPTransport, 0x0A0000FF);
    itsList->RmvNodeAddress(stranger, a);
    EXPECT_EQ(debug.itsText, "Address does not exist!!\r");

    // A device that leaves takes its index entries and claims with it, and
    // is never polled again.
    TurnAt(0);
    UInt32 id = a->itsHistory.GetCurrentID();
    CObject::ForgetCObject(&a);
    EXPECT_EQ(itsList->GetNumNodes(), 2);
    EXPECT_EQ(itsList->FindFirstNodeWithAddress(b->GetAddress()), b);
    itsSocket->Load(0x0A000001, id);
    EXPECT_EQ(itsList->ReceivePktByID(itsSocket, SInt32(id)), 0);
    itsOrder.clear();
    RunTo(600);
    for (FakeDevice* d : itsOrder) EXPECT_TRUE(d == b || d == c);
    EXPECT_EQ(itsList->FindNode1([](CObject* n, void* x) -> Boolean { return n == x; }, c), c);
}

}  // namespace
