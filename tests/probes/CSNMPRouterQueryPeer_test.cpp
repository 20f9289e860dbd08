// Custom SNMP probes against snmpd on the agent port, in a network
// namespace the test makes (a veth pair): the requests on the wire as
// tshark decodes them, and the shipped Cisco probe reading the Cisco
// objects from a pass_persist script into its values and its alarm.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <regex>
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

std::string Definition(const std::string& variables, const std::string& thresholds = "",
                       const std::string& properties = "", const std::string& display = "${devicename}") {
    return "<header>\npackage=\"com.test\"\nprobe_name=\"custom\"\nhuman_name=\"Custom\"\ntype=\"custom-snmp\"\n"
           "</header>\n<snmp-device-variables>\n" + variables + "</snmp-device-variables>\n"
           "<snmp-device-thresholds>\n" + thresholds + "</snmp-device-thresholds>\n"
           "<snmp-device-properties>\n" + properties + "</snmp-device-properties>\n"
           "<snmp-device-display>\n" + display + "\n</snmp-device-display>\n";
}

std::string Plain(std::string text) {
    for (auto [from, to] : {std::pair<std::string, std::string>{"≤"_mr, "<"}, {"≥"_mr, ">"}}) {
        for (size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
    }
    return text;
}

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
        itsDispatcher = New<CInternetDispatcher>(&CInternetDispatcher::IInternetDispatcher);
        gInternetDispatcher = itsDispatcher;
        itsLog = New<tqtest::LineRecorder>(&tqtest::LineRecorder::ICollaborator);
        itsLog->DependUpon(itsDispatcher);
        itsDispatcher->DependUponInternet(itsMap);
        itsNs = std::make_unique<tqtest::NetNamespace>("csnmp");
        ASSERT_TRUE(itsNs->Ok());
        ASSERT_TRUE(itsNs->AddVeth());
    }
    void TearDown() override {
        itsSnmpd.reset();
        itsNs.reset();
        PingMapFixture::TearDown();
        for (CProbeType*& type : itsTypes) CObject::ForgetCObject(&type);
        CObject::ForgetCObject(&itsLog);
        gInternetDispatcher = nullptr;
        CObject::ForgetCObject(&itsDispatcher);
    }
    // snmpd on port 161 inside the namespace, with the extra lines.
    void StartAgent(const std::string& extra = "") {
        const std::string conf = "agentAddress udp:161\nrocommunity tq-peer\n" + extra;
        tqtest::WriteFileBytes(itsDir.File("snmpd.conf"), conf);
        itsSnmpd = std::make_unique<PeerProcess>(
            std::vector<std::string>{"snmpd", "-f", "-Lo", "-C", "-c", itsDir.File("snmpd.conf")},
            PeerProcess::Options{.netns = itsNs->Name(),
                                 .env = {"MIBS=", "MIBDIRS=/dev/null", "SNMP_PERSISTENT_DIR=" + itsDir.File("state")}});
        ASSERT_TRUE(itsSnmpd->WaitForUdpPort(161)) << itsSnmpd->Output();
    }
    // The probe type `probe` becomes the custom one read from the text.
    CSNMPRouterQuery* Load(SInt32 probe, const std::string& text, const std::string& file = "custom.txt") {
        CProbeType* type = New<CProbeType>(&CProbeType::IProbeType, probe);
        itsTypes.push_back(type);
        Handle h = XNewHandle(text.data(), SInt32(text.size()));
        {
            SKForgetObject<CHandleStream> stream(CHandleStream::OpenInputStream(h, 2048));
            EXPECT_TRUE(type->Load(stream.Get(), MakeP(file).data()));
        }
        XDisposeHandle(h);
        itsProbes->itsQueries[probe] = type->GetSNMPRouterQuery();
        return type->GetSNMPRouterQuery();
    }
    CSNMPRouter* AddDevice(const std::string& address, SInt32 probe) {
        auto* d = AddKind<CSNMPRouter>(address, probe);
        if (d) d->SetCommunity("tq-peer"_p);
        return d;
    }
    bool RunUntil(const std::function<bool()>& done, int turns = 4000) {
        for (int n = 0; n < turns; ++n) {
            Turn(++itsNow, 4);
            if (done()) return true;
        }
        return false;
    }
    // The next interval's burst of the device, read to its end.
    bool RunBurst(CSNMPRouter* d) {
        const UInt64 before = d->GetStats().itsPktsReceived;
        itsNow += d->GetTimer()->GetPollInterval() * 60;
        return RunUntil([&] {
            return d->GetStats().itsPktsReceived > before && d->GetTimer()->GetCurrentState() == CPktTimer::WAIT_STATE;
        });
    }
    std::string Show(CSNMPRouter* d, const char* name) {
        CSNMPRouterQuery* query = d->GetProbeTypeID().GetSNMPRouterQuery();
        SKForgetObject<CHandleStream> s(CHandleStream::OpenOutputStream(nullptr, 256));
        query->PrintRouterVariable(d, MakeP(name).data(), s.Get());
        Handle h = s->GetStreamHandle();
        return Plain(std::string(*h, size_t(XGetHandleSize(h))));
    }
    // snmpget's value inside the namespace.
    std::string Get(const std::string& oid) {
        std::string out;
        itsNs->Run({"env", "MIBS=", "MIBDIRS=/dev/null", "snmpget", "-v2c", "-c", "tq-peer", "-On", "-Oqv", "127.0.0.1",
                    oid},
                   &out);
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        return out;
    }
    // "N: name..." of `ip -o link`, as the namespace numbers it.
    std::string InsideIfIndex() {
        std::string out;
        itsNs->Run({"ip", "-o", "link", "show", "dev", itsNs->InsideInterface()}, &out);
        const size_t colon = out.find(':');
        return colon == std::string::npos ? "" : out.substr(0, colon);
    }

    std::unique_ptr<tqtest::NetNamespace> itsNs;
    std::unique_ptr<PeerProcess> itsSnmpd;
    CInternetDispatcher* itsDispatcher = nullptr;
    tqtest::LineRecorder* itsLog = nullptr;
    std::vector<CProbeType*> itsTypes;
    tqtest::CapturingDebug itsDebug;
    tqtest::TempDir itsDir;
    UInt32 itsNow = 1000;
};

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
    const std::vector<Case> cases = {
        {"", "1.3.6.1.2.1.6.6.0", "1", "1.3.6.1.2.1.1.3,1.3.6.1.2.1.6.5,1.3.6.1.2.1.6.6"},
        {"pdutype=\"get-request\"\n", "1.3.6.1.2.1.6.7.0", "0", "1.3.6.1.2.1.1.3.0,1.3.6.1.2.1.6.5.0,1.3.6.1.2.1.6.7.0"},
        {"pdutype=\"get-request\"\nnomib2=\"true\"\n", "1.3.6.1.2.1.6.8.0", "0", "1.3.6.1.2.1.6.5.0,1.3.6.1.2.1.6.8.0"},
    };
    SInt32 n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.properties);
        itsProbes->itsTypes[20 + n] = {"Custom", "com.test.custom", kIPTransport, true, false};
        itsProbes->itsKinds[20 + n] = &CSNMPRouter::Alloc;
        Load(20 + n, Definition("opens, 1.3.6.1.2.1.6.5.0, DEFAULT\nmarker, " + std::string(c.marker) + ", DEFAULT\n",
                                "", c.properties));
        tqtest::PacketCapture wire(itsNs->HostInterface(), "udp dst port 161", {"snmp.data", "snmp.name"});
        CSNMPRouter* d = AddDevice(itsNs->InsideAddress(), 20 + n);
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(RunUntil([&] { return Show(d, "opens") != "[N/A]"; }));
        d->SetPollingEnabled(FALSE);
        const std::string marker(c.marker, strlen(c.marker) - 2);
        bool seen = false;
        for (const std::string& line : wire.Lines(1)) {
            if (line.find(marker) == std::string::npos) continue;
            EXPECT_EQ(line, c.pdu + "\t" + c.bindings);
            seen = true;
        }
        EXPECT_TRUE(seen) << wire.Text();
        EXPECT_EQ(Show(d, "opens"), "   <2U#c001>n/a<P0>");
        ++n;
    }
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
    itsLog->itsLines.clear();
    Load(kSNMP, shipped, "snmp.cisco");
    for (const std::string& line : itsLog->itsLines) EXPECT_EQ(line.find("dbug"), std::string::npos) << line;
    CSNMPRouter* d = AddDevice(itsNs->InsideAddress(), kSNMP);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(RunUntil([&] { return d->GetThreshLevel() == 2; })) << Show(d, "avgBusy1");
    Str255 reason;
    d->GetThreshReason(reason);
    EXPECT_EQ(P(reason), "CPU at 93% over the last minute");
    EXPECT_EQ(Show(d, "memPoolName"), "Processor");
    EXPECT_EQ(Show(d, "memPoolFree"), "<2U#c006>20000000<P0>");
    EXPECT_EQ(Show(d, "busyPer"), "<2U#c001>12<P0>");
}

}  // namespace
