// The device base on a moved clock, driven through its node list's Poll:
// the poll cycle, replies, polling switched off, status times and
// outages, acknowledgements, uptime checks, names and lookup reports.
#include <gtest/gtest.h>

#include "CNode.h"
#include "CPktTimer.h"
#include "TestSupport.h"
#include "support/NodeListFixture.h"

namespace {

using tqtest::CountingSocket;
using tqtest::FakeDevice;
using tqtest::MakeP;

// Drives devices without a network: the socket holds whatever datagram Load put into it, and the
// clock moves only when a test moves it.
class CNodeTest : public tqtest::NodeListFixture {
protected:
    void SetUp() override {
        NodeListFixture::SetUp();
        itsSocket = New<CountingSocket>(&CountingSocket::ICountingSocket, CSocket::kIPUDPSocket);
    }
    void TearDown() override {
        CObject::ForgetCObject(&itsSocket);
        NodeListFixture::TearDown();
    }
    // Turns up to `tick`, writing "tick:log|" for every turn where the
    // device heard something.
    std::string Trace(FakeDevice* d, UInt32 tick) {
        std::string out;
        // There is a turn at every tick, so the node list never sees a gap long enough to count as
        // a stall, which would shift the polls. Anything logged before the call would show up
        // under the first tick, so tests empty the log with Take first.
        for (UInt32 t = Now() + 1; t <= tick; t++) {
            TurnAt(t);
            std::string log = d->Take();
            if (!log.empty()) out += std::to_string(t) + ":" + log + "|";
        }
        return out;
    }
    // A reply to the device's outstanding request, through the socket.
    Boolean Answer(FakeDevice* d) {
        // The datagram goes straight to the device, past the node list's routing. It carries the
        // current identifier, so calling this twice without a new request in between delivers a
        // duplicate.
        itsSocket->Load(d->GetAddress()->GetAddress(), d->itsHistory.GetCurrentID());
        return d->Receive(itsSocket);
    }
    CountingSocket* itsSocket = nullptr;
};

TEST_F(CNodeTest, SilentDeviceSendsThreeTimesGoesDownAndLaterOnlyUpdates) {
    FakeDevice* d = Make(0x0A000001);
    TurnAt(0);
    EXPECT_EQ(d->Take(), "cycle started;send 0;");
    // Each request waits 180 ticks, three seconds at 60 ticks a second. The sends fall at 0, 180
    // and 360, and the last wait runs out at 540.
    EXPECT_EQ(Trace(d, 600), "180:send 1;|360:send 2;|540:cycle finished;down;|");
    EXPECT_EQ(d->GetStats().itsPktsSent, 3u);
    EXPECT_EQ(d->GetStats().itsPktsLost, 3u);
    EXPECT_EQ(d->GetPercentLoss().GetWhole(), 100);
    EXPECT_EQ(d->GetStatus(), kNodeDown);
    EXPECT_EQ(itsList->GetNumDown(), 1);
    // The next cycle starts 30 s after the first began; failing again only
    // updates the device that is already down.
    EXPECT_EQ(Trace(d, 2400), "1800:cycle started;send 0;|1980:send 1;|2160:send 2;|2340:cycle finished;update down;|");
    // The second failed cycle must not count the same device again.
    EXPECT_EQ(itsList->GetNumDown(), 1);
}

TEST_F(CNodeTest, ReplyToTheSecondRequestBringsTheDeviceUpAndEndsTheCycle) {
    FakeDevice* d = Make(0x0A000001);
    TurnAt(0);
    EXPECT_EQ(d->Take(), "cycle started;send 0;");
    EXPECT_EQ(Trace(d, 200), "180:send 1;|");
    EXPECT_TRUE(Answer(d));
    EXPECT_EQ(d->Take(), "parse ok;known up;update;cycle finished;");
    // The first request was counted as lost when its wait ran out at 180; the reply to the second
    // one does not take that back.
    EXPECT_EQ(d->GetStats().itsPktsLost, 1u);
    EXPECT_EQ(d->GetStats().itsPktsReceived, 1u);
    EXPECT_EQ(d->GetStatus(), kNodeUp);
    // A copy of the same reply is refused and changes nothing.
    EXPECT_FALSE(Answer(d));
    EXPECT_EQ(d->Take(), "parse refused;");
    EXPECT_EQ(d->GetStats().itsPktsReceived, 1u);
    // The next cycle comes at the interval counted from the first request.
    EXPECT_EQ(Trace(d, 1800), "1800:cycle started;send 0;|");
}

TEST_F(CNodeTest, WithPollingOffAnUpDeviceTurnsUnknownThenUpdatesEachInterval) {
    FakeDevice* d = Make(0x0A000001);
    TurnAt(0);
    EXPECT_TRUE(Answer(d));
    d->Take();
    // The reply has already ended the cycle, so nothing is outstanding. The 1800-tick interval
    // keeps running without requests: its first end turns the device unknown, later ones only
    // update it.
    d->SetPollingEnabled(FALSE);
    EXPECT_EQ(Trace(d, 5400), "1800:unknown;|3600:update;|5400:update;|");
    EXPECT_EQ(d->GetStatus(), kNodeUnknown);
    // The one request is the one sent at tick 0, before polling was switched off.
    EXPECT_EQ(d->GetStats().itsPktsSent, 1u);
}

TEST_F(CNodeTest, RequestsCountAsSentWithoutAnAddress) {
    // Address 0 means the device has none. The cycle keeps its usual timing and counts three
    // requests as sent and lost, but the log shows no send.
    FakeDevice* d = Make(0);
    TurnAt(0);
    EXPECT_EQ(d->Take(), "cycle started;");
    EXPECT_EQ(Trace(d, 600), "540:cycle finished;down;|");
    EXPECT_EQ(d->GetStats().itsPktsSent, 3u);
    EXPECT_EQ(d->GetStats().itsPktsLost, 3u);
}

TEST_F(CNodeTest, HoldOffFiresOnceAfterItPassedAndOnlyWhenArmed) {
    FakeDevice* d = Make(0x0A000001);
    FakeDevice* quiet = Make(0x0A000002);
    TurnAt(0);
    // Answering ends both cycles and puts the next one at 1800, beyond the traced range, so only
    // the hold-off timer can cause a poll before 600.
    EXPECT_TRUE(Answer(d));
    EXPECT_TRUE(Answer(quiet));
    d->Take();
    quiet->Take();
    TurnAt(10);
    d->SetHoldOffTimer(2);
    EXPECT_TRUE(d->IsHoldOffTimerSet());
    // Armed at 10 for 120 ticks: past once the count is beyond 130.
    EXPECT_EQ(Trace(d, 600), "131:hold-off;|");
    EXPECT_FALSE(d->IsHoldOffTimerSet());
    EXPECT_EQ(quiet->Take(), "");
    // The single poll is the one at tick 0.
    EXPECT_EQ(quiet->itsPolls, 1u) << "a device with nothing due is not polled";
}

TEST_F(CNodeTest, StatusChangesKeepTotalsOutagesAndTheDownCount) {
    FakeDevice* d = Make(0x0A000001);
    // The clock is set without taking a turn, so no poll changes the status between these steps.
    itsTicks.Set(600);
    d->SetStatusUP();
    itsTicks.Set(1200);  // T1
    d->SetStatusDOWN();
    EXPECT_EQ(itsList->GetNumDown(), 1);
    itsTicks.Set(1800);  // T2
    d->SetStatusUP();
    EXPECT_EQ(itsList->GetNumDown(), 0);
    XDateTime down, up;
    // Going from the initial unknown status to up is no outage; only the stretch from 1200 to 1800
    // is.
    ASSERT_EQ(d->GetRecentOutageCount(), 1);
    ASSERT_TRUE(d->GetNthRecentOutage(1, &down, &up));
    EXPECT_EQ(down.GetSeconds(), DateAt(1200).GetSeconds());
    EXPECT_EQ(up.GetSeconds(), DateAt(1800).GetSeconds());
    EXPECT_EQ(d->GetTimeLastOutage().GetSeconds(), DateAt(1200).GetSeconds());

    // Ten more outages: the ten newest are kept, newest first.
    for (UInt32 i = 1; i <= 10; i++) {
        // Round i goes down at 1800 + 120i - 60 and up 60 ticks later. The newest outage starts at
        // 2940 and the tenth newest at 1860, which pushes out the one from 1200.
        itsTicks.Set(1800 + i * 120 - 60);
        d->SetStatusDOWN();
        itsTicks.Set(1800 + i * 120);
        d->SetStatusUP();
    }
    EXPECT_EQ(d->GetRecentOutageCount(), 10);
    ASSERT_TRUE(d->GetNthRecentOutage(1, &down, &up));
    EXPECT_EQ(down.GetSeconds(), DateAt(1800 + 1200 - 60).GetSeconds());
    ASSERT_TRUE(d->GetNthRecentOutage(10, &down, &up));
    EXPECT_EQ(down.GetSeconds(), DateAt(1800 + 120 - 60).GetSeconds()) << "the first outage fell off";
    // Outages are numbered from 1, and asking past the last one returns false.
    EXPECT_FALSE(d->GetNthRecentOutage(11, &down, &up));

    // Down, then unknown, then up: no outage.
    FakeDevice* e = Make(0x0A000002);
    e->SetStatusDOWN();
    // Passing through unknown lowers the down count at once and also forgets the outage, so the
    // later step to up records nothing.
    e->SetStatusUNKNOWN();
    EXPECT_EQ(itsList->GetNumDown(), 0);
    e->SetStatusUP();
    EXPECT_EQ(e->GetRecentOutageCount(), 0);
}

TEST_F(CNodeTest, UnknownTimeAddsUpAcrossStatusesAndResetKeepsDown) {
    FakeDevice* d = Make(0x0A000001);  // unknown since T0 = 0
    itsTicks.Set(600);                 // T1
    d->SetStatusDOWN();
    itsTicks.Set(1500);  // T2
    d->SetStatusUNKNOWN();
    itsTicks.Set(2400);
    // The reference stays tied to the device's live statistics; the checks after the reset read
    // later changes through it.
    const RNodeStats& s = d->GetStats();
    // Unknown lasted from 0 to 600 and from 1500 to 2400, which is 10 s and 15 s. The second
    // stretch is still running, so the totals include the time spent in the current status.
    EXPECT_EQ(s.GetTotalSecondsUnknown(), 10u + 15u);
    EXPECT_EQ(s.GetTotalSecondsDown(), 15u);

    d->SetStatusUP();
    itsTicks.Set(3000);
    d->SetStatusDOWN();
    itsTicks.Set(3600);
    // The device has been down since 3000. The reset at 3600 keeps that status but starts its time
    // afresh, so at 4200 the down time is 10 s, not 20.
    d->ResetStats();
    EXPECT_EQ(d->GetStatus(), kNodeDown);
    EXPECT_EQ(s.GetTotalSecondsUp(), 0u);
    itsTicks.Set(4200);
    EXPECT_EQ(s.GetTotalSecondsDown(), 10u) << "down time counts from the reset";
    EXPECT_EQ(d->GetAvailability().GetWhole(), 0);
    EXPECT_EQ(d->GetAvailability().GetHundredths(), 0);
    // Leaving the status whose start the reset cleared counts from the
    // reset too.
    d->SetStatusUP();
    // This reads the stored sum, which has to receive the 10 s when the device leaves the status.
    EXPECT_EQ(s.itsSecondsDown, 10u);
}

TEST_F(CNodeTest, AdvanceAcknowledgementSurvivesOneOutageOrdinaryOneDoesNot) {
    FakeDevice* d = Make(0x0A000001);
    // Reports a device as down without running a poll cycle. The device is not brought up between
    // calls, so each call stands for one outage as far as acknowledgements are concerned.
    auto outage = [d] {
        d->SetStatusDOWN();
        d->InformStatusDown();
    };
    d->Preacknowledge(MakeP("planned work").data());
    outage();
    EXPECT_TRUE(d->IsAcknowledged());
    Str255 message;
    d->GetAckMessage(message);
    EXPECT_EQ(tqtest::P(message), "planned work");
    outage();
    EXPECT_FALSE(d->IsAcknowledged()) << "the advance flag covers one outage";

    d->Acknowledge(MakeP("seen").data());
    // The monitored device ignores a second acknowledgement; the base refuses it.
    EXPECT_ASSERTION(d->CNode::Acknowledge(MakeP("again").data()), "!itsAcked");
    // An ordinary acknowledgement ends with the next outage, and its message goes with it.
    outage();
    EXPECT_FALSE(d->IsAcknowledged());
    d->GetAckMessage(message);
    // Byte 0 of a Pascal string is its length, so the message is empty.
    EXPECT_EQ(message[0], 0);
}

TEST_F(CNodeTest, UptimeReportsWithinAndOutsideTolerance) {
    // Reports are in hundredths of a second, and 600 ticks are 10 s. From 100000 to 101000 is
    // exactly 10 s, so the result is 0. From 100000 to 50000 the reports lie 500 s apart, 490 more
    // than passed; from 100000 to 100100 it is 1 s, 9 too few.
    struct Case {
        UInt32 first, second, ticks;
        UInt16 expected;
        const char* debug;
    } cases[] = {
        {100000, 101000, 600, 0, ""},
        {100000, 50000, 600, 490, "sysUpTime difference: 490\r"},
        // Counted in tenths: 10 s reported as 100 units of a tenth.
        {100000, 100100, 600, 9, "sysUpTime difference: 9\rsysUpTime counted in .1 units.\r"},
    };
    // Tick 0 stands for "never recorded": start later.
    UInt32 at = 60;
    itsTicks.Set(at);
    for (const Case& c : cases) {
        // Each case needs a fresh device, because a previous report would give the first one
        // something to be compared with.
        FakeDevice* d = Make(0x0A000001);
        EXPECT_EQ(d->ValidateSysUpTime(c.first), 0) << "a first report has nothing to compare";
        at += c.ticks;
        itsTicks.Set(at);
        // Capturing starts after the first report, so the text comes from the second one alone.
        tqtest::CapturingDebug debug;
        EXPECT_EQ(d->ValidateSysUpTime(c.second), c.expected) << c.second;
        EXPECT_EQ(debug.itsText, c.debug);
        EXPECT_EQ(d->GetSysUpTime(), c.second);
        // The last reboot is the present time less the reported uptime: 101000 hundredths put it
        // 1010 s back.
        EXPECT_EQ(d->GetTimeLastReboot().GetSeconds(), DateAt(at).GetSeconds() - c.second / 100);
        CObject::ForgetCObject(&d);
    }
}

TEST_F(CNodeTest, NamesMatchByPrefixOrStarSuffix) {
    FakeDevice* d = Make(0x0A000001);
    Str255 text;
    d->GetNickName(text);
    EXPECT_EQ(tqtest::P(text), "10.0.0.1") << "no label: the address";
    d->SetUserDefinedName(MakeP("ROUTER-GW").data());
    // Case does not matter. A leading star asks for a suffix, anything else for a prefix, so "gw"
    // fails where "*gw" matches. A star alone is not a wildcard for every name.
    struct Case {
        const char* pattern;
        bool match;
    } cases[] = {{"*-gw", true}, {"*gw", true}, {"router", true}, {"*-gx", false}, {"*", false}, {"gw", false}};
    for (const Case& c : cases) EXPECT_EQ(d->MatchesName(MakeP(c.pattern).data()), c.match) << c.pattern;
    d->SetUserDefinedName(MakeP("*star").data());
    EXPECT_TRUE(d->MatchesName(MakeP("*").data())) << "a lone star is a prefix";

    d->SetDNSNBPName(MakeP("gw.example.net").data());
    d->GetShortSmartName(text);
    // The resolved name is cut at its first dot, and it is used although the device also has a
    // user-defined name.
    EXPECT_EQ(tqtest::P(text), "gw");
    d->SetDNSNBPName(MakeP("").data());
    d->GetShortSmartName(text);
    EXPECT_EQ(tqtest::P(text), "10.0.0.1") << "a numeric address is never cut";
}

TEST_F(CNodeTest, LookupReportsMoveTheAddressButIgnoreTheOneItHas) {
    FakeDevice* d = Make(0x0A000001);
    TurnAt(0);
    EXPECT_TRUE(Answer(d));
    d->Take();
    // The poll count is kept because an empty trace alone would not reveal a poll that logged
    // nothing.
    UInt32 polls = d->itsPolls;
    SKNodeAddr same;
    same->SetNodeAddr(kIPTransport, 0x0A000001);
    d->NRInformAddressChange(same);  // would have been an assertion
    EXPECT_EQ(Trace(d, 100), "");
    EXPECT_EQ(d->itsPolls, polls) << "no poll forced";

    SKNodeAddr moved;
    moved->SetNodeAddr(kIPTransport, 0x0A000009);
    d->NRInformAddressChange(moved);
    // The index entry must move along with the address: the new one finds the device and the old
    // one finds nobody. Otherwise replies from the new address would not be routed to it.
    EXPECT_EQ(itsList->FindFirstNodeWithAddress(moved), d);
    EXPECT_EQ(itsList->FindFirstNodeWithAddress(same), nullptr);
    EXPECT_EQ(Trace(d, 101), "101:cycle started;send 0;|") << "polled at once";

    // An IP device keeps its address when the name no longer resolves; an
    // AppleTalk one loses it.
    d->NRInformAddressUnknown();
    EXPECT_TRUE(d->IsAddressKnown());
    FakeDevice* at = Make(0x00070900, kAppleTalkTransport);
    at->NRInformAddressUnknown();
    EXPECT_FALSE(at->IsAddressKnown());
}

TEST_F(CNodeTest, RoundTripTimeFromStampsOrADebugLine) {
    FakeDevice* d = Make(0x0A000001);
    // The stamps are seconds and microseconds: 400000 - 250000 = 150000 microseconds, a round trip
    // of 150 ms.
    XTimeStamp sent{100, 250000}, received{100, 400000}, none;
    d->UpdateRoundTripTime(&sent, &received);
    EXPECT_EQ(d->GetRoundTripTime(), 150u);
    tqtest::CapturingDebug debug;
    // Either stamp being unset gives its own debug line, headed by the device's address, and
    // leaves the last good time of 150 in place.
    d->UpdateRoundTripTime(&sent, &none);
    d->UpdateRoundTripTime(&none, &received);
    EXPECT_EQ(debug.itsText, "10.0.0.1: Invalid receved timestamp.\r10.0.0.1: invalid send timestamp\r");
    EXPECT_EQ(d->GetRoundTripTime(), 150u);
}

}  // namespace
