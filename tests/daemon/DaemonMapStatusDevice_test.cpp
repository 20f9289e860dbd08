// The map-status device against a real server of this system: the core's
// own remote-access server serves map M, and devices of map W watch it
// through socat relays that record every byte between the two ends (the
// outgoing connection of the watching side, the accepted one of the served
// side). Only W is polled; M's devices change when the test says. The
// last test runs two daemons as processes instead, one watching a map of
// the other.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AccessListPrefs.h"
#include "CHandleStream.h"
#include "CMapStatusRouter.h"
#include "CTCPProbeInfo.h"
#include "CTQPrefs.h"
#include "CTarnClientList.h"
#include "CTarnConnection.h"
#include "CTarnServer.h"
#include "CWebServer.h"
#include "CUsersAndGroupsBuiltin.h"
#include "CUsersAndGroupsDatabase.h"
#include "CUsersAndGroupsFactory.h"
#include "SKForgetObject.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "support/DaemonFixture.h"
#include "support/DaemonPrefs.h"

namespace {

using tqtest::CountOf;

class DaemonMapStatusDeviceTest : public tqtest::DaemonRemoteTest {
protected:
    void SetUp() override {
        DaemonRemoteTest::SetUp();
        if (HasFatalFailure()) return;
        Start();
        CUsersAndGroupsDatabase* users = CUsersAndGroupsFactory::GetUsersAndGroups()->GetDatabase();
        // "-" is in no base64 text: no login challenge spells the password.
        users->AddUser("ann"_p, "pw-secret"_p);
        if (users->FindGroupID("Administrators"_p) == 0) users->AddGroup("Administrators"_p);
        users->AddUserToGroup("ann"_p, "Administrators"_p);
        StartServer();
    }
    // A relay on a port of its own to the server, recording both ways.
    std::unique_ptr<tqtest::PeerProcess> Relay(UInt16 port) {
        auto relay = std::make_unique<tqtest::PeerProcess>(std::vector<std::string>{
            "socat", "-v", "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork",
            "TCP:127.0.0.1:" + std::to_string(itsPort)});
        EXPECT_TRUE(relay->WaitForTcpPort(port)) << relay->Output();
        return relay;
    }
    // A watching device on W.
    CMapStatusRouter* Watcher(RTQDoc w, UInt16 port, const char* map, const char* user, const char* password) {
        auto* device = dynamic_cast<CMapStatusRouter*>(AddDevice(w, "127.0.0.1", "com.quillbay.map.status"));
        EXPECT_NE(device, nullptr);
        if (device == nullptr) return nullptr;
        device->SetTCPProbeParam("Map Name"_p, tqtest::MakeP(map).data());
        device->SetTCPProbeParam("Username"_p, tqtest::MakeP(user).data());
        device->SetTCPProbeParam("Password"_p, tqtest::MakeP(password).data());
        device->GetTCPProbeInfo()->SetTCPPort(port);
        return device;
    }
    // Polls the server and W until the test holds (a minute at most).
    template <class Test>
    bool PollWUntil(RTQDoc w, Test test) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!test() && std::chrono::steady_clock::now() < end) {
            w.GetInternet()->Poll();
            PollFor(5);
        }
        return test();
    }
    // A server on a port of its own that says "<KR id='1' response='201'>ann</KR>"
    // (the log-in), then the bytes, whatever it is asked.
    std::unique_ptr<tqtest::PeerProcess> CannedServer(const std::string& bytes, UInt16* port) {
        std::string file = dir.File("reply");
        tqtest::WriteFileBytes(file, "<KR id='1' response='201'>ann</KR>" + bytes);
        *port = tqtest::FreeTcpPort();
        auto server = std::make_unique<tqtest::PeerProcess>(
            std::vector<std::string>{"socat", "TCP-LISTEN:" + std::to_string(*port) + ",bind=127.0.0.1,reuseaddr",
                                     "SYSTEM:sleep 0.3; cat '" + file + "'; sleep 30"});
        EXPECT_TRUE(server->WaitForTcpPort(*port));
        return server;
    }
    static std::string Reason(CRouter* device) {
        Str255 text;
        device->GetThreshReason(text);
        return tqtest::P(text);
    }
};

TEST_F(DaemonMapStatusDeviceTest, DevicesFollowTheRemoteMapShareOneSubscriptionAndSayWhyTheyCannot) {
    TQ_REQUIRE_TOOL("socat");
    RTQDoc m = NamedMap(dir.File("M"));
    std::vector<CRouter*> remote = {AddDevice(m, "10.9.0.1"), AddDevice(m, "10.9.0.2")};
    for (CRouter* device : remote) device->Receive(nullptr);
    char id[16];
    snprintf(id, sizeof id, "m%x", m.GetUniqueGraphID());
    RTQDoc w = NamedMap(dir.File("W"));
    UInt16 port = tqtest::FreeTcpPort(), otherPort = tqtest::FreeTcpPort();
    auto relay = Relay(port);
    auto other = Relay(otherPort);

    // Two devices on one map of one server: one connection, one log-in,
    // one request. The URL names the user, never the password.
    CMapStatusRouter* first = Watcher(w, port, "m", "ann", "pw-secret");
    CMapStatusRouter* second = Watcher(w, port, "M", "ann", "pw-secret");
    ASSERT_TRUE(PollWUntil(w, [&] { return first->GetStatus() == kNodeUp && second->GetStatus() == kNodeUp; }))
        << relay->Output();
    EXPECT_EQ(first->GetStatusLevel(), CRouter::kLevelOK);
    Str255 url;
    first->GetURL(url);
    EXPECT_EQ(tqtest::P(url), "topowatcher://ann@${LOCALHOST}:" + std::to_string(port) + "/m");
    EXPECT_EQ(CountOf(relay->Output(), "<KC_login "), 1u) << relay->Output();
    EXPECT_EQ(CountOf(relay->Output(), "<KC_authenticate "), 1u);
    EXPECT_EQ(CountOf(relay->Output(), "<KC_openmapstatus "), 1u);
    EXPECT_EQ(CountOf(relay->Output(), "pw-secret"), 0u) << "the password crossed the wire";

    // A device of M goes down: both watchers go down, saying how many.
    remote[0]->TimerExpired();
    ASSERT_TRUE(PollWUntil(w, [&] { return first->GetStatus() == kNodeDown && second->GetStatus() == kNodeDown; }));
    EXPECT_EQ(Reason(first), "1 devices down");
    remote[0]->Receive(nullptr);
    ASSERT_TRUE(PollWUntil(w, [&] { return first->GetStatus() == kNodeUp; }));

    // Refusals, each on a server connection of its own: alarms with reasons.
    CMapStatusRouter* wrong = Watcher(w, otherPort, "M", "ann", "secret");
    ASSERT_TRUE(PollWUntil(w, [&] { return wrong->GetStatusLevel() == CRouter::kLevelAlarm; })) << other->Output();
    EXPECT_EQ(Reason(wrong), "Invalid password");
    wrong->Dispose();
    CMapStatusRouter* nowhere = Watcher(w, port, "Nowhere", "ann", "pw-secret");
    ASSERT_TRUE(PollWUntil(w, [&] { return nowhere->GetStatusLevel() == CRouter::kLevelAlarm; }));
    EXPECT_EQ(Reason(nowhere), "No such map: \"Nowhere\"");
    nowhere->Dispose();
    EXPECT_EQ(first->GetStatus(), kNodeUp);

    // The served side goes away: the next attempt finds nobody there.
    relay->Stop();
    ASSERT_TRUE(PollWUntil(w, [&] { return first->GetMapStatus() == nullptr; }));
    first->ForceImmediateAndCompletePoll();
    ASSERT_TRUE(PollWUntil(w, [&] { return first->GetStatus() == kNodeDown; }));
    EXPECT_EQ(Reason(first), "No response");

    // Back again (the relay may still be starting: each cycle tries anew);
    // the last device to let go closes the status, then quits.
    relay = Relay(port);
    ASSERT_TRUE(PollWUntil(w, [&] {
        if (first->GetMapStatusCode() == CTarnClientMapStatus::kMapStatusNoResponse) {
            first->ForceImmediateAndCompletePoll();
            second->ForceImmediateAndCompletePoll();
        }
        return first->GetStatus() == kNodeUp && second->GetStatus() == kNodeUp;
    })) << relay->Output();
    second->Dispose();
    PollFor(200);
    EXPECT_EQ(CountOf(relay->Output(), "<KC_closemapstatus"), 0u);
    first->Dispose();
    std::string close = "<KC_closemapstatus id='", quit = "<KC_quit/>";
    ASSERT_TRUE(PollWUntil(w, [&] { return relay->Output().find(quit) != std::string::npos; })) << relay->Output();
    std::string record = relay->Output();
    size_t at = record.find(close);
    ASSERT_NE(at, std::string::npos) << record;
    EXPECT_NE(record.find("name='" + std::string(id) + "'/>", at), std::string::npos) << record;
    EXPECT_LT(at, record.find(quit));
    ASSERT_EQ(w.CloseFile(), 0);
    ASSERT_EQ(m.CloseFile(), 0);
}

// A server that says what the test wrote, whatever it is asked: the
// log-in (id 1) answered 201, the map status (id 2) as the case says.
TEST_F(DaemonMapStatusDeviceTest, WhatARemoteServerSaysIsReadAsOutsideInput) {
    TQ_REQUIRE_TOOL("socat");
    struct Case {
        const char* name;
        std::string reply;
        SInt16 level;
        std::string reason;
        std::string info = "";  // a line of the device's information text
    } cases[] = {
        {"a body that is no status record", "<KR id='2' response='200'>junk</KR>", CRouter::kLevelAlarm,
         "No such map: \"M\""},
        {"a reply without a body", "<KR id='2' response='200'/>", CRouter::kLevelAlarm, "No such map: \"M\""},
        {"a map in alarm", "<KR id='2' response='200'><mapstatus name='m1' status='alarm' alarm='1' okay='3'/></KR>",
         CRouter::kLevelAlarm, "1 devices in alarm", "  4      3      0      1      0     \r"},
        {"a status text of no level, then a count that is no number",
         "<KR id='2' response='200'><mapstatus name='m1' status='weird' down='-'/></KR>"
         "<KU_mapstatuschange name='m1' status='warning' warn='x'/>",
         CRouter::kLevelWarning, ""},
    };
    RTQDoc w = NamedMap(dir.File("W"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UInt16 port = 0;
        auto server = CannedServer(c.reply, &port);
        CMapStatusRouter* device = Watcher(w, port, "M", "ann", "pw-secret");
        ASSERT_NE(device, nullptr);
        EXPECT_TRUE(PollWUntil(w, [&] { return device->GetStatusLevel() == c.level; })) << device->GetStatusLevel();
        PollFor(100);
        EXPECT_EQ(device->GetStatusLevel(), c.level);
        EXPECT_EQ(Reason(device), c.reason);
        SKForgetObject<CHandleStream> text(CHandleStream::OpenOutputStream(nullptr, 1024));
        device->PrintLongInfo(text.Get());
        Handle h = text->GetBufferHandle();
        std::string info(*h, size_t(text->Size()));
        EXPECT_NE(info.find(c.info), std::string::npos) << info;
        EXPECT_NE(info.find(c.reason), std::string::npos) << info;
        device->Dispose();
        server->Stop();
    }
    ASSERT_EQ(w.CloseFile(), 0);
}

// The stream layer may still report a failed connect once a status has
// come: the request reads it as any other change, to no response, and
// the device goes down saying so.
TEST_F(DaemonMapStatusDeviceTest, AConnectFailureAfterAStatusReadsAsNoResponse) {
    TQ_REQUIRE_TOOL("socat");
    RTQDoc w = NamedMap(dir.File("W"));
    UInt16 port = 0;
    auto server = CannedServer("<KR id='2' response='200'><mapstatus name='m1' status='okay' okay='2'/></KR>", &port);
    CMapStatusRouter* device = Watcher(w, port, "M", "ann", "pw-secret");
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(PollWUntil(w, [&] { return device->GetStatus() == kNodeUp; }));
    CTarnClientMapStatus* request = device->GetMapStatus();
    ASSERT_NE(request, nullptr);
    CTarnConnection* connection = request->GetConnection();
    ASSERT_NE(connection, nullptr);
    connection->GetClientList()->NotifyConnectFailure(connection);
    EXPECT_EQ(request->GetMapStatus(), CTarnClientMapStatus::kMapStatusNoResponse);
    ASSERT_TRUE(PollWUntil(w, [&] { return device->GetStatus() == kNodeDown; }));
    EXPECT_EQ(Reason(device), "No response");
    device->Dispose();
    ASSERT_EQ(w.CloseFile(), 0);
}

// Two daemons as processes, on the loopback of a namespace of the test's
// own: A watches map M of B through a map-status device, a socat relay in
// between recording every byte. M's one device is polled with echo
// requests at an address the namespace's loopback holds; taking the
// address away leaves it unreachable, a real DOWN. A's map is read from
// A's web server, as its clients see it.
TEST_F(DaemonMapStatusDeviceTest, TwoDaemonsOneWatchingAMapOfTheOtherThroughARelay) {
    // A password the traffic cannot hold by chance: "-" is in no base64
    // text, so no login challenge spells it (one spelled "pw" now and then).
    const char* const kSecret = "pw-secret";
    TQ_REQUIRE_TOOL("socat");
    TQ_REQUIRE_TOOL("curl");
    tqtest::NetNamespace ns("mapstatus");
    ASSERT_TRUE(ns.Ok());
    const std::string target = "10.77.0.2";
    ASSERT_EQ(ns.Run({"ip", "addr", "add", target + "/32", "dev", "lo"}), 0);

    // The maps, made here and read by the daemons at their start.
    const std::string a = dir.File("a"), b = dir.File("b");
    const UInt16 tarnB = tqtest::FreeTcpPort(), relayPort = tqtest::FreeTcpPort(), webA = tqtest::FreeTcpPort();
    std::filesystem::create_directories(a + "/Maps");
    std::filesystem::create_directories(b + "/Maps");
    // One lost request a cycle makes the device DOWN (a map file keeps a
    // poll interval of 30 seconds at least).
    RTQDoc m = NamedMap(b + "/Maps/M");
    m.GetInternet()->SetMaxLostPkts(1);
    AddDevice(m, target.c_str())->SetTimeout(1);
    ASSERT_EQ(m.SaveFile(), 0);
    ASSERT_EQ(m.CloseFile(), 0);
    RTQDoc w = NamedMap(a + "/Maps/W");
    ASSERT_NE(Watcher(w, relayPort, "M", "ann", kSecret), nullptr);
    ASSERT_EQ(w.SaveFile(), 0);
    ASSERT_EQ(w.CloseFile(), 0);

    tqtest::WritePrefs(b, [&](CTQPrefs* prefs) {
        prefs->SetPrefBoolean(CTarnServer::kPrefTarnOn, TRUE);
        prefs->SetPrefShort(CTarnServer::kPrefTarnPort, SInt16(tarnB));
        tqtest::StoreAccessListPref(prefs, CTarnServer::kPrefTarnAccessList, {{kAllow, "127.0.0.1"}, {kDeny, "*.*.*.*"}});
    });
    tqtest::WritePrefs(a, [&](CTQPrefs* prefs) {
        prefs->SetPrefBoolean(CWebServer::kPrefWebOn, TRUE);
        prefs->SetPrefShort(CWebServer::kPrefWebPort, SInt16(webA));
        tqtest::StoreAccessListPref(prefs, CWebServer::kPrefWebAccessList, {{kAllow, "127.0.0.1"}, {kDeny, "*.*.*.*"}});
    });
    // Each in the foreground, in the namespace, with the helper that sends
    // echo requests; B knows ann, A's web pages ops.
    auto daemon = [&](const std::string& folder, const std::string& user) {
        const std::string conf = folder + "/topowatcherd.conf";
        tqtest::WriteFileBytes(conf, "SettingsFolder " + folder + "\nControlSocket " + folder +
                                         "/ipc\nPrivilegedSocketTool " TQ_HELPER_PROGRAM "\n");
        tqtest::PeerProcess::Options options;
        options.netns = ns.Name();
        options.env = {"TOPOWATCHER_SYSLOG_SOCKET=" + folder + "/no-log", "TOPOWATCHER_RESOLV_CONF=/dev/null"};
        return std::make_unique<tqtest::PeerProcess>(
            std::vector<std::string>{TQ_DAEMON_PATH, "-d", "-f", conf, "-A", user + ":" + kSecret + "@127.0.0.1"},
            options);
    };
    auto daemonB = daemon(b, "ann");
    ASSERT_TRUE(daemonB->WaitForTcpPort(tarnB, 30000)) << daemonB->Output();
    tqtest::PeerProcess::Options inside;
    inside.netns = ns.Name();
    auto relay = std::make_unique<tqtest::PeerProcess>(
        std::vector<std::string>{"socat", "-v", "TCP-LISTEN:" + std::to_string(relayPort) + ",bind=127.0.0.1,reuseaddr,fork",
                                 "TCP:127.0.0.1:" + std::to_string(tarnB)},
        inside);
    ASSERT_TRUE(relay->WaitForTcpPort(relayPort));
    auto daemonA = daemon(a, "ops");
    ASSERT_TRUE(daemonA->WaitForTcpPort(webA, 30000)) << daemonA->Output();

    // A's map as its web clients see it: the watcher's vertex in the map
    // XML (its status and URL) and the device's page (the reason).
    auto fetch = [&](const std::string& path) {
        std::string body;
        tqtest::RunProgram({"curl", "-s", "-g", "--http0.9", "-u", std::string("ops:") + kSecret,
                            "http://127.0.0.1:" + std::to_string(webA) + path},
                           &body, ns.Name());
        return body;
    };
    auto watcher = [&] {
        std::string xml = fetch("/W/document/_/*map.xml");
        size_t at = xml.find(" kind='device'");
        return at == std::string::npos ? xml : xml.substr(at, xml.find('>', at) - at);
    };
    auto page = [&] {
        std::string areas = fetch("/W/document/_/*imagemap.html");
        size_t at = areas.find("/W/device/");
        return at == std::string::npos ? areas : fetch(areas.substr(at, areas.find('"', at) - at));
    };
    // Until the text stands in what the reader gives (a minute at most:
    // M's device is polled every 30 seconds).
    auto waitFor = [](const std::function<std::string()>& read, const std::string& text) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (read().find(text) == std::string::npos && std::chrono::steady_clock::now() < end) usleep(200000);
        return read().find(text) != std::string::npos;
    };
    ASSERT_TRUE(waitFor(watcher, " status='up'")) << watcher() << relay->Output();
    const std::string shown = watcher();
    EXPECT_NE(shown.find(" url='topowatcher://ann@"), std::string::npos) << shown;
    EXPECT_NE(shown.find(":" + std::to_string(relayPort) + "/M'"), std::string::npos) << shown;
    EXPECT_EQ(shown.find(kSecret), std::string::npos) << shown;

    // M's device loses its address: down on B, and so on A.
    ASSERT_EQ(ns.Run({"ip", "addr", "del", target + "/32", "dev", "lo"}), 0);
    ASSERT_TRUE(waitFor(watcher, " status='down'")) << watcher() << relay->Output();
    std::string record = relay->Output();
    EXPECT_NE(record.find("<KU_mapstatuschange name='m"), std::string::npos) << record;
    EXPECT_NE(record.find("status='down' down='1'"), std::string::npos) << record;
    EXPECT_EQ(CountOf(record, "<KC_login "), 1u) << record;
    const size_t pw = record.find(kSecret);
    EXPECT_EQ(pw, std::string::npos) << "the password crossed the wire: "
                                     << record.substr(pw < 300 ? 0 : pw - 300, 600);
    EXPECT_NE(page().find("1 devices down"), std::string::npos) << page();

    // The relay and B stop: nothing answers A's next attempt.
    relay->Stop();
    daemonB->Stop();
    EXPECT_TRUE(waitFor(page, "No response")) << page();
    EXPECT_NE(watcher().find(" status='down'"), std::string::npos) << watcher();
    daemonA->Stop();
}

}  // namespace
