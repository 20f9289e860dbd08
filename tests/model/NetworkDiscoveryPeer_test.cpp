// Subnet scans against real answers: the namespace's kernel answering echo
// requests, dnsmasq answering reverse DNS queries and two snmpd agents,
// behind a veth pair whose host end tshark watches. The map's clock is the
// test's; the probes and answers are real datagrams through the shared
// sockets and the packet dispatcher (the raw ICMP socket comes from the
// privileged helper, as in the programs).
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CDNSServerList.h"
#include "CMapMaker.h"
#include "CNameResolutionTaskList.h"
#include "CNetwork.h"
#include "CNetworkDiscoveryItem.h"
#include "CNetworkDiscoveryList.h"
#include "CNetworkID.h"
#include "CNetworkServices.h"
#include "CNetworkServicesTCP.h"
#include "CPktDispatcher.h"
#include "CRouterDefaults.h"
#include "TestPeers.h"
#include "UMIB.h"
#include "XSocketUtils.h"
#include "support/FakePrefs.h"
#include "support/MapFixture.h"
#include "support/PacketCapture.h"

namespace {

using tqtest::MakeP;
using tqtest::P;
using tqtest::PeerProcess;

// Both the index under which the fixture registers the type and the id that devices found by echo
// and name scans carry: the leading 8 in lines such as "8/20//0".
constexpr SInt32 kAutomatic = 8;

// Sets up the network services, an empty DNS server list and a namespace with its own link, but no
// map: a test makes that through StartScan or MakeMap. Time moves only when a test calls TurnAt,
// while answers come in through Receive, so a test has to do both for a scan to advance.
class DiscoveryPeer : public tqtest::MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        TQ_REQUIRE_TOOL("tshark");
        itsProbes->itsTypes[kAutomatic] = {"Automatic", "com.quillbay.automatic",
                                           kAppleTalkTransport | kIPTransport, false, false};
        // A helper still running from before is stopped first, so that the next one is started
        // from the path set here.
        XSocketUtils::StopAuthDaemon();
        XSocketUtils::SetAuthDaemonPathName(TQ_HELPER_PROGRAM);
        CNetworkServices::Initialize();
        CNetworkServicesTCP::Initialize();
        CNetworkServices::InitEchoData();
        UMIB::Initialize();
        // The snmpd agents below accept this same community. TearDown sets it back to empty so
        // that later tests do not inherit it.
        CRouterDefaults::SetDefaultCommunity("tq-disc"_p);
        gNameResolverTasks = New<CNameResolutionTaskList>(&CNameResolutionTaskList::INameResolutionTaskList, FALSE);
        // Starts with no servers, so that names are not looked up through the machine's own
        // resolvers. The name scan test adds the one it needs.
        gNameResolverTasks->GetDNSServers()->RemoveAllDNSServers();
        itsNs = std::make_unique<tqtest::NetNamespace>("disc");
        ASSERT_TRUE(itsNs->Ok());
        ASSERT_TRUE(itsNs->AddVeth());
        // The prefix ends in a dot, as in 10.X.Y., so a host number can be appended directly. The
        // /29 spans .8 to .15, and leaving out its first and last address gives six hosts.
        itsPrefix = tqtest::ProcessSubnetPrefix();
        // The /29 of 10.X.Y.8: hosts .9 to .14.
        for (int host = 9; host <= 14; ++host) itsHosts.push_back(itsPrefix + std::to_string(host));
    }
    // Takes things down roughly in reverse: the peers' network, then the map and its scans, then
    // the resolver, and last the dispatcher and sockets that they used.
    void TearDown() override {
        itsNs.reset();
        EndMap();
        CObject::ForgetCObject(&gNameResolverTasks);
        CRouterDefaults::SetDefaultCommunity(""_p);
        UMIB::Destroy();
        CPktDispatcher::Destroy();
        CNetworkServices::DestroyEchoData();
        CNetworkServicesTCP::Destroy();
        CNetworkServices::Destroy();
        XSocketUtils::StopAuthDaemon();
        MapFixture::TearDown();
    }
    // A map that takes replies, scanning the /29 with flags.
    void StartScan(UInt32 flags) {
        MakeMap();
        CPktDispatcher::DependsOnPktInfo(itsMap);
        // The recorder is attached before the flags are set below, so that the opening code 0x6500
        // is not missed.
        itsScans = New<tqtest::ChangeRecorder>(&tqtest::ChangeRecorder::IChangeRecorder);
        itsScans->DependUpon(itsMap->GetNetworkDiscoveryList());
        itsNetid = New<CNetworkID>(&CNetworkID::INetworkIDOld, CNetworkID::kNetIDIP, 0u, 0u, 0u);
        ASSERT_TRUE(itsNetid->ParseNetworkID(MakeP(itsPrefix + "8/29").data()));
        CNetwork* net = itsMap->AddNetwork(itsNetid);
        net->SetNetidDiscoveryFlags(itsNetid, flags);
    }
    // Also run by TearDown, after tests that have already ended their map or never started a scan,
    // so it has to work on null pointers.
    void EndMap() {
        CObject::ForgetCObject(&itsScans);
        CObject::ForgetCObject(&itsNetid);
        CObject::ForgetCObject(&itsMap);
    }
    // The shared sockets' polls (with the dispatch of what they read)
    // until `until` holds or the time is up.
    bool Receive(const std::function<bool()>& until, int timeoutMs = 5000) {
        // Counts the sleeps alone, so the default of 5000 means up to 1000 polls and somewhat more
        // real time. The condition is tested after each poll, and a last time when the wait is
        // over.
        for (int waited = 0; waited < timeoutMs; waited += 5) {
            CNetworkServices::Poll();
            if (until()) return true;
            usleep(5000);
        }
        return until();
    }
    // The list's turns every 30 ticks until the scan is gone, taking the
    // answers in between.
    void ScanToTheEnd() {
        // Limited to 100 turns, or 3000 ticks, so that a stuck scan ends in a failed check and not
        // in a hang. The condition below is false throughout, which makes Receive use its full 60
        // ms, or 12 polls, to collect answers.
        for (int turn = 0; turn < 100 && itsMap->GetNetworkDiscoveryList()->GetNumItems() > 0; ++turn) {
            TurnAt(itsNow += 30);
            Receive([] { return false; }, 60);
        }
    }
    // "probe type id/attributes/name/ttl" of each device, in map order.
    std::vector<std::string> Devices() {
        std::vector<std::string> out;
        itsMap->DoForRouters1(
            [](CObject* o, void* data) {
                CRouter* r = static_cast<CRouter*>(o);
                Str255 addr, name;
                r->GetAddressStr(addr);
                r->GetDNSNBPName(name);
                // Attributes are written in hexadecimal, so 20 in an expected line means 0x20; the
                // TTL after them is decimal again.
                std::ostringstream s;
                s << P(addr) << " " << r->GetProbeTypeID().GetProbeTypeID() << "/" << std::hex
                  << r->GetAttributes() << std::dec << "/" << P(name) << "/" << r->GetTTL();
                static_cast<std::vector<std::string>*>(data)->push_back(s.str());
            },
            &out);
        // Sorted as text, which puts host .10 before .9. Expected lists need the same sort, or
        // equal sets of devices would compare as different.
        std::sort(out.begin(), out.end());
        return out;
    }
    // The scan codes (the list's own array changes left out).
    std::vector<SInt32> Codes() const {
        std::vector<SInt32> codes = itsScans->Codes();
        std::erase_if(codes, [](SInt32 c) { return c < 0x6500; });
        return codes;
    }
    static std::vector<std::string> Sorted(std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    }
    // Text that is no address fails the test but still returns 0.
    static UInt32 IP(const std::string& text) {
        UInt32 a = 0;
        EXPECT_TRUE(CNodeAddr::IsIPAddress(text.c_str(), &a)) << text;
        return a;
    }

    std::unique_ptr<tqtest::NetNamespace> itsNs;
    std::string itsPrefix;
    std::vector<std::string> itsHosts;
    tqtest::ChangeRecorder* itsScans = nullptr;
    CNetworkID* itsNetid = nullptr;
    // The clock of ScanToTheEnd and of the last test. EndMap does not reset it, so a second scan
    // in one test carries on from later ticks.
    UInt32 itsNow = 0;
    tqtest::MemoryPrefs itsPrefs;
};

TEST_F(DiscoveryPeer, EchoScanOfAnsweringSubnet) {
    ASSERT_TRUE(itsNs->RouteInside(itsPrefix + "8/29", itsHosts));
    // Capturing starts before the scan, or the first requests could be missed.
    tqtest::PacketCapture requests(itsNs->HostInterface(), "icmp[icmptype] == icmp-echo", {"ip.dst"});
    StartScan(0x1);
    TurnAt(0);
    // Tick 29 is still within the first 30, so the two turns together send three requests and not
    // six. It is also the tick at which the scan will finish, as the clock stands still during
    // Receive.
    TurnAt(29);
    // Three requests per 30 ticks; their answers wait in the socket.
    std::vector<std::string> sent = requests.Lines(3);
    EXPECT_EQ(sent, (std::vector<std::string>{itsHosts[0], itsHosts[1], itsHosts[2]}));
    // Each answer sends the next request at once, without a turn.
    ASSERT_TRUE(Receive([&] { return itsMap->GetNumRouters() == 6; }));
    sent = requests.Lines(6, 1000);
    EXPECT_EQ(sent.size(), 6u) << "one request per address";
    std::vector<std::string> expected;
    for (const std::string& h : itsHosts) expected.push_back(h + " 8/20//0");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Devices(), expected);
    CNetworkDiscoveryItem* item = itsMap->GetNetworkDiscoveryList()->FindDiscoveryItem(itsNetid);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->IsDone()) << "done after the last address";
    // Done at tick 29: gone with the first turn from tick 269 on.
    TurnAt(240);
    EXPECT_EQ(itsMap->GetNetworkDiscoveryList()->GetNumItems(), 1);
    itsTicks.Set(268);
    EXPECT_FALSE(item->IsReallyDone());
    TurnAt(270);
    EXPECT_EQ(itsMap->GetNetworkDiscoveryList()->GetNumItems(), 0);
    // One 0x6503 for each device found, between the code that opens the scan and the one that
    // closes it.
    std::vector<SInt32> codes = {0x6500};
    for (int i = 0; i < 6; ++i) codes.push_back(0x6503);
    codes.push_back(0x6501);
    EXPECT_EQ(Codes(), codes);
}

TEST_F(DiscoveryPeer, NamedScanAgainstDnsmasq) {
    TQ_REQUIRE_TOOL("dnsmasq");
    tqtest::TempDir dir;
    // An empty configuration file keeps dnsmasq from reading the machine's own.
    tqtest::WriteFileBytes(dir.File("empty.conf"), "");
    std::string reverse = itsPrefix.substr(3);  // "X.Y."
    // For a prefix of 10.4.7. the rest is "4.7.", so x is 4 and y is "7." until its dot is
    // dropped. Host 9 then gets the reversed name 9.7.4.10.in-addr.arpa.
    std::string x = reverse.substr(0, reverse.find('.')), y = reverse.substr(reverse.find('.') + 1);
    y.pop_back();
    auto ptr = [&](int host, const char* name) {
        return "--ptr-record=" + std::to_string(host) + "." + y + "." + x + ".10.in-addr.arpa," + name;
    };
    // Names under 10.in-addr.arpa are answered locally, so the four hosts without a record get a
    // negative answer at once. The local TTL of 77 is the number expected at the end of the device
    // lines.
    PeerProcess dns({"dnsmasq", "--keep-in-foreground", "--no-resolv", "--no-hosts",
                     "--conf-file=" + dir.File("empty.conf"), "--log-facility=-",
                     "--listen-address=" + itsNs->InsideAddress(), "--bind-interfaces", "--port=53",
                     "--local=/10.in-addr.arpa/", "--local-ttl=77", "--user=root", "--group=root", "--pid-file=",
                     ptr(9, "nine.test"), ptr(12, "twelve.test")},
                    PeerProcess::Options{itsNs->Name()});
    // A query sent before the server listens would get no answer.
    ASSERT_TRUE(dns.WaitForUdpPort(53)) << dns.Output();
    UInt32 server = 0;
    ASSERT_TRUE(CNodeAddr::IsIPAddress(itsNs->InsideAddress().c_str(), &server));
    gNameResolverTasks->GetDNSServers()->AddDNSServer(server);
    tqtest::PacketCapture queries(itsNs->HostInterface(), "udp dst port 53",
                    {"dns.id", "dns.flags.recdesired", "dns.count.queries", "dns.qry.type", "dns.qry.class"});
    StartScan(0x2);
    ScanToTheEnd();
    // No host is routed inside here, so the two devices come from their PTR records alone. Their
    // names keep the final dot.
    EXPECT_EQ(Devices(), Sorted({itsHosts[0] + " 8/20/nine.test./77", itsHosts[3] + " 8/20/twelve.test./77"}))
        << dns.Output();
    // Six queries, one per host, including the four whose names do not exist.
    std::vector<std::string> sent = queries.Lines(6);
    std::string seen;
    for (const std::string& q : sent) seen += "[" + q + "]\n";
    EXPECT_EQ(sent.size(), 6u) << seen << queries.Text();
    for (const std::string& q : sent) EXPECT_EQ(q, "0x0000\t0\t1\t12\t0x0001") << "identifier 0, RD clear, one PTR/IN";
}

TEST_F(DiscoveryPeer, SnmpAndAirportAndRouterScans) {
    TQ_REQUIRE_TOOL("snmpd");
    // Two of the six hosts exist, so the scans also have to get past addresses that stay silent.
    ASSERT_TRUE(itsNs->RouteInside(itsPrefix + "8/29", {itsHosts[0], itsHosts[1]}));
    tqtest::TempDir dir;
    // Declared after the directory and so destroyed before it: the agents end while their files
    // still exist.
    std::vector<std::unique_ptr<PeerProcess>> agents;
    for (int i = 0; i < 2; ++i) {
        std::string n = std::to_string(i);
        // Just the second agent is given its own sysObjectID. That is the difference that lets the
        // 0x80 scan pick it alone, where 0x84 takes both.
        tqtest::WriteFileBytes(dir.File("snmpd" + n + ".conf"),
                               "agentAddress udp:" + itsHosts[size_t(i)] + ":161\n" +
                                   "rocommunity tq-disc " + itsNs->HostAddress() + "\n" +
                                   (i == 1 ? "sysobjectid .1.3.6.1.4.1.762.2.5\n" : ""));
        // No MIB files or default configuration are loaded, and each agent has its own persistent
        // directory, so the two do not share saved state.
        agents.push_back(std::make_unique<PeerProcess>(
            std::vector<std::string>{"snmpd", "-f", "-Lo", "-C", "-c", dir.File("snmpd" + n + ".conf")},
            PeerProcess::Options{.netns = itsNs->Name(),
                                 .env = {"MIBS=", "MIBDIRS=/dev/null", "SNMP_PERSISTENT_DIR=" + dir.File("p" + n)}}));
    }
    // Each agent's own word that it runs (the port is bound once for both).
    for (auto& a : agents) ASSERT_TRUE(a->WaitForOutput("NET-SNMP version", 10000)) << a->Output();
    // The 0x8 scan finds the same two agents as 0x84 but marks them with attribute 1 instead of
    // 0x20, and reports them with 0x6502 instead of 0x6503.
    struct Case {
        UInt32 flags;
        std::vector<std::string> devices;
        SInt32 code;
    } cases[] = {
        {0x84, {itsHosts[0] + " 4/20//0", itsHosts[1] + " 4/20//0"}, 0x6503},
        {0x80, {itsHosts[1] + " 4/20//0"}, 0x6503},
        {0x8, {itsHosts[0] + " 4/1//0", itsHosts[1] + " 4/1//0"}, 0x6502},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        StartScan(c.flags);
        ScanToTheEnd();
        EXPECT_EQ(Devices(), Sorted(c.devices));
        std::vector<SInt32> codes = {0x6500};
        for (size_t i = 0; i < c.devices.size(); ++i) codes.push_back(c.code);
        codes.push_back(0x6501);
        EXPECT_EQ(Codes(), codes);
        // The next StartScan overwrites the map, recorder and network pointers, so they are
        // released here first. The new map also starts without the devices just found.
        EndMap();
    }
}

TEST_F(DiscoveryPeer, AStartFromAPingDeviceScansItsGuessedSubnet) {
    // Guessed from outside the machine's own subnet: a /24, all of it
    // routed into the namespace (nothing of the scans leaves it).
    ASSERT_EQ(CMapMaker::GuessNetidSubnetMask(IP(itsHosts[0])), 0xFFFFFF00u)
        << "the machine's own subnet holds the test's";
    ASSERT_TRUE(itsNs->RouteInside(itsPrefix + "0/24", itsHosts));
    MakeMap();
    CPktDispatcher::DependsOnPktInfo(itsMap);
    CRouter* start = Add(itsHosts[0].c_str(), kAutomatic);
    // The recorder can only be attached once this returns the map maker, so the codes compared
    // below are those sent after the start.
    CMapMaker* m = itsMap->StartAutoDiscovery(start, -1, "tq-disc"_p, 0x1);
    tqtest::ChangeRecorder* watch = New<tqtest::ChangeRecorder>(&tqtest::ChangeRecorder::IChangeRecorder);
    watch->DependUpon(m);
    // It answers echo requests only: it becomes a ping device.
    ASSERT_NE(itsMap->CopyRouter(RProbeTypeID(kPing), start), nullptr);
    std::string guessed;
    // A /24 has 254 hosts, and at three requests a turn sending alone takes about 85 turns, hence
    // a higher limit than in ScanToTheEnd.
    for (int turn = 0; turn < 600 && itsMap->GetMapMaker(); ++turn) {
        TurnAt(itsNow += 30);
        // The turn just taken may have ended the map maker, so the map is asked again before m is
        // used. The guess is noted once, while the maker still exists.
        if (itsMap->GetMapMaker() && m->GetStartingNetid() && guessed.empty()) {
            Str255 text;
            m->GetStartingNetid()->GetString(text);
            guessed = P(text);
        }
        Receive([] { return false; }, 10);
    }
    EXPECT_EQ(itsMap->GetMapMaker(), nullptr) << "really done: ended by the map";
    EXPECT_EQ(guessed, itsPrefix + "0/24");
    std::vector<SInt32> codes = watch->Codes();
    // Progress notices are dropped, so that just the order of the stages is compared.
    std::erase_if(codes, [](SInt32 c) { return c == CMapMaker::kDiscoveryProgress; });
    // The router scan, then within its end the echo scan, then done.
    EXPECT_EQ(codes, (std::vector<SInt32>{0x6003, 0x6006, 0x6006, 0x6007, 0x6007, 0x6004, 0x6005}));
    std::vector<std::string> expected = {itsHosts[0] + " 3/1//0"};
    // Starts at 1 because the first host is the start device: the echo scan covers its address
    // too, but must not add it a second time.
    for (size_t i = 1; i < itsHosts.size(); ++i) expected.push_back(itsHosts[i] + " 8/20//0");
    EXPECT_EQ(Devices(), Sorted(expected));
    // This recorder is the test's own and not the fixture's, so EndMap would not release it.
    CObject::ForgetCObject(&watch);
}

}  // namespace
