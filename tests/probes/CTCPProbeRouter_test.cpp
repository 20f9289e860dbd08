// A TCP script device and its probe record taking result records as the
// server broadcasts them: the round-trip time of "_connect" and
// "_active", a chart point per result, results of other tests ignored,
// and old parameter lists brought in line with their probe type.
#include <gtest/gtest.h>

#include <string>

#include "CStripChartData.h"
#include "CTCPProbeInfo.h"
#include "CTCPProbeRouter.h"
#include "CTCPStringMap.h"
#include "TCPProbeInfo.h"
#include "support/ChartMapFixture.h"
#include "support/ChartPoints.h"
#include "support/TCPProbeFixture.h"

namespace {

using tqtest::P;
using tqtest::ScriptParams;

class TCPProbeRecordTest : public tqtest::ChartMapFixture {
protected:
    void SetUp() override {
        ChartMapFixture::SetUp();
        tqtest::ScriptTypes::Prepare(itsProbes);
        itsType = itsTypes.Add(itsProbes, "tq.record", "DONE OKAY", {{"Page", "/"}, {"Added Later", "yes"}}, 80);
        SKNodeAddr addr;
        SInt16 error = 0;
        ASSERT_TRUE(addr->SpecifyAddress("10.1.0.2"_p, &error));
        itsTCP = dynamic_cast<CTCPProbeRouter*>(itsMap->AddRouter(RProbeTypeID(itsType), addr, nullptr, 0));
        ASSERT_NE(itsTCP, nullptr);
        itsTCP->SetNameQueryHint(kNameQueryNever);
        Handle list = tqtest::ScriptTypes::List({{"Page", "/index"}});
        itsTCP->SetTCPProbeInfo(80, RProbeTypeID(itsType), list);
        XDisposeHandle(list);
    }
    // A result of the device's own test with these script values.
    Boolean Deliver(SInt16 status, const ScriptParams& values, const std::string& reason = "",
                    UInt16 port = 80) {
        Handle list = XNewHandle(Info()->GetTCPData());
        CTCPStringMap::AddToHandle(list, "_!_"_p, ""_p);
        for (const auto& [k, v] : values) CTCPStringMap::AddToHandle(list, tqtest::MakeP(k).data(), tqtest::MakeP(v).data());
        TCPProbeInfo record;
        record.ipAddr = 0x0A010002;
        record.port = port;
        record.probeType = RProbeTypeID(itsType);
        record.params = list;
        record.status = status;
        UString::CopyPString(tqtest::MakeP(reason).data(), record.reason);
        record.done = TRUE;
        Boolean taken = itsTCP->ReceiveTCPStatus(&record);
        XDisposeHandle(list);
        return taken;
    }
    CTCPProbeInfo* Info() { return itsTCP->GetTCPProbeInfo(); }

    tqtest::ScriptTypes itsTypes;
    SInt32 itsType = 0;
    CTCPProbeRouter* itsTCP = nullptr;
};

TEST_F(TCPProbeRecordTest, TheRoundTripIsConnectPlusActiveAndEachResultIsAChartPoint) {
    ASSERT_TRUE(Deliver(TCPProbeInfo::kOkay, {{"_connect", "120"}, {"_active", "35"}}));
    EXPECT_EQ(itsTCP->GetRoundTripTime(), 155u);
    EXPECT_EQ(itsTCP->GetStatus(), kNodeUp);

    Str255 value;
    const SInt32 pair = Info()->GetTCPParamID("_connect"_p, value);
    ASSERT_GT(pair, 0);
    EXPECT_EQ(P(value), "120");
    // A parameter before the marker is no script value.
    EXPECT_EQ(Info()->GetTCPParamID("Page"_p, value), 0);
    Str255 name;
    ASSERT_TRUE(Info()->GetTCPParamID(pair, name, value));
    EXPECT_EQ(P(name), "_connect");
    EXPECT_FALSE(Info()->GetTCPParamID(99, name, value));

    // The chart code: "s" and the pair number in three digits.
    const UInt32 k = UInt32(pair % 1000);
    const UInt32 code = (UInt32('s') << 24) | ((0x30 + k / 100) << 16) | ((0x30 + k / 10 % 10) << 8) | (0x30 + k % 10);
    CStripChartData* set = itsTCP->GetChartDataSet(code);
    ASSERT_NE(set, nullptr);
    const size_t before = tqtest::ChartValues(set).size();
    ASSERT_TRUE(Deliver(TCPProbeInfo::kWarn, {{"_connect", "80"}, {"_active", "20"}}, "slow"));
    auto values = tqtest::ChartValues(set);
    ASSERT_EQ(values.size(), before + 1);
    EXPECT_EQ(values.back(), 80);
    EXPECT_EQ(itsTCP->GetRoundTripTime(), 100u);
}

TEST_F(TCPProbeRecordTest, ResultsOfAnotherTestAreIgnored) {
    EXPECT_FALSE(Deliver(TCPProbeInfo::kOkay, {}, "", 81)) << "another port";
    // The device was edited while its test ran: the list no longer
    // begins with the record's.
    Handle edited = tqtest::ScriptTypes::List({{"Page", "/other"}});
    itsTCP->SetTCPProbeInfo(80, RProbeTypeID(itsType), edited);
    XDisposeHandle(edited);
    Handle list = tqtest::ScriptTypes::List({{"Page", "/index"}, {"_!_", ""}});
    TCPProbeInfo record;
    record.ipAddr = 0x0A010002;
    record.port = 80;
    record.probeType = RProbeTypeID(itsType);
    record.params = list;
    record.status = TCPProbeInfo::kDown;
    EXPECT_FALSE(itsTCP->ReceiveTCPStatus(&record));
    XDisposeHandle(list);
    EXPECT_NE(itsTCP->GetStatus(), kNodeDown);
    EXPECT_EQ(itsTCP->GetStats().itsPktsLost, 0u);
}

TEST_F(TCPProbeRecordTest, AnOldListGainsNewDefaultsAndKeepsItsOwnPairs) {
    Handle old = tqtest::ScriptTypes::List({{"Page", "/mine"}, {"Gone From Type", "kept"}});
    Info()->SetTCPData(old);
    ASSERT_TRUE(Deliver(TCPProbeInfo::kOkay, {{"_connect", "1"}, {"_active", "2"}, {"Extra", "x"}}));
    Info()->ValidateParamList();
    Handle list = Info()->GetTCPData();
    std::vector<std::string> pairs;
    Str255 name, value;
    for (SInt32 i = 1; CTCPStringMap::FindNthItemInHandle(list, i, name, value); i++)
        pairs.push_back(P(name) + "=" + P(value));
    EXPECT_EQ(pairs, (std::vector<std::string>{"Page=/mine", "Gone From Type=kept", "Added Later=yes"}));
}

// The lists of the retired URL probe types name three parameters of the
// secure web scripts differently: their values are taken under the new
// names, the new name winning where a list holds both.
TEST_F(TCPProbeRecordTest, ListsOfTheRetiredURLTypesKeepTheirValuesUnderTheNewNames) {
    const RProbeTypeID secure(itsTypes.Add(itsProbes, "tq.secure", "DONE OKAY",
                                           {{"Expected Text", ""}, {"User Name", ""}, {"Post Data", "a=1"}}, 443));
    auto pairs = [](Handle list) {
        std::string text;
        Str255 name, value;
        for (SInt32 i = 1; CTCPStringMap::FindNthItemInHandle(list, i, name, value); i++)
            text += P(name) + "=" + P(value) + ";";
        return text;
    };
    struct Case {
        const char* what;
        ScriptParams sent, held;
        std::string changed, loaded;
    } cases[] = {
        {"every former name",
         {{"String to verify", "Welcome"}, {"User ID", "probe"}, {"Form Data", "b=2"}},
         {},
         "Expected Text=Welcome;User Name=probe;Post Data=b=2;",
         "String to verify=Welcome;User ID=probe;Form Data=b=2;Expected Text=Welcome;User Name=probe;Post Data=b=2;"},
        {"the new name wins",
         {{"String to verify", "old"}, {"Expected Text", "new"}},
         {},
         "Expected Text=new;User Name=;Post Data=a=1;",
         "String to verify=old;Expected Text=new;User Name=;Post Data=a=1;"},
        {"a change keeps the device's value under its former name",
         {{"Post Data", "c=3"}},
         {{"String to verify", "Kept"}},
         "Expected Text=Kept;User Name=;Post Data=c=3;",
         "Post Data=c=3;Expected Text=;User Name=;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Handle sent = tqtest::ScriptTypes::List(c.sent);
        Handle held = c.held.empty() ? nullptr : tqtest::ScriptTypes::List(c.held);
        // A probe change: the client's list over the device's.
        Handle changed = secure.ValidateParameters(sent, held);
        EXPECT_EQ(pairs(changed), c.changed);
        XDisposeHandle(changed);
        XForgetHandle(&held);
        // A map file's list, brought in line as it is read.
        Info()->SetTCPProbeID(secure);
        Info()->SetTCPData(sent);
        Info()->ValidateParamList();
        EXPECT_EQ(pairs(Info()->GetTCPData()), c.loaded);
    }
}

}  // namespace
