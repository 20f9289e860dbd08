// Name-resolution tasks against dnsmasq in a network namespace of the
// test's own (the server list refuses every 127/8 address, so the server
// sits at the inside end of a veth pair on 10/8). Queries leave through the
// shared alternate UDP socket; replies come back through its poll.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "CDNSServerList.h"
#include "CNameResolutionTask.h"
#include "CNameResolutionTaskList.h"
#include "CNetworkServices.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "XDateTime.h"
#include "XSocketInterfaces.h"
#include "support/NameResolutionFakes.h"

using namespace nrtest;

namespace {

class DNSPeerTest : public NameResolutionFixture {
protected:
    static constexpr UInt32 kManyHosts = 3000;

    void SetUp() override {
        NameResolutionFixture::SetUp();
        TQ_REQUIRE_TOOL("dnsmasq");
        itsNamespace = std::make_unique<tqtest::NetNamespace>("dns");
        ASSERT_TRUE(itsNamespace->Ok());
        ASSERT_TRUE(itsNamespace->AddVeth());
        itsServer = itsNamespace->InsideAddress();
        std::string hosts = "10.9.8.7 alpha.test\n10.9.8.8 multi.test\n10.9.8.9 multi.test\n";
        for (UInt32 i = 0; i < kManyHosts; ++i)
            hosts += "10.64." + std::to_string(i >> 8) + "." + std::to_string(i & 0xFF) + " host" + std::to_string(i) +
                     ".test\n";
        tqtest::WriteFileBytes(itsDir.File("hosts"), hosts);
        tqtest::WriteFileBytes(itsDir.File("empty.conf"), "");
        StartServer();
        UInt32 server = 0;
        ASSERT_TRUE(CNodeAddr::IsIPAddress(itsServer.c_str(), &server));
        gNameResolverTasks->GetDNSServers()->AddDNSServer(server);
    }
    void StartServer() {
        itsPeer = std::make_unique<tqtest::PeerProcess>(
            std::vector<std::string>{"dnsmasq", "--keep-in-foreground", "--no-resolv", "--no-hosts",
                                     "--conf-file=" + itsDir.File("empty.conf"), "--log-facility=-",
                                     "--listen-address=" + itsServer, "--bind-interfaces", "--port=53",
                                     "--addn-hosts=" + itsDir.File("hosts"), "--local-ttl=77", "--local=/test/",
                                     "--local=/10.in-addr.arpa/", "--user=root", "--group=root", "--pid-file="},
            tqtest::PeerProcess::Options{itsNamespace->Name()});
        ASSERT_TRUE(itsPeer->WaitForUdpPort(53)) << itsPeer->Output();
    }
    void TearDown() override {
        itsPeer.reset();
        NameResolutionFixture::TearDown();
        itsNamespace.reset();
    }

    // The list's turn, then the sockets' polls until the task is done or
    // the time is up (real time: the answer crosses the veth pair).
    void Resolve(FakeNode* node) {
        Advance(91);
        gNameResolverTasks->Poll();
        for (int i = 0; i < 300 && node->itsTask && !node->itsTask->IsDone(); ++i) {
            usleep(10000);
            CNetworkServices::Poll();
        }
    }

    tqtest::TempDir itsDir;
    std::unique_ptr<tqtest::NetNamespace> itsNamespace;
    std::unique_ptr<tqtest::PeerProcess> itsPeer;
    std::string itsServer;
};

}  // namespace

TEST_F(DNSPeerTest, AnswersChangeAddressesNamesAndTTLs) {
    const std::string dns = " (DNS " + itsServer + ")";
    struct Case {
        const char* name;
        UInt32 address;
        NameQueryHint hint;
        std::string event, calls;
    } cases[] = {
        {"alpha.test", 0x0A000001, kNameQueryName,
         "****|Address Change: \"alpha.test\" changed from 10.0.0.1 to 10.9.8.7." + dns, "address 10.9.8.7;ttl 77;"},
        {"alpha.test", 0x0A090807, kNameQueryName, "", "ttl 77;"},
        {"multi.test", 0x0A090809, kNameQueryName, "", "ttl 77;"},  // one of its addresses: kept
        {"nosuch.test", 0x0A000001, kNameQueryName, "****|No IP address for \"nosuch.test\"." + dns,
         "address unknown;"},
        {"old.test", 0x0A090807, kNameQueryAddress,
         "****|Name Change: \"10.9.8.7\" changed from \"old.test\" to \"alpha.test.\"." + dns,
         "name alpha.test.;ttl 77;"},
        {"", 0x0A090807, kNameQueryName, "", "name alpha.test.;ttl 77;"},  // no name: a PTR query
        {"gone.test", 0x0A090863, kNameQueryAddress, "****|No domain name for 10.9.8.99." + dns, "name unknown;"},
    };
    for (const Case& c : cases) {
        ClearEvents();
        FakeNode* node = MakeNode(c.name, kIPTransport, c.address);
        node->StartTask(c.hint);
        Resolve(node);
        ASSERT_NE(node->itsTask, nullptr) << c.name;
        EXPECT_TRUE(node->itsTask->IsDone()) << c.name << "\n" << itsPeer->Output();
        EXPECT_EQ(node->itsCalls, c.calls) << c.name;
        EXPECT_EQ(Events(), c.event.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.event})
            << c.name;
        Advance(91);
        gNameResolverTasks->Poll();  // disposes the finished task
        EXPECT_EQ(node->itsTask, nullptr);
    }
}

// The clock stands still, so only the answers can let more questions out:
// a server that answers at once gets them all, never more outstanding at a
// time than the window allows.
TEST_F(DNSPeerTest, AServerAnsweringAtOnceGetsEveryQuestionWithoutWaiting) {
    for (UInt32 i = 0; i < kManyHosts; ++i) MakeNode("", kIPTransport, 0x0A400000 + i)->StartTask(kNameQueryName);
    auto named = [this] {
        UInt32 n = 0;
        for (FakeNode* node : itsNodes) n += !node->itsCalls.empty();
        return n;
    };
    SInt32 most = 0;
    // Real time only bounds the wait: the answers cross the veth pair. On a
    // loaded machine a datagram can be dropped on the way, and with the
    // clock standing still its question would never be asked again: after
    // two seconds without an answer the clock moves to its retry.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    auto lastAnswer = std::chrono::steady_clock::now();
    while (named() < kManyHosts && std::chrono::steady_clock::now() < end) {
        gNameResolverTasks->Poll();
        most = std::max(most, gNameResolverTasks->GetOutstandingCount());
        ASSERT_LE(gNameResolverTasks->GetOutstandingCount(), SInt32(CNameResolutionTaskList::kMostOutstanding));
        const UInt32 before = named();
        CNetworkServices::Poll();
        if (named() != before) {
            lastAnswer = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - lastAnswer > std::chrono::seconds(2)) {
            Advance(91);
            lastAnswer = std::chrono::steady_clock::now();
        } else {
            usleep(1000);
        }
    }
    ASSERT_EQ(named(), kManyHosts) << itsPeer->Output();
    EXPECT_GT(most, SInt32(CNameResolutionTaskList::kFirstWindow));
    for (UInt32 i = 0; i < kManyHosts; ++i)
        ASSERT_EQ(itsNodes[i]->itsCalls, "name host" + std::to_string(i) + ".test.;ttl 77;") << i;
    EXPECT_EQ(Events(), std::vector<std::string>{});
}

TEST_F(DNSPeerTest, WithNoServerInThePreferencesTheResolversServerAnswersAPTR) {
    // Only the resolver's file names the server, after the local stub that
    // the list refuses.
    std::string conf = itsDir.File("resolv.conf");
    tqtest::WriteFileBytes(conf, "nameserver 127.0.0.53\nnameserver " + itsServer + "\noptions edns0\n");
    XSocketInterfaces::SetResolverConfPath(conf.c_str());
    gNameResolverTasks->GetDNSServers()->RemoveAllDNSServers();
    gNameResolverTasks->LoadPrefSettings();
    XSocketInterfaces::SetResolverConfPath("/dev/null");
    FakeNode* node = MakeNode("", kIPTransport, 0x0A090807);
    node->StartTask(kNameQueryName);
    Resolve(node);
    ASSERT_NE(node->itsTask, nullptr);
    EXPECT_TRUE(node->itsTask->IsDone()) << itsPeer->Output();
    EXPECT_EQ(node->itsCalls, "name alpha.test.;ttl 77;");
}

TEST_F(DNSPeerTest, ARefusingServerIsSkipped) {
    // A second server that is never asked: the task keeps its own.
    gNameResolverTasks->GetDNSServers()->AddDNSServer(0x0A000035);
    FakeNode* node = MakeNode("outside.example", kIPTransport, 0x0A000001);
    CNameResolutionTask* task = node->StartTask(kNameQueryName);
    UInt32 first = task->GetDNSAddress();
    tqtest::CapturingDebug debug;
    gNameResolverTasks->Poll();
    for (int i = 0; i < 300 && debug.itsText.find("RCODE") == std::string::npos; ++i) {
        usleep(10000);
        CNetworkServices::Poll();
    }
    EXPECT_NE(debug.itsText.find(" DNSMessage ignored.  RCODE = 5\r"), std::string::npos) << debug.itsText;
    EXPECT_FALSE(task->IsDone());
    EXPECT_EQ(gNameResolverTasks->AssignDNSAddress(), 0x0A000035u);
    EXPECT_EQ(task->GetDNSAddress(), first);
    // Refused at every try, the task gives up saying so, not that the
    // server was silent.
    for (int i = 0; i < 100 && node->itsTask; ++i) {
        Advance(91);
        gNameResolverTasks->Poll();
        for (int j = 0; j < 5; ++j) {
            usleep(2000);
            CNetworkServices::Poll();
        }
    }
    EXPECT_EQ(node->itsTask, nullptr);
    EXPECT_EQ(Events(), std::vector<std::string>{"****|DNS " + itsServer +
                                                 " answered REFUSED when resolving 'outside.example' to an address."});
}

TEST_F(DNSPeerTest, WithTheServerStoppedFourTriesThenTheEventLineAndOneWhenItAnswersAgain) {
    itsPeer->Stop();
    FakeNode* node = MakeNode("alpha.test", kIPTransport, 0x0A000001);
    CNameResolutionTask* task = node->StartTask(kNameQueryName);
    std::vector<UInt32> sent;  // the tick of each try
    UInt16 tries = 0;
    for (int i = 0; i < 100 && node->itsTask; ++i) {
        gNameResolverTasks->Poll();
        CNetworkServices::Poll();
        if (node->itsTask && task->GetTries() != tries) {
            tries = task->GetTries();
            sent.push_back(XTickCount());
        }
        Advance(91);
    }
    EXPECT_EQ(node->itsTask, nullptr);
    ASSERT_EQ(sent.size(), 4u);
    for (size_t i = 1; i < sent.size(); ++i) {
        EXPECT_GE(sent[i] - sent[i - 1], 360u);
        EXPECT_LT(sent[i] - sent[i - 1], 360u + 91u);
    }
    EXPECT_EQ(Events(), std::vector<std::string>{"****|DNS " + itsServer +
                                                 " stopped answering: no response when resolving 'alpha.test' to "
                                                 "an address."});
    EXPECT_EQ(node->itsCalls, "");

    ClearEvents();
    StartServer();
    FakeNode* later = MakeNode("alpha.test", kIPTransport, 0x0A000002);
    later->StartTask(kNameQueryName);
    Resolve(later);
    EXPECT_EQ(later->itsCalls, "address 10.9.8.7;ttl 77;") << itsPeer->Output();
    ASSERT_FALSE(Events().empty());
    EXPECT_EQ(Events().front(), "****|DNS " + itsServer + " answers again; 1 lookup got no response.");
}
