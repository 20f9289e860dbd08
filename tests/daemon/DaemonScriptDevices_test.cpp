// Probe devices in the daemon's own loop, on a real server core: a map of
// devices of the shipped web script polls a Python web server on
// 127.0.0.1; their results become UP, DOWN and threshold event lines, and
// their information texts print the script's filled output. A custom SNMP
// probe file put in the settings' "Probes" folder is loaded at the start,
// and a device of it polls snmpd in a network namespace of the test's.
// With AppleTalkOverUDP in the configuration an RTMP device's request goes
// out through the loop-back stand-in of AppleTalk. An auto-discovery
// started from a map's view runs to its end in the loop against snmpd in
// a namespace.
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CDNSServerList.h"
#include "CDiscoverStatus.h"
#include "CInterPaneUtil.h"
#include "CInternet.h"
#include "CMapMaker.h"
#include "CNameResolutionTaskList.h"
#include "CNetworkID.h"
#include "CInternetDispatcher.h"
#include "CNotifyUserList.h"
#include "CPktTimer.h"
#include "CProbeTypeDatabase.h"
#include "CRouter.h"
#include "CTCPStringMap.h"
#include "CTQDaemonApplication.h"
#include "CTQMapDocument.h"
#include "LineRecorder.h"
#include "RTQDaemonConfig.h"
#include "SKNodeAddr.h"
#include "StreamText.h"
#include "SysLogMessages.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "UTQGlobals.h"
#include "XSocketDDP.h"
#include "XSysLog.h"
#include "XWaitSet.h"
#include "support/DaemonFixture.h"

namespace {

using tqtest::MakeP;

class DaemonScriptDevicesTest : public tqtest::DaemonCoreTest {
protected:
    void TearDown() override {
        XWaitSet::SetPollFunction(nullptr);
        DaemonCoreTest::TearDown();
        XSocketDDP::SetOverUDP(0);
    }

    // A device of the shipped web script at 127.0.0.1, polled half a
    // second from now.
    CRouter* AddWebDevice(CInternet* map, UInt16 port, const std::string& path, const std::string& name) {
        const SInt32 type = gProbeTypeDatabase->LookupByName("com.quillbay.tcp.http"_p);
        EXPECT_GT(type, 0);
        SKNodeAddr addr;
        addr->SetNodeAddr(kIPTransport, 0x7F000001);
        CRouter* d = map->AddRouter(RProbeTypeID(type), addr, nullptr, 0);
        if (!d) return nullptr;
        d->SetNameQueryHint(kNameQueryNever);
        d->SetDNSNBPName(MakeP(name).data());
        Handle params = CTCPStringMap::NewEmptyHandle();
        CTCPStringMap::AddToHandle(params, "URL Path"_p, MakeP(path).data());
        d->SetTCPProbeInfo(port, RProbeTypeID(type), params);
        XDisposeHandle(params);
        d->GetTimer()->SetNextPollTime(30);
        return d;
    }

    // One run of the daemon's loop through the steps: at each wait, when
    // the current step's condition holds its action runs and the next step
    // begins. The loop ends after the last step or after 60 seconds; the
    // number of steps done.
    struct Step {
        std::function<bool()> done;
        std::function<void()> then;
    };
    size_t Run(std::vector<Step> steps) {
        static std::vector<Step> sSteps;
        static size_t sDone;
        static std::chrono::steady_clock::time_point sEnd;
        sSteps = std::move(steps);
        sDone = 0;
        sEnd = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        XWaitSet::SetPollFunction([](pollfd* fds, nfds_t n, int ms) {
            const int r = ::poll(fds, n, ms < 0 || ms > 50 ? 50 : ms);
            while (sDone < sSteps.size() && sSteps[sDone].done()) {
                if (sSteps[sDone].then) sSteps[sDone].then();
                ++sDone;
            }
            if (sDone == sSteps.size() || std::chrono::steady_clock::now() > sEnd)
                CTQDaemonApplication::NoteSignal(CTQDaemonApplication::kSigTerm);
            return r;
        });
        app->Run();
        XWaitSet::SetPollFunction(nullptr);
        return sDone;
    }
    std::string AllLines() const {
        std::string all;
        for (const std::string& l : recorder->itsLines) all += l + "\n";
        return all;
    }
};

TEST_F(DaemonScriptDevicesTest, WebScriptDevicesGoUpDownAndOverThresholdInTheDaemonsLoop) {
    TQ_REQUIRE_TOOL("python3");
    Start();
    const UInt16 port = tqtest::FreeTcpPort();
    const std::vector<std::string> server = {"/usr/bin/python3",
                                             std::string(TQ_SOURCE_DIR) + "/tests/probes/data/peers/web_peer.py",
                                             std::to_string(port)};
    auto web = std::make_unique<tqtest::PeerProcess>(server);
    ASSERT_TRUE(web->WaitForTcpPort(port)) << web->Output();
    auto* doc = static_cast<CTQMapDocument*>(app->CreateMapDocument());
    ASSERT_NE(doc, nullptr);
    CInternet* map = doc->GetInternet();
    CRouter* page = AddWebDevice(map, port, "/", "page.test");
    CRouter* missing = AddWebDevice(map, port, "/missing", "missing.test");
    ASSERT_TRUE(page && missing);

    // A first answer: up (without a line, as any device's first), and the
    // missing page over the script's alarm threshold with its reason. Then
    // the server goes: both go down, each with a line. It comes back: the
    // page is up again, with a line.
    std::string info;
    size_t alarms = 0;
    auto pollBoth = [&] {
        page->GetTimer()->SetNextPollTime(30);
        missing->GetTimer()->SetNextPollTime(30);
    };
    const size_t steps =
        Run({{[&] { return page->GetStatus() == kNodeUp && missing->GetThreshLevel() == kThresholdAlarm; },
              [&] {
                  info = tqtest::Printed([page](CStream* s) { page->PrintLongInfo(s); });
                  alarms = CountLines("  alrm  missing.test::  HTTP/1.0 404 Not Found");
                  web.reset();
                  pollBoth();
              }},
             {[&] { return page->GetStatus() == kNodeDown && missing->GetStatus() == kNodeDown; },
              [&] {
                  web = std::make_unique<tqtest::PeerProcess>(server);
                  EXPECT_TRUE(web->WaitForTcpPort(port)) << web->Output();
                  pollBoth();
              }},
             {[&] { return page->GetStatus() == kNodeUp && missing->GetStatus() == kNodeUp; }, {}}});
    ASSERT_EQ(steps, 3u) << AllLines();
    EXPECT_EQ(alarms, 1u) << AllLines();
    // The event lines name each device by its label, its DNS name here.
    for (const char* name : {"page.test", "missing.test"}) {
        EXPECT_EQ(CountLines(std::string("  UP    ") + name + "::"), 1u) << AllLines();
        EXPECT_EQ(CountLines(std::string("  DOWN  ") + name + "::  (Was up for"), 1u) << AllLines();
    }
    Str255 reason;
    missing->GetThreshReason(reason);
    EXPECT_EQ(tqtest::P(reason), "HTTP/1.0 404 Not Found");
    // The script's output, filled with the first answer's values.
    EXPECT_NE(info.find("HTTP/1.0 200 OK"), std::string::npos) << info;
    EXPECT_NE(info.find("Connected in "), std::string::npos) << info;
    EXPECT_EQ(info.find("${"), std::string::npos) << info;
}

// The server core stopped by a sleep and started again by the wake: a map
// opened after it hears its devices' results from the new probe server.
TEST_F(DaemonScriptDevicesTest, AWebDeviceIsHeardAfterTheDaemonSleepsAndWakes) {
    TQ_REQUIRE_TOOL("python3");
    Start();
    ASSERT_NE(app->CreateMapDocument(), nullptr);
    app->DaemonSleep();
    app->DaemonWakeUp();
    Listen();
    const UInt16 port = tqtest::FreeTcpPort();
    tqtest::PeerProcess web({"/usr/bin/python3", std::string(TQ_SOURCE_DIR) + "/tests/probes/data/peers/web_peer.py",
                             std::to_string(port)});
    ASSERT_TRUE(web.WaitForTcpPort(port)) << web.Output();
    auto* doc = static_cast<CTQMapDocument*>(app->CreateMapDocument());
    ASSERT_NE(doc, nullptr);
    CRouter* page = AddWebDevice(doc->GetInternet(), port, "/", "page.test");
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(Run({{[&] { return page->GetStatus() == kNodeUp; }, {}}}), 1u) << AllLines();
}

TEST_F(DaemonScriptDevicesTest, ACustomSNMPProbeFileInTheProbesFolderPollsTheAgent) {
    TQ_REQUIRE_TOOL("snmpd");
    tqtest::NetNamespace ns("dsnmp");
    ASSERT_TRUE(ns.Ok());
    ASSERT_TRUE(ns.AddVeth());
    auto snmpd = tqtest::StartSnmpdInside(ns, dir, "agentAddress udp:161\nrocommunity tq-peer\n"
                                                   "sysName agent.test\nsysServices 72\n");
    ASSERT_TRUE(snmpd->WaitForUdpPort(161)) << snmpd->Output();
    // The folder exists before the first start: the shipped files are
    // added beside the test's.
    ASSERT_EQ(mkdir(Settings().c_str(), 0755), 0);
    ASSERT_EQ(mkdir((Settings() + "/Probes").c_str(), 0755), 0);
    tqtest::WriteFileBytes(Settings() + "/Probes/agent name",
                           "<header>\npackage=\"com.test\"\nprobe_name=\"agentname\"\nhuman_name=\"Agent name\"\n"
                           "type=\"custom-snmp\"\n</header>\n"
                           "<snmp-device-variables>\nname, 1.3.6.1.2.1.1.5.0, STRING\n"
                           "services, 1.3.6.1.2.1.1.7.0, INTEGER\n</snmp-device-variables>\n"
                           "<snmp-device-thresholds>\nWARNING: ${services} > 64 \"${name} offers ${services}\"\n"
                           "</snmp-device-thresholds>\n"
                           "<snmp-device-display>\nAgent ${name}, services ${services}\n</snmp-device-display>\n");
    Start();
    const SInt32 type = gProbeTypeDatabase->LookupByName("com.test.agentname"_p);
    ASSERT_GT(type, 0);
    auto* doc = static_cast<CTQMapDocument*>(app->CreateMapDocument());
    ASSERT_NE(doc, nullptr);
    UInt32 ip = 0;
    ASSERT_TRUE(CNodeAddr::IsIPAddress(ns.InsideAddress().c_str(), &ip));
    SKNodeAddr addr;
    addr->SetNodeAddr(kIPTransport, ip);
    CRouter* d = doc->GetInternet()->AddRouter(RProbeTypeID(type), addr, nullptr, 0);
    ASSERT_NE(d, nullptr);
    d->SetNameQueryHint(kNameQueryNever);
    d->SetCommunity("tq-peer"_p);
    d->GetTimer()->SetNextPollTime(30);

    ASSERT_EQ(Run({{[&] { return d->GetThreshLevel() == kThresholdWarning; }, {}}}), 1u) << AllLines();
    Str255 reason;
    d->GetThreshReason(reason);
    EXPECT_EQ(tqtest::P(reason), "agent.test offers 72");
    EXPECT_EQ(d->GetThreshReasonCode(), 1001);
    EXPECT_EQ(CountLines("  warn  agent.test::"), 1u) << AllLines();
    const std::string info = tqtest::Printed([d](CStream* s) { d->PrintLongInfo(s); });
    EXPECT_NE(info.find("Agent agent.test, services "), std::string::npos) << info;
}

TEST_F(DaemonScriptDevicesTest, AppleTalkOverUDPInTheConfigurationSendsAnRTMPRequestThroughTheStandIn) {
    // The router 5.1 is 127.0.5.1 on the stand-in, its RTMP socket 1 the
    // base port + 1: a port the kernel gives names the base.
    const int router = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ASSERT_GE(router, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(0x7F000501);
    socklen_t size = sizeof at;
    ASSERT_EQ(bind(router, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(getsockname(router, reinterpret_cast<sockaddr*>(&at), &size), 0);
    const UInt16 base = UInt16(ntohs(at.sin_port) - 1);
    ASSERT_LE(base, 65280);
    std::string line = "AppleTalkOverUDP " + std::to_string(base);
    config.ParseConfigLine(line.data(), 1);
    ASSERT_EQ(config.GetAppleTalkOverUDP(), base);
    Start();
    const SInt32 type = gProbeTypeDatabase->LookupByName("com.quillbay.rtmp"_p);
    ASSERT_GT(type, 0);
    auto* doc = static_cast<CTQMapDocument*>(app->CreateMapDocument());
    ASSERT_NE(doc, nullptr);
    SKNodeAddr addr;
    SInt16 error = 0;
    ASSERT_TRUE(addr->SpecifyAddress("5/1"_p, &error));
    CRouter* d = doc->GetInternet()->AddRouter(RProbeTypeID(type), addr, nullptr, 0);
    ASSERT_NE(d, nullptr);
    d->SetNameQueryHint(kNameQueryNever);
    d->GetTimer()->SetNextPollTime(30);

    std::vector<unsigned char> request;
    const auto received = [&] {
        unsigned char buffer[600];
        const ssize_t n = recv(router, buffer, sizeof buffer, 0);
        if (n > 0) request.assign(buffer, buffer + n);
        return !request.empty();
    };
    const size_t steps = Run({{received, {}}});
    close(router);
    ASSERT_EQ(steps, 1u) << AllLines();
    // The DDP header (13 bytes: to socket 1, type 5), then the request: 3.
    ASSERT_EQ(request.size(), 14u);
    EXPECT_EQ(request[10], 1);
    EXPECT_EQ(request[12], 5);
    EXPECT_EQ(request[13], 3);
}

// The codes a collaborator broadcasts, in order.
class CodeRecorder : public CCollaborator {
public:
    void ICodeRecorder() { ICollaborator(); }
    void ProviderChanged(CCollaborator*, SInt32 reason, void*) override { itsCodes.push_back(reason); }
    std::vector<SInt32> itsCodes;

protected:
    ~CodeRecorder() override = default;
};

// The view's discovery of the subnet an agent sits on, in the daemon's
// loop: the scan runs, the map maker finishes, the map ends it, and its
// status goes in the next turn with the counts it kept; the daemon writes
// nothing to stderr on the way.
TEST_F(DaemonScriptDevicesTest, ADiscoveryStartedFromTheMapsViewEndsWithItsCountsAndNothingOnStderr) {
    TQ_REQUIRE_TOOL("snmpd");
    tqtest::NetNamespace ns("ddisc");
    ASSERT_TRUE(ns.Ok());
    ASSERT_TRUE(ns.AddVeth());
    auto snmpd = tqtest::StartSnmpdInside(ns, dir, "agentAddress udp:161\nrocommunity tq-disc\nsysName router.test\n");
    ASSERT_TRUE(snmpd->WaitForUdpPort(161)) << snmpd->Output();
    Start();
    // The devices discovery adds look their names up: with no server.
    ASSERT_NE(gNameResolverTasks, nullptr);
    gNameResolverTasks->GetDNSServers()->RemoveAllDNSServers();
    auto* doc = static_cast<CTQMapDocument*>(app->CreateMapDocument());
    ASSERT_NE(doc, nullptr);
    auto* view = dynamic_cast<CInterPaneUtil*>(doc->GetMainGraph());
    ASSERT_NE(view, nullptr);
    auto* heard = New<CodeRecorder>(&CodeRecorder::ICodeRecorder);
    heard->DependUpon(view);
    // The veth's /30: the host's end and the agent.
    UInt32 ip = 0;
    ASSERT_TRUE(CNodeAddr::IsIPAddress(ns.InsideAddress().c_str(), &ip));
    CNetworkID* netid = New<CNetworkID>(&CNetworkID::INetworkIDOld, CNetworkID::kNetIDIP, ip & 0xFFFFFFFC, 0u,
                                         0xFFFFFFFCu);
    ASSERT_NE(doc->GetInternet()->AddNetwork(netid), nullptr);

    // The discovery starts once the loop has opened the start-up maps,
    // which greet the console.
    CDiscoverStatus* status = nullptr;
    bool capturing = false;
    struct Kept {
        SInt32 queued = -1, subnets = -1;
        bool advancing = true, finished = false;
    } kept;
    auto* watch = New<CodeRecorder>(&CodeRecorder::ICodeRecorder);
    const size_t steps = Run(
        {{[&] { return RTQDoc("Sample Map"_p).Exists(); },
          [&] {
              testing::internal::CaptureStderr();
              capturing = true;
              view->StartAutoDiscovery(netid, -1, "tq-disc"_p, RNetidDiscFlags());
              status = view->GetDiscoverStatus();
              watch->DependUpon(doc->GetInternet()->GetMapMaker());
          }},
         {[&] { return doc->GetInternet()->GetMapMaker() == nullptr; },
          [&] {
              kept = {status->GetQueueCount(), status->GetSubnetCount(), bool(status->IsAdvancing()),
                      bool(status->IsFinished())};
          }},
         {[&] { return view->GetDiscoverStatus() == nullptr; }, {}}});
    netid->Dispose();
    std::string stderrText = capturing ? testing::internal::GetCapturedStderr() : "";
    // The loop's end says the daemon is stopping; the discovery says nothing.
    const std::string stopping = "TQ> Stopping: closing 2 maps and saving the settings.\n";
    if (const size_t at = stderrText.find(stopping); at != std::string::npos) stderrText.erase(at, stopping.size());
    std::vector<SInt32> codes = watch->itsCodes;
    std::erase_if(codes, [](SInt32 c) { return c == CMapMaker::kDiscoveryProgress; });
    std::string heardText;
    for (SInt32 c : codes) heardText += " " + std::to_string(c - 0x6000);
    ASSERT_EQ(steps, 3u) << "the map maker said:" << heardText << "\n" << AllLines();
    EXPECT_EQ(stderrText, "");
    // The agent is no router (no forwarding in its namespace): the scan of
    // the starting subnet ends the discovery with nothing added.
    EXPECT_EQ(kept.queued, 0);
    EXPECT_EQ(kept.subnets, 0);
    EXPECT_FALSE(kept.advancing);
    EXPECT_TRUE(kept.finished);
    EXPECT_EQ(codes, (std::vector<SInt32>{CMapMaker::kSubnetScanEnded, CMapMaker::kDiscoveryDone,
                                          CMapMaker::kMapMakerGoing}));
    EXPECT_EQ(doc->GetInternet()->GetNumRouters(), 0);
    std::vector<SInt32> mapCodes;
    for (SInt32 c : heard->itsCodes)
        if ((UInt32(c) & 0xFFFF0000u) == 0xBF010000u) mapCodes.push_back(c);
    EXPECT_EQ(mapCodes, (std::vector<SInt32>{SInt32(0xBF010005), SInt32(0xBF010006)}));
    EXPECT_TRUE(doc->GetInternet()->IsPollingEnabled());
    CObject::ForgetCObject(&watch);
    CObject::ForgetCObject(&heard);
}

}  // namespace
