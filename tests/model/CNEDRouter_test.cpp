// CAMar devices reading their replies: links with their networks, traffic
// and labels, refused replies, and the screamer notifications; replies are
// handed to the device as the map hands on a datagram.
#include "CNEDRouter.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "CDeviceUserList.h"
#include "CInternet.h"
#include "CLink.h"
#include "CLinkAddr.h"
#include "CListOfLinks.h"
#include "CNetwork.h"
#include "CUserMessage.h"
#include "SKNodeAddr.h"
#include "support/MapFixture.h"
#include "support/NedReply.h"
#include "support/SocketTestSupport.h"

namespace {

using tqtest::MakeP;
using tqtest::NedLinkRecord;
using tqtest::NedReply;
using tqtest::P;

// The device under test is the real class, added to the map in the normal way; the datagrams are
// made up. Replies go through Receive, so parsing, link updates and the threshold test run
// together.
class NEDRouterTest : public tqtest::MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        // Registered before AddRouter runs, so that the map gets a real CNEDRouter for this probe
        // type. Otherwise the cast below would give NULL and the setup would stop.
        itsProbes->itsKinds[kCampus] = &CNEDRouter::Alloc;
        MakeMap();
        SKNodeAddr addr;
        SInt16 error = 0;
        ASSERT_TRUE(addr->SpecifyAddress("Node 5"_p, &error));
        itsDevice = dynamic_cast<CNEDRouter*>(itsMap->AddRouter(RProbeTypeID(kCampus), addr, "camar1"_p, 0));
        ASSERT_NE(itsDevice, nullptr);
        itsDevice->SetUserDefinedName("camar1"_p);
        // One socket object serves the whole test; Reply loads it with new bytes each time.
        itsSock = New<tqtest::HeldDatagram>(&tqtest::HeldDatagram::IHeldDatagram, CSocket::kATDDPSocket, SInt32(0));
    }
    void TearDown() override {
        CObject::ForgetCObject(&itsSock);
        MapFixture::TearDown();
    }
    // The reply bytes from node 5.255, socket 0x22, as the device takes them
    // (parse, then the update and its threshold test).
    bool Reply(const std::string& bytes, UInt16 ddpType = CNEDRouter::kReplyDDPType) {
        itsSock->Hold(0x0005FF22, ddpType, bytes, FALSE);
        return itsDevice->Receive(itsSock);
    }
    // Each link as (label, networks, addresses, type, speed, description).
    typedef std::tuple<std::string, std::vector<std::string>, std::string, SInt16, UInt32, std::string> LinkRow;
    // Turns the links into plain rows in the order of the device's list, so that a test can
    // compare a whole reply at once. A link without a network gives an empty list of networks, and
    // several addresses are joined with spaces.
    std::vector<LinkRow> Links() {
        std::vector<LinkRow> rows;
        for (SInt32 n = 1; n <= itsDevice->GetNumLinks(); ++n) {
            CLink* link = itsDevice->GetLinks()->NthLink(n);
            Str255 label, descr;
            CNEDRouter::LinkIDToString(link->GetID(), label);
            link->GetIfDescr(descr);
            std::string addresses;
            for (SInt32 a = 1; a <= link->GetLinkAddressCount(); ++a) {
                Str255 text;
                link->GetNthLinkAddress(a)->GetString(text);
                addresses += tqtest::Cat(a > 1 ? " " : "", P(text));
            }
            rows.emplace_back(P(label), link->GetNetwork() ? IDs(link->GetNetwork()) : std::vector<std::string>{},
                              addresses, link->GetType(), link->GetReportedSpeed(), P(descr));
        }
        return rows;
    }

    CNEDRouter* itsDevice = nullptr;
    tqtest::HeldDatagram* itsSock = nullptr;
};

TEST_F(NEDRouterTest, TwentyThreeLinksComeAndAReplyWithoutRecordsTakesThemAway) {
    NedReply reply;
    reply.node = 0x29;
    // Link i gets number i + 1 and network 100 + i, so the last has number 23 on network 122.
    for (UInt8 i = 0; i < 23; ++i) reply.links.push_back(NedLinkRecord{'E', UInt8(i + 1), UInt16(100 + i)});
    ASSERT_TRUE(Reply(reply.Bytes()));
    const std::vector<LinkRow> links = Links();
    ASSERT_EQ(links.size(), 23u);
    EXPECT_EQ(links[0], (LinkRow{"E01", {"100"}, "100/41", -1, 10000000, "E01 camar1"}));
    // Labels show the number in octal: 23 is 2 * 8 + 7, hence E27. The node 0x29 appears in the
    // address in decimal, as 41.
    EXPECT_EQ(links[22], (LinkRow{"E27", {"122"}, "122/41", -1, 10000000, "E27 camar1"}));
    EXPECT_EQ(itsMap->FindLinkInstance("Node 5:E27"_p), itsDevice->GetLinks()->NthLink(23));

    reply.links.clear();
    // Without records the reply is just its 50-byte header. It is still a valid reply, so the
    // links it no longer mentions are removed.
    ASSERT_EQ(reply.Bytes().size(), 50u);
    ASSERT_TRUE(Reply(reply.Bytes()));
    EXPECT_EQ(itsDevice->GetNumLinks(), 0);
}

TEST_F(NEDRouterTest, RecordsMakeLinksByTheirType) {
    struct Case {
        const char* what;
        NedReply reply;
        std::vector<LinkRow> links;
    };
    auto with = [](std::vector<NedLinkRecord> records, UInt8 kind = 1) {
        NedReply r;
        r.kind = kind;
        r.node = 7;
        r.links = std::move(records);
        return r;
    };
    const Case cases[] = {
        {"E 1 and I 1: one link", with({{'E', 1, 30}, {'I', 1, 31}}), {LinkRow{"E01", {"30"}, "30/7", -1, 10000000, "E01 camar1"}}},
        {"a Vadi gateway puts node 0 in its addresses", with({{'E', 1, 30}}, 20),
         {LinkRow{"E01", {"30"}, "30/0", -1, 10000000, "E01 camar1"}}},
        {"T, X, N and network 0 make none", with({{'T', 1, 30}, {'X', 2, 31}, {'N', 3, 32}, {'E', 4, 0}}), {}},
        {"LocalTalk, PSIA and Real X.25", with({{'A', 9, 40}, {'P', 2, 41}, {'3', 3, 42}}),
         {LinkRow{"A11", {"40"}, "40/7", -2, 230400, "A11 camar1"}, LinkRow{"P02", {"41"}, "41/7", -4, 0, "P02 camar1"},
          LinkRow{"303", {"42"}, "42/7", -7, 0, "303 camar1"}}},
        {"another character: type and speed 0", with({{'Q', 1, 50}}), {LinkRow{"001", {"50"}, "50/7", 0, 0, "Q01 camar1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Reply(c.reply.Bytes()));
        EXPECT_EQ(Links(), c.links);
    }
}

TEST_F(NEDRouterTest, TrafficOfIAndNRecordsJoinsTheirELink) {
    NedReply reply;
    reply.links = {{'E', 1, 30, 0, 10, 1000, 1, 20, 2000, 2}, {'I', 1, 0, 0, 1, 100, 1, 2, 200, 2},
                   {'N', 1, 0, 0, 65535, 0xFFFFFFFF, 0, 0, 0, 0}, {'A', 2, 31, 45, 5, 50, 0, 6, 60, 0}};
    ASSERT_TRUE(Reply(reply.Bytes()));
    ASSERT_EQ(itsDevice->GetNumLinks(), 2);
    CLink* e = itsDevice->GetLinks()->LookupLink(CNEDRouter::ConvertLinkID('E', 1));
    CLink* a = itsDevice->GetLinks()->LookupLink(CNEDRouter::ConvertLinkID('A', 2));
    ASSERT_TRUE(e && a);
    // The sums wrap at their widths: 10 + 1 + 65535 packets, 1000 + 100 +
    // 0xFFFFFFFF bytes.
    LinkTrafficStats es;
    e->GetCurrStats(&es);
    // 10 + 1 + 65535 is 65546, which leaves 10 in 16 bits. 1000 + 100 + 4294967295 leaves 1099 in
    // 32 bits. The other sums stay in range: 1 + 1 errors received, 20 + 2 packets sent.
    EXPECT_EQ(std::make_tuple(es.inUcastPkts, es.inOctetsLo, es.inErrors, es.outUcastPkts, es.outOctetsLo, es.outErrors),
              std::make_tuple(10u, 1099u, 2u, 22u, 2200u, 4u));
    EXPECT_EQ(e->NEDGetPercentBusy(), 0u);
    EXPECT_EQ(a->NEDGetPercentBusy(), 45u);
}

TEST_F(NEDRouterTest, BadRepliesAreRefusedAndShortOnesReadOnlyWhatTheyHold) {
    NedReply good;
    good.node = 3;
    good.busyPct = 12;
    good.links = {{'E', 1, 30}};
    ASSERT_TRUE(Reply(good.Bytes()));
    NedReply badID = good;
    badID.id = 9;
    struct Case {
        const char* what;
        std::string bytes;
        UInt16 ddpType;
        bool taken;
        SInt32 links;
    };
    const std::string full = good.Bytes();
    // Refused replies leave the one link from the good reply in place. A reply of 6 bytes is the
    // shortest that is taken, and as it holds no record it clears the links. The 73 bytes are the
    // 50-byte header and 23 bytes of a record that is longer than that.
    const Case cases[] = {
        {"another DDP type", full, 125, false, 1},
        {"an id other than 0", badID.Bytes(), CNEDRouter::kReplyDDPType, false, 1},
        {"5 bytes", full.substr(0, 5), CNEDRouter::kReplyDDPType, false, 1},
        {"an empty datagram", "", CNEDRouter::kReplyDDPType, false, 1},
        // A record cut short is no record: the link goes with the others.
        {"the header and part of a record", full.substr(0, 73), CNEDRouter::kReplyDDPType, true, 0},
        {"6 bytes", full.substr(0, 6), CNEDRouter::kReplyDDPType, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The good reply is sent again before each case, so the link is there whether or not the
        // previous case removed it.
        ASSERT_TRUE(Reply(full));
        EXPECT_EQ(Reply(c.bytes, c.ddpType), c.taken);
        EXPECT_EQ(itsDevice->GetNumLinks(), c.links);
        // Figures stay those of the last reply of 30 bytes or more.
        EXPECT_EQ(itsDevice->GetBusyPct(), 12);
    }
}

TEST_F(NEDRouterTest, LinkLabelsReadBack) {
    struct Case {
        SInt32 id;
        const char* label;
        bool readsBack;
    };
    // Two octal digits reach up to 63, which is 77. Number 64 needs three digits and can be
    // written but not read back, and neither can the 0 that stands for an unknown type.
    const Case cases[] = {
        {CNEDRouter::ConvertLinkID('A', 9), "A11", true},    {CNEDRouter::ConvertLinkID('E', 7), "E07", true},
        {CNEDRouter::ConvertLinkID('N', 63), "N77", true},   {CNEDRouter::ConvertLinkID('3', 1), "301", true},
        {CNEDRouter::ConvertLinkID('E', 64), "E100", false}, {SInt32(0xFFFB0001), "001", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Str255 text;
        CNEDRouter::LinkIDToString(c.id, text);
        EXPECT_EQ(P(text), c.label);
        // A marker value: a label that does not read back must leave the caller's variable as it
        // was.
        SInt32 id = 12345;
        EXPECT_EQ(bool(CNEDRouter::StringToLinkID(text, &id)), c.readsBack);
        EXPECT_EQ(id, c.readsBack ? c.id : 12345);
    }
    SInt32 id = 0;
    EXPECT_TRUE(CNEDRouter::StringToLinkID("a11"_p, &id));
    EXPECT_EQ(id, CNEDRouter::ConvertLinkID('A', 9));
    // In turn: 8 is not an octal digit, Z is not a link type, one digit is too few, three are too
    // many, and the text is empty.
    for (const char* bad : {"A18", "Z01", "A1", "A111", ""}) {
        id = 12345;
        EXPECT_FALSE(CNEDRouter::StringToLinkID(MakeP(bad).data(), &id)) << bad;
        EXPECT_EQ(id, 12345) << bad;
    }
}

TEST_F(NEDRouterTest, LinkInstanceTextsFindCAMarLinksByLabel) {
    NedReply reply;
    // The second link exists with number 64 and is labelled E100, so the failed lookup below is
    // due to its text and not to a missing link.
    reply.links = {{'A', 9, 40}, {'E', 64, 41}};
    ASSERT_TRUE(Reply(reply.Bytes()));
    CLink* localTalk = itsDevice->GetLinks()->LookupLink(CNEDRouter::ConvertLinkID('A', 9));
    ASSERT_NE(localTalk, nullptr);
    // Upper and lower case are treated alike in both the device part and the label.
    for (const char* text : {"Node 5:A11", "node 5:a11"}) EXPECT_EQ(itsMap->FindLinkInstance(MakeP(text).data()), localTalk) << text;
    // Three octal digits name no link.
    for (const char* text : {"Node 5:E100", "Node 5:A12", "Node 6:A11"})
        EXPECT_EQ(itsMap->FindLinkInstance(MakeP(text).data()), nullptr) << text;
}

// A LocalTalk link at 98 % busy is a screamer (reason 7, alarm); the
// device's own 60 % busy is a warning (reason 4).
TEST_F(NEDRouterTest, AScreamerNotifiesLinkDownAndItsEndLinkUp) {
    itsUsers->itsUsers["ops"] = 1;
    // Link events go to recipients of the device's down and up events.
    itsDevice->GetUserList()->AddUserFilter(1, RUserFilter{CUserMessage::kEventDown | CUserMessage::kEventUp, 0, 0, 0});
    // The device's own busy figure stays at 60 in all steps, so changes of the reason come from
    // the link alone.
    auto reply = [](SInt16 linkBusy) {
        NedReply r;
        r.memTop = 5000;
        r.busyPct = 60;
        r.links = {{'A', 1, 40, linkBusy}};
        return r.Bytes();
    };
    struct Step {
        SInt16 linkBusy;
        SInt16 reason;
        std::vector<UInt16> events;
    };
    // The notice comes when the state changes, not while it lasts: 98 raises link down, 99 is
    // still a screamer and raises nothing, 10 ends it and raises link up. The screamer's reason 7
    // takes the place of the warning's 4, which returns when the link calms down.
    const Step steps[] = {
        {0, 4, {}},
        {98, 7, {CUserMessage::kEventLinkDown}},
        {99, 7, {}},
        {10, 4, {CUserMessage::kEventLinkUp}},
    };
    UInt32 tick = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.linkBusy);
        itsUsers->itsNotices.clear();
        ASSERT_TRUE(Reply(reply(s.linkBusy)));
        // The clock moves on before the queue is polled, so notices raised by the reply are
        // delivered within the same step.
        itsTicks.Set(tick += 120);
        itsDevice->PollNotifyQueue();
        EXPECT_EQ(itsDevice->GetThreshReasonCode(), s.reason);
        std::vector<UInt16> events;
        for (const auto& n : itsUsers->itsNotices) events.push_back(n.event);
        EXPECT_EQ(events, s.events);
    }
    Str255 text;
    itsDevice->GetThreshReason(text);
    EXPECT_EQ(P(text), "Busy Pct = 60");
    // The last step ended the screamer, so this reply starts a new one. The reason text then names
    // the link by its description instead of giving the device's own figure.
    ASSERT_TRUE(Reply(reply(98)));
    itsDevice->GetThreshReason(text);
    EXPECT_EQ(P(text), "SCREAMER!  Busy = 98: A01 camar1");
}

}  // namespace
