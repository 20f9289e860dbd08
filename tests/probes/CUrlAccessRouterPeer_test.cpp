// URL probe devices of the shipped url-access definitions, fetching from a
// Python HTTPS server (HTTP/1.1, chunked pages, basic authentication, a
// server that holds or never sends its answer) and from openssl s_server,
// whose certificates are trusted through the "Certificates" folder; and
// the daemon's form, which has no URL access. The tick clock is the
// test's; connections travel in real time.
#include <gtest/gtest.h>

#include <string>

#include "CNetworkSoftware.h"
#include "CURLAccessConnection.h"
#include "CURLAccessServer.h"
#include "CUrlAccessRouter.h"
#include "TestPeers.h"
#include "XPlatform.h"
#include "XURLAccess.h"
#include "support/StreamText.h"
#include "support/TCPProbeFixture.h"
#include "support/TLSTestSupport.h"

namespace {

using tqtest::PeerProcess;
using tqtest::ScriptParams;

const char* const kPython = "/usr/bin/python3";

// The definitions are read from the source tree, so the tests run the texts that ship and not
// copies of them.
std::string Shipped(const std::string& file) {
    return tqtest::ReadFileBytes(std::string(TQ_SOURCE_DIR) + "/source/daemon/Resources/PrTy/" + file);
}

// A copy of what a device shows after a poll. It holds no pointer into the device, so Poll can
// dispose of the device and still return it.
struct Outcome {
    SInt16 status;
    ThresholdLevel level;
    std::string reason;
    std::string info;
};

// Devices, script types and the tick clock come from the TCP fixture; this one adds the URL server
// and the peers to fetch from. Results of scripts and of fetches land in the same itsResults, so
// Done() counts both.
class UrlProbeTest : public tqtest::TCPProbeFixture {
protected:
    void SetUp() override { SetUpWith(TRUE); }
    void SetUpWith(Boolean urlAccess) {
        // The switch is set before SetUpTCP, and the URL server is asked for after it. With FALSE
        // there is none and itsURLServer stays null.
        CNetworkSoftware::SetURLAccess(urlAccess);
        SetUpTCP();
        itsURLServer = CNetworkServicesTCP::GetURLServer();
        // Without this link the results of fetches would not reach itsResults, and waits on Done()
        // would run out.
        if (itsURLServer) itsResults->DependUpon(itsURLServer);
    }
    void TearDown() override {
        TCPProbeFixture::TearDown();
        // The switch is global to the program, so it is turned off again for the tests that
        // follow.
        CNetworkSoftware::SetURLAccess(FALSE);
    }
    // A url-access type of the shipped definition, whose devices are URL
    // probe devices.
    SInt32 UrlType(const std::string& file) {
        const SInt32 id = LoadType(file, Shipped(file));
        // The loaded type is then marked as a URL type and given the maker of URL devices, so that
        // AddKind creates a CUrlAccessRouter for it and not a script probe.
        itsProbes->itsKinds[id] = &CUrlAccessRouter::Alloc;
        itsProbes->itsTypes[id].tcp = false;
        itsProbes->itsTypes[id].url = true;
        return id;
    }
    CUrlAccessRouter* AddUrlDevice(SInt32 type, UInt16 port, const ScriptParams& params) {
        CUrlAccessRouter* device = AddKind<CUrlAccessRouter>("127.0.0.1", type);
        if (!device) return nullptr;
        // The list is made and disposed of here; the device is handed it only for the length of
        // the call.
        Handle list = tqtest::ScriptTypes::List(params);
        device->SetTCPProbeInfo(port, device->GetProbeTypeID(), list);
        XDisposeHandle(list);
        return device;
    }
    Outcome Read(CRouter* device) {
        Str255 reason;
        device->GetThreshReason(reason);
        return {device->GetStatus(), device->GetThreshLevel(), tqtest::P(reason),
                tqtest::Printed([device](CStream* s) { device->PrintLongInfo(s); })};
    }
    // Polls the network services (both probe servers) until done() holds;
    // false when `ms` of real time passed first.
    bool ServicesUntil(const std::function<bool()>& done, int ms = tqtest::kPeerPatienceMs) {
        // The limit is in real time because the tick clock stands still unless a test moves it.
        // The condition is looked at before the deadline, so one that already holds returns true
        // without a poll.
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            CNetworkServices::Poll();
            CNetworkServicesTCP::Poll();
            usleep(1000);
        }
        return true;
    }
    // The condition never holds, so this polls for the whole time. It serves to show that
    // something does not happen.
    void ServicesFor(int ms) { ServicesUntil([] { return false; }, ms); }
    // A new device of the type polled once: its outcome once the result
    // came and the fetch is gone.
    Outcome Poll(SInt32 type, UInt16 port, const ScriptParams& params) {
        CUrlAccessRouter* device = AddUrlDevice(type, port, params);
        if (!device) return {};
        // Counts add up over a whole test, so the wait is for one result more than before and not
        // for a fixed number.
        const size_t before = Done();
        itsTick += 1;
        EXPECT_TRUE(TurnTCP(itsTick, [&] { return Done() > before; }));
        // The device is read before it is disposed of, as the status, reason and information are
        // its own.
        Outcome out = Read(device);
        device->Dispose();
        // Waiting until the fetch is gone lets the next case start with no connection running.
        // This needs a URL server, so the daemon form cannot use Poll.
        EXPECT_TRUE(TurnTCP(itsTick, [&] { return itsURLServer->GetNumConnections() == 0; }));
        return out;
    }
    // A certificate for 127.0.0.1 and web.test, trusted through the
    // "Certificates" folder when `trusted`.
    void MakeServerCertificate(bool trusted) {
        // Both names are needed: most cases fetch by address, while one gives "web.test" as its
        // host name.
        tlstest::MakeSelfSigned(itsDir.File("server.pem"), itsDir.File("server.key"), "/CN=tq url server",
                                "IP:127.0.0.1,DNS:web.test");
        // Trust is nothing more than a copy of the certificate in the folder. With `trusted` false
        // a copy from an earlier call stays there, and the caller has to remove it.
        if (trusted)
            tqtest::RunOracle("cp '" + itsDir.File("server.pem") + "' '" + itsWorld.MakeCertificates() + "/server.pem'");
    }
    // The Python server on a free port.
    std::unique_ptr<PeerProcess> StartPythonServer(UInt16* port) {
        *port = tqtest::FreeTcpPort();
        // The last argument is the directory in which the tests later create files to release held
        // answers.
        auto peer = std::make_unique<PeerProcess>(std::vector<std::string>{
            kPython, std::string(TQ_SOURCE_DIR) + "/tests/probes/data/peers/url_peer.py", std::to_string(*port),
            itsDir.File("server.pem"), itsDir.File("server.key"), itsDir.Path()});
        // The fetches start only once the port answers; otherwise the first could be refused and
        // reported as a device that is down.
        EXPECT_TRUE(peer->WaitForTcpPort(*port)) << peer->Output();
        return peer;
    }

    tlstest::SettingsWorld itsWorld;
    tqtest::TempDir itsDir;
    // Borrowed from the network layer, not owned here; null when URL access is off.
    CURLAccessServer* itsURLServer = nullptr;
    // The clock value last handed to TurnTCP. It only grows within a test.
    UInt32 itsTick = 0;
};

std::string Version() {
    Str255 v;
    XGetApplicationVersionStr(v);
    return tqtest::P(v);
}

TEST_F(UrlProbeTest, AddressTextsFollowPortHostAndPath) {
    // Port 443 is the default of https and is left out, while 8443 is written. An empty "Host
    // Name" counts as a missing one and gives the address. For "URL Path" the two differ: a
    // missing path becomes "/", an empty one adds nothing.
    struct Case {
        UInt16 port;
        ScriptParams params;
        const char* text;
    } cases[] = {
        {443, {{"Host Name", ""}, {"URL Path", "/index.html"}}, "https://10.1.2.3/index.html"},
        {8443, {{"URL Path", "/a"}}, "https://10.1.2.3:8443/a"},
        {443, {{"Host Name", "www.example.test"}, {"URL Path", ""}}, "https://www.example.test"},
        {443, {}, "https://10.1.2.3/"},
    };
    for (const Case& c : cases) {
        Handle list = tqtest::ScriptTypes::List(c.params);
        EXPECT_EQ(CURLAccessConnection::MakeURLText(0x0A010203, c.port, list), c.text);
        XDisposeHandle(list);
    }
}

TEST_F(UrlProbeTest, FetchesSearchAndReportAgainstAPythonServer) {
    TQ_REQUIRE_TOOL("python3");
    TQ_REQUIRE_TOOL("openssl");
    MakeServerCertificate(true);
    UInt16 port = 0;
    auto web = StartPythonServer(&port);
    const SInt32 get = UrlType("191 url.https"), post = UrlType("192 url.https.cgi.post");
    // A port that was free a moment ago and that nobody listens on, so the connection is refused.
    const UInt16 closed = tqtest::FreeTcpPort();
    const std::string agent = "User-Agent: Topowatcher/" + Version();
    // Two kinds of failure are kept apart: a server that answers with the wrong page leaves the
    // device up with a warning, while a refused, unauthorised or broken fetch puts it down. The
    // reason is empty when the string was found.
    struct Case {
        SInt32 type;
        UInt16 port;
        ScriptParams params;
        SInt16 status;
        ThresholdLevel level;
        std::string reason;
    } cases[] = {
        // The word arrives in two chunks of two writes; case is folded.
        {get, port, {{"URL Path", "/chunked"}, {"String to verify", "TOPOWATCHER"}}, kNodeUp, kThresholdOkay, ""},
        // A page without the string: the server answered, so a warning.
        {get, port, {{"URL Path", "/plain"}, {"String to verify", "topowatcher"}}, kNodeUp, kThresholdWarning,
         "[HTTPS] \"topowatcher\" not found in returned HTTP data."},
        // An empty string never matches: nothing was checked, a warning.
        {get, port, {{"URL Path", "/plain"}, {"String to verify", ""}}, kNodeUp, kThresholdWarning,
         "[HTTPS] \"\" not found in returned HTTP data."},
        {get, port, {{"URL Path", "/private"}, {"User ID", "probe"}, {"Password", "s3cret word"},
                     {"String to verify", "may enter"}},
         kNodeUp, kThresholdOkay, ""},
        {get, port, {{"URL Path", "/private"}, {"User ID", "probe"}, {"Password", "wrong"}, {"String to verify", "x"}},
         kNodeDown, kThresholdOkay, "[HTTPS] The server returned an authentication error (Error = -30776)."},
        {get, closed, {{"URL Path", "/"}, {"String to verify", "x"}}, kNodeDown, kThresholdOkay,
         "[HTTPS] The server is not accepting connections (Error = -30775)."},
        // The request carries the user agent, the host with its port, and
        // for a present but empty "Form Data" a POST of nothing.
        {get, port, {{"URL Path", "/echo"}, {"String to verify", agent}}, kNodeUp, kThresholdOkay, ""},
        {get, port, {{"URL Path", "/echo"}, {"String to verify", "Host: 127.0.0.1:" + std::to_string(port)}},
         kNodeUp, kThresholdOkay, ""},
        {post, port, {{"URL Path", "/echo"}, {"Form Data", ""}, {"String to verify", "POST /echo HTTP/1.1"}},
         kNodeUp, kThresholdOkay, ""},
        {post, port, {{"URL Path", "/echo"}, {"Form Data", "a=b&c=d"}, {"String to verify", "a=b&c=d"}},
         kNodeUp, kThresholdOkay, ""},
        {get, port, {{"URL Path", "/echo"}, {"Host Name", "web.test"}, {"String to verify", "Host: web.test:"}},
         kNodeUp, kThresholdOkay, ""},
        // A path that is no part of an address fails the fetch, not the
        // poll.
        {get, port, {{"URL Path", "/a b"}, {"String to verify", "x"}}, kNodeDown, kThresholdOkay,
         "[HTTPS] An error occurred (Error = -30770)."},
    };
    for (const Case& c : cases) {
        // The path and the string to verify name the case in a failure message; in these rows they
        // are the first and last parameters.
        SCOPED_TRACE(c.params.front().second + " " + c.params.back().second);
        Outcome out = Poll(c.type, c.port, c.params);
        EXPECT_EQ(out.status, c.status) << out.reason;
        // The level is compared only for devices that are up; in the rows for a device that is
        // down the level is just a filler.
        if (c.status == kNodeUp) {
            EXPECT_EQ(out.level, c.level) << out.reason;
        }
        EXPECT_EQ(out.reason, c.reason);
        // The information has no script output.
        EXPECT_NE(out.info.find("Device Information"), std::string::npos);
    }
}

TEST_F(UrlProbeTest, AtMostThreeFetchesRunAndARepeatedRequestAddsNothing) {
    TQ_REQUIRE_TOOL("python3");
    TQ_REQUIRE_TOOL("openssl");
    MakeServerCertificate(true);
    UInt16 port = 0;
    auto web = StartPythonServer(&port);
    const SInt32 get = UrlType("191 url.https");
    // The server is asked directly, with no device between, so the test alone decides when a
    // request is made and repeated. The held name is part of the path, which makes the four
    // requests different.
    auto Request = [&](const std::string& hold) {
        Handle list = tqtest::ScriptTypes::List({{"URL Path", "/hold/" + hold}, {"String to verify", "topowatcher"}});
        EXPECT_TRUE(itsURLServer->TestURL(0x7F000001, port, RProbeTypeID(get), list));
        XDisposeHandle(list);
    };
    for (const char* name : {"a", "b", "c", "d"}) Request(name);
    // Three run and the fourth waits as soon as the requests are made, before any poll.
    EXPECT_EQ(itsURLServer->GetNumConnections(), 3);
    EXPECT_EQ(itsURLServer->GetQueuedCount(), 1);
    // Again, running and waiting alike: nothing is added.
    for (const char* name : {"a", "d"}) Request(name);
    // Time for a repeated request to show up as an extra connection or queue entry, or for a held
    // answer to come too early.
    ServicesFor(300);
    EXPECT_EQ(itsURLServer->GetNumConnections(), 3);
    EXPECT_EQ(itsURLServer->GetQueuedCount(), 1);
    EXPECT_EQ(Done(), 0u);
    // One reports: the fourth starts.
    tqtest::WriteFileBytes(itsDir.File("b"), "");
    // Creating the file "b" releases that answer alone, so exactly one result is due.
    ASSERT_TRUE(TurnTCP(itsTick, [&] { return Done() == 1; }));
    // A separate wait, because the fourth may start on a later turn than the one that brought the
    // result.
    ASSERT_TRUE(TurnTCP(itsTick, [&] { return itsURLServer->GetQueuedCount() == 0; }));
    EXPECT_EQ(itsURLServer->GetNumConnections(), 3);
    for (const char* name : {"a", "c", "d"}) tqtest::WriteFileBytes(itsDir.File(name), "");
    // Six requests were made, two of them repeats, and four results come: the repeats of "a" and
    // "d" were dropped, not put off.
    ASSERT_TRUE(TurnTCP(itsTick, [&] { return Done() == 4 && itsURLServer->GetNumConnections() == 0; }));
    for (const auto& r : itsResults->itsResults) EXPECT_EQ(r.status, TCPProbeInfo::kOkay) << r.reason;
}

TEST_F(UrlProbeTest, AServerThatNeverAnswersIsGivenUpAtTheFetchTimeOut) {
    TQ_REQUIRE_TOOL("python3");
    TQ_REQUIRE_TOOL("openssl");
    MakeServerCertificate(true);
    UInt16 port = 0;
    auto web = StartPythonServer(&port);
    const SInt32 get = UrlType("191 url.https");
    CUrlAccessRouter* device = AddUrlDevice(get, port, {{"URL Path", "/stall"}, {"String to verify", "x"}});
    ASSERT_NE(device, nullptr);
    itsTick = 100;
    // Connected, request sent, waiting for the answer.
    ASSERT_TRUE(TurnTCP(itsTick, [&] {
        // Numbering starts at 1, and there is no connection until the device has been polled,
        // hence the test for null.
        CURLAccessConnection* fetch = itsURLServer->GetNthConnection(1);
        return fetch && fetch->GetState() == XURLAccess::kURLDownloadingState;
    }));
    // From here the network services are polled but the device gets no turn, so moving the clock
    // this far asks for no second fetch. One second before the limit, counted from tick 100,
    // nothing may be reported.
    itsTicks.Set(itsTick + XURLAccess::kFetchTicks - 60);
    ServicesFor(200);
    EXPECT_EQ(Done(), 0u) << "given up before the time-out";
    // One tick past the limit, with the connection still open and silent, the fetch has to end by
    // itself.
    itsTicks.Set(itsTick + XURLAccess::kFetchTicks + 1);
    ASSERT_TRUE(ServicesUntil([&] { return Done() == 1; }));
    const Outcome out = Read(device);
    EXPECT_EQ(out.status, kNodeDown);
    EXPECT_EQ(out.reason, "[HTTPS] An error occurred (Error = -30773).");
}

TEST_F(UrlProbeTest, OpenSSLServerPagesAndUnverifiedCertificates) {
    TQ_REQUIRE_TOOL("openssl");
    const SInt32 get = UrlType("191 url.https");
    // The page has a capital T and the string to verify a small one, so a match also shows that
    // case is folded.
    tqtest::WriteFileBytes(itsDir.File("index.html"), "<html>Hello from Topowatcher's peer</html>\n");
    for (bool trusted : {true, false}) {
        SCOPED_TRACE(trusted ? "trusted" : "not trusted");
        // SSL is shut down before the certificates change, so that the second round does not go on
        // with what the first one loaded.
        XSocketSSL::ShutdownSSL();
        MakeServerCertificate(trusted);
        // The first round's copy is still in the folder, since a call with `trusted` false does
        // not take it away.
        if (!trusted) tqtest::RunOracle("rm -f '" + itsWorld.Certificates() + "/server.pem'");
        const UInt16 port = tqtest::FreeTcpPort();
        // With -WWW the server sends files relative to its working directory, which is why it is
        // started in the one that holds index.html.
        PeerProcess server({"openssl", "s_server", "-WWW", "-accept", "127.0.0.1:" + std::to_string(port), "-cert",
                            itsDir.File("server.pem"), "-key", itsDir.File("server.key")},
                           {.workDir = itsDir.Path()});
        ASSERT_TRUE(server.WaitForTcpPort(port)) << server.Output();
        const ScriptParams params{{"URL Path", "/index.html"}, {"String to verify", "topowatcher's"}};
        const Outcome out = Poll(get, port, params);
        if (trusted) {
            EXPECT_EQ(out.status, kNodeUp) << out.reason;
            EXPECT_EQ(out.level, kThresholdOkay);
        } else {
            // The server runs and has the page, yet the device is down: a certificate that cannot
            // be verified ends the fetch before any page is searched.
            EXPECT_EQ(out.status, kNodeDown);
            EXPECT_EQ(out.reason, "[HTTPS] An error occurred (Error = -30772).");
        }
    }
}

class DaemonUrlProbeTest : public UrlProbeTest {
protected:
    void SetUp() override { SetUpWith(FALSE); }
};

// The same server and path are probed twice, by a URL device and by the script of "156 tcp.https".
// That the twin is up shows that the server can be reached and that the URL device's failure comes
// from the missing URL access.
TEST_F(DaemonUrlProbeTest, URLDevicesFailEveryCycleWhileTheScriptTwinIsUp) {
    TQ_REQUIRE_TOOL("python3");
    TQ_REQUIRE_TOOL("openssl");
    EXPECT_FALSE(CNetworkSoftware::HasURLAccess());
    EXPECT_EQ(itsURLServer, nullptr);
    MakeServerCertificate(true);
    UInt16 port = 0;
    auto web = StartPythonServer(&port);
    const SInt32 get = UrlType("191 url.https");
    const SInt32 twin = LoadType("156 tcp.https", Shipped("156 tcp.https"));
    // The string is never searched for, because no fetch is made; the reason checked below is not
    // the one for a string not found.
    CUrlAccessRouter* url = AddUrlDevice(get, port, {{"URL Path", "/plain"}, {"String to verify", "nothing"}});
    CTCPProbeRouter* script = AddDevice(twin, port, {{"URL Path", "/plain"}});
    ASSERT_NE(url, nullptr);
    ASSERT_NE(script, nullptr);
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE(cycle);
        // There is no URL server for itsResults to depend on here, so the results counted are
        // those of the script twin, and they pace the loop.
        const size_t before = Done();
        // Turns a second apart, as the main loop's: a longer gap would move
        // the devices' poll times on.
        for (int second = 0; second < 31 && Done() == before; ++second) {
            itsTick += 60;
            // The answer is ignored, as most turns bring no result. Each waits at most 20 ms of
            // real time, and up to 31 of them cover 31 seconds of the map's clock.
            TurnTCP(itsTick, [&] { return Done() > before; }, 20);
        }
        // If the twin was polled on one of the last turns, its connection may still be under way;
        // this waits for it without moving the clock.
        ASSERT_TRUE(TurnTCP(itsTick, [&] { return Done() > before; }));
        const Outcome out = Read(url);
        EXPECT_EQ(out.status, kNodeDown);
        // The reason must be there in every cycle, not just the first.
        EXPECT_EQ(out.reason, "HTTPS Probe not supported on this computer.");
        EXPECT_EQ(script->GetStatus(), kNodeUp);
        EXPECT_EQ(script->GetThreshLevel(), kThresholdOkay);
    }
}

}  // namespace
