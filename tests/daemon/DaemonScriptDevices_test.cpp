// TCP script devices in the daemon's own loop, on a real server core: a map
// of devices of the shipped web script polls a Python web server on
// 127.0.0.1; their results become UP, DOWN and threshold event lines, and
// their information texts print the script's filled output.
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <poll.h>

#include "CInternet.h"
#include "CInternetDispatcher.h"
#include "CNotifyUserList.h"
#include "CPktTimer.h"
#include "CProbeTypeDatabase.h"
#include "CRouter.h"
#include "CTCPStringMap.h"
#include "CTQDaemonApplication.h"
#include "CTQDaemonDocument.h"
#include "LineRecorder.h"
#include "RTQDaemonConfig.h"
#include "SKNodeAddr.h"
#include "StreamText.h"
#include "SysLogMessages.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "UTQGlobals.h"
#include "XSysLog.h"
#include "XWaitSet.h"
#include "support/DaemonFixture.h"

namespace {

using tqtest::MakeP;

class DaemonScriptDevicesTest : public tqtest::DaemonCoreTest {
protected:
    void SetUp() override {
        DaemonCoreTest::SetUp();
        if (HasFatalFailure()) return;
        Start();
    }
    void TearDown() override {
        XWaitSet::SetPollFunction(nullptr);
        DaemonCoreTest::TearDown();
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
    const UInt16 port = tqtest::FreeTcpPort();
    const std::vector<std::string> server = {"/usr/bin/python3",
                                             std::string(TQ_SOURCE_DIR) + "/tests/probes/data/peers/web_peer.py",
                                             std::to_string(port)};
    auto web = std::make_unique<tqtest::PeerProcess>(server);
    ASSERT_TRUE(web->WaitForTcpPort(port)) << web->Output();
    auto* doc = static_cast<CTQDaemonDocument*>(app->CreateDocument());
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
                  alarms = CountLines("  alrm  127.0.0.1::  HTTP/1.0 404 Not Found");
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
    EXPECT_EQ(CountLines("  UP    127.0.0.1::"), 2u) << AllLines();
    EXPECT_EQ(CountLines("  DOWN  127.0.0.1::  (Was up for"), 2u) << AllLines();
    Str255 reason;
    missing->GetThreshReason(reason);
    EXPECT_EQ(tqtest::P(reason), "HTTP/1.0 404 Not Found");
    // The script's output, filled with the first answer's values.
    EXPECT_NE(info.find("HTTP/1.0 200 OK"), std::string::npos) << info;
    EXPECT_NE(info.find("Connected in "), std::string::npos) << info;
    EXPECT_EQ(info.find("${"), std::string::npos) << info;
}

}  // namespace
