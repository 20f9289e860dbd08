// Threshold levels: the CAMar, SNMP and script tests over devices with
// their load figures and links, and the device's search for its worst and
// its first down link.
#include "CThresholdLevel.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CLink.h"
#include "CNEDRouter.h"
#include "CNetwork.h"
#include "CNetworkList.h"
#include "CSNMPRouter.h"
#include "CSNMPRouterQuery.h"
#include "CUPSPowerNetInfo.h"
#include "UString.h"
#include "support/MapFixture.h"
#include "support/NedReply.h"
#include "support/SocketTestSupport.h"

namespace {

using tqtest::MakeP;
using tqtest::P;

// A custom query that reports one level and threshold number, with a text
// per threshold number.
class FakeQuery : public CSNMPRouterQuery {
public:
    // The number is written on each call, even when the level is kThresholdOkay.
    SInt32 CheckRouterThresholdLevel(CRouter*, SInt16* reason) override {
        *reason = itsNumber;
        return itsLevel;
    }
    // The text repeats the number it was handed, so a test can tell whether the 1000 added to a
    // query's reason was taken off again.
    void GetRouterThresholdReason(SInt16 reason, CRouter*, unsigned char* out) override {
        UString::CopyPString(MakeP("threshold " + std::to_string(reason)).data(), out);
    }
    SInt32 itsLevel = 0;
    SInt16 itsNumber = 0;

protected:
    ~FakeQuery() override = default;
};

// What one link shows: its polling and status, errors and discards per
// minute (in, out; -1 not known) and, on a CAMar link, its busy percentage.
struct LinkFigures {
    bool polled = true;
    bool down = false;
    // AddLink tests only inErrs for -1. A row with unknown figures must mark that one, as a
    // negative value elsewhere would turn into a huge unsigned count.
    SInt64 inErrs = 0, outErrs = 0, inDiscards = 0, outDiscards = 0;
    UInt16 busy = 0;
};

// The tests build devices with Make, hang links on them with AddLink, all on the one network
// itsNet, and then ask the map's threshold objects or the device itself. A row's {} stands for a
// link that is polled, up and without errors.
class ThresholdTest : public tqtest::MapFixture {
protected:
    // MakeMap has to come before the network, which is initialised with the map's network list.
    void SetUp() override {
        MapFixture::SetUp();
        MakeMap();
        itsNet = New<CNetwork>([this](CNetwork* n) { n->INetwork(itsMap->GetNetworkList()); });
        itsQuery = New<FakeQuery>(&FakeQuery::ISNMPRouterQuery);
        // A DDP datagram, because CAMar figures reach a device through ParsePacket. The one object
        // is filled anew for each row.
        itsReply = New<tqtest::HeldDatagram>(&tqtest::HeldDatagram::IHeldDatagram, CSocket::kATDDPSocket, SInt32(0));
    }
    void TearDown() override {
        CObject::ForgetCObject(&itsMap);
        CObject::ForgetCObject(&itsQuery);
        CObject::ForgetCObject(&itsReply);
        MapFixture::TearDown();
    }
    // Serves any device class that is initialised by IRouter with a node list and a probe type.
    template <class T>
    T* Make(SInt32 probe) {
        CNodeList* list = itsMap->GetNodeList();
        return New<T>([list, probe](T* d) { d->IRouter(list, RProbeTypeID(probe)); });
    }
    // A link of device d as the row describes. CAMar links (negative type) hold
    // their figures per minute as they come; others from two samples one
    // minute apart, or from one sample when a figure is not known.
    CLink* AddLink(CRouter* d, const LinkFigures& figures, bool camar) {
        CNetwork* net = itsNet;
        // Counted up before use, so the first link of a test gets 1 and no two links on the shared
        // network get the same number, even across devices.
        SInt32 id = ++itsLinkIDs;
        CLink* link = New<CLink>([d, net, id](CLink* l) { l->ILink(d, net, id); });
        // First: switching polling off clears the figures.
        link->SetPolling(figures.polled);
        if (camar) {
            link->SetType(-1);
            // Discards have no place on this branch: a CAMar row that set inDiscards or
            // outDiscards would see them ignored.
            link->NEDSetInTraffic(0, 0, UInt32(figures.inErrs));
            link->NEDSetOutTraffic(0, 0, UInt32(figures.outErrs));
            link->NEDSetPercentBusy(figures.busy);
        } else {
            link->SetType(6);
            LinkTrafficStats s{};
            // sysUpTime counts hundredths of a second, so 100 to 6100 is 6000 ticks or 60 seconds.
            // The counters start at 0, so a row's figure is both the difference and the rate:
            // inErrs 7 gives 7 a minute.
            s.sysUpTime = 100;
            link->SetCurrStats(s);
            // Without a second sample there is no difference to take, which is how a link's
            // figures come to be not known.
            if (figures.inErrs >= 0) {
                // Must run while s still holds the zero counters, since the same variable is then
                // changed into the second sample.
                link->SetPrevStats(s);
                s.sysUpTime = 6100;
                s.inErrors = UInt32(figures.inErrs);
                s.outErrors = UInt32(figures.outErrs);
                s.inDiscards = UInt32(figures.inDiscards);
                s.outDiscards = UInt32(figures.outDiscards);
                link->SetCurrStats(s);
            }
        }
        // Other rows keep the status a new link starts with, which the tests count as not down.
        if (figures.down) link->SetStatus(kLinkDown);
        return link;
    }

    CNetwork* itsNet = nullptr;
    FakeQuery* itsQuery = nullptr;
    tqtest::HeldDatagram* itsReply = nullptr;
    SInt32 itsLinkIDs = 0;
};

struct NEDCase {
    const char* what;
    // Not sent as such: the reply carries a base of 1000 and a top of 1000 plus this, so 1500
    // travels as 1000 and 2500.
    UInt16 memLeft;
    SInt16 intPct, str, busyPct;
    UInt16 switches;
    std::vector<LinkFigures> links;
    ThresholdLevel level;
    SInt16 reason;  // 99: untouched
};

TEST_F(ThresholdTest, CAMarDevices) {
    // Above the memory thresholds of 2000, so that rows about other figures are not decided by
    // memory.
    const UInt16 plenty = 3000;
    // Each row raises the figure it is about and keeps the rest low. Where two are too high, the
    // expected reason shows the order: STR 260 alone gives 3, but together with busy 60 it gives
    // 4. The last row stays below them all, with 4 errors where 7 warn and 97 % where 98 % alarms.
    const NEDCase cases[] = {
        {"low memory: both thresholds 2000, alarm first", 1500, 0, 0, 0, 0, {}, kThresholdAlarm, 1},
        {"worst link 7 errors, 20 % busy", plenty, 0, 0, 0, 0, {{.inErrs = 7, .busy = 20}}, kThresholdWarning, 6},
        {"worst link 12 errors", plenty, 0, 0, 0, 0, {{.outErrs = 12}}, kThresholdAlarm, 6},
        {"worst link 98 % busy", plenty, 0, 0, 0, 0, {{.busy = 98}}, kThresholdAlarm, 7},
        {"no polled link: the link tests are skipped", plenty, 0, 0, 0, 0, {{.polled = false, .inErrs = 50, .busy = 99}},
         kThresholdOkay, 99},
        {"busy % is tested before STR", plenty, 0, 260, 60, 0, {}, kThresholdWarning, 4},
        {"STR alone", plenty, 0, 260, 0, 0, {}, kThresholdWarning, 3},
        {"interrupts", plenty, 80, 0, 0, 0, {}, kThresholdAlarm, 2},
        {"switches", plenty, 0, 0, 0, 1, {}, kThresholdAlarm, 5},
        {"nothing reached leaves the reason", plenty, 50, 249, 50, 0, {{.inErrs = 4, .busy = 97}}, kThresholdOkay, 99},
    };
    CThresholdLevelNED* thresh = itsMap->GetNEDThresholds();
    for (const NEDCase& c : cases) {
        SCOPED_TRACE(c.what);
        CNEDRouter* d = Make<CNEDRouter>(kCampus);
        // The figures come as the device's reply carries them.
        tqtest::NedReply reply;
        reply.memBase = 1000;
        reply.memTop = UInt16(1000 + c.memLeft);
        reply.intPct = c.intPct;
        reply.str = c.str;
        reply.busyPct = c.busyPct;
        reply.switches = c.switches;
        itsReply->Hold(0x00050000 | 0xFF22, CNEDRouter::kReplyDDPType, reply.Bytes(), FALSE);
        // Fatal on purpose: if the reply were not taken, the device would lack the row's figures
        // and the checks below would mean nothing.
        ASSERT_TRUE(d->ParsePacket(itsReply));
        for (const LinkFigures& l : c.links) AddLink(d, l, true);
        // No threshold uses 99, so finding it afterwards proves that TestThreshold did not write a
        // reason.
        SInt16 reason = 99;
        EXPECT_EQ(thresh->TestThreshold(d, &reason), c.level);
        EXPECT_EQ(reason, c.reason);
        d->Dispose();
    }
    // Another kind is not judged.
    CSNMPRouter* other = Make<CSNMPRouter>(kSNMP);
    SInt16 reason = 99;
    EXPECT_EQ(thresh->TestThreshold(other, &reason), kThresholdOkay);
    EXPECT_EQ(reason, 99);
}

struct SNMPCase {
    const char* what;
    std::vector<LinkFigures> links;
    // Runs on the new device before its links are added and before it is tested.
    std::function<void(CSNMPRouter*)> setup;
    ThresholdLevel level;
    // Unlike the CAMar rows, an okay device expects 0 here and not the 99 put in beforehand: this
    // test writes the reason even when nothing is reached.
    SInt16 reason;
};

TEST_F(ThresholdTest, SNMPDevices) {
    auto onBattery = [](const char* model) {
        // Only the pointer is captured, so model must outlive the row. The string literals passed
        // below do.
        return [model](CSNMPRouter* d) {
            auto* ups = New<CUPSPowerNetInfo>(&CUPSPowerNetInfo::IUPSPowerNetInfo, static_cast<CRouter*>(d));
            MIBUPSPowerNet reading = {};
            UString::CopyPString(MakeP(model).data(), reading.model, 63);
            reading.outputStatus = CUPSPowerNetInfo::kOutputOnBattery;
            ups->Update(&reading);
        };
    };
    auto none = [](CSNMPRouter*) {};
    // Errors and discards of a direction add up: 1 + 1 = 2 warns, 4 + 6 = 10 alarms, 1 alone does
    // neither. The UPS row has a down link too and still expects 4 rather than 3, so the battery
    // is tested before the links.
    const SNMPCase cases[] = {
        {"2 errors a minute", {{.inErrs = 1, .inDiscards = 1}}, none, kThresholdWarning, 1},
        {"10 errors a minute", {{.outErrs = 4, .outDiscards = 6}}, none, kThresholdAlarm, 1},
        {"1 error a minute", {{.inErrs = 1}}, none, kThresholdOkay, 0},
        {"UPS on battery, even with a down link", {{.down = true}}, onBattery("Smart-UPS 1500"), kThresholdAlarm, 4},
        {"on battery but not a UPS", {}, onBattery("1.3.6.1.4.1.318.1.3.4.5"), kThresholdOkay, 0},
        {"Mac OS 9 agent", {}, [](CSNMPRouter* d) { d->SetSysText(CRouter::kSysDescr, "Apple MacOS 9.0 with OpenTransport"_p); }, kThresholdAlarm, 6},
        {"answered an echo", {}, [](CSNMPRouter* d) { d->SetAcceptedICMPReply(TRUE); }, kThresholdAlarm, 2},
        {"a polled link is down", {{}, {.down = true}}, none, kThresholdAlarm, 3},
        {"an unpolled link is down", {{.polled = false, .down = true}}, none, kThresholdOkay, 0},
    };
    CThresholdLevelSNMP* thresh = itsMap->GetSNMPThresholds();
    for (const SNMPCase& c : cases) {
        SCOPED_TRACE(c.what);
        CSNMPRouter* d = Make<CSNMPRouter>(kSNMP);
        c.setup(d);
        for (const LinkFigures& l : c.links) AddLink(d, l, false);
        SInt16 reason = 99;
        EXPECT_EQ(thresh->TestThreshold(d, &reason), c.level);
        EXPECT_EQ(reason, c.reason);
        d->Dispose();
    }

    // A custom query's level, its threshold number beyond 1000, and that
    // threshold's text; errors below it are not looked at.
    itsProbes->itsQueries[kSNMP] = itsQuery;
    itsQuery->itsLevel = kThresholdWarning;
    itsQuery->itsNumber = 3;
    CSNMPRouter* d = Make<CSNMPRouter>(kSNMP);
    // By itself 50 errors a minute would be an alarm with reason 1, so the warning with 1003 below
    // can only come from the query.
    AddLink(d, {.inErrs = 50}, false);
    SInt16 reason = 0;
    EXPECT_EQ(thresh->TestThreshold(d, &reason), kThresholdWarning);
    EXPECT_EQ(reason, 1003);
    Str255 text = {4, 'k', 'e', 'p', 't'};
    thresh->GetThresholdReason(d, reason, text);
    EXPECT_EQ(P(text), "threshold 3");
    // Put back because the call above replaced the text. Reason 4 is not beyond 1000, so the next
    // call must leave it alone.
    UString::CopyPString(MakeP("kept").data(), text);
    thresh->GetThresholdReason(d, 4, text);
    EXPECT_EQ(P(text), "kept") << "other reasons are the device kind's to name";
    itsQuery->itsLevel = kThresholdOkay;
    EXPECT_EQ(thresh->TestThreshold(d, &reason), kThresholdAlarm) << "no query threshold: the link errors count";
    EXPECT_EQ(reason, 1);

    // The settings the threshold dialog changes.
    thresh->SetInterfaceErrors(kThresholdAlarm, 100);
    // 50 errors now fall short of the alarm at 100 but still reach the warning level, which was
    // not changed.
    EXPECT_EQ(thresh->TestThreshold(d, &reason), kThresholdWarning);

    // Another kind is not judged.
    CNEDRouter* other = Make<CNEDRouter>(kCampus);
    reason = 99;
    EXPECT_EQ(thresh->TestThreshold(other, &reason), kThresholdOkay);
    EXPECT_EQ(reason, 99);
}

TEST_F(ThresholdTest, AScriptThresholdAnswersWhatWasSetUntilSetAgain) {
    CThresholdLevelScript* thresh = itsMap->GetTCPThresholds();
    thresh->SetThreshLevel(kThresholdAlarm);
    thresh->SetThreshReason(7);
    // The null entry shows that the device plays no part in the answer. The casts give the list a
    // single element type, which the loop needs.
    for (CRouter* d : {(CRouter*)Make<CNEDRouter>(kCampus), (CRouter*)Make<CSNMPRouter>(kSNMP), (CRouter*)nullptr}) {
        SInt16 reason = 0;
        EXPECT_EQ(thresh->TestThreshold(d, &reason), kThresholdAlarm);
        EXPECT_EQ(reason, 7);
    }
    thresh->SetThreshLevel(kThresholdOkay);
    thresh->SetThreshReason(0);
    // Starts at 5 so that the 0 expected below must have been written by the call.
    SInt16 reason = 5;
    EXPECT_EQ(thresh->TestThreshold(nullptr, &reason), kThresholdOkay);
    EXPECT_EQ(reason, 0);
}

struct WorstCase {
    const char* what;
    UInt32 attributes;
    bool camar;
    std::vector<LinkFigures> links;
    UInt32 count;
    int worst;  // 1-based link, 0 none
    SInt16 busy;
};

TEST_F(ThresholdTest, TheWorstLinkAndTheFirstDownLink) {
    // In the first row link 1 has 2 + 3 = 5 in and 4 out, link 2 has 1 + 7 = 8 out, so the answer
    // is 8 and link 2. In the three-link CAMar row link 1 sets 5 errors and 10 %, link 2 raises
    // only the busy figure to 50, and link 3 raises neither. The count 5 is thus link 1's, while
    // the worst link is link 2.
    const WorstCase cases[] = {
        {"the larger direction of errors plus discards", 0, false,
         {{.inErrs = 2, .outErrs = 4, .inDiscards = 3}, {.outErrs = 1, .outDiscards = 7}}, 8, 2, 0},
        {"ignore errors counts only discards", CRouter::kAttrIgnoreErrors, false,
         {{.inErrs = 9, .inDiscards = 2}, {.outErrs = 50, .outDiscards = 1}}, 2, 1, 0},
        {"ignore discards counts only errors", CRouter::kAttrIgnoreDiscards, false,
         {{.inErrs = 3, .inDiscards = 40}}, 3, 1, 0},
        {"figures not known count 0", 0, false, {{.inErrs = -1}}, 0, 0, 0},
        {"an unpolled link is never the worst", 0, false, {{.inErrs = 1}, {.polled = false, .inErrs = 9}}, 1, 1, 0},
        {"no errors: no worst link", 0, false, {{}, {}}, 0, 0, 0},
        {"a tie does not move the worst link", 0, false, {{.inErrs = 4}, {.outErrs = 4}}, 4, 1, 0},
        {"CAMar: the last link to raise either maximum", 0, true,
         {{.inErrs = 5, .busy = 10}, {.inErrs = 3, .busy = 50}, {.inErrs = 1, .busy = 20}}, 5, 2, 50},
        {"CAMar: busy alone names a link", 0, true, {{.busy = 30}}, 0, 1, 30},
    };
    for (const WorstCase& c : cases) {
        SCOPED_TRACE(c.what);
        CRouter* d = c.camar ? (CRouter*)Make<CNEDRouter>(kCampus) : (CRouter*)Make<CSNMPRouter>(kSNMP);
        d->SetAttributes(c.attributes);
        std::vector<CLink*> links;
        for (const LinkFigures& l : c.links) links.push_back(AddLink(d, l, c.camar));
        // A pointer that is neither null nor a link, compared but not followed: rows without a
        // worst link must see it replaced by null. The -1 in busy does the same for 0.
        CLink* worst = reinterpret_cast<CLink*>(1);
        SInt16 busy = -1;
        EXPECT_EQ(d->GetMaxErrorCount(&worst, &busy), c.count);
        EXPECT_EQ(worst, c.worst ? links[size_t(c.worst - 1)] : nullptr);
        EXPECT_EQ(busy, c.busy);
        d->Dispose();
    }

    CSNMPRouter* d = Make<CSNMPRouter>(kSNMP);
    EXPECT_EQ(d->FindDownLink(), nullptr);
    AddLink(d, {.polled = false, .down = true}, false);
    AddLink(d, {}, false);
    // The expected answer: the down link before it is not polled, the next one is up, and the down
    // link added after it comes too late.
    CLink* down = AddLink(d, {.down = true}, false);
    AddLink(d, {.down = true}, false);
    EXPECT_EQ(d->FindDownLink(), down);
}

}  // namespace
