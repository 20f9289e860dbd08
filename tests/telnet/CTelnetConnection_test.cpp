// A telnet connection's log-in, line by line, on a loopback connection of
// the test's own: two wrong log-ins are forgiven, the third closes the
// connection, a user of no administrator group fails like a wrong
// password, and every answer goes to the shared record of failed log-ins;
// a connection following a device carries on through its device's changes.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "CLoginFailures.h"
#include "CInternet.h"
#include "CNodeAddr.h"
#include "CRouter.h"
#include "CTelnetConnection.h"
#include "CTelnetServer.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "support/LoginFailuresMade.h"
#include "support/StreamServerPolling.h"
#include "support/WebMapWorld.h"
#include "support/WebWorld.h"

namespace {

class TelnetLogInTest : public testing::Test {
protected:
    void SetUp() override {
        itsWorld.Users()->AddUser("ann"_p, "pw"_p);
        if (itsWorld.Users()->FindGroupID("Administrators"_p) == 0) itsWorld.Users()->AddGroup("Administrators"_p);
        itsWorld.Users()->AddUserToGroup("ann"_p, "Administrators"_p);
        itsWorld.Users()->AddUser("bob"_p, "pw"_p);
        // Not listening: its connections go out to the test's listener.
        gPrefs->SetPrefBoolean(CTelnetServer::kPrefTelnetOn, FALSE);
        itsServer = New<CTelnetServer>(&CTelnetServer::ITelnetServer);
        itsListener = tqtest::ListenLoopbackTcp(&itsPort);
        ASSERT_GE(itsListener, 0);
    }
    void TearDown() override {
        itsServer->Dispose();
        if (itsListener >= 0) close(itsListener);
    }
    // A new connection, connected, with nothing written yet; the other
    // end is taken off the listener.
    CTelnetConnection* Connect() {
        auto* c = static_cast<CTelnetConnection*>(itsServer->AddConnection("127.0.0.1"_p, itsPort));
        EXPECT_TRUE(tqtest::PollServerUntil(itsServer, [c] { return c->GetStreamState() == kStreamConnected; }, 20000));
        int peer = accept(itsListener, nullptr, nullptr);
        EXPECT_GE(peer, 0);
        if (peer >= 0) close(peer);
        return c;
    }
    webtest::WebWorld itsWorld;
    CTelnetServer* itsServer = nullptr;
    int itsListener = -1;
    UInt16 itsPort = 0;
};

TEST_F(TelnetLogInTest, TheThirdFailedLogInClosesTheConnectionAndEachAnswerIsRecorded) {
    struct Row {
        const char* what;
        // "name:password" for each try.
        std::vector<std::string> tries;
        bool loggedIn;
        SInt16 failed;
        bool closed;
        // What the record holds for the address afterwards (a right
        // log-in forgets no failure).
        SInt32 recorded;
    };
    const Row rows[] = {
        {"right at once", {"ann:pw"}, true, 0, false, 0},
        {"one wrong, then right", {"ann:x", "ann:pw"}, true, 1, false, 1},
        {"two wrong, then right", {"ann:x", "ANN:y", "ann:pw"}, true, 2, false, 2},
        {"three wrong", {"ann:x", "ann:y", "ann:z"}, false, 3, true, 3},
        {"no administrator, an unknown user, a wrong password", {"bob:pw", "nobody:pw", "ann:PW"}, false, 3, true, 3},
        {"no administrator twice, then an administrator", {"bob:pw", "bob:pw", "ann:pw"}, true, 2, false, 2},
    };
    const UInt32 loopback = 0x7F000001;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        tqtest::LoginFailuresMade record;
        CTelnetConnection* c = Connect();
        ASSERT_EQ(c->GetStreamState(), kStreamConnected);
        int incorrect = 0;
        for (size_t i = 0; i < row.tries.size(); i++) {
            if (c->GetStreamState() != kStreamConnected) {
                ADD_FAILURE() << "closed before try " << i + 1;
                break;
            }
            const std::string& t = row.tries[i];
            const std::string name = t.substr(0, t.find(':')), password = t.substr(t.find(':') + 1);
            c->ReceivedLoginLine(name.c_str());
            c->ReceivedLoginLine(password.c_str());
            const std::string out = tqtest::TakeStreamText(c->GetOutputStream());
            const bool last = i + 1 == row.tries.size();
            if (last && row.loggedIn) {
                EXPECT_EQ(out, "\xff\xfb\x01Password: \xff\xfc\x01\r\n\r\n");
                continue;
            }
            incorrect++;
            // After the last failure no prompt asks again.
            std::string expected = "\xff\xfb\x01Password: \xff\xfc\x01\r\n\r\nLogin incorrect.\r\n\r\n";
            if (!row.closed || !last) expected += "Name: ";
            EXPECT_EQ(out, expected) << "try " << i + 1;
        }
        EXPECT_EQ(incorrect, row.failed);
        EXPECT_EQ(bool(c->IsLoggedIn()), row.loggedIn);
        EXPECT_EQ(c->GetFailedLogins(), row.failed);
        EXPECT_EQ(c->GetStreamState() != kStreamConnected, row.closed);
        EXPECT_EQ(gLoginFailures->GetFailures(loopback), row.recorded);
        EXPECT_EQ(bool(gLoginFailures->IsTrusted(loopback, "Ann"_p)), row.loggedIn);
        c->Close();
        itsServer->RemoveDisconnected();
    }
}

// NODE on one device follows it: the device replaced by another probe's
// object (inside its own broadcast) is followed in its successor, which
// takes the connection over once; a device removed from the map ends the
// following with a line saying so. Neither may change the device's list
// of dependents while it is told.
class TelnetFollowTest : public webtest::WebMapTest {
protected:
    void SetUp() override {
        WebMapTest::SetUp();
        gPrefs->SetPrefBoolean(CTelnetServer::kPrefTelnetOn, FALSE);
        itsServer = New<CTelnetServer>(&CTelnetServer::ITelnetServer);
        itsListener = tqtest::ListenLoopbackTcp(&itsPort);
        ASSERT_GE(itsListener, 0);
    }
    void TearDown() override {
        itsServer->Dispose();
        if (itsListener >= 0) close(itsListener);
        WebMapTest::TearDown();
    }
    CTelnetServer* itsServer = nullptr;
    int itsListener = -1;
    UInt16 itsPort = 0;
};

TEST_F(TelnetFollowTest, AFollowedDeviceIsFollowedInItsSuccessorAndItsRemovalEndsTheFollowing) {
    AddMap("Lab");
    for (const bool replaced : {true, false}) {
        SCOPED_TRACE(replaced ? "replaced" : "removed");
        CRouter* device = Add(replaced ? "10.0.0.1" : "10.0.0.2", kPing, "core");
        auto* c = static_cast<CTelnetConnection*>(itsServer->AddConnection("127.0.0.1"_p, itsPort));
        ASSERT_TRUE(tqtest::PollServerUntil(itsServer, [c] { return c->GetStreamState() == kStreamConnected; }, 20000));
        int peer = accept(itsListener, nullptr, nullptr);
        ASSERT_GE(peer, 0);
        close(peer);
        c->AsyncAutoUpdate(device);
        const SInt32 followers = device->GetDependentCount();
        tqtest::TakeStreamText(c->GetOutputStream());
        if (replaced) {
            CRouter* successor = itsMap->CopyRouter(RProbeTypeID(kHTTP), device);
            ASSERT_NE(successor, nullptr);
            ASSERT_NE(successor, device);
            EXPECT_TRUE(c->IsAutoUpdate());
            EXPECT_TRUE(successor->IsDependent(c));
            EXPECT_EQ(successor->GetDependentCount(), followers);
            successor->BroadcastChange(CRouter::kRouterUpdate, nullptr);
            const std::string shown = tqtest::TakeStreamText(c->GetOutputStream());
            // The successor's own line: the new probe.
            EXPECT_NE(shown.find("HTTP   10.0.0.1"), std::string::npos) << shown;
        } else {
            device->Dispose();
            EXPECT_FALSE(c->IsAutoUpdate());
            EXPECT_EQ(tqtest::TakeStreamText(c->GetOutputStream()), "\r\n[Node removed from map]\r\n");
        }
        c->Close();
        itsServer->RemoveDisconnected();
    }
    EXPECT_TRUE(tqtest::RecordedBugReports().empty());
}

}  // namespace
