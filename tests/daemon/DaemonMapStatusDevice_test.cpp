// The map-status device against a real server of this system: the core's
// own remote-access server serves map M, and devices of map W watch it
// through socat relays that record every byte between the two ends (the
// outgoing connection of the watching side, the accepted one of the served
// side). Only W is polled; M's devices change when the test says.
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "CHandleStream.h"
#include "CMapStatusRouter.h"
#include "CTCPProbeInfo.h"
#include "CTarnClientList.h"
#include "CTarnConnection.h"
#include "CTarnServer.h"
#include "CUsersAndGroupsBuiltin.h"
#include "CUsersAndGroupsDatabase.h"
#include "CUsersAndGroupsFactory.h"
#include "SKForgetObject.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "support/DaemonFixture.h"

namespace {

using tqtest::CountOf;

class DaemonMapStatusDeviceTest : public tqtest::DaemonRemoteTest {
protected:
    void SetUp() override {
        DaemonRemoteTest::SetUp();
        if (HasFatalFailure()) return;
        Start();
        CUsersAndGroupsDatabase* users = CUsersAndGroupsFactory::GetUsersAndGroups()->GetDatabase();
        users->AddUser("ann"_p, "pw"_p);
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
    // Polls the server and W until the test holds (10 s at most).
    template <class Test>
    bool PollWUntil(RTQDoc w, Test test) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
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
    CMapStatusRouter* first = Watcher(w, port, "m", "ann", "pw");
    CMapStatusRouter* second = Watcher(w, port, "M", "ann", "pw");
    ASSERT_TRUE(PollWUntil(w, [&] { return first->GetStatus() == kNodeUp && second->GetStatus() == kNodeUp; }))
        << relay->Output();
    EXPECT_EQ(first->GetStatusLevel(), CRouter::kLevelOK);
    Str255 url;
    first->GetURL(url);
    EXPECT_EQ(tqtest::P(url), "topowatcher://ann@${LOCALHOST}:" + std::to_string(port) + "/m");
    EXPECT_EQ(CountOf(relay->Output(), "<KC_login "), 1u) << relay->Output();
    EXPECT_EQ(CountOf(relay->Output(), "<KC_authenticate "), 1u);
    EXPECT_EQ(CountOf(relay->Output(), "<KC_openmapstatus "), 1u);
    EXPECT_EQ(CountOf(relay->Output(), "pw"), 0u) << "the password crossed the wire";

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
    CMapStatusRouter* nowhere = Watcher(w, port, "Nowhere", "ann", "pw");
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
        CMapStatusRouter* device = Watcher(w, port, "M", "ann", "pw");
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
    CMapStatusRouter* device = Watcher(w, port, "M", "ann", "pw");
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

}  // namespace
