// Custom SNMP probes against snmpd on the agent port, in a network
// namespace the test makes (a veth pair): the value types an agent really
// sends, read by SNMPv1 and SNMPv2c devices and compared with snmpget;
// the requests on the wire as tshark decodes them; and a value served by
// a `pass` script that the test changes between polls, taking a device
// through warning and alarm and back with its reasons, event lines, chart
// values and information text. The shipped Cisco probe reads the Cisco
// objects from a pass_persist script.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "CHandleStream.h"
#include "CICMPSocket.h"
#include "CInternetDispatcher.h"
#include "CPktTimer.h"
#include "CProbeType.h"
#include "CSNMPRouter.h"
#include "CSNMPRouterQuery.h"
#include "MacRomanLiteral.h"
#include "SKForgetObject.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "XMemory.h"
#include "support/LineRecorder.h"
#include "support/PacketCapture.h"
#include "support/PingMapFixture.h"

namespace {

using tqtest::MakeP;
using tqtest::P;
using tqtest::PeerProcess;

// Builds the text of a probe file from its sections. The variables, thresholds and properties are
// pasted directly before their closing tags, so each line passed in must end with its own newline;
// the display text gets one added here.
std::string Definition(const std::string& variables, const std::string& thresholds = "",
                       const std::string& properties = "", const std::string& display = "${devicename}") {
    return "<header>\npackage=\"com.test\"\nprobe_name=\"custom\"\nhuman_name=\"Custom\"\ntype=\"custom-snmp\"\n"
           "</header>\n<snmp-device-variables>\n" + variables + "</snmp-device-variables>\n"
           "<snmp-device-thresholds>\n" + thresholds + "</snmp-device-thresholds>\n"
           "<snmp-device-properties>\n" + properties + "</snmp-device-properties>\n"
           "<snmp-device-display>\n" + display + "\n</snmp-device-display>\n";
}

// Turns the MacRoman ≤ and ≥ that bracket style codes into < and >, so expected strings can be
// written in ASCII, as in "<2U#c001>10<P0>". The search can restart from the beginning each time
// because a replacement never contains the character it replaces.
std::string Plain(std::string text) {
    for (auto [from, to] : {std::pair<std::string, std::string>{"≤"_mr, "<"}, {"≥"_mr, ">"}}) {
        for (size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
    }
    return text;
}

// Each test starts the agent, loads its probe text and only then adds devices, which are polled as
// RunUntil moves the map's clock. Show gives a variable as the device prints it, Get the same
// object as snmpget reads it.
class CustomSNMPPeer : public tqtest::PingMapFixture {
protected:
    void SetUp() override {
        TQ_REQUIRE_TOOL("snmpd");
        TQ_REQUIRE_TOOL("snmpget");
        SetUpPing(TQ_HELPER_PROGRAM);
        CICMPSocket::SetICMPLoopback(TRUE);
        itsProbes->itsKinds[kSNMP] = &CSNMPRouter::Alloc;
        itsProbes->itsKinds[kSNMPv2c] = &CSNMPRouter::Alloc;
        UMIB::Initialize();
        itsUsesSNMP = TRUE;
        // The dispatcher must exist before the recorder and the map can be tied to it; the
        // recorder then collects the event lines that the threshold test looks through.
        itsDispatcher = New<CInternetDispatcher>(&CInternetDispatcher::IInternetDispatcher);
        gInternetDispatcher = itsDispatcher;
        itsLog = New<tqtest::LineRecorder>(&tqtest::LineRecorder::ICollaborator);
        itsLog->DependUpon(itsDispatcher);
        itsDispatcher->DependUponInternet(itsMap);
        itsNs = std::make_unique<tqtest::NetNamespace>("csnmp");
        ASSERT_TRUE(itsNs->Ok());
        ASSERT_TRUE(itsNs->AddVeth());
    }
    // The agent goes before the namespace it runs in. The base fixture's teardown comes before the
    // probe types and the dispatcher are released, because devices on the map reach their query
    // through the probe type.
    void TearDown() override {
        itsSnmpd.reset();
        itsNs.reset();
        PingMapFixture::TearDown();
        for (CProbeType*& type : itsTypes) CObject::ForgetCObject(&type);
        CObject::ForgetCObject(&itsLog);
        // Cleared before the release, so the global does not point at an object that is gone.
        gInternetDispatcher = nullptr;
        CObject::ForgetCObject(&itsDispatcher);
    }
    // snmpd on port 161 inside the namespace, with the extra lines.
    void StartAgent(const std::string& extra = "") {
        const std::string conf = "agentAddress udp:161\nrocommunity tq-peer\n" + extra;
        tqtest::WriteFileBytes(itsDir.File("snmpd.conf"), conf);
        // With -f snmpd stays in the foreground, so the process held here is the agent itself; -C
        // with -c makes it read this configuration alone, and -Lo sends its log to the output
        // shown when the port does not open. The empty MIBS loads no MIB modules, and the
        // persistent state stays in the test's own directory.
        itsSnmpd = std::make_unique<PeerProcess>(
            std::vector<std::string>{"snmpd", "-f", "-Lo", "-C", "-c", itsDir.File("snmpd.conf")},
            PeerProcess::Options{.netns = itsNs->Name(),
                                 .env = {"MIBS=", "MIBDIRS=/dev/null", "SNMP_PERSISTENT_DIR=" + itsDir.File("state")}});
        ASSERT_TRUE(itsSnmpd->WaitForUdpPort(161)) << itsSnmpd->Output();
    }
    // The probe type `probe` becomes the custom one read from the text.
    CSNMPRouterQuery* Load(SInt32 probe, const std::string& text, const std::string& file = "custom.txt") {
        CProbeType* type = New<CProbeType>(&CProbeType::IProbeType, probe);
        // Kept for TearDown, since the query returned below belongs to this type and devices use
        // it for as long as they are on the map.
        itsTypes.push_back(type);
        Handle h = XNewHandle(text.data(), SInt32(text.size()));
        {
            // The inner block ends the stream's life before the handle it reads from is disposed
            // of. A failed load is only an EXPECT, so the handle is still disposed of.
            SKForgetObject<CHandleStream> stream(CHandleStream::OpenInputStream(h, 2048));
            EXPECT_TRUE(type->Load(stream.Get(), MakeP(file).data()));
        }
        XDisposeHandle(h);
        itsProbes->itsQueries[probe] = type->GetSNMPRouterQuery();
        return type->GetSNMPRouterQuery();
    }
    // Gives null when the device could not be made, which the tests check. The community must
    // match the rocommunity line of StartAgent's configuration, and it is set before the first map
    // turn.
    CSNMPRouter* AddDevice(const std::string& address, SInt32 probe) {
        auto* d = AddKind<CSNMPRouter>(address, probe);
        if (d) d->SetCommunity("tq-peer"_p);
        return d;
    }
    // Moves the clock one tick a turn and asks done() after the turn, so at least one turn runs
    // even if the condition holds already. At 60 ticks a second the default 4000 turns are about
    // 67 seconds of map time.
    bool RunUntil(const std::function<bool()>& done, int turns = 4000) {
        for (int n = 0; n < turns; ++n) {
            Turn(++itsNow, 4);
            if (done()) return true;
        }
        return false;
    }
    // The next interval's burst of the device, read to its end.
    bool RunBurst(CSNMPRouter* d) {
        // Both conditions below are needed: the device is also in WAIT_STATE before the burst
        // starts, and the packet count already rises with the first reply, when more requests may
        // follow.
        const UInt64 before = d->GetStats().itsPktsReceived;
        // The jump to the next interval is no stall of the loop: with
        // precise timing the device keeps its deadline and polls at once,
        // instead of after turns that only wait out real time.
        d->GetTimer()->SetPreciseTiming(TRUE);
        // The poll interval is in seconds and the clock in ticks: an interval of 30 would move it
        // by 1800.
        itsNow += d->GetTimer()->GetPollInterval() * 60;
        return RunUntil([&] {
            return d->GetStats().itsPktsReceived > before && d->GetTimer()->GetCurrentState() == CPktTimer::WAIT_STATE;
        });
    }
    std::string Show(CSNMPRouter* d, const char* name) {
        CSNMPRouterQuery* query = d->GetProbeTypeID().GetSNMPRouterQuery();
        SKForgetObject<CHandleStream> s(CHandleStream::OpenOutputStream(nullptr, 256));
        query->PrintRouterVariable(d, MakeP(name).data(), s.Get());
        // The handle is the stream's, so its bytes are copied into a string before the stream is
        // released on return.
        Handle h = s->GetStreamHandle();
        return Plain(std::string(*h, size_t(XGetHandleSize(h))));
    }
    // snmpget's value inside the namespace.
    std::string Get(const std::string& oid) {
        // Asks over the namespace's own loopback, so these requests do not cross the veth. The
        // output is the bare value, and the line end is cut off to let it be compared with Show's
        // text.
        std::string out;
        itsNs->Run({"env", "MIBS=", "MIBDIRS=/dev/null", "snmpget", "-v2c", "-c", "tq-peer", "-On", "-Oqv", "127.0.0.1",
                    oid},
                   &out);
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        return out;
    }
    // N of the line "N: name..." of `ip -o link`, as the namespace numbers
    // the interface; empty when no line has that form. Only that line: the
    // output also holds what the tool writes to its error stream.
    std::string InsideIfIndex() {
        std::string out;
        itsNs->Run({"ip", "-o", "link", "show", "dev", itsNs->InsideInterface()}, &out);
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            // In "7: name@if8: ..." the match is at 1 and the number is "7". A match at 0 is
            // skipped because an empty number would pass the digits check below.
            const size_t colon = line.find(": " + itsNs->InsideInterface());
            if (colon == 0 || colon == std::string::npos) continue;
            const std::string number = line.substr(0, colon);
            if (number.find_first_not_of("0123456789") == std::string::npos) return number;
        }
        // Marks the test as failed but does not stop it, so the caller must check for the empty
        // result.
        ADD_FAILURE() << "no interface line in: " << out;
        return "";
    }

    std::unique_ptr<tqtest::NetNamespace> itsNs;
    std::unique_ptr<PeerProcess> itsSnmpd;
    CInternetDispatcher* itsDispatcher = nullptr;
    tqtest::LineRecorder* itsLog = nullptr;
    std::vector<CProbeType*> itsTypes;
    // Collects debug text, where the reader reports an SNMP type it does not recognize.
    tqtest::CapturingDebug itsDebug;
    tqtest::TempDir itsDir;
    // The map's clock in ticks; RunUntil and RunBurst only move it forward.
    UInt32 itsNow = 1000;
};

TEST_F(CustomSNMPPeer, EachTypeAsTheAgentSendsItInBothVersions) {
    // A known hardware address gives the mac variable a fixed value to be compared with.
    ASSERT_EQ(itsNs->Run({"ip", "link", "set", itsNs->InsideInterface(), "address", "00:11:22:33:44:55"}), 0);
    // Two devices of different SNMP versions read the same agent, each at an address of its own.
    const std::string second = tqtest::ProcessSubnetPrefix() + "20";
    ASSERT_TRUE(itsNs->RouteInside(second + "/32", {second}));
    StartAgent();
    // With DEFAULT the agent's own type decides how a value is shown. The number after "#c" in the
    // expected texts is the variable's place in this list: speed is third and shows c003 on both
    // devices, even where hc before it has no value.
    const std::string variables = "octets, 1.3.6.1.2.1.2.2.1.10.${ifIndex}, DEFAULT\n"
                                  "hc, 1.3.6.1.2.1.31.1.1.1.6.${ifIndex}, DEFAULT\n"
                                  "speed, 1.3.6.1.2.1.2.2.1.5.${ifIndex}, DEFAULT\n"
                                  "admin, 1.3.6.1.2.1.2.2.1.7.${ifIndex}, DEFAULT\n"
                                  "mac, 1.3.6.1.2.1.2.2.1.6.${ifIndex}, DEFAULT\n"
                                  "descr, 1.3.6.1.2.1.2.2.1.2.1, DEFAULT\n"
                                  "objectid, 1.3.6.1.2.1.1.2.0, DEFAULT\n"
                                  "address, 1.3.6.1.2.1.4.20.1.1." + itsNs->InsideAddress() + ", DEFAULT\n"
                                  "uptime, 1.3.6.1.2.1.1.3.0, DEFAULT\n"
                                  "missing, 1.3.6.1.2.1.1.99.0, DEFAULT\n";
    Load(kSNMP, Definition(variables));
    Load(kSNMPv2c, Definition(variables));
    const std::string index = InsideIfIndex();
    ASSERT_FALSE(index.empty());
    CSNMPRouter* v1 = AddDevice(itsNs->InsideAddress(), kSNMP);
    CSNMPRouter* v2 = AddDevice(second, kSNMPv2c);
    ASSERT_TRUE(v1 && v2);
    // Fills ${ifIndex} in the object names, and is done before the first turn so that the first
    // request already has it.
    for (CSNMPRouter* d : {v1, v2}) d->SetTCPProbeParam("ifIndex"_p, MakeP(index).data());
    // The first reply: a counter has no rate yet but is no longer N/A.
    ASSERT_TRUE(RunUntil([&] { return Show(v1, "octets") != "[N/A]" && Show(v2, "octets") != "[N/A]"; }))
        << Show(v1, "octets");
    EXPECT_EQ(Show(v1, "octets"), "   <2U#c001>n/a<P0>");
    // A rate needs two samples of the counter; this burst brings the second, after which digits
    // replace the n/a.
    ASSERT_TRUE(RunBurst(v1));
    ASSERT_TRUE(RunBurst(v2));

    const std::regex rate(" *<2U#c00[12]>[0-9]+<P0>");
    std::string objectid = Get("1.3.6.1.2.1.1.2.0");
    // snmpget prints a numeric object name with a leading dot, as in ".1.3.6", while the device
    // shows "1.3.6".
    if (!objectid.empty() && objectid[0] == '.') objectid.erase(0, 1);
    for (CSNMPRouter* d : {v1, v2}) {
        SCOPED_TRACE(d == v1 ? "v1" : "v2c");
        EXPECT_TRUE(std::regex_match(Show(d, "octets"), rate)) << Show(d, "octets");
        // SNMPv1 has no Counter64: the agent answers with another object.
        if (d == v2)
            EXPECT_TRUE(std::regex_match(Show(d, "hc"), rate)) << Show(d, "hc");
        else
            EXPECT_EQ(Show(d, "hc"), "[noSuchName]");
        EXPECT_EQ(Show(d, "speed"), "<2U#c003>" + Get("1.3.6.1.2.1.2.2.1.5." + index) + "<P0>");
        EXPECT_EQ(Show(d, "admin"), "<2U#c004>1<P0>");
        EXPECT_EQ(Show(d, "mac"), "00 11 22 33 44 55");
        // Asked for at the fixed index 1, which is the loopback in a new network namespace.
        EXPECT_EQ(Show(d, "descr"), "lo");
        EXPECT_EQ(Show(d, "objectid"), objectid);
        EXPECT_EQ(Show(d, "address"), itsNs->InsideAddress());
        // The agent does answer this one, but with TimeTicks, a type the reader does not take. The
        // variable keeps its [N/A], and the debug text checked after the loop tells why.
        EXPECT_EQ(Show(d, "uptime"), "[N/A]");
        EXPECT_EQ(Show(d, "missing"), "[noSuchName]");
    }
    EXPECT_NE(itsDebug.itsText.find("SNMPReaderParseVariable: Unrecognized SNMP type: (SNMP_TimeTicks)"),
              std::string::npos);
}

TEST_F(CustomSNMPPeer, RequestsOnTheWire) {
    TQ_REQUIRE_TOOL("tshark");
    StartAgent();
    // Objects of the TCP group, which no query of the poll script asks
    // for: each case's second one marks its requests.
    struct Case {
        const char* properties;
        const char* marker;
        std::string pdu;       // tshark's snmp.data: 0 get, 1 get-next
        std::string bindings;  // as tshark lists them
    };
    // By default the device sends get-next, and the final .0 is dropped: get-next on
    // 1.3.6.1.2.1.6.6 returns 1.3.6.1.2.1.6.6.0. A get must name the instance itself, so there the
    // .0 stays. The system up time leads the list unless nomib2 leaves it out.
    const std::vector<Case> cases = {
        {"", "1.3.6.1.2.1.6.6.0", "1", "1.3.6.1.2.1.1.3,1.3.6.1.2.1.6.5,1.3.6.1.2.1.6.6"},
        {"pdutype=\"get-request\"\n", "1.3.6.1.2.1.6.7.0", "0", "1.3.6.1.2.1.1.3.0,1.3.6.1.2.1.6.5.0,1.3.6.1.2.1.6.7.0"},
        {"pdutype=\"get-request\"\nnomib2=\"true\"\n", "1.3.6.1.2.1.6.8.0", "0", "1.3.6.1.2.1.6.5.0,1.3.6.1.2.1.6.8.0"},
    };
    SInt32 n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.properties);
        // Each case has a probe number of its own, 20 to 22, so its definition does not replace
        // that of an earlier case's device.
        itsProbes->itsTypes[20 + n] = {"Custom", "com.test.custom", kIPTransport, true, false};
        itsProbes->itsKinds[20 + n] = &CSNMPRouter::Alloc;
        Load(20 + n, Definition("opens, 1.3.6.1.2.1.6.5.0, DEFAULT\nmarker, " + std::string(c.marker) + ", DEFAULT\n",
                                "", c.properties));
        // Capturing starts before the device is added, so its first request is included; the
        // filter leaves out the replies.
        tqtest::PacketCapture wire(itsNs->HostInterface(), "udp dst port 161", {"snmp.data", "snmp.name"});
        CSNMPRouter* d = AddDevice(itsNs->InsideAddress(), 20 + n);
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(RunUntil([&] { return Show(d, "opens") != "[N/A]"; }));
        // Keeps this device from sending further requests into the captures of the later cases.
        d->SetPollingEnabled(FALSE);
        // Cuts off the last two characters, the ".0", so that the marker is found in get-next
        // requests as well as in gets.
        const std::string marker(c.marker, strlen(c.marker) - 2);
        bool seen = false;
        for (const std::string& line : wire.Lines(1)) {
            // The poll script's other queries are on the wire too and are passed over. Without the
            // seen flag the loop would succeed even if no marked request came.
            if (line.find(marker) == std::string::npos) continue;
            EXPECT_EQ(line, c.pdu + "\t" + c.bindings);
            seen = true;
        }
        EXPECT_TRUE(seen) << wire.Text();
        EXPECT_EQ(Show(d, "opens"), "   <2U#c001>n/a<P0>");
        ++n;
    }
}

TEST_F(CustomSNMPPeer, AValueTakesTheDeviceThroughWarningAndAlarmAndBack) {
    const std::string table = itsDir.File("table");
    auto setLoad = [&](const std::string& value) {
        tqtest::WriteFileBytes(table, "1.3.6.1.4.1.99999.1.0 integer " + value + "\n");
    };
    setLoad("10");
    StartAgent("pass_persist .1.3.6.1.4.1.99999 /usr/bin/python3 " + std::string(TQ_SOURCE_DIR) +
               "/tests/support/pass_persist.py " + table + "\n");
    // The reason codes follow the order of these lines, 1001 for the alarm and 1002 for the
    // warning. A value of 95 meets both conditions and is expected to give the alarm.
    Load(kSNMP, Definition("load, 1.3.6.1.4.1.99999.1.0, INTEGER, \"Load of ${devicename}\"\n",
                           "ALARM: ${load} > 90\n"
                           "WARNING: ${load} > 50 \"Load ${load} on ${devicename}\"\n",
                           "", "Load now: ${load} on ${devicename}"));
    CSNMPRouter* d = AddDevice(itsNs->InsideAddress(), kSNMP);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(RunUntil([&] { return Show(d, "load") == "<2U#c001>10<P0>"; })) << Show(d, "load");
    EXPECT_EQ(d->GetThreshLevel(), 0);

    struct Step {
        const char* value;
        SInt32 level;
        SInt16 reason;
        std::string text;
        const char* kind;  // the event line's
    };
    // 60 fails "> 90" but passes "> 50", so level 1 comes with the quoted text filled in. The
    // alarm has no text of its own, so at 95 its reason is the condition, "load > 90". 20 meets
    // neither and clears level, code and reason.
    const std::vector<Step> steps = {
        {"60", 1, 1002, "Load 60 on " + itsNs->InsideAddress(), "warn"},
        {"95", 2, 1001, "load > 90", "alrm"},
        {"20", 0, 0, "", "okay"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.value);
        setLoad(s.value);
        // Emptied before the new value can be read, so a matching event line must come from this
        // step and not from an earlier one.
        itsLog->itsLines.clear();
        const std::string shown = "<2U#c001>" + std::string(s.value) + "<P0>";
        // Allows up to five bursts for the new value to show. RunBurst's result is not looked at,
        // as the ASSERT after the loop decides.
        for (int burst = 0; burst < 5 && Show(d, "load") != shown; ++burst) RunBurst(d);
        ASSERT_EQ(Show(d, "load"), shown);
        // The level is waited for separately, since it may change some turns after the value is
        // shown.
        ASSERT_TRUE(RunUntil([&] { return d->GetThreshLevel() == s.level; }, 200)) << d->GetThreshLevel();
        EXPECT_EQ(d->GetThreshReasonCode(), s.reason);
        Str255 reason;
        d->GetThreshReason(reason);
        EXPECT_EQ(P(reason), s.text);
        // The kind is the four characters at offset 16 of an event line. The size check comes
        // first because compare throws when its start lies beyond the end of the string.
        bool logged = false;
        for (const std::string& line : itsLog->itsLines)
            logged |= line.size() > 20 && line.compare(16, 4, s.kind) == 0;
        EXPECT_TRUE(logged) << s.kind;
    }
    // The device still has the last step's value, 20. In the display text a variable carries its
    // style codes, unlike in a threshold reason, where 60 appeared bare.
    SKForgetObject<CHandleStream> info(CHandleStream::OpenOutputStream(nullptr, 1024));
    d->PrintLongInfo(info.Get());
    Handle h = info->GetStreamHandle();
    const std::string text = Plain(std::string(*h, size_t(XGetHandleSize(h))));
    EXPECT_NE(text.find("Load now: <2U#c001>20<P0> on " + itsNs->InsideAddress()), std::string::npos) << text;
}

TEST_F(CustomSNMPPeer, TheShippedCiscoProbeReadsTheCiscoObjects) {
    const std::string table = itsDir.File("cisco");
    tqtest::WriteFileBytes(table, "1.3.6.1.4.1.9.2.1.56.0 integer 12\n"
                                  "1.3.6.1.4.1.9.2.1.57.0 integer 93\n"
                                  "1.3.6.1.4.1.9.2.1.58.0 integer 40\n"
                                  "1.3.6.1.4.1.9.9.48.1.1.1.2.1 string Processor\n"
                                  "1.3.6.1.4.1.9.9.48.1.1.1.5.1 gauge 5000000\n"
                                  "1.3.6.1.4.1.9.9.48.1.1.1.6.1 gauge 20000000\n");
    StartAgent("pass_persist .1.3.6.1.4.1.9 /usr/bin/python3 " + std::string(TQ_SOURCE_DIR) +
               "/tests/support/pass_persist.py " + table + "\n");
    const std::string shipped = tqtest::ReadFileBytes(std::string(TQ_SOURCE_DIR) + "/source/daemon/Resources/PrTy/166 snmp.cisco");
    ASSERT_FALSE(shipped.empty());
    // Leaves only the lines written while the shipped file loads, so a "dbug" among them points to
    // that file.
    itsLog->itsLines.clear();
    Load(kSNMP, shipped, "snmp.cisco");
    for (const std::string& line : itsLog->itsLines) EXPECT_EQ(line.find("dbug"), std::string::npos) << line;
    CSNMPRouter* d = AddDevice(itsNs->InsideAddress(), kSNMP);
    ASSERT_NE(d, nullptr);
    // Of the three percentages in the table, 12, 93 and 40, the 93 is the one that raises the
    // alarm, as the reason shows.
    ASSERT_TRUE(RunUntil([&] { return d->GetThreshLevel() == 2; })) << Show(d, "avgBusy1");
    Str255 reason;
    d->GetThreshReason(reason);
    EXPECT_EQ(P(reason), "CPU at 93% over the last minute");
    EXPECT_EQ(Show(d, "memPoolName"), "Processor");
    // The table gives the two memory gauges different values, so reading the 5000000 of the
    // neighbouring column would show here.
    EXPECT_EQ(Show(d, "memPoolFree"), "<2U#c006>20000000<P0>");
    EXPECT_EQ(Show(d, "busyPer"), "<2U#c001>12<P0>");
}

}  // namespace
