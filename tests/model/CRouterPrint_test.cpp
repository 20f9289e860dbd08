// The device's information texts: the exact Mac Roman bytes of the long
// text for an IP ping device, an AppleTalk device and a device of a TCP
// script kind; the short text; the lines of the SNMP records a device may
// carry; and outside texts that cannot plant markup.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "CTCPProbeInfo.h"
#include "CTCPScriptHandle.h"
#include "CTCPStringMap.h"
#include "CUPSPowerNetInfo.h"
#include "UString.h"
#include "XMemory.h"
#include "support/MapFixture.h"
#include "support/StreamText.h"

namespace {

using tqtest::MakeP;
using tqtest::MapDevice;

// The expected texts are written with the markup brackets as ≤ and ≥ (UTF-8
// here); the device writes the single Mac Roman bytes 0xB2 and 0xB3.
std::string MacRoman(const std::string& utf8) {
    // Brackets become one byte each and every other byte is copied as it stands, so "≤B5≥" goes
    // from eight bytes to four: B2, "B5", B3.
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        // Each bracket is three bytes in UTF-8. The loop's own increment takes one and the `i +=
        // 2` below takes the rest, so no trailing byte leaks into the result. Near the end of the
        // string `compare` looks only at the bytes that are left, so it cannot read past it.
        if (utf8.compare(i, 3, "≤") == 0) {
            out += '\xB2';
            i += 2;
        } else if (utf8.compare(i, 3, "≥") == 0) {
            out += '\xB3';
            i += 2;
        } else {
            out += utf8[i];
        }
    }
    return out;
}

// A device whose statistics the test sets.
class PrintedDevice : public MapDevice {
public:
    // Hands out a reference, not a copy: counters the test sets here are the ones the device
    // prints from.
    RNodeStats& Stats() { return itsStats; }

protected:
    // Being protected, it keeps a test from putting a device on the stack or deleting one
    // directly.
    ~PrintedDevice() override = default;
};

// A record of a kind whose lines it prints as its name.
class NamedRecord : public CNetAttribute {
public:
    // Keeps only the pointer, so the name must outlive the record. The string literals the tests
    // pass do.
    void INamedRecord(UInt32 key, const char* name) {
        INetAttribute(key);
        itsName = name;
    }
    void Print(CStream* stream, CInternet*) override { stream->Printf("[%s]\r", itsName); }

protected:
    ~NamedRecord() override = default;

private:
    const char* itsName = "";
};

// Replaces the real lines with a fixed mark, so a test sees only whether the device prints its UPS
// record at all, and where.
class PrintedUPS : public CUPSPowerNetInfo {
public:
    void Print(CStream* stream, CInternet*) override { stream->Printf("[UPS]\r"); }

protected:
    ~PrintedUPS() override = default;
};

class CRouterPrintTest : public tqtest::MapFixture {
protected:
    enum : SInt32 { kGone = 9 };

    void SetUp() override {
        // The old zone is copied into a string because the pointer from `getenv` may not survive
        // the `setenv` below. The flag tells a variable that was unset from one that was empty,
        // which TearDown has to restore differently.
        const char* tz = getenv("TZ");
        itsHadTZ = tz != nullptr;
        if (tz) itsOldTZ = tz;
        // Times print in local time: pinned, so the bytes are fixed.
        setenv("TZ", "UTC", 1);
        // The C library reads TZ again here. Without this call a zone it had already loaded could
        // stay in force.
        tzset();
        MapFixture::SetUp();
        auto alloc = []() -> CRouter* { return new PrintedDevice; };
        // All three types get the same maker, which is what makes the cast in `Device` valid. A
        // test that uses a further type has to register it here first.
        for (SInt32 type : {SInt32(kPing), SInt32(kHTTP), SInt32(kGone)}) itsProbes->itsKinds[type] = alloc;
        // The name of this type is itself an error text, and a device of this type shows it on its
        // Protocol line.
        itsProbes->itsTypes[kGone] = {"ERROR: no definition for com.example.gone", "com.example.gone", kIPTransport,
                                      false, true};
        MakeMap();
    }
    void TearDown() override {
        // The script goes after the fixture's own teardown, so it is still there while that runs.
        // In tests that make no script the pointer is still null here.
        MapFixture::TearDown();
        CObject::ForgetCObject(&itsScript);
        if (itsHadTZ)
            setenv("TZ", itsOldTZ.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // The cast is unchecked: it holds only for types whose maker in SetUp returns a PrintedDevice.
    PrintedDevice* Device(const char* address, SInt32 type = kPing) {
        return static_cast<PrintedDevice*>(Add(address, type));
    }
    static std::string Long(CRouter* d) {
        return tqtest::Printed([d](CStream* s) { d->PrintLongInfo(s); });
    }
    // The handle stays the helper's own: it is made for the call and disposed of right after it.
    static void Comment(CRouter* d, const std::string& text) {
        Handle h = XNewHandle(text.data(), SInt32(text.size()));
        d->SetUserComment(h);
        XDisposeHandle(h);
    }
    // Sets the clock to a moment counted from the start of the test, not a step onward, at 60
    // ticks a second. At(3600) is thus 23:13:20, whatever came before.
    void At(UInt32 seconds) { itsTicks.Set(seconds * 60); }

    CTCPScriptHandle* itsScript = nullptr;
    std::string itsOldTZ;
    bool itsHadTZ = false;
};

// The fixture's clock starts at 1700000000 (Tue 14 Nov 2023 22:13:20 UTC).

TEST_F(CRouterPrintTest, AFreshIPDeviceHasUnknownNameStatusAndNoOutages) {
    PrintedDevice* d = Device("10.1.2.3");
    // Time has moved on five seconds, but with no status set the text still reports 0 seconds of
    // history and the starting time as the last update.
    At(5);
    EXPECT_EQ(Long(d), MacRoman("≤B5≥Device Information≤0P≥\r"
                                "  ≤4≥DNS Name:≤0≥  ≤1G≥(Unknown)≤0M≥\r"
                                "  ≤4≥Address:≤0≥   10.1.2.3\r"
                                "  ≤4≥Status:≤0≥    Unknown \r"
                                "  ≤4≥Protocol:≤0≥  Ping\r"
                                "  ≤4≥Up Time:≤0≥   n/a\r"
                                "  ≤4≥Availability:≤0≥ ≤2U#Aval≥ 0.0≤P0≥ % ≤I3G≥(of 0 seconds)≤P0M≥\r"
                                "  ≤4≥Packet Loss:≤0≥  ≤2U#PkLs≥ 0.0≤P0≥ % ≤I3G≥(of 0 total attempts)≤P0M≥ "
                                "[≤2U#Rset≥Reset≤P0≥]\r"
                                "  ≤4≥Recent Loss:≤0≥  None\r"
                                "  ≤4≥Round-trip time:≤0≥  ≤U2#BiRt≥n/a≤P0≥ msec\r"
                                "≤I3G≥Last updated Nov 14, 22:13:20; interval: 30 seconds≤0PM≥\r"));
}

// The device is up from 60 to 3600 s and from 3695 to 7200 s, and is printed at 7300 s. That is
// 3540 + 3505 = 7045 s up out of 7240 s, or 97.3 %. Only the finished outage of 95 seconds is
// listed under Recent Outages; the one still running shows in the Status line.
TEST_F(CRouterPrintTest, AnAppleTalkDeviceDownAgainAfterAnOutage) {
    PrintedDevice* d = Device("12/34");
    d->SetUserDefinedName("Lab Printer"_p);
    d->SetSysText(CRouter::kSysName, "LaserWriter"_p);
    d->SetSysText(CRouter::kSysLocation, "Room 4"_p);
    d->SetSysText(CRouter::kSysContact, "ops@example.org"_p);
    RNodeStats& stats = d->Stats();
    At(60);
    d->SetStatusUP();
    // The attempts are set directly, as the base for the loss: three lost responses out of 12 give
    // 25.0 %.
    stats.itsPktsSent = 12;
    stats.CountResponse();
    At(3600);
    stats.CountLostResponse();
    d->SetStatusDOWN();
    At(3600 + 95);
    d->SetStatusUP();
    // A response ends the run of losses. Recent Loss therefore shows only the two packets lost at
    // 7200 s, while the total still counts all three.
    stats.CountResponse();
    At(7200);
    stats.CountLostResponse();
    stats.CountLostResponse();
    d->SetStatusDOWN();
    d->Acknowledge("cable replaced"_p);
    // The address is expected to become a link that ends at the space, leaving "(ask ops)" as
    // plain text.
    Comment(d, "Manual: http://lab.example/printer (ask ops)");
    At(7300);
    EXPECT_EQ(Long(d), MacRoman("≤B5≥Device Information≤0P≥\r"
                                "  ≤4≥Name:≤0≥      Lab Printer\r"
                                "  ≤4≥NBP Name:≤0≥  \r"
                                "  ≤4≥SysName:≤0≥   LaserWriter\r"
                                "  ≤4≥Address:≤0≥   12/34\r"
                                "  ≤4≥Status:≤0≥    ≤1≥DOWN≤0≥ ≤2≥(ACK'd: cable replaced)≤0≥ "
                                "≤3≥(Unreachable since Nov 15, 00:13:20)≤0≥\r"
                                "  ≤4≥Protocol:≤0≥  Ping\r"
                                "  ≤4≥Up Time:≤0≥   n/a\r"
                                "  ≤4≥Location:≤0≥  Room 4\r"
                                "  ≤4≥Contact:≤0≥   ops@example.org\r"
                                "  ≤4≥Availability:≤0≥ ≤2U#Aval≥97.3≤P0≥ % ≤I3G≥(of 2 hours, 0 minutes, 40 seconds)≤P0M≥\r"
                                "  ≤4≥Packet Loss:≤0≥  ≤2U#PkLs≥25.0≤P0≥ % ≤I3G≥(of 12 total attempts)≤P0M≥ "
                                "[≤2U#Rset≥Reset≤P0≥]\r"
                                "  ≤4≥Recent Loss:≤0≥  2 pkts at Nov 15, 00:13:20\r"
                                "  ≤4≥Round-trip time:≤0≥  ≤U2#BiRt≥n/a≤P0≥ msec\r"
                                "≤B5≥Recent Outages:\r"
                                "≤0P≥  ≤4≥11/14 23:13:20≤0≥: ≤1≥DOWN≤0≥ for 1 minute, 35 seconds\r"
                                "≤I3G≥Last updated Nov 15, 00:13:20; interval: 30 seconds≤0PM≥\r"
                                "\r"
                                "≤B5≥Comment:\r"
                                "≤G0P≥Manual: ≤U2≥http://lab.example/printer≤P0≥ (ask ops)"));
}

TEST_F(CRouterPrintTest, ATCPScriptDeviceCountsFailures) {
    itsScript = New<CTCPScriptHandle>(&CTCPScriptHandle::ITCPScriptHandle);
    // The two placeholders print differently: Status becomes an underlined link, while ^Server
    // comes out as plain text.
    const std::string output = MacRoman("≤4≥Status code:≤0≥ ${Status} ${^Server}\r");
    itsScript->SetScriptOutput(XNewHandle(output.data(), SInt32(output.size())));
    itsProbes->itsScripts[kHTTP] = itsScript;
    PrintedDevice* d = Device("10.1.2.4", kHTTP);
    d->SetDNSNBPName("www.example.org"_p);
    // The values of the device's last run, after the marker; the peer's
    // server name carries a bracket.
    Handle list = CTCPStringMap::NewEmptyHandle();
    // The literal is split after \xB2 because a hex escape takes in every hex digit that follows,
    // here the "1B". The value also holds a placeholder of its own, which is expected to be filled
    // in with the device's address, and its brackets to print as "<" and ">".
    for (auto [name, value] : {std::pair<const char*, const char*>{"Path", "/"}, {"_!_", ""}, {"_connect", "12"},
                               {"Status", "200"}, {"^Server", "(\xB2" "1B\xB3" "httpd on ${deviceaddress})"}})
        CTCPStringMap::AddToHandle(list, MakeP(name).data(), MakeP(value).data());
    d->GetTCPProbeInfo()->SetTCPData(list);
    d->itsReason = "Response time 2.5 s";
    RNodeStats& stats = d->Stats();
    At(10);
    // Up from 10 to 20 s and again from 30 s to the printing at 90 s: 70 of 80 seconds, or 87.5 %.
    // The gap is the outage of 10 seconds.
    d->SetStatusUP();
    At(20);
    d->SetStatusDOWN();
    At(30);
    d->SetStatusUP();
    stats.itsPktsSent = 40;
    // Three losses in 40 attempts give 7.50 %. They are counted at 30 s, hence the 22:13:50 beside
    // them.
    stats.CountLostResponse();
    stats.CountLostResponse();
    stats.CountLostResponse();
    d->UpdateRoundTripTime(42);
    d->ValidateSysUpTime(9000000);  // hundredths: a day, a hour, a minute
    At(90);
    EXPECT_EQ(Long(d), MacRoman("≤B5≥Device Information≤0P≥\r"
                                "  ≤4≥DNS Name:≤0≥  www.example.org\r"
                                "  ≤4≥Address:≤0≥   10.1.2.4\r"
                                "  ≤4≥Status:≤0≥    UP ≤3≥(Reachable since Nov 14, 22:13:50)≤0≥\r"
                                "  ≤4≥Protocol:≤0≥  HTTP\r"
                                "  ≤4≥Up Time:≤0≥   1 day, 1 hour, 0 minutes\r"
                                "  ≤4≥Availability:≤0≥ ≤2U#Aval≥87.5≤P0≥ % ≤I3G≥(of 1 minute, 20 seconds)≤P0M≥\r"
                                "  ≤4≥TCP Failures:≤0≥ ≤2U#PkLs≥7.50≤P0≥ % ≤I3G≥(of 40 total attempts)≤P0M≥ "
                                "[≤2U#Rset≥Reset≤P0≥]\r"
                                "  ≤4≥Recent Failure:≤0≥ 3 attempts at Nov 14, 22:13:50\r"
                                "  ≤4≥Round-trip time:≤0≥  ≤U2#BiRt≥42≤P0≥ msec\r"
                                "≤B5≥Recent Outages:\r"
                                "≤0P≥  ≤4≥11/14 22:13:40≤0≥: ≤1≥DOWN≤0≥ for 10 seconds\r"
                                "≤4≥Status code:≤0≥ ≤2U#s004≥200≤P0≥ (<1B>httpd on 10.1.2.4)\r"
                                "≤I3G≥Last updated Nov 14, 22:13:50; interval: 30 seconds≤0PM≥\r"
                                "≤1≥Reason: ≤G≥Response time 2.5 s≤M0P≥\r"));
    // The same device of a plain kind: loss, not failures, and no reason
    // without a threshold object.
    d->SetProbeTypeID(RProbeTypeID(kPing));
    // The reason text set above is still in the device, so its absence below is not for want of a
    // text.
    d->SetThresh(nullptr);
    const std::string plain = Long(d);
    EXPECT_NE(plain.find(MacRoman("  ≤4≥Packet Loss:≤0≥  ≤2U#PkLs≥7.50≤P0≥ % ")), std::string::npos) << plain;
    EXPECT_NE(plain.find("  \xB2" "4\xB3Recent Loss:\xB2" "0\xB3  3 pkts at Nov 14, 22:13:50\r"), std::string::npos);
    EXPECT_EQ(plain.find("Reason:"), std::string::npos);
    // Every byte is one Mac Roman character: no UTF-8 lead byte anywhere.
    EXPECT_EQ(plain.find('\xE2'), std::string::npos);
}

TEST_F(CRouterPrintTest, OutsideTextsCannotOpenAStyleSection) {
    // Every outside text carries both bracket pairs (0xB2/0xB3 and
    // 0xC7/0xC8): printed, each is a plain "<" or ">".
    const std::string planted = "\xB2" "1B=javascript:x\xB3" "a\xC7U\xC8";
    // What each planted text must look like once printed: the same characters, with all four
    // bracket bytes turned into "<" or ">".
    const std::string shown = "<1B=javascript:x>a<U>";
    PrintedDevice* d = Device("10.1.2.5", kGone);
    auto p = MakeP(planted);
    d->SetUserDefinedName(p.data());
    d->SetDNSNBPName(p.data());
    for (auto which : {CRouter::kSysName, CRouter::kSysLocation, CRouter::kSysContact}) d->SetSysText(which, p.data());
    d->itsReason = planted;
    At(10);
    d->SetStatusUP();
    d->SetThreshLevel(kThresholdWarning);
    d->Acknowledge(p.data());
    // The planted text stands both in running text and inside an address. It holds no space, so
    // the whole of it is expected to stay within the link.
    Comment(d, "see " + planted + " http://x/" + planted);

    const std::string text = Long(d);
    for (const char* line : {"  ≤4≥Name:≤0≥      %s\r", "  ≤4≥DNS Name:≤0≥  %s\r", "  ≤4≥SysName:≤0≥   %s\r",
                             "  ≤4≥Location:≤0≥  %s\r", "  ≤4≥Contact:≤0≥   %s\r", "≤2≥(ACK'd: %s)≤0≥ ",
                             "≤1≥Reason: ≤G≥%s≤M0P≥\r", "≤G0P≥see %s ≤U2≥http://x/%s≤P0≥"}) {
        std::string want = MacRoman(line);
        // Fills in the planted text as it should appear. The loop ends because that text holds no
        // "%s" itself.
        for (size_t at; (at = want.find("%s")) != std::string::npos;) want.replace(at, 2, shown);
        EXPECT_NE(text.find(want), std::string::npos) << line << "\n" << text;
    }
    EXPECT_EQ(text.find('\xC7'), std::string::npos);
    // The equals sign matters: a plain bold red section, B2 "1B" B3, is legitimate here and opens
    // the Protocol line checked below.
    EXPECT_EQ(text.find("\xB2" "1B=", 0), std::string::npos);

    // A probe named as an error prints in bold red.
    EXPECT_NE(text.find(MacRoman("  ≤4≥Protocol:≤0≥  ≤1B≥ERROR: no definition for com.example.gone≤0P≥\r")),
              std::string::npos)
        << text;
}

TEST_F(CRouterPrintTest, TheRecordsOfADevicePrintAfterTheRoundTripTime) {
    PrintedDevice* d = Device("10.1.2.6");
    // Added out of order: the printout's order is its own.
    d->AddNetAttribute(New<NamedRecord>(&NamedRecord::INamedRecord, FourCC("AirK"), "wireless"));
    d->AddNetAttribute(New<NamedRecord>(&NamedRecord::INamedRecord, FourCC("Rptr"), "repeater"));
    // No AddNetAttribute call follows for this record, yet it is expected in the printout:
    // initializing it with the device is enough to attach it.
    auto* ups = New<PrintedUPS>(&PrintedUPS::IUPSPowerNetInfo, static_cast<CRouter*>(d));
    d->AddNetAttribute(New<NamedRecord>(&NamedRecord::INamedRecord, FourCC("Brdg"), "bridge"));
    // This one is expected never to show: PrintDeviceInfo leaves out the record with this key.
    d->AddNetAttribute(New<NamedRecord>(&NamedRecord::INamedRecord, FourCC("CCaK"), "counters"));

    auto records = [d] {
        std::string text = tqtest::Printed([d](CStream* s) { d->PrintDeviceInfo(s); });
        // Cuts off everything up to and including the first " msec\r", which is six characters
        // long, so that only the records' lines are compared.
        return text.substr(text.find(" msec\r") + 6);
    };
    EXPECT_EQ(records(), "[bridge]\r[repeater]\r[UPS]\r[wireless]\r");
    // APC's agents that are no UPS carry the record too.
    MIBUPSPowerNet reading = {};
    UString::CopyPString("1.3.6.1.4.1.318.1.3.4.5"_p, reading.model, 63);
    // The record stays on the device. Only the model it now holds differs, and with that its line
    // disappears while the other three keep their order.
    ups->Update(&reading);
    EXPECT_EQ(records(), "[bridge]\r[repeater]\r[wireless]\r");

    PrintedDevice* bare = Device("10.1.2.7");
    std::string text = tqtest::Printed([bare](CStream* s) { bare->PrintDeviceInfo(s); });
    // With no records the round-trip line is the last one, with no blank line or heading after it.
    EXPECT_EQ(text.substr(text.size() - 6), " msec\r");
}

TEST_F(CRouterPrintTest, TheShortTextIsAvailabilityAndLoss) {
    PrintedDevice* d = Device("10.1.2.8");
    // With no attempts and no time counted, both figures print as 0.0 and not as an undefined
    // quotient.
    EXPECT_EQ(tqtest::Printed([d](CStream* s) { d->PrintShortInfo(s); }),
              MacRoman("≤4≥Availability:≤0≥  0.0 %\r≤4≥Packet Loss:≤0≥   0.0 %\r"));
    RNodeStats& stats = d->Stats();
    At(10);
    d->SetStatusUP();
    stats.itsPktsSent = 3;
    stats.CountLostResponse();
    At(20);
    // Up for all 10 counted seconds gives 100, and one loss in three attempts gives 33.3. Figures
    // are padded on the left to four characters, so " 100" and " 0.0" take the same width as
    // "33.3".
    EXPECT_EQ(tqtest::Printed([d](CStream* s) { d->PrintShortInfo(s); }),
              MacRoman("≤4≥Availability:≤0≥  100 %\r≤4≥Packet Loss:≤0≥  33.3 %\r"));
}

}  // namespace
