// SNMP devices against snmpd on the agent port, in a network namespace the
// test makes (a veth pair; the map reaches the namespace's end across it),
// with the shared sockets, the packet dispatcher, the raw echo socket of
// the privileged helper and a map whose tick clock the test moves while
// the datagrams travel in real time. tshark watches the veth's host end
// where the wire matters; a second namespace behind the first holds a
// router of its own for auto-discovery.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "CAutomaticRouter.h"
#include "CICMPSocket.h"
#include "CInternet.h"
#include "CLink.h"
#include "CLinkAddr.h"
#include "CListOfLinks.h"
#include "CDNSServerList.h"
#include "CMapMaker.h"
#include "CNameResolutionTaskList.h"
#include "CPktTimer.h"
#include "CSNMPRouter.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "support/FakePrefs.h"
#include "support/PacketCapture.h"
#include "support/PingMapFixture.h"

namespace {

using tqtest::P;
using tqtest::PeerProcess;

// What a device broadcasts while it reads its routes: the codes, and for
// each route found its address.
class RouteRecorder : public CCollaborator {
public:
    void IRouteRecorder() { ICollaborator(); }
    void ProviderChanged(CCollaborator*, SInt32 reason, void* info) override {
        if (reason == CMapMaker::kDeviceRoutesBegin || reason == CMapMaker::kDeviceRoutesEnd) {
            itsEvents.push_back(reason == CMapMaker::kDeviceRoutesBegin ? "begin" : "end");
        } else if (reason == CMapMaker::kDeviceRouteFound) {
            Str255 text;
            static_cast<CNodeAddr*>(info)->GetString(text);
            itsEvents.push_back(P(text));
        }
    }
    std::vector<std::string> itsEvents;

protected:
    ~RouteRecorder() override = default;
};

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
        CObject::ForgetCObject(&itsRoutes);
        CObject::ForgetCObject(&itsCodes);
        PingMapFixture::TearDown();
        // After the map, whose devices cancel their lookups.
        if (gNameResolverTasks) CObject::ForgetCObject(&gNameResolverTasks);
        itsPrefs.reset();
    }
    // snmpd on port 161 of every address inside the namespace `ns` (the
    // first one when empty), named `name`, of the layers `services` (72:
    // internet and applications, a router's).
    std::unique_ptr<PeerProcess> Agent(const std::string& ns = "", const std::string& name = "tq-ns-agent",
                                       int services = 72) {
        const std::string tag = ns.empty() ? "a" : ns;
        const std::string conf = "agentAddress udp:161\n"
                                 "rocommunity tq-peer\n"
                                 "sysservices " + std::to_string(services) + "\n"
                                 "sysname " + name + "\n"
                                 "syscontact ops@example.org\n"
                                 "syslocation rack 9\n";
        tqtest::WriteFileBytes(itsDir.File(tag + ".conf"), conf);
        auto agent = std::make_unique<PeerProcess>(
            std::vector<std::string>{"snmpd", "-f", "-Lo", "-C", "-c", itsDir.File(tag + ".conf")},
            PeerProcess::Options{.netns = ns.empty() ? itsNs->Name() : ns,
                                 .env = {"MIBS=", "MIBDIRS=/dev/null", "SNMP_PERSISTENT_DIR=" + itsDir.File(tag)}});
        EXPECT_TRUE(agent->WaitForUdpPort(161)) << agent->Output();
        return agent;
    }
    void StartAgent(int services = 72) { itsSnmpd = Agent("", "tq-ns-agent", services); }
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
    std::set<std::string> Walk(const std::string& oid, const std::string& format = "-Oqv") {
        std::string out;
        itsNs->Run({"env", "MIBS=", "MIBDIRS=/dev/null", "snmpwalk", "-v2c", "-c", "tq-peer", "-On", format, "127.0.0.1",
                    oid},
                   &out);
        std::set<std::string> values;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty()) values.insert(line);
        return values;
    }
    // The rows under `column` as index (the last sub-identifier) and value.
    std::map<SInt32, std::string> Column(const std::string& column) {
        std::map<SInt32, std::string> rows;
        for (const std::string& line : Walk(column, "-Oq")) {
            const size_t space = line.find(' ');
            const size_t dot = line.rfind('.', space);
            if (space == std::string::npos || dot == std::string::npos) continue;
            rows[std::stoi(line.substr(dot + 1, space - dot - 1))] = line.substr(space + 1);
        }
        return rows;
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

    // Waits (real time) until snmpwalk shows what `shows` asks of the
    // values under oid: the agent caches its interface tables a while (a
    // minute bounds a wait that fails, with room for a busy machine).
    bool WaitForAgent(const std::string& oid, const std::function<bool(const std::set<std::string>&)>& shows) {
        for (int waited = 0; waited < 60000; waited += 250) {
            if (shows(Walk(oid, "-Oq"))) return true;
            usleep(250000);
        }
        return false;
    }
    // Map turns until the device's next counters burst has been read.
    bool RunBurst(CSNMPRouter* d) {
        const UInt64 before = d->GetStats().itsPktsReceived;
        itsNow += d->GetTimer()->GetPollInterval() * 60;
        return RunUntil([&] {
            return d->GetStats().itsPktsReceived > before && d->GetTimer()->GetCurrentState() == CPktTimer::WAIT_STATE;
        });
    }
    CLink* LinkWithID(CSNMPRouter* d, SInt32 id) {
        CListOfLinks* links = d->GetLinks();
        for (SInt32 n = 1; links && n <= links->GetNumLinks(); ++n)
            if (links->NthLink(n)->GetID() == id) return links->NthLink(n);
        return nullptr;
    }
    CRouter* DeviceAt(const std::string& address) {
        struct Find {
            std::string address;
            CRouter* found;
        } find{address, nullptr};
        itsMap->DoForRouters1(
            [](CObject* o, void* data) {
                auto* f = static_cast<Find*>(data);
                Str255 text;
                static_cast<CRouter*>(o)->GetAddressStr(text);
                if (P(text) == f->address) f->found = static_cast<CRouter*>(o);
            },
            &find);
        return find.found;
    }

    std::unique_ptr<tqtest::NetNamespace> itsNs;
    std::unique_ptr<PeerProcess> itsSnmpd;
    RouteRecorder* itsRoutes = nullptr;
    std::unique_ptr<tqtest::MemoryPrefs> itsPrefs;
    tqtest::ChangeRecorder* itsCodes = nullptr;
    tqtest::TempDir itsDir;
    UInt32 itsNow = 1000;
};

TEST_F(SNMPRouterPeer, V1AndV2cDevicesReadTheirAgentsTablesAndCountTraffic) {
    // A second address on the veth for the second device.
    const std::string second = tqtest::ProcessSubnetPrefix() + "20";
    ASSERT_TRUE(itsNs->RouteInside(second + "/32", {second}));
    StartAgent();
    struct Case {
        SInt32 probe;
        std::string address;
        Boolean v2c;
        UInt32 speed;  // the veth's ifSpeed is saturated; only v2c reads ifHighSpeed
        CSNMPRouter* device;
    };
    std::vector<Case> cases = {{kSNMP, itsNs->InsideAddress(), FALSE, 4294967295u, nullptr},
                               {kSNMPv2c, second, TRUE, 10000, nullptr}};
    for (Case& c : cases) {
        c.device = AddKind<CSNMPRouter>(c.address, c.probe);
        ASSERT_NE(c.device, nullptr);
        c.device->SetCommunity("tq-peer"_p);
    }
    ASSERT_TRUE(RunUntil([&] { return Counted(cases[0].device) && Counted(cases[1].device); })) << "no full reading";

    // One link per interface with an address that is not special (the
    // loopback's is), numbered as the agent numbers them.
    std::set<std::string> expected;
    for (const std::string& a : Walk("1.3.6.1.2.1.4.20.1.1"))
        if (a.rfind("127.", 0) != 0) expected.insert(a);
    ASSERT_EQ(expected, (std::set<std::string>{itsNs->InsideAddress(), second})) << "the veth's addresses";
    // Each address under its mask as the agent gives it, "network/bits".
    std::set<std::string> expectedNetworks;
    for (const std::string& a : expected) {
        const std::set<std::string> mask = Walk("1.3.6.1.2.1.4.20.1.3." + a);
        ASSERT_EQ(mask.size(), 1u) << a;
        const UInt32 bits = ntohl(inet_addr(mask.begin()->c_str()));
        expectedNetworks.insert(tqtest::Dotted(ntohl(inet_addr(a.c_str())) & bits) + "/" +
                                std::to_string(__builtin_popcount(bits)));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.probe);
        CSNMPRouter* d = c.device;
        EXPECT_EQ(d->GetStatus(), kNodeUp);
        Str255 text;
        d->GetSysText(CRouter::kSysName, text);
        EXPECT_EQ(P(text), "tq-ns-agent");
        d->GetSysText(CRouter::kSysLocation, text);
        EXPECT_EQ(P(text), "rack 9");
        EXPECT_EQ(d->HasSNMPv2c(), c.v2c);
        ASSERT_EQ(d->GetNumLinks(), 1);
        CLink* veth = d->GetLinks()->NthLink(1);
        for (const std::string& a : expected) {
            SKNodeAddr addr;
            SInt16 error = 0;
            ASSERT_TRUE(addr->SpecifyAddress(tqtest::MakeP(a).data(), &error));
            EXPECT_NE(veth->FindLinkAddress(addr), nullptr) << a;
        }
        // Its network is named by each address under the agent's mask.
        ASSERT_NE(veth->GetNetwork(), nullptr);
        std::set<std::string> networks;
        for (SInt32 n = 1; n <= veth->GetNetwork()->NumNetworkID(); ++n) {
            veth->GetNetwork()->GetNetworkID(n)->GetString(text);
            networks.insert(P(text));
        }
        EXPECT_EQ(networks, expectedNetworks);
        EXPECT_EQ(Walk("1.3.6.1.2.1.2.2.1.5." + std::to_string(veth->GetID())), std::set<std::string>{"4294967295"});
        EXPECT_EQ(veth->GetReportedSpeed(), c.speed);
        EXPECT_EQ(veth->HasHighSpeedLink(), c.v2c);
        veth->GetIfDescr(text);
        EXPECT_EQ(P(text), itsNs->InsideInterface());
    }

    // Traffic across the veth between two counter bursts shows as rates:
    // from ifInOctets for v1, ifHCInOctets for v2c.
    tqtest::RunProgram({"ping", "-q", "-c", "20", "-i", "0.01", "-s", "1000", itsNs->InsideAddress()});
    sleep(1);
    std::vector<LinkTrafficStats> before(cases.size());
    for (size_t n = 0; n < cases.size(); ++n) cases[n].device->GetLinks()->NthLink(1)->GetCurrStats(&before[n]);
    itsNow += cases[0].device->GetTimer()->GetPollInterval() * 60;
    ASSERT_TRUE(RunUntil([&] {
        for (size_t n = 0; n < cases.size(); ++n) {
            LinkTrafficStats now;
            cases[n].device->GetLinks()->NthLink(1)->GetCurrStats(&now);
            if (now.sysUpTime == before[n].sysUpTime) return false;
        }
        return true;
    }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.probe);
        CLink* veth = c.device->GetLinks()->NthLink(1);
        EXPECT_EQ(veth->Has64BitCounters(), c.v2c);
        UInt8 status = 0;
        const RRatePerSec in = veth->GetInBytes(&status);
        EXPECT_TRUE(in.IsAvailable());
        EXPECT_GT(in.GetValue(), 0u);
    }
}

// An interface inside the namespace with an address of its own, a veth
// whose peer the test switches off, then the interface itself, then
// deletes it.
TEST_F(SNMPRouterPeer, InterfaceStatesShowAfterTheNextBurstAndADeletedOneIsNotInIfTable) {
    ASSERT_EQ(itsNs->Run({"ip", "link", "add", "tqa", "type", "veth", "peer", "name", "tqb"}), 0);
    ASSERT_EQ(itsNs->Run({"ip", "addr", "add", "192.0.2.1/24", "dev", "tqa"}), 0);
    ASSERT_EQ(itsNs->Run({"ip", "link", "set", "tqa", "up"}), 0);
    ASSERT_EQ(itsNs->Run({"ip", "link", "set", "tqb", "up"}), 0);
    StartAgent();
    CSNMPRouter* d = AddDevice(kSNMPv2c);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(RunUntil([&] { return Counted(d); }));
    const std::set<std::string> index = Walk("1.3.6.1.2.1.4.20.1.2.192.0.2.1");
    ASSERT_EQ(index.size(), 1u);
    const SInt32 id = std::stoi(*index.begin());
    CLink* link = LinkWithID(d, id);
    ASSERT_NE(link, nullptr);
    ASSERT_EQ(link->GetStatus(), kLinkUp);

    struct Step {
        const char* interface;
        LinkStatus status;  // what the next counters burst shows
        const char* operStatus;
    };
    for (const Step& step : {Step{"tqb", kLinkDown, "2"}, Step{"tqa", kLinkAcked, "2"}}) {
        SCOPED_TRACE(step.interface);
        ASSERT_EQ(itsNs->Run({"ip", "link", "set", step.interface, "down"}), 0);
        const std::string oper = "1.3.6.1.2.1.2.2.1.8." + std::to_string(id);
        ASSERT_TRUE(WaitForAgent(oper, [&](const std::set<std::string>& v) {
            return v.size() == 1 && v.begin()->substr(v.begin()->find(' ') + 1) == step.operStatus;
        }));
        const LinkStatus was = link->GetStatus();
        ASSERT_NE(was, step.status);
        Turn(++itsNow, 100);
        EXPECT_EQ(link->GetStatus(), was) << "not before the burst";
        ASSERT_TRUE(RunBurst(d));
        EXPECT_EQ(link->GetStatus(), step.status);
    }

    // Deleted between the address walk and the interface walk of a full
    // reading: its address was seen, its row is gone. snmpd keeps the row
    // of an interface deleted while it runs (as down), so the agent
    // restarts without it, as a router does after losing a module.
    d->ForceImmediateAndCompletePoll();
    ASSERT_TRUE(RunUntil([&] {
        return d->GetScript().GetQueryType() == QUERY_IfInfoV2c &&
               d->GetTimer()->GetCurrentState() == CPktTimer::POLL_NOW_STATE;
    }));
    ASSERT_EQ(itsNs->Run({"ip", "link", "del", "tqa"}), 0);
    itsSnmpd.reset();
    StartAgent();
    ASSERT_TRUE(WaitForAgent("1.3.6.1.2.1.2.2.1.2", [&](const std::set<std::string>& v) {
        return !v.empty() && std::none_of(v.begin(), v.end(), [](const std::string& line) {
            return line.find("tqa") != std::string::npos;
        });
    }));
    ASSERT_TRUE(RunUntil([&] {
        return d->GetScript().GetQueryType() != QUERY_IfInfoV2c &&
               d->GetTimer()->GetCurrentState() == CPktTimer::WAIT_STATE;
    }));
    link = LinkWithID(d, id);
    ASSERT_NE(link, nullptr) << "its address came before the interface went";
    Str255 text;
    link->GetIfDescr(text);
    EXPECT_EQ(P(text), "\xB2" "1\xB3[[[Not in IfTable]]]\xB2" "0\xB3");
    for (SInt32 n = 1; n <= d->GetNumLinks(); ++n) {
        if (d->GetLinks()->NthLink(n) == link) continue;
        d->GetLinks()->NthLink(n)->GetIfDescr(text);
        EXPECT_EQ(P(text), itsNs->InsideInterface()) << "the veth's row came";
    }
}

// An agent of the data link layer alone (sysservices 2): the device
// becomes a switch showing its unnumbered ports, a link for every
// interface that is not administratively down, addresses or not.
TEST_F(SNMPRouterPeer, ADataLinkAgentIsASwitchWithALinkForEachPortThatIsNotDown) {
    ASSERT_EQ(itsNs->Run({"ip", "link", "add", "tqa", "type", "veth", "peer", "name", "tqb"}), 0);
    ASSERT_EQ(itsNs->Run({"ip", "link", "set", "tqa", "up"}), 0);  // tqb stays down
    StartAgent(2);
    CSNMPRouter* d = AddDevice(kSNMPv2c);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(RunUntil([&] { return Counted(d); }));
    EXPECT_EQ(d->GetSysServices(), 2);
    EXPECT_TRUE(d->IsBridge());
    EXPECT_EQ(d->GetFunction(), 2);
    EXPECT_TRUE(d->HasAttribute(CRouter::kAttrDisplayUnnumbered));

    std::map<SInt32, std::string> descr = Column("1.3.6.1.2.1.2.2.1.2");
    std::set<SInt32> up;
    for (const auto& [index, admin] : Column("1.3.6.1.2.1.2.2.1.7"))
        if (admin == "1") up.insert(index);
    std::set<std::string> upNames;
    for (SInt32 index : up) upNames.insert(descr[index]);
    ASSERT_EQ(upNames, (std::set<std::string>{"\"lo\"", "\"" + itsNs->InsideInterface() + "\"", "\"tqa\""}))
        << "the agent's ports that are up";
    std::set<SInt32> links;
    for (SInt32 n = 1; n <= d->GetNumLinks(); ++n) links.insert(d->GetLinks()->NthLink(n)->GetID());
    EXPECT_EQ(links, up);
}

TEST_F(SNMPRouterPeer, AStoppedAgentRaisesTheTimeOutAndLeavesTheDeviceUpOnItsEchoReplies) {
    StartAgent();
    CSNMPRouter* d = AddDevice(kSNMP);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(RunUntil([&] { return Counted(d); }));
    ASSERT_EQ(d->GetStatus(), kNodeUp);

    // Stopped for 3 seconds of real time while the test's clock stands:
    // the reply's round trip of 3 seconds doubles into the time-out.
    ASSERT_EQ(kill(itsSnmpd->Pid(), SIGSTOP), 0);
    const UInt64 replies = d->GetStats().itsPktsReceived;
    // Up to the next burst in steps the map does not take for a stalled
    // loop; the request has gone once the device waits for its reply.
    auto sending = std::chrono::steady_clock::now();
    for (UInt32 end = itsNow + d->GetTimer()->GetPollInterval() * 60 + 600;
         itsNow < end && d->GetTimer()->GetCurrentState() != CPktTimer::POLL_STATE;) {
        sending = std::chrono::steady_clock::now();
        TurnAt(itsNow += 30);
    }
    ASSERT_EQ(d->GetTimer()->GetCurrentState(), CPktTimer::POLL_STATE);
    sleep(3);
    ASSERT_EQ(kill(itsSnmpd->Pid(), SIGCONT), 0);
    Turn(itsNow, 120000, [&] { return d->GetStats().itsPktsReceived > replies; });
    const double longest = std::chrono::duration<double>(std::chrono::steady_clock::now() - sending).count();
    ASSERT_GT(d->GetStats().itsPktsReceived, replies);
    // Twice the round trip in whole seconds: 6, unless a busy machine
    // stretched the trip past the 3 seconds (at most to the test's own
    // wait).
    EXPECT_GE(d->GetTimer()->GetTimeout(), 6);
    EXPECT_LE(d->GetTimer()->GetTimeout(), int(2 * longest)) << longest << " s at most";
    ASSERT_TRUE(RunUntil([&] { return d->GetTimer()->GetCurrentState() == CPktTimer::WAIT_STATE; }));

    // Stopped for good: two SNMP tries, then an echo request, whose reply
    // keeps the device up.
    TQ_REQUIRE_TOOL("tshark");
    ASSERT_EQ(kill(itsSnmpd->Pid(), SIGSTOP), 0);
    tqtest::PacketCapture wire(itsNs->HostInterface(),
                               "dst host " + itsNs->InsideAddress() + " and (udp port 161 or icmp)", {"ip.proto"});
    itsNow += d->GetTimer()->GetPollInterval() * 60;
    // Each try waits out its time-out on the test's clock.
    ASSERT_TRUE(RunUntil(
        [&] {
            Turn(itsNow += 60, 4);
            return d->AcceptedICMPReply();
        },
        400))
        << "no echo reply was taken";
    EXPECT_EQ(wire.Lines(3), (std::vector<std::string>{"17", "17", "1"})) << wire.Text();
    EXPECT_EQ(d->GetStatus(), kNodeUp);
    d->TestThresholdNow();
    Str255 reason;
    d->GetThreshReason(reason);
    EXPECT_EQ(P(reason), "No SNMP response.");
}

TEST_F(SNMPRouterPeer, AnAutomaticDeviceAtAnAgentBecomesAnSNMPDeviceKeepingItsIdentityAndPolls) {
    UseAutomaticKind(&CAutomaticRouter::Alloc);
    StartAgent();
    auto* automatic = AddKind<CAutomaticRouter>(itsNs->InsideAddress(), kAutomatic);
    ASSERT_NE(automatic, nullptr);
    automatic->SetCommunity("tq-peer"_p);
    automatic->SetUniqueID(71);
    // The automatic device goes with its replacement: only the recorder's
    // pair is read from here on.
    ASSERT_TRUE(RunUntil([&] { return !itsRecorder->itsPairs.empty(); }, 600));
    auto* d = dynamic_cast<CSNMPRouter*>(itsRecorder->itsPairs[0].newRouter);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetProbeTypeID(), RProbeTypeID(kSNMP));
    EXPECT_EQ(d->GetStoredUniqueID(), 71u);
    ASSERT_TRUE(RunUntil([&] { return Counted(d); }));
    Str255 text;
    d->GetSysText(CRouter::kSysName, text);
    EXPECT_EQ(P(text), "tq-ns-agent");
    EXPECT_EQ(d->GetNumLinks(), 1);
    EXPECT_EQ(d->GetStatus(), kNodeUp);
}

// The first namespace routes to a second one behind it, where a router of
// its own runs snmpd; the map reaches both across the first veth.
TEST_F(SNMPRouterPeer, AutoDiscoveryReadsTheRoutesOfTheAgentAndFollowsTheRouterOneHopOn) {
    UseAutomaticKind(&CAutomaticRouter::Alloc);
    // The devices discovery adds look their names up: with no server.
    itsPrefs = std::make_unique<tqtest::MemoryPrefs>();
    gNameResolverTasks = New<CNameResolutionTaskList>(&CNameResolutionTaskList::INameResolutionTaskList, FALSE);
    gNameResolverTasks->GetDNSServers()->RemoveAllDNSServers();
    tqtest::NetNamespace far("snmp2");
    ASSERT_TRUE(far.Ok());
    const std::string inside = itsNs->InsideInterface();
    for (const std::vector<std::string>& argv :
         {std::vector<std::string>{"ip", "link", "add", "tqr1", "type", "veth", "peer", "name", "tqr2", "netns", far.Name()},
          {"ip", "addr", "add", "10.77.0.1/24", "dev", "tqr1"},
          {"ip", "link", "set", "tqr1", "up"},
          {"sysctl", "-qw", "net.ipv4.ip_forward=1"},
          {"ip", "route", "add", "10.8.0.0/16", "via", "10.77.0.2"},
          {"ip", "route", "add", "10.9.9.9/32", "dev", inside}})
        ASSERT_EQ(itsNs->Run(argv), 0) << argv[3];
    for (const std::vector<std::string>& argv :
         {std::vector<std::string>{"ip", "addr", "add", "10.77.0.2/24", "dev", "tqr2"},
          {"ip", "link", "set", "tqr2", "up"},
          {"ip", "link", "set", "lo", "up"},
          {"ip", "route", "add", "default", "via", "10.77.0.1"}})
        ASSERT_EQ(far.Run(argv), 0) << argv[3];
    // The host reaches the far router through the first namespace; the
    // neighbour 10.9.9.9 is the veth's host end. Both go with the veth.
    ASSERT_EQ(tqtest::RunProgram({"ip", "route", "add", "10.77.0.0/24", "via", itsNs->InsideAddress(), "dev",
                                  itsNs->HostInterface()}),
              0);
    ASSERT_EQ(tqtest::RunProgram({"ip", "addr", "add", "10.9.9.9/32", "dev", itsNs->HostInterface()}), 0);
    StartAgent();
    std::unique_ptr<PeerProcess> farAgent = Agent(far.Name(), "tq-far-router");

    CSNMPRouter* d = AddDevice(kSNMPv2c);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(RunUntil([&] { return Counted(d); }));
    itsRoutes = New<RouteRecorder>(&RouteRecorder::IRouteRecorder);
    itsRoutes->DependUpon(d);
    CMapMaker* maker = itsMap->StartAutoDiscovery(d, 1, "tq-peer"_p, RNetidDiscFlags());
    ASSERT_NE(maker, nullptr);
    itsCodes = New<tqtest::ChangeRecorder>(&tqtest::ChangeRecorder::IChangeRecorder);
    itsCodes->DependUpon(maker);
    CSNMPRouter* next = nullptr;
    const bool followed = RunUntil([&] {
        next = dynamic_cast<CSNMPRouter*>(DeviceAt("10.77.0.2"));
        if (next == nullptr) return false;
        for (const tqtest::ChangeRecorder::Change& c : itsCodes->itsChanges)
            if (c.code == CMapMaker::kRouterStartedDiscovery && c.info == next) return true;
        return false;
    });
    const std::vector<std::string> events = itsRoutes->itsEvents;
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.front(), "begin");
    EXPECT_EQ(events.back(), "end");
    EXPECT_EQ(std::set<std::string>(events.begin() + 1, events.end() - 1),
              (std::set<std::string>{"10.77.0.2", "10.9.9.9"}));
    EXPECT_EQ(events.size(), 4u) << "each route once";
    ASSERT_TRUE(followed) << "the router one hop on was not followed";
    EXPECT_EQ(next->GetHopCount(), 1);
    // It reads its agent: the far router's.
    itsMap->EndAutoDiscovery();
    EXPECT_TRUE(RunUntil([&] {
        Str255 text;
        next->GetSysText(CRouter::kSysName, text);
        return P(text) == "tq-far-router";
    }));
}

}  // namespace
