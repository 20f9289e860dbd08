// SNMP devices against snmpd on the agent port, in a network namespace the
// test makes (a veth pair; the map reaches the namespace's end across it),
// with the shared sockets, the packet dispatcher, the raw echo socket of
// the privileged helper and a map whose tick clock the test moves while
// the datagrams travel in real time.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "CICMPSocket.h"
#include "CLink.h"
#include "CLinkAddr.h"
#include "CListOfLinks.h"
#include "CPktTimer.h"
#include "CSNMPRouter.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "support/PingMapFixture.h"

namespace {

using tqtest::P;
using tqtest::PeerProcess;

class SNMPRouterPeer : public tqtest::PingMapFixture {
protected:
    void SetUp() override {
        TQ_REQUIRE_TOOL("snmpd");
        TQ_REQUIRE_TOOL("snmpwalk");
        SetUpPing(TQ_HELPER_PROGRAM);
        CICMPSocket::SetICMPLoopback(TRUE);
        itsProbes->itsKinds[kSNMP] = &CSNMPRouter::Alloc;
        itsProbes->itsKinds[kSNMPv2c] = &CSNMPRouter::Alloc;
        UMIB::Initialize();
        itsUsesSNMP = TRUE;
        itsNs = std::make_unique<tqtest::NetNamespace>("snmp");
        ASSERT_TRUE(itsNs->Ok());
        ASSERT_TRUE(itsNs->AddVeth());
    }
    void TearDown() override {
        if (itsSnmpd && itsSnmpd->Pid()) kill(itsSnmpd->Pid(), SIGCONT);
        itsSnmpd.reset();
        itsNs.reset();
        PingMapFixture::TearDown();
    }
    // snmpd on port 161 of every address inside the namespace.
    void StartAgent() {
        const std::string conf = "agentAddress udp:161\n"
                                 "rocommunity tq-peer\n"
                                 "sysservices 72\n"
                                 "sysname tq-ns-agent\n"
                                 "syscontact ops@example.org\n"
                                 "syslocation rack 9\n";
        tqtest::WriteFileBytes(itsDir.File("snmpd.conf"), conf);
        itsSnmpd = std::make_unique<PeerProcess>(
            std::vector<std::string>{"snmpd", "-f", "-Lo", "-C", "-c", itsDir.File("snmpd.conf")},
            PeerProcess::Options{.netns = itsNs->Name(),
                                 .env = {"MIBS=", "MIBDIRS=/dev/null", "SNMP_PERSISTENT_DIR=" + itsDir.File("p")}});
        ASSERT_TRUE(itsSnmpd->WaitForUdpPort(161)) << itsSnmpd->Output();
    }
    CSNMPRouter* AddDevice(SInt32 probe) {
        auto* d = AddKind<CSNMPRouter>(itsNs->InsideAddress(), probe);
        if (d) d->SetCommunity("tq-peer"_p);
        return d;
    }
    // Map turns a tick apart, each with some real time for the replies,
    // until done() holds; false when it never did.
    bool RunUntil(const std::function<bool()>& done, int turns = 3000) {
        for (int n = 0; n < turns; ++n) {
            Turn(++itsNow, 4);
            if (done()) return true;
        }
        return false;
    }
    // What snmpwalk reads inside the namespace: "suffix value" lines under
    // the numeric name.
    std::set<std::string> Walk(const std::string& oid) {
        std::string out;
        itsNs->Run({"env", "MIBS=", "MIBDIRS=/dev/null", "snmpwalk", "-v2c", "-c", "tq-peer", "-On", "-Oqv", "127.0.0.1",
                    oid},
                   &out);
        std::set<std::string> values;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty()) values.insert(line);
        return values;
    }
    // The device has read its interfaces and counted one burst of
    // counters: every polled link has a sample.
    static bool Counted(CSNMPRouter* d) {
        CListOfLinks* links = d->GetLinks();
        if (links == nullptr || links->GetNumLinks() == 0) return false;
        for (SInt32 n = 1; n <= links->GetNumLinks(); ++n) {
            LinkTrafficStats s;
            links->NthLink(n)->GetCurrStats(&s);
            if (links->NthLink(n)->IsPolling() && s.sysUpTime == 0) return false;
        }
        return true;
    }

    std::unique_ptr<tqtest::NetNamespace> itsNs;
    std::unique_ptr<PeerProcess> itsSnmpd;
    tqtest::TempDir itsDir;
    UInt32 itsNow = 1000;
};

TEST_F(SNMPRouterPeer, AV2cDeviceReadsItsAgentsTablesAndCountsTraffic) {
    StartAgent();
    CSNMPRouter* d = AddDevice(kSNMPv2c);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(RunUntil([&] { return Counted(d); })) << "no full reading";
    EXPECT_EQ(d->GetStatus(), kNodeUp);
    Str255 text;
    d->GetSysText(CRouter::kSysName, text);
    EXPECT_EQ(P(text), "tq-ns-agent");
    d->GetSysText(CRouter::kSysLocation, text);
    EXPECT_EQ(P(text), "rack 9");
    EXPECT_TRUE(d->HasSNMPv2c());

    // One link per interface with an address that is not special (the
    // loopback's is), numbered as the agent numbers them.
    std::set<std::string> expected;
    const std::set<std::string> indexes = Walk("1.3.6.1.2.1.4.20.1.2");
    const std::set<std::string> addresses = Walk("1.3.6.1.2.1.4.20.1.1");
    for (const std::string& a : addresses)
        if (a.rfind("127.", 0) != 0) expected.insert(a);
    ASSERT_EQ(expected.size(), 1u) << "the veth's address";
    ASSERT_EQ(d->GetNumLinks(), 1);
    CLink* veth = d->GetLinks()->NthLink(1);
    SKNodeAddr inside;
    SInt16 error = 0;
    ASSERT_TRUE(inside->SpecifyAddress(tqtest::MakeP(itsNs->InsideAddress()).data(), &error));
    EXPECT_NE(veth->FindLinkAddress(inside), nullptr);
    EXPECT_EQ(Walk("1.3.6.1.2.1.2.2.1.5." + std::to_string(veth->GetID())), std::set<std::string>{"4294967295"});
    EXPECT_EQ(veth->GetReportedSpeed(), 10000u) << "ifHighSpeed";
    EXPECT_TRUE(veth->HasHighSpeedLink());
    veth->GetIfDescr(text);
    EXPECT_EQ(P(text), itsNs->InsideInterface());

    // Traffic across the veth between two counter bursts shows as rates.
    tqtest::RunProgram({"ping", "-q", "-c", "20", "-i", "0.01", "-s", "1000", itsNs->InsideAddress()});
    sleep(1);
    LinkTrafficStats before;
    veth->GetCurrStats(&before);
    itsNow += d->GetTimer()->GetPollInterval() * 60;
    ASSERT_TRUE(RunUntil([&] {
        LinkTrafficStats now;
        veth->GetCurrStats(&now);
        return now.sysUpTime != before.sysUpTime;
    }));
    EXPECT_TRUE(veth->Has64BitCounters());
    UInt8 status = 0;
    const RRatePerSec in = veth->GetInBytes(&status);
    EXPECT_TRUE(in.IsAvailable());
    EXPECT_GT(in.GetValue(), 0u);
}

TEST_F(SNMPRouterPeer, AStoppedAgentLeavesTheDeviceUpOnItsEchoReplies) {
    StartAgent();
    CSNMPRouter* d = AddDevice(kSNMP);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(RunUntil([&] { return Counted(d); }));
    ASSERT_EQ(d->GetStatus(), kNodeUp);
    ASSERT_EQ(kill(itsSnmpd->Pid(), SIGSTOP), 0);
    itsNow += d->GetTimer()->GetPollInterval() * 60;
    // Each try waits out its time-out on the test's clock.
    ASSERT_TRUE(RunUntil(
        [&] {
            Turn(itsNow += 60, 4);
            return d->AcceptedICMPReply();
        },
        400))
        << "no echo reply was taken";
    EXPECT_EQ(d->GetStatus(), kNodeUp);
    d->TestThresholdNow();
    Str255 reason;
    d->GetThreshReason(reason);
    EXPECT_EQ(P(reason), "No SNMP response.");
}

}  // namespace
