// The monitored device's status: its eight levels, the threshold and
// status broadcasts to its dependents and its map, acknowledgement, the
// notifications handed to its notification list, traps with their
// hold-off, and what its disposal does to the map's counts.
#include <gtest/gtest.h>

#include "CDeviceUserList.h"
#include "CNetAttribute.h"
#include "CNullSocket.h"
#include "CStripChartDataList.h"
#include "CThresholdLevel.h"
#include "RSNMPObjectID.h"
#include "UMIB.h"
#include "USNMPReader.h"
#include "USNMPWriter.h"
#include "support/MapFixture.h"

namespace {

using tqtest::FakeUserList;
using tqtest::MakeP;
using tqtest::MapDevice;
using tqtest::P;
using Notice = FakeUserList::Notice;

// One bit for each event, used both as the event of a Notice and, combined, as a recipient's
// filter: kDown | kUp is 3, and 0x1FF (511) has all of these bits set.
constexpr UInt16 kDown = 1, kUp = 2, kAlarm = 4, kWarning = 8, kOK = 16, kAck = 32, kTrap = 256;

// Every change of its providers, with copies of the infos the device and
// map codes carry.
class Recorder : public CCollaborator {
public:
    // The code decides which fields mean anything: level for 0x3000, record for 0x3009 and 0x200B.
    // The others keep their zero values. info is the raw pointer and may outlive what it points
    // at, so tests compare it and do not follow it.
    struct Change {
        SInt32 code;
        ThresholdLevel level;        // 0x3000
        ThreshChangeRecord record;   // 0x3009, 0x200B
        void* info;
        // info takes no part in the comparison, since expected values built by Code, Update and
        // Thresh carry a null one. A test that cares which device was meant checks info itself.
        bool operator==(const Change& o) const {
            if (code != o.code) return false;
            if (code == 0x3000) return level == o.level;
            if (code == 0x3009 || code == 0x200B)
                return record.newLevel == o.record.newLevel && record.newReason == o.record.newReason &&
                       record.oldLevel == o.record.oldLevel && record.oldReason == o.record.oldReason &&
                       record.router == o.record.router;
            return true;
        }
    };
    void ProviderChanged(CCollaborator*, SInt32 code, void* info) override {
        // The question before each notification (may it go out?) belongs
        // to the notification tests.
        if (code == 0x3015) return;
        // The data behind info is copied during the call, so a later change of the device cannot
        // alter what was recorded.
        Change c{code, 0, {}, info};
        if (code == 0x3000) c.level = *static_cast<ThresholdLevel*>(info);
        if (code == 0x3009 || code == 0x200B) c.record = *static_cast<ThreshChangeRecord*>(info);
        itsChanges.push_back(c);
    }
    // Hands over the list and leaves it empty, so each expectation covers just the changes since
    // the last Take or Forget.
    std::vector<Change> Take() {
        std::vector<Change> c;
        c.swap(itsChanges);
        return c;
    }
    std::vector<Change> itsChanges;
};

Recorder::Change Code(SInt32 code) { return {code, 0, {}, nullptr}; }
Recorder::Change Update(ThresholdLevel level) { return {0x3000, level, {}, nullptr}; }
// The order is new level, new reason, old level, old reason, as in the record: Thresh(0x3009, 1,
// 5, 0, 0, d) is a move from OK to a warning with reason 5.
Recorder::Change Thresh(SInt32 code, ThresholdLevel nl, SInt16 nr, ThresholdLevel ol, SInt16 orr, CRouter* d) {
    return {code, 0, {nl, nr, ol, orr, d}, nullptr};
}

// Has to stand in the namespace of Recorder, because googletest finds a PrintTo through the
// namespace of its argument; elsewhere a failed comparison would print raw bytes.
void PrintTo(const Recorder::Change& c, std::ostream* os) {
    *os << std::hex << "0x" << c.code << std::dec;
    if (c.code == 0x3000) *os << " level " << c.level;
    if (c.code == 0x3009 || c.code == 0x200B)
        *os << " {" << c.record.newLevel << "," << c.record.newReason << "," << c.record.oldLevel << ","
            << c.record.oldReason << "}";
}

}  // namespace

namespace tqtest {
// The unnamed namespace is closed and tqtest opened just for this function: Notice belongs to
// tqtest, and googletest looks for its PrintTo there.
void PrintTo(const FakeUserList::Notice& n, std::ostream* os) {
    *os << "{user " << n.userID << ", event " << n.event << ", extra " << n.extra << "}";
}
}  // namespace tqtest

namespace {

// Three recorders see each event from different sides: itsDeviceChanges what a device tells its
// dependents, itsMapChanges what the map tells its own, and itsUsers what goes out to recipients.
// Tests set the verdict with Judge, drive the device with Receive (a poll answered) or
// TimerExpired (a poll lost), then take the records.
class CRouterTest : public tqtest::MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        // The map has to exist before a recorder can depend on it and before its script threshold
        // can be fetched. itsDeviceChanges gets its providers later, one for each UpDevice call.
        MakeMap();
        itsMapChanges = New<Recorder>(&Recorder::ICollaborator);
        itsMapChanges->DependUpon(itsMap);
        itsDeviceChanges = New<Recorder>(&Recorder::ICollaborator);
        itsScript = itsMap->GetTCPThresholds();
    }
    void TearDown() override {
        // The recorders go while the map they depend on still exists; the base fixture takes that
        // down afterwards.
        CObject::ForgetCObject(&itsDeviceChanges);
        CObject::ForgetCObject(&itsMapChanges);
        MapFixture::TearDown();
    }
    // A device judged by the map's script threshold, UP, with recipients
    // 1 (and 2) wanting every event, watched by itsDeviceChanges; every
    // record so far forgotten.
    MapDevice* UpDevice(const char* address = "10.0.0.1", bool twoUsers = false) {
        MapDevice* d = Add(address, kHTTP);
        // The threshold object is the map's, not the device's own, so a later Judge counts for
        // each device made here.
        EXPECT_EQ(d->GetThresh(), (CThresholdLevel*)itsScript);
        d->GetUserList()->AddUserFilter(1, {0x1FF, 0, 0, 0});
        if (twoUsers) d->GetUserList()->AddUserFilter(2, {0x1FF, 0, 0, 0});
        itsDeviceChanges->DependUpon(d);
        // The first answered poll takes the device from UNKNOWN to UP. What that broadcasts
        // reaches the recorders and is dropped by Forget, so a test starts with empty lists.
        EXPECT_TRUE(d->Receive(nullptr));
        Forget();
        return d;
    }
    void Forget() {
        itsDeviceChanges->Take();
        itsMapChanges->Take();
        itsUsers->itsNotices.clear();
    }
    std::vector<Notice> TakeNotices() {
        std::vector<Notice> n;
        n.swap(itsUsers->itsNotices);
        return n;
    }
    // Only sets what the shared script will answer. A device takes up the new level at its next
    // Receive, so a call without a poll after it changes no device.
    void Judge(ThresholdLevel level, SInt16 reason) {
        itsScript->SetThreshLevel(level);
        itsScript->SetThreshReason(reason);
    }

    Recorder* itsMapChanges = nullptr;
    Recorder* itsDeviceChanges = nullptr;
    CThresholdLevelScript* itsScript = nullptr;
};

using Changes = std::vector<Recorder::Change>;
using Notices = std::vector<Notice>;

TEST_F(CRouterTest, ThresholdChangesAreBroadcastOnceAndPollsAfterOnlyUpdate) {
    MapDevice* d = UpDevice();

    Judge(kThresholdWarning, 5);
    EXPECT_TRUE(d->Receive(nullptr));
    // A poll that moves the level sends the threshold record in place of the plain 0x3000 update,
    // never both. The map passes the same record on under its own code, 0x200B.
    EXPECT_EQ(itsDeviceChanges->Take(), (Changes{Thresh(0x3009, 1, 5, 0, 0, d)})) << "no 0x3000 in that poll";
    EXPECT_EQ(itsMapChanges->Take(), (Changes{Thresh(0x200B, 1, 5, 0, 0, d)}));
    EXPECT_EQ(TakeNotices(), (Notices{{1, kWarning, 0, d}}));
    EXPECT_EQ(itsMap->GetNumWarnings(), 1);

    EXPECT_TRUE(d->Receive(nullptr));
    EXPECT_EQ(itsDeviceChanges->Take(), (Changes{Update(1)}));
    EXPECT_TRUE(itsMapChanges->Take().empty()) << "the map is not told of a plain poll";
    EXPECT_TRUE(TakeNotices().empty());

    d->Acknowledge(MakeP("on it").data());
    // The threshold level is still 1; the acknowledgement only changes the status level that is
    // derived from it.
    EXPECT_EQ(d->GetStatusLevel(), CRouter::kLevelWarningAcked);
    EXPECT_EQ(itsDeviceChanges->Take(), (Changes{Code(0x300B)}));
    EXPECT_EQ(itsMapChanges->Take(), (Changes{Code(0x200D)}));
    EXPECT_EQ(TakeNotices(), (Notices{{1, kAck, 0, d}}));

    Judge(kThresholdOkay, 0);
    EXPECT_TRUE(d->Receive(nullptr));
    EXPECT_FALSE(d->IsAcknowledged()) << "a problem that went away takes its acknowledgement with it";
    EXPECT_EQ(itsDeviceChanges->Take(), (Changes{Thresh(0x3009, 0, 0, 1, 5, d)}));
    // The extra value of an OK notice is the threshold level that was left, here 1 for the
    // warning; for the other events in this test it is 0.
    EXPECT_EQ(TakeNotices(), (Notices{{1, kOK, 1, d}})) << "OK carries the level left";
    EXPECT_EQ(itsMap->GetNumWarnings(), 0);

    // Same level, new reason: only the reason moves.
    Judge(kThresholdAlarm, 2);
    EXPECT_TRUE(d->Receive(nullptr));
    Judge(kThresholdAlarm, 3);
    // The move to alarm with reason 2 is forgotten here, so what follows shows the second poll
    // alone. It has level 2 before and after, and so counts as a plain poll although the reason
    // went from 2 to 3.
    Forget();
    EXPECT_TRUE(d->Receive(nullptr));
    EXPECT_EQ(d->GetThreshReasonCode(), 3);
    EXPECT_EQ(itsDeviceChanges->Take(), (Changes{Update(2)}));
}

TEST_F(CRouterTest, ForcedLevelsAndTraps) {
    MapDevice* d = UpDevice();
    // These calls set the level without a poll and with reason 0. Each record's old level is the
    // new one of the record before it: 0 to 2, 2 to 1, 1 to 0. The OK notice therefore carries 1,
    // the warning just left, and not the alarm.
    d->InformStatusAlarm();
    d->InformStatusWarning();
    d->InformStatusOkay();
    EXPECT_EQ(itsDeviceChanges->Take(), (Changes{Thresh(0x3009, 2, 0, 0, 0, d), Thresh(0x3009, 1, 0, 2, 0, d),
                                                 Thresh(0x3009, 0, 0, 1, 0, d)}));
    EXPECT_EQ(TakeNotices(), (Notices{{1, kAlarm, 0, d}, {1, kWarning, 0, d}, {1, kOK, 1, d}}));
    d->InformTrap();
    EXPECT_EQ(itsDeviceChanges->Take(), (Changes{Code(0x3013)}));
    // Only the last entry is looked at, because the map's records of the three level changes above
    // were not taken and still precede it.
    EXPECT_EQ(itsMapChanges->Take().back(), Code(0x200F));
    EXPECT_EQ(TakeNotices(), (Notices{{1, kTrap, 0, d}}));
}

TEST_F(CRouterTest, AcknowledgementFollowsTheStatus) {
    Str255 message;
    UString::CopyPString(MakeP("known").data(), message);

    MapDevice* ok = UpDevice("10.0.0.1");
    ok->Acknowledge(message);
    EXPECT_FALSE(ok->IsAcknowledged()) << "nothing to acknowledge on an OK device";
    EXPECT_TRUE(itsDeviceChanges->Take().empty());
    EXPECT_TRUE(TakeNotices().empty());

    MapDevice* unknown = Add("10.0.0.2", kHTTP);
    unknown->Acknowledge(message);
    EXPECT_TRUE(unknown->IsAcknowledged());
    // No level stands for an acknowledged UNKNOWN device: the acknowledgement is kept, but the
    // status level stays UNKNOWN.
    EXPECT_EQ(unknown->GetStatusLevel(), CRouter::kLevelUnknown);

    // Acknowledged while DOWN, then back: the up notification goes out.
    MapDevice* d = UpDevice("10.0.0.3");
    // A poll that runs out turns an UP device DOWN at once. Its dependents get 0x3001 and the
    // map's get 0x2008, with no threshold record.
    d->TimerExpired();
    EXPECT_EQ(d->GetStatusLevel(), CRouter::kLevelDown);
    EXPECT_EQ(itsDeviceChanges->Take(), (Changes{Code(0x3001)}));
    EXPECT_EQ(itsMapChanges->Take(), (Changes{Code(0x2008)}));
    d->Acknowledge(message);
    EXPECT_EQ(d->GetStatusLevel(), CRouter::kLevelDownAcked);
    d->TimerExpired();
    EXPECT_EQ(itsDeviceChanges->Take(), (Changes{Code(0x300B), Update(0)})) << "still down: a plain update";
    EXPECT_TRUE(d->Receive(nullptr));
    EXPECT_EQ(d->GetStatusLevel(), CRouter::kLevelOK);
    // The second expiry sent no further down notice, since the device was DOWN already. The up
    // notice goes out although the outage had been acknowledged, so those who heard of the outage
    // also hear of its end.
    EXPECT_EQ(TakeNotices(), (Notices{{1, kDown, 0, d}, {1, kAck, 0, d}, {1, kUp, 0, d}}));
    Forget();

    // Preacknowledged while UP: the outage is covered and tells no one.
    d->Preacknowledge(message);
    EXPECT_EQ(itsDeviceChanges->Take(), (Changes{Code(0x300B)}));
    EXPECT_TRUE(itsMapChanges->Take().empty()) << "a preacknowledgement is not the map's business";
    d->TimerExpired();
    EXPECT_EQ(d->GetStatusLevel(), CRouter::kLevelDownAcked);
    EXPECT_TRUE(TakeNotices().empty());

    // Acknowledged DOWN turned UNKNOWN keeps it for the next outage.
    d->ResetStatusUnknown();
    // Being acknowledged outlives this reset, unlike the return to OK after a warning, which
    // clears it. That is why the next expiry gives an acknowledged outage again.
    EXPECT_EQ(d->GetStatusLevel(), CRouter::kLevelUnknown);
    EXPECT_TRUE(d->IsAcknowledged());
    d->GetAckMessage(message);
    EXPECT_EQ(P(message), "known");
    d->TimerExpired();
    EXPECT_EQ(d->GetStatusLevel(), CRouter::kLevelDownAcked);
    EXPECT_TRUE(TakeNotices().empty()) << "no down notification for a covered outage";
    d->Unacknowledge();
    EXPECT_EQ(TakeNotices(), (Notices{{1, kDown, 0, d}})) << "removing the acknowledgement tells the outage again";
}

TEST_F(CRouterTest, UnacknowledgingAnAlarmTellsEveryRecipientAgain) {
    MapDevice* d = UpDevice("10.0.0.1", true);
    // A reason and an acknowledgement are in place before Forget, so the lists below hold only
    // what Unacknowledge causes: one 0x300C to the dependents, one 0x200E from the map and an
    // alarm notice for each recipient.
    Judge(kThresholdAlarm, 1);
    EXPECT_TRUE(d->Receive(nullptr));
    d->Acknowledge(MakeP("x").data());
    Forget();
    d->Unacknowledge();
    EXPECT_EQ(d->GetStatusLevel(), CRouter::kLevelAlarm);
    EXPECT_EQ(itsDeviceChanges->Take(), (Changes{Code(0x300C)}));
    EXPECT_EQ(itsMapChanges->Take(), (Changes{Code(0x200E)}));
    EXPECT_EQ(TakeNotices(), (Notices{{1, kAlarm, 0, d}, {2, kAlarm, 0, d}}));
    d->Unacknowledge();
    EXPECT_TRUE(itsDeviceChanges->Take().empty()) << "nothing when not acknowledged";

    // One recipient that just became active hears the problem alone; an
    // OK device sends it nothing.
    d->NotifyNewlyActiveUser(2);
    EXPECT_EQ(TakeNotices(), (Notices{{2, kAlarm, 0, d}}));
    d->InformStatusOkay();
    Forget();
    // The level is checked at the time of the call: the same recipient that was told of the alarm
    // above is told nothing once the device is OK.
    d->NotifyNewlyActiveUser(2);
    EXPECT_TRUE(TakeNotices().empty());
}

TEST_F(CRouterTest, NotificationsGoOnlyToRecipientsThatWantThem) {
    MapDevice* d = UpDevice();
    // The trap bit is 256 and this filter is 3; they share no bit, so recipient 3 gets no trap
    // notice. Within each event recipients are told in the order they were added.
    d->GetUserList()->AddUserFilter(3, {kDown | kUp, 0, 0, 0});
    d->TimerExpired();
    EXPECT_TRUE(d->Receive(nullptr));
    d->InformTrap();
    EXPECT_EQ(TakeNotices(), (Notices{{1, kDown, 0, d}, {3, kDown, 0, d}, {1, kUp, 0, d}, {3, kUp, 0, d},
                                  {1, kTrap, 0, d}}));
}

// A device that never got a notification list (its initialiser was not
// IRouter's) sends no notification but still tells its map.
class BareDevice : public CRouter {
public:
    // Goes straight to INode and so skips IRouter, the step that would give the device its
    // notification list.
    void IBareDevice(CNodeList* list) { INode(list); }

protected:
    ~BareDevice() override = default;
};

TEST_F(CRouterTest, ADeviceWithoutNotificationListSendsNone) {
    // The device is set up with the map's own node list, so the map hears of it even though it was
    // not made by Add.
    BareDevice* d = New<BareDevice>(&BareDevice::IBareDevice, itsMap->GetNodeList());
    EXPECT_TRUE(d->Receive(nullptr));
    d->TimerExpired();
    d->InformTrap();
    EXPECT_TRUE(itsUsers->itsNotices.empty());
    auto changes = itsMapChanges->Take();
    EXPECT_EQ(changes.back(), Code(0x200F));
    d->Dispose();
}

// How to bring a device into one state and what it then reports. level is the threshold level the
// script answers, 0 to 2; expected is the status level, 1 to 8, which combines status, threshold
// and acknowledgement.
struct LevelCase {
    const char* what;
    SInt16 status;
    ThresholdLevel level;
    bool acked;
    SInt16 expected;
    const char* name;
    const char* condition;
};

TEST_F(CRouterTest, StatusLevelsNamesAndConditions) {
    // The rows climb through the eight levels in order, and an acknowledged problem ranks just
    // below the same problem unacknowledged. The condition is the threshold's reason only for
    // warnings and alarms; otherwise it names the status, though each device carries the reason
    // "disk full".
    const LevelCase cases[] = {
        {"unknown", kNodeUnknown, 0, false, 1, "Unknown", "Unknown"},
        {"ok", kNodeUp, 0, false, 2, "OK", "OK"},
        {"warning acked", kNodeUp, 1, true, 3, "Warning (ACK'd)", "disk full"},
        {"warning", kNodeUp, 1, false, 4, "Warning", "disk full"},
        {"alarm acked", kNodeUp, 2, true, 5, "Alarm (ACK'd)", "disk full"},
        {"alarm", kNodeUp, 2, false, 6, "Alarm", "disk full"},
        {"down acked", kNodeDown, 0, true, 7, "Down (ACK'd)", "Down"},
        {"down", kNodeDown, 0, false, 8, "Down", "Down"},
    };
    int n = 0;
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.what);
        MapDevice* d = Add(("10.0.2." + std::to_string(++n)).c_str(), kHTTP);
        d->itsReason = "disk full";
        // The order matters: the script must be set before the poll that reads it, an UNKNOWN
        // device must not be polled at all, a DOWN one is polled and then expires, and the
        // acknowledgement comes last because an OK device would ignore it.
        Judge(c.level, 9);
        if (c.status != kNodeUnknown) {
            EXPECT_TRUE(d->Receive(nullptr));
        }
        if (c.status == kNodeDown) d->TimerExpired();
        if (c.acked) d->Acknowledge(MakeP("ack").data());
        EXPECT_EQ(d->GetStatusLevel(), c.expected);
        Str255 text;
        d->GetStatusLevelStr(text);
        EXPECT_EQ(P(text), c.name);
        d->GetStatusLevelCondition(text);
        EXPECT_EQ(P(text), c.condition);
        // Looks at the threshold level alone, so an acknowledged warning or alarm is still above
        // it, while a DOWN device with level 0 is not.
        EXPECT_EQ(d->IsAboveThreshold(), c.level > 0);
    }
}

TEST_F(CRouterTest, DisposalCountsOnlyWhileBroadcasting) {
    MapDevice* down1 = UpDevice("10.0.0.1");
    MapDevice* warn1 = UpDevice("10.0.0.2");
    MapDevice* down2 = UpDevice("10.0.0.3");
    MapDevice* warn2 = UpDevice("10.0.0.4");
    // The two outages come before Judge sets the warning, and only the other two devices are
    // polled after it. That gives two devices counted as down and two as warnings, none as both.
    down1->TimerExpired();
    down2->TimerExpired();
    Judge(kThresholdWarning, 1);
    EXPECT_TRUE(warn1->Receive(nullptr));
    EXPECT_TRUE(warn2->Receive(nullptr));
    ASSERT_EQ(itsMap->GetNumDown(), 2);
    ASSERT_EQ(itsMap->GetNumWarnings(), 2);
    Forget();

    // Replaced by another kind: the counts pass to the successor.
    down1->SetBroadcastOn(FALSE);
    warn1->SetBroadcastOn(FALSE);
    down1->Dispose();
    warn1->Dispose();
    EXPECT_EQ(itsMap->GetNumDown(), 2);
    EXPECT_EQ(itsMap->GetNumWarnings(), 2);
    EXPECT_TRUE(itsMapChanges->Take().empty());

    down2->Dispose();
    warn2->Dispose();
    EXPECT_EQ(itsMap->GetNumDown(), 1);
    EXPECT_EQ(itsMap->GetNumWarnings(), 1);
    auto changes = itsMapChanges->Take();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].code, 0x2003);
    // The device is gone by now; only the pointer value is compared.
    EXPECT_EQ(changes[0].info, down2);
    EXPECT_EQ(changes[1].info, warn2);
    EXPECT_EQ(itsDeviceChanges->Take().back(), Code(0x3005));
}

// Traps on the map's tick clock, also across the counter's wrap.
template <UInt32 kStart>
struct StartTick {
    StartTick() { tqtest::MapFixture::sStartTick = kStart; }
};

// Bases are built in the order they are listed, so StartTick sets the start tick before any part
// of the map fixture exists. Listed second, it would come too late for anything the fixture reads
// while being built.
template <UInt32 kStart>
class TrapTest : private StartTick<kStart>, public CRouterTest {
protected:
    void SetUp() override {
        CRouterTest::SetUp();
        UMIB::Initialize();
        itsSocket = New<CNullSocket>(&CNullSocket::INullSocket);
    }
    void TearDown() override {
        CObject::ForgetCObject(&itsSocket);
        UMIB::Destroy();
        CRouterTest::TearDown();
        // The start tick is static and shared with the other map tests; left at a value near the
        // wrap it would move their clocks too.
        tqtest::MapFixture::sStartTick = 0;
    }
    // Puts a v1 trap of that generic number in the shared packet.
    void LoadTrap(SInt32 generic) {
        USNMPWriter::BeginTrapMessage(RSNMPObjectID("1.3.6.1.4.1.9.1"), generic, generic == 6 ? 17 : 0);
        USNMPWriter::AddVariable(RSNMPObjectID("1.3.6.1.2.1.2.2.1.1.3"), 3);
        // On the way in this is the room in the buffer, on the way out the number of bytes
        // written.
        SInt32 length = USNMPWriter::kPktBufferSize;
        ASSERT_EQ(USNMPWriter::EncodePacket(USNMPWriter::GetPacketBuffer(), &length), 0);
        // Copied out of the shared packet buffer into a member, because the reader is pointed at
        // these bytes and ReceiveTrap, called later with only a socket, takes the trap from the
        // reader.
        itsTrap.assign(USNMPWriter::GetPacketBuffer(), USNMPWriter::GetPacketBuffer() + length);
        // Received from its own agent (this machine's address), so the
        // text names no forwarding host.
        ASSERT_EQ(USNMPReader::SpecifyTrap(0x0A000001, itsTrap.data(), SInt32(itsTrap.size())), 0);
        // The first pass, with an arbitrary sender, serves only to learn the agent address the
        // trap carries; the second names that address as the sender.
        const UInt32 agent = USNMPReader::GetTrapAgentIPAddress();
        ASSERT_EQ(USNMPReader::SpecifyTrap(agent, itsTrap.data(), SInt32(itsTrap.size())), 0);
    }
    // One turn; a poll cycle that started is answered at once.
    void Turn(MapDevice* d, UInt32 tick) {
        // A new cycle shows as a changed count. Answering it in the same turn keeps the device
        // from timing out, which would mix an outage into the trap counts.
        UInt32 before = d->itsCyclesStarted;
        TurnAt(tick);
        if (d->itsCyclesStarted != before) {
            EXPECT_TRUE(d->Receive(nullptr));
        }
    }
    void Run() {
        MapDevice* d = Add("10.0.0.1", kPing);
        d->GetUserList()->AddUserFilter(1, {kTrap, 0, 0, 0});
        // Long enough that the regular schedule adds no cycle within the 6000 ticks of this test,
        // so each cycle after the first is owed to a trap.
        itsMap->SetPollingInterval(600);
        Turn(d, 0);
        ASSERT_EQ(d->itsCyclesStarted, 1u);
        Forget();

        LoadTrap(6);
        // Ten traps at ticks 60, 180 and so on up to 1140, each followed by a turn one tick later.
        // The first starts cycle 2 at once; the other nine only leave the pending mark.
        for (UInt32 i = 0; i < 10; i++) {
            Turn(d, 60 + 120 * i);
            EXPECT_TRUE(d->ReceiveTrap(itsSocket));
            Turn(d, 61 + 120 * i);
            EXPECT_EQ(d->itsCyclesStarted, 2u) << "trap " << i << ": only the first forces a poll";
        }
        EXPECT_TRUE(d->HasAttribute(CRouter::kAttrTrapPending));
        // The hold-off ends between ticks 1859 and 1861, about 1800 after the first trap at 60.
        // Later traps do not extend it: counted from the last one at 1140 it would end near 2940.
        Turn(d, 1859);
        EXPECT_EQ(d->itsCyclesStarted, 2u);
        Turn(d, 1861);  // the hold-off has passed: the owed poll starts next turn
        Turn(d, 1862);
        EXPECT_EQ(d->itsCyclesStarted, 3u) << "one more poll when the hold-off ends";
        EXPECT_FALSE(d->HasAttribute(CRouter::kAttrTrapPending));
        Turn(d, 4000);
        EXPECT_EQ(d->itsCyclesStarted, 3u);
        // Polls are held back, traps are not: all ten reach the recipient and the map, though they
        // caused only two polls.
        EXPECT_EQ(itsUsers->itsNotices.size(), 10u);
        size_t trapsTold = 0;
        for (const Recorder::Change& c : itsMapChanges->Take()) trapsTold += c.code == 0x200F;
        EXPECT_EQ(trapsTold, 10u);
        Str255 text;
        d->GetLastTrapMessage(text);
        EXPECT_EQ(P(text), "1.3.6.1.4.1.9.1 (17)  { \"NULL\" }");

        // An authentication failure is recorded and told, and polls nothing.
        Forget();
        LoadTrap(4);
        // Only the clock is set, without a turn, so the trap is received exactly at this tick. The
        // expected time divides by 60 because there are 60 ticks to a second.
        itsTicks.Set(4100);
        EXPECT_TRUE(d->ReceiveTrap(itsSocket));
        EXPECT_EQ(d->GetLastTrapTime().GetSeconds(), kDate0 + itsTicks.At(4100) / 60);
        Turn(d, 4101);
        // More than 1800 ticks after the trap, so a poll owed from a hold-off would have started
        // by now.
        Turn(d, 6000);
        EXPECT_EQ(d->itsCyclesStarted, 3u);
        EXPECT_EQ(TakeNotices(), (Notices{{1, kTrap, 0, d}}));
        EXPECT_FALSE(d->HasAttribute(CRouter::kAttrTrapPending));
    }

    CNullSocket* itsSocket = nullptr;
    std::vector<unsigned char> itsTrap;
};

using TrapsFromZero = TrapTest<0>;
using TrapsAcrossTheWrap = TrapTest<0xFFFFFF00>;
TEST_F(TrapsFromZero, ABurstForcesOnePollNowAndOneWhenTheHoldOffEnds) { Run(); }
// Starts 256 ticks before the counter wraps: the traps at 60 and 180 come before the wrap, the one
// at 300 and the rest after it. Comparing ticks directly instead of by difference would fail here.
TEST_F(TrapsAcrossTheWrap, ABurstForcesOnePollNowAndOneWhenTheHoldOffEnds) { Run(); }

TEST_F(CRouterTest, TrapTextsLoseTheirControlBytes) {
    MapDevice* d = Add("10.0.0.1");
    // The return, the 0x01 and the 0x7F each become one space, so the text keeps its length and
    // ends in two spaces and the dot.
    d->SetLastTrapMessage(MakeP("line\rtwo\x01\x7f.").data());
    Str255 text;
    d->GetLastTrapMessage(text);
    EXPECT_EQ(P(text), "line two  .");
}

// A record that counts its resets.
class CountingRecord : public CNetAttribute {
public:
    void Reset() override { itsResets += 1; }
    int itsResets = 0;

protected:
    ~CountingRecord() override = default;
};

TEST_F(CRouterTest, ResetStatsReachesEveryRecordAndChartSetsAreFoundByCode) {
    MapDevice* d = UpDevice();
    auto* a = New<CountingRecord>(&CountingRecord::INetAttribute, FourCC("Aaaa"));
    auto* b = New<CountingRecord>(&CountingRecord::INetAttribute, FourCC("Bbbb"));
    d->AddNetAttribute(a);
    d->AddNetAttribute(b);
    // An outage and the poll answered in UpDevice come before the reset, so the packet count that
    // must be zero afterwards had something to lose.
    d->TimerExpired();
    d->ResetStats();
    EXPECT_EQ(a->itsResets, 1);
    EXPECT_EQ(b->itsResets, 1);
    EXPECT_EQ(d->GetStats().itsPktsReceived, 0u);

    CStripChartDataList* charts = d->GetChartDataList();
    ASSERT_NE(charts, nullptr);
    tqtest::TempDir dir;
    const XFile file(dir.File("set").c_str());
    auto* aval = New<CStripChartData>(&CStripChartData::IStripChartData, FourCC("Aval"), &file);
    auto* loss = New<CStripChartData>(&CStripChartData::IStripChartData, FourCC("PkLs"), &file);
    charts->Append(aval);
    charts->Append(loss);
    // The set looked for was appended second, so a search that just took the first one would fail;
    // a code that no set has gives null.
    EXPECT_EQ(charts->FindDataSet(FourCC("PkLs")), loss);
    EXPECT_EQ(charts->FindDataSet(FourCC("BiRt")), nullptr);
    // The device disposes its sets with itself (the leak check sees it).
}

}  // namespace
