// The telnet reports over a map of the test's own on the map fixture's
// fixed clock: the device and link lines, the error filter, the down lists
// and the event log tail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CEventLogFileList.h"
#include "CHandleStream.h"
#include "CInternet.h"
#include "CLink.h"
#include "CNetwork.h"
#include "CNetworkList.h"
#include "CRouter.h"
#include "CTelnetResponse.h"
#include "TestSupport.h"
#include "XMemory.h"
#include "support/WebMapWorld.h"

namespace {

using webtest::Has;

// An event log list that answers the log tail from the test's lines and
// remembers how many lines were asked for.
class FakeLogList : public CEventLogFileList {
public:
    void IFakeLogList() { IList(); }
    void Dispose() override { CList::Dispose(); }
    Handle CopyEventLogText(SInt32 count) override {
        itsAsked = count;
        Handle h = XNewHandle(SInt32(itsText.size()));
        memcpy(*h, itsText.data(), itsText.size());
        return h;
    }
    std::string itsText;
    SInt32 itsAsked = 0;

protected:
    ~FakeLogList() override = default;
};

LinkTrafficStats Sample(UInt32 upTime, UInt32 outOctets, UInt32 inErrors = 0) {
    LinkTrafficStats s{};
    s.sysUpTime = upTime;
    s.outOctetsLo = outOctets;
    s.inErrors = inErrors;
    return s;
}

class TelnetReportsTest : public webtest::WebMapTest {
protected:
    // What the report writes.
    template <class F>
    static std::string Report(F write) {
        CHandleStream* stream = CHandleStream::OpenOutputStream(nullptr, 1024);
        write(stream);
        Handle h = stream->GetStreamHandle();
        std::string text(*h, size_t(XGetHandleSize(h)));
        CObject::ForgetCObject(&stream);
        return text;
    }
    std::string Header() {
        Str255 date, time;
        XDateTime now(XDateTime::kNow);
        now.GetString_MonthDD(date);
        now.GetString_HHMMSS(time);
        return tqtest::P(date) + " " + tqtest::P(time);
    }
    // A map "Lab" with: core (up two days), a device with a name longer
    // than 18 characters (down), acked (down, acknowledged), unk (state
    // unknown), a busy link of core at 45 %, and a down link of the long
    // one with 12 received errors that its device ignores.
    void MakeLab() {
        AddMap("Lab");
        itsCore = Add("10.0.0.1", kPing, "core");
        itsLong = Add("10.0.0.2", kPing, "edge-router-with-a-long-name");
        itsAcked = Add("10.0.0.3", kPing, "acked");
        itsUnknown = Add("10.0.0.4", kPing, "unk");
        itsCore->SetUserDefinedName("core"_p);
        itsLong->SetUserDefinedName("edge-router-with-a-long-name"_p);
        itsAcked->SetUserDefinedName("acked"_p);
        itsUnknown->SetUserDefinedName("unk"_p);
        itsCore->SetStatusUP();
        itsCore->ValidateSysUpTime(100 * (2 * 86400 + 3 * 3600 + 4 * 60 + 5));
        itsLong->SetStatusDOWN();
        itsAcked->SetStatusDOWN();
        itsAcked->Acknowledge("seen"_p);
        itsUnknown->SetStatusUNKNOWN();
        CNetworkList* nets = itsMap->GetNetworkList();
        CNetwork* net = New<CNetwork>([nets](CNetwork* n) { n->INetwork(nets); });
        itsBusy = New<CLink>([this, net](CLink* l) { l->ILink(itsCore, net, 7); });
        itsBusy->SetPreferredSpeed(10000000);
        itsBusy->SetCurrStats(Sample(200, 562500));
        itsBusy->SetPrevStats(Sample(100, 0));
        itsErrors = New<CLink>([this, net](CLink* l) { l->ILink(itsLong, net, 3); });
        itsErrors->SetPreferredSpeed(10000000);
        itsErrors->SetCurrStats(Sample(6100, 0, 12));
        itsErrors->SetPrevStats(Sample(100, 0, 0));
        itsErrors->SetStatus(kLinkDown);
        itsLong->SetAttribute(CRouter::kAttrIgnoreErrors, TRUE);
        ASSERT_EQ(itsBusy->GetUtilization().GetWhole(), 45);
    }
    CRouter *itsCore = nullptr, *itsLong = nullptr, *itsAcked = nullptr, *itsUnknown = nullptr;
    CLink *itsBusy = nullptr, *itsErrors = nullptr;
};

TEST_F(TelnetReportsTest, FullReportCutsNamesMarksStatesAndFlagsTheBusyLink) {
    MakeLab();
    std::string full = Report([](CStream* s) { CTelnetResponse::FullStatus(s, nullptr); });
    EXPECT_EQ(full.substr(0, 2), "\r\n");
    EXPECT_EQ(full.substr(full.size() - 4), "\r\n\r\n");
    // The down link belongs to a down device: it counts as a link, not as
    // a down one. The byte rate is what the busy link sends.
    EXPECT_TRUE(Has(full, "\r\n" + Header() + "   4 nodes,   2 down,   2 links,   0 down,    0 pk/s,  562 K by/s\r\n"))
        << full;
    EXPECT_TRUE(Has(full, "Device             Stat    SysUpTime  Avail  Loss  Probe  Address          Document\r\n"));
    EXPECT_TRUE(Has(full, "Link               Prt Stat TPkt TBytes TErr TDis  RPkt RBytes RErr RDis  Util   Segment\r\n"));
    EXPECT_TRUE(Has(full, "\r\ncore                UP    2+03:04:05  0.0%   0.0%  Ping   10.0.0.1         Lab\r\n"))
        << full;
    EXPECT_TRUE(Has(full, "\r\nedge-router-with-a DOWN   0+00:00:00")) << full;
    EXPECT_TRUE(Has(full, "\r\nacked               ACK ")) << full;
    EXPECT_TRUE(Has(full, "\r\nunk                Unkn ")) << full;
    // The busy link flagged from 40 %; the ignored errors shown unflagged,
    // the down link's state followed by the bell.
    EXPECT_TRUE(Has(full, "\r\ncore                 7  UP ")) << full;
    EXPECT_TRUE(Has(full, " 45.0%* ")) << full;
    EXPECT_TRUE(Has(full, "\r\nedge-router-with-a   3 DOWN \a")) << full;
    EXPECT_TRUE(Has(full, "  12 ")) << full;
    EXPECT_FALSE(Has(full, "12*")) << full;
}

// Counters are unsigned 32-bit differences: one above 2^31 is written as
// the count it is, never as a negative number.
TEST_F(TelnetReportsTest, CountersAbove2To31AreWrittenUnsigned) {
    MakeLab();
    itsBusy->SetCurrStats(Sample(200, 0x90000000, 0x80000001));
    itsBusy->SetPrevStats(Sample(100, 0, 0));
    std::string full = Report([](CStream* s) { CTelnetResponse::FullStatus(s, nullptr); });
    EXPECT_TRUE(Has(full, "\r\ncore                 7  UP     0 2415919104    0    0     0      0 2147483649*   0 "))
        << full;
    EXPECT_FALSE(Has(full, " -")) << full;
}

TEST_F(TelnetReportsTest, ErrorReportKeepsOnlyDevicesAndLinksInTrouble) {
    MakeLab();
    // Up again, the errors the device ignores no longer list the link.
    itsErrors->SetStatus(kLinkUp);
    std::string errors = Report([](CStream* s) { CTelnetResponse::ErrorStatus(s); });
    EXPECT_FALSE(Has(errors, "\r\ncore                UP")) << errors;
    EXPECT_TRUE(Has(errors, "\r\nedge-router-with-a DOWN")) << errors;
    EXPECT_TRUE(Has(errors, "\r\nacked  ")) << errors;
    EXPECT_FALSE(Has(errors, "\r\nunk  ")) << errors;
    EXPECT_TRUE(Has(errors, "\r\ncore                 7  UP ")) << errors;
    EXPECT_FALSE(Has(errors, "\r\nedge-router-with-a   3")) << errors;
    EXPECT_FALSE(CTelnetResponse::cFilterErrors);
    // Once it counts, the same errors list it.
    itsLong->SetAttribute(CRouter::kAttrIgnoreErrors, FALSE);
    errors = Report([](CStream* s) { CTelnetResponse::ErrorStatus(s); });
    EXPECT_TRUE(Has(errors, "\r\nedge-router-with-a   3  UP ")) << errors;
    EXPECT_TRUE(Has(errors, "  12*")) << errors;
}

TEST_F(TelnetReportsTest, DownListsNameAcknowledgedDevicesAndDownLinks) {
    MakeLab();
    std::string down = Report([](CStream* s) { CTelnetResponse::DownReport(s); });
    Str255 date, time;
    XDateTime(XDateTime::kNow).GetString_MMDD(date);
    XDateTime(XDateTime::kNow).GetString_HHMMSS(time);
    std::string when = tqtest::P(date) + " " + tqtest::P(time);
    EXPECT_EQ(down, when + "  DOWN      edge-router-with-a-long-name\r\n" + when + "  DOWN-ACK  acked\r\n");
    std::string links = Report([](CStream* s) { CTelnetResponse::LinkDownReport(s); });
    EXPECT_TRUE(Has(links, "  DOWN     edge-router-with-a-long-name:3:")) << links;
    EXPECT_FALSE(Has(links, "core")) << links;
}

TEST_F(TelnetReportsTest, LogTailCountsLineEndsAndControlBytes) {
    FakeLogList* logs = New<FakeLogList>(&FakeLogList::IFakeLogList);
    gEventLogList = logs;
    logs->itsText = "01/01 10:00:00  okay  one\r01/01 10:00:01  okay  two\n01/01 10:00:02  okay  \x1b[2Jthree\r\n";
    struct Case {
        const char* count;
        SInt32 asked;
    } cases[] = {{"", 30}, {"0", 30}, {"-4", 30}, {"x", 30}, {"5", 5}};
    for (const Case& c : cases) {
        std::string tail = Report([&](CStream* s) { CTelnetResponse::EventLog(s, tqtest::MakeP(c.count).data()); });
        EXPECT_EQ(logs->itsAsked, c.asked) << c.count;
        EXPECT_EQ(tail, "[Last " + std::to_string(c.asked) +
                            " log lines...]\r\n01/01 10:00:00  okay  one\r\n01/01 10:00:01  okay  two\r\n"
                            "01/01 10:00:02  okay  ?[2Jthree\r\n")
            << c.count;
    }
    gEventLogList = nullptr;
    logs->Dispose();
    EXPECT_EQ(Report([](CStream* s) { CTelnetResponse::EventLog(s, "5"_p); }),
              "[Last 5 log lines...]\r\nError -108 occurred while answering log command.\r\n");
}

TEST_F(TelnetReportsTest, DeviceNamesCannotReachTheTerminalAsControlBytes) {
    AddMap("Lab");
    CRouter* evil = Add("10.0.0.9", kPing, "evil");
    evil->SetUserDefinedName("\x0b" "\x1b]0;owned\x07\x7f" "x"_p);
    evil->SetStatusDOWN();
    for (std::string text : {Report([](CStream* s) { CTelnetResponse::FullStatus(s, nullptr); }),
                             Report([](CStream* s) { CTelnetResponse::DownReport(s); })}) {
        EXPECT_TRUE(Has(text, "?]0;owned??x")) << text;
        EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
        EXPECT_EQ(text.find('\x7f'), std::string::npos) << text;
    }
}

}  // namespace
