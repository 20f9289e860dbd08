/*
 * Drives a device's list of notification recipients through events and time, and checks who is
 * told what and when. Event hands a message to the list, which delivers it at once, queues it, or
 * lets it replace or cancel a queued one; PollAt then moves the clock and lets due entries go.
 * Deliveries arrive at a recording user list installed as gUserList, and Take empties that record,
 * so each check sees just what came since the last one. The remaining tests cover the stored form
 * of the list and its editing.
 */
#include "CDeviceUserList.h"

#include <gtest/gtest.h>

#include "CDeviceNotifyQueue.h"
#include "CHandleStream.h"
#include "CInternetDispatcher.h"
#include "CUserMessage.h"
#include "support/LineRecorder.h"
#include "support/MapFixture.h"

using tqtest::P;

namespace {

// Every delivery with its send counts: "user event count/max".
class CountingUsers : public tqtest::FakeUserList {
public:
    // The texts are read during the call and kept as strings, because the message belongs to the
    // sender. Both records grow together, so the same index in itsSent and itsTexts means the same
    // delivery.
    void NotifyByUserID(UInt32 userID, CUserMessage* message) override {
        Str255 event, count, max;
        message->GetEventMessage(event);
        message->GetSendCount(count);
        message->GetMaxSendCount(max);
        itsSent.push_back(std::to_string(userID) + " " + P(event) + " " + P(count) + "/" + P(max));
        Str255 name, location;
        message->GetDeviceName(name);
        message->GetSysLocation(location);
        CHandleStream* comment = CHandleStream::OpenOutputStream(nullptr, 64);
        message->WriteUserComment(comment);
        Handle bytes = comment->GetStreamHandle();
        // The comment's length comes from the handle's size, as the stream writes no terminator to
        // rely on. The bytes are copied before the stream that holds them is disposed of.
        itsTexts.push_back(P(name) + "|" + P(location) + "|" + std::string(*bytes, size_t(XGetHandleSize(bytes))) +
                           (message->IsFrozen() ? "" : " (live)"));
        comment->Dispose();
    }
    // In name order, as the real list keeps them.
    SInt32 GetUserCount() override { return SInt32(itsUsers.size()); }
    // Positions count from 1 and are not checked: n must lie between 1 and GetUserCount(). With
    // Ann and Bea, 2 steps once and gives Bea's ID.
    UInt32 GetUserIDAt(SInt32 n) override {
        auto it = itsUsers.begin();
        std::advance(it, n - 1);
        return it->second;
    }
    std::vector<std::string> itsSent;
    // Each delivery's name, location and comment.
    std::vector<std::string> itsTexts;

protected:
    ~CountingUsers() override = default;
};

// A map vertex that vetoes notifications of a device it cannot reach.
class Veto : public CCollaborator {
public:
    // The veto is an answer through the info pointer: its byte is set to 1 and the list then drops
    // the message. The provider is cast to a device unchecked, so a Veto may depend on devices
    // only.
    void ProviderChanged(CCollaborator* provider, SInt32 code, void* info) override {
        if (code != 0x3015 || !itsBlock) return;
        *static_cast<UInt8*>(info) = 1;
        Str255 name;
        static_cast<CRouter*>(provider)->GetNickName(name);
        // The event name is fixed, so the line says Down even when an alarm is what was blocked.
        gInternetDispatcher->CustomLogPrintf("ntfy"_p, "Notification blocked for \"%#s: %#s\" event.", name, "Down"_p);
    }
    Boolean itsBlock = FALSE;

protected:
    ~Veto() override = default;
};

class CDeviceUserListTest : public tqtest::MapFixture {
protected:
    // The recording list is installed before the map and its device exist, so they work with it
    // from the start.
    void SetUp() override {
        MapFixture::SetUp();
        itsCounting = New<CountingUsers>(&CountingUsers::IUserList);
        itsCounting->itsUsers = {{"Ann", 1}, {"Bea", 2}};
        gUserList = itsCounting;
        MakeMap();
        itsDevice = Add("127.0.0.8", kPing, "sw");
        itsList = itsDevice->GetUserList();
    }
    // The map goes first, while its devices can still reach the recording list. The global is then
    // pointed back at the base fixture's list before the recording one is released, so it does not
    // dangle.
    void TearDown() override {
        CObject::ForgetCObject(&itsMap);
        gUserList = itsUsers;
        CObject::ForgetCObject(&itsCounting);
        MapFixture::TearDown();
    }
    // The test gives up its message right after Notify, so a pending entry has to hold on to what
    // it needs by itself.
    void Event(UInt16 event, SInt16 extra = 0) {
        CUserMessage* m = New<CUserMessage>(&CUserMessage::IUserMessage, event, itsDevice, extra);
        itsList->Notify(m);
        m->Dispose();
    }
    // The deliveries of a poll at `second` after the start.
    std::vector<std::string> PollAt(UInt32 second) {
        // The clock counts 60 ticks a second. Widening before the multiplication keeps large
        // seconds from wrapping in 32 bits.
        itsTicks.Set(UInt64(second) * 60);
        itsList->Poll(itsDevice);
        return Take();
    }
    std::vector<std::string> Take() {
        std::vector<std::string> sent;
        sent.swap(itsCounting->itsSent);
        return sent;
    }
    using Sent = std::vector<std::string>;

    CountingUsers* itsCounting = nullptr;
    CRouter* itsDevice = nullptr;
    CDeviceUserList* itsList = nullptr;
};

TEST_F(CDeviceUserListTest, ADelayedDownGoesOutOnceWhenDue) {
    // The filter's fields are the events, the seconds between repeats, the delay in seconds and
    // the number of repeats. Here a down waits 300 seconds and goes out once: not at 299, but at
    // 300.
    itsList->AddUserFilter(1, RUserFilter{CUserMessage::kEventDown, 0, 300, 0});
    Event(CUserMessage::kEventDown);
    EXPECT_TRUE(Take().empty());
    EXPECT_TRUE(PollAt(299).empty());
    EXPECT_EQ(PollAt(300), (Sent{"1 Down 1/1"}));
    EXPECT_EQ(itsList->GetQueue()->GetNumEntries(), 0);
    EXPECT_TRUE(PollAt(900).empty());
}

// Through the map: a device that queued a notification is on its node
// list's round until the notification went out, and then off it.
TEST_F(CDeviceUserListTest, AQueuedNotificationGoesOutThroughTheNodeListsRound) {
    itsList->AddUserFilter(1, RUserFilter{CUserMessage::kEventDown, 0, 300, 0});
    // This goes through the device and not straight to its list, since the device is what enters
    // itself on the node list's round.
    itsDevice->NotifyUser(CUserMessage::kEventDown, 0, 0);
    EXPECT_TRUE(itsDevice->HasPendingNotifications());
    auto roundAt = [this](UInt32 second) {
        itsTicks.Set(UInt64(second) * 60);
        itsMap->GetNodeList()->PollNotifyQueue();
        return Take();
    };
    EXPECT_TRUE(roundAt(299).empty());
    EXPECT_EQ(roundAt(301), (Sent{"1 Down 1/1"}));
    EXPECT_FALSE(itsDevice->HasPendingNotifications());
    EXPECT_TRUE(roundAt(900).empty());
}

// Pending copies go out with the device's texts at the time they fall due,
// every due entry alike, and frozen.
TEST_F(CDeviceUserListTest, DueEntriesCarryTheDevicesCurrentTexts) {
    itsList->AddUserFilter(1, RUserFilter{CUserMessage::kEventDown, 0, 300, 0});
    itsList->AddUserFilter(2, RUserFilter{CUserMessage::kEventDown, 0, 300, 0});
    itsDevice->SetUserCommentAsStr255X("old"_p);
    Event(CUserMessage::kEventDown);
    itsDevice->SetUserDefinedName("core switch"_p);
    itsDevice->SetSysText(CRouter::kSysLocation, "rack 4"_p);
    itsDevice->SetUserCommentAsStr255X("moved\rto hall B"_p);
    EXPECT_EQ(PollAt(300).size(), 2u);
    // Neither "old" nor the first name appears, although both were current when the event was
    // queued. A message that was not frozen would end in " (live)".
    EXPECT_EQ(itsCounting->itsTexts, (Sent{"core switch|rack 4|moved\rto hall B", "core switch|rack 4|moved\rto hall B"}));
}

TEST_F(CDeviceUserListTest, RepeatsCountUpToTheirNumber) {
    // Two repeats come on top of the first delivery, hence a maximum of 3: at 0, 600 and 1200
    // seconds. The third empties the queue.
    itsList->AddUserFilter(1, RUserFilter{CUserMessage::kEventDown, 600, 0, 2});
    Event(CUserMessage::kEventDown);
    EXPECT_EQ(Take(), (Sent{"1 Down 1/3"}));
    EXPECT_TRUE(PollAt(599).empty());
    EXPECT_EQ(PollAt(600), (Sent{"1 Down 2/3"}));
    EXPECT_EQ(PollAt(1200), (Sent{"1 Down 3/3"}));
    EXPECT_TRUE(PollAt(1800).empty());
    EXPECT_EQ(itsList->GetQueue()->GetNumEntries(), 0);
}

TEST_F(CDeviceUserListTest, EndlessRepeatsStopAtTheRecovery) {
    // A repeat count of 0xFFFF means no limit, so only another event can end the series.
    itsList->AddUserFilter(1, RUserFilter{CUserMessage::kEventDown | CUserMessage::kEventUp, 60, 0, 0xFFFF});
    Event(CUserMessage::kEventDown);
    EXPECT_EQ(Take(), (Sent{"1 Down 1/UNLIMITED"}));
    EXPECT_EQ(PollAt(60), (Sent{"1 Down 2/UNLIMITED"}));
    Event(CUserMessage::kEventUp);
    EXPECT_EQ(Take(), (Sent{"1 Up 1/1"})) << "the down went out, so the up does, and ends its repeats";
    EXPECT_TRUE(PollAt(600).empty());
}

TEST_F(CDeviceUserListTest, AnUpInsideTheDelayCancelsSilently) {
    // The up comes at 60 seconds, well inside the 600 of the delay. The user never heard of the
    // down, so the up is withheld too.
    itsList->AddUserFilter(1, RUserFilter{CUserMessage::kEventDown | CUserMessage::kEventUp, 0, 600, 0});
    Event(CUserMessage::kEventDown);
    PollAt(60);
    Event(CUserMessage::kEventUp);
    EXPECT_TRUE(Take().empty());
    EXPECT_TRUE(PollAt(3600).empty());
}

TEST_F(CDeviceUserListTest, LaterEventsReplaceOrCancelWhatIsPending) {
    const UInt16 kDown = CUserMessage::kEventDown, kAlarm = CUserMessage::kEventAlarm, kOK = CUserMessage::kEventOK,
                 kWarning = CUserMessage::kEventWarning, kTrap = CUserMessage::kEventTrap;
    // User 1 follows the device's state without wanting warnings, and user 2 wants traps only, so
    // one event can be wanted by one and unwanted by the other.
    itsList->AddUserFilter(1, RUserFilter{UInt16(kDown | kAlarm | kOK), 0, 300, 0});
    itsList->AddUserFilter(2, RUserFilter{kTrap, 0, 300, 0});
    Event(kDown);
    Event(kAlarm);
    EXPECT_EQ(itsList->GetQueue()->FindEntry(1)->message->GetEvent(), kAlarm) << "the alarm replaces the down";
    EXPECT_EQ(PollAt(300), (Sent{"1 Alarm 1/1"}));
    // OK after an alarm that went out, for a filter with OK and Alarm: at
    // once (mask 12).
    Event(kOK, 2);
    EXPECT_EQ(Take(), (Sent{"1 OK 1/1"}));
    // OK after a warning it does not want: the pending entry goes.
    Event(kAlarm);
    // The second argument tells what the OK follows: 1 for a warning, 2 for an alarm as above. The
    // filter has no Warning, so this OK is not sent, yet it still clears the queued alarm.
    Event(kOK, 1);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(itsList->GetQueue()->GetNumEntries(), 0);
    // An unwanted event cancels the pending device event; an unwanted trap
    // cancels nothing; a wanted trap goes at once, uncounted.
    Event(kDown);
    Event(kTrap);
    // User 2's delay of 300 seconds does not hold the trap back.
    EXPECT_EQ(Take(), (Sent{"2 TRAP 0/UNLIMITED"}));
    EXPECT_NE(itsList->GetQueue()->FindEntry(1), nullptr);
    Event(kWarning);
    EXPECT_EQ(itsList->GetQueue()->FindEntry(1), nullptr);
}

TEST_F(CDeviceUserListTest, AVetoedMessageQueuesAndCancelsNothing) {
    // The veto logs through the global dispatcher, so one must exist before an event is blocked,
    // and the recorder has to depend on it to see the line.
    CInternetDispatcher* dispatcher = New<CInternetDispatcher>(&CInternetDispatcher::IInternetDispatcher);
    gInternetDispatcher = dispatcher;
    Veto* veto = New<Veto>(&Veto::ICollaborator);
    veto->DependUpon(itsDevice);
    auto* lines = New<tqtest::LineRecorder>(&tqtest::LineRecorder::ICollaborator);
    lines->DependUpon(dispatcher);
    itsList->AddUserFilter(1, RUserFilter{CUserMessage::kEventDown | CUserMessage::kEventAlarm, 0, 300, 0});
    Event(CUserMessage::kEventDown);
    veto->itsBlock = TRUE;
    Event(CUserMessage::kEventAlarm);
    // Without the veto the alarm would have replaced the queued down, as this filter wants both.
    EXPECT_EQ(itsList->GetQueue()->FindEntry(1)->message->GetEvent(), CUserMessage::kEventDown);
    ASSERT_EQ(lines->itsLines.size(), 1u);
    EXPECT_NE(lines->itsLines[0].find("Notification blocked for \"127.0.0.8: Down\" event."), std::string::npos);
    // The veto is still on here: it stops a new message from entering, not a queued one from going
    // out.
    EXPECT_EQ(PollAt(300), (Sent{"1 Down 1/1"}));
    // The two followers go before the dispatcher, and the global is cleared before its object is
    // disposed of.
    lines->Dispose();
    veto->Dispose();
    gInternetDispatcher = nullptr;
    dispatcher->Dispose();
}

TEST_F(CDeviceUserListTest, AHugeDelayNeverWrapsToNow) {
    itsList->AddUserFilter(1, RUserFilter{CUserMessage::kEventDown, 0, 0xFFFFFFFF, 0});
    Event(CUserMessage::kEventDown);
    EXPECT_TRUE(Take().empty());
    EXPECT_TRUE(PollAt(86400).empty());
    // The due time stops at a ceiling. One second after the start, a plain 32-bit sum with this
    // delay would give 0 and be due at once.
    EXPECT_EQ(itsList->GetQueue()->FindEntry(1)->due, 0xFFFFFFFEu);
}

TEST_F(CDeviceUserListTest, StoredItemsRoundTripAndHostileOnesAreRefused) {
    itsList->AddUserFilter(1, RUserFilter{0x0105, 60, 300, 3});
    itsList->AddUserFilter(9, RUserFilter{0x0001, 0, 0, 0});
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 256);
    itsList->Save(out);
    Handle h = out->GetStreamHandle();
    // After the count of 2, each item takes 14 bytes: events, repeat interval, user ID, delay and
    // repeat count. One more byte follows the last item.
    EXPECT_EQ(tqtest::Hex(std::string(*h, size_t(XGetHandleSize(h)))),
              "00000002" "0105003c000000010000012c0003" "00010000000000090000000000" "00");
    CDeviceUserList* back = New<CDeviceUserList>(&CDeviceUserList::IDeviceUserList);
    CHandleStream* in = CHandleStream::OpenInputStream(h, 256);
    {
        tqtest::CapturingDebug debug;
        back->Load(in, nullptr);
        // Only users 1 and 2 exist, so the item for 9 is dropped while loading and one item is
        // left.
        EXPECT_NE(debug.itsText.find("Deleting non-existent user - 9"), std::string::npos);
    }
    ASSERT_EQ(back->GetNumUsers(), 1);
    EXPECT_EQ(back->NthUserID(1), 1u);
    EXPECT_EQ(back->NthUserDelay(1), 300u);
    EXPECT_EQ(back->NthUserRetry(1), 60);
    EXPECT_EQ(back->NthUserCount(1), 3);
    // Both streams share the output stream's handle, so the reader is disposed of first.
    in->Dispose();
    out->Dispose();
    // A count the stream cannot hold fails before anything is read.
    const std::string hostile("\x7F\xFF\xFF\xFF" "\x01\x05\x00\x3c\x00\x00\x00\x01\x00\x00\x01\x2c\x00\x03", 18);
    Handle bad = XNewHandle(hostile.data(), SInt32(hostile.size()));
    in = CHandleStream::OpenInputStream(bad, 256);
    // The count claims 0x7FFFFFFF items where the 14 bytes after it hold one. The failed load also
    // leaves the list empty, without the item loaded before.
    EXPECT_XTHROW(back->Load(in, nullptr), kStreamErrBadData);
    EXPECT_EQ(back->GetNumUsers(), 0);
    in->Dispose();
    // An input stream leaves its handle to the caller, so the test frees it.
    XDisposeHandle(bad);
    back->Dispose();
}

TEST_F(CDeviceUserListTest, EditingItemsAndFollowingTheRecipients) {
    itsList->SetUserFilter(1, RUserFilter{CUserMessage::kEventDown, 0, 0, 0});
    itsList->SetUserFilter(2, RUserFilter{});
    EXPECT_EQ(itsList->GetNumUsers(), 1) << "an empty item is not added";
    EXPECT_TRUE(itsList->DupUserFilter(1, 2));
    EXPECT_EQ(itsList->GetNumUsers(), 2);
    itsList->SetUserFilter(2, RUserFilter{});
    EXPECT_EQ(itsList->GetNumUsers(), 1) << "an empty item deletes";
    // Synchronizing gives each known user an item, so Bea is back with an empty one. Until
    // RemoveUnnecessaryUsers, emptied items stay in place; that call then drops both, as neither
    // holds an event.
    itsList->SynchronizeUserList();
    EXPECT_EQ(itsList->GetNumUsers(), 2);
    itsList->SetUserFilter(1, RUserFilter{});
    EXPECT_EQ(itsList->GetNumUsers(), 2) << "not while synchronized";
    itsList->RemoveUnnecessaryUsers();
    EXPECT_EQ(itsList->GetNumUsers(), 0);
    Str255 name;
    // Adding takes a null filter and an ID that no user has; the name lookup then answers with a
    // fixed text.
    itsList->AddUserFilter(77, nullptr);
    itsList->NthUserName(1, name);
    EXPECT_EQ(P(name), "** No User **");
}

}  // namespace
