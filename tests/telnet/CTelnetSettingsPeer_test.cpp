// The telnet server set through the remote settings editor, against the
// Python client of the remote-access protocol: a port that socat holds
// answers 202 and the port is stored all the same; a free one moves the
// server there.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CTQPrefs.h"
#include "CTelnetServer.h"
#include "TestPeers.h"
#include "XMemory.h"
#include "support/TarnDispatch.h"
#include "support/TarnWorld.h"

using namespace tarntest;

// Two requests go through one server object: the first names a port in use, the second a free one.
// The preference, the listening state and the client's printout are compared after them.
TEST(CTelnetSettingsPeer, APortSomeoneHoldsAnswers202AndAFreeOneMovesTheServer) {
    TarnWorld w;
    AddUser(w, "ann", true);
    w.Start(kLoopback);
    // Telnet is off at first, so listening later on comes from the request with active='true'.
    gPrefs->SetPrefBoolean(CTelnetServer::kPrefTelnetOn, FALSE);
    CTelnetServer* telnet = New<CTelnetServer>(&CTelnetServer::ITelnetServer);
    // The global is cleared again before Dispose at the end, so it does not keep pointing at a
    // disposed server.
    gTelnetStreamServer = telnet;
    UInt16 held = tqtest::FreeTcpPort(), free = tqtest::FreeTcpPort();
    auto squatter = std::make_unique<tqtest::PeerProcess>(
        std::vector<std::string>{"socat", "TCP4-LISTEN:" + std::to_string(held) + ",reuseaddr", "-"});
    // Without this wait the server could bind the port before socat does, and the first request
    // would succeed.
    ASSERT_TRUE(squatter->WaitForTcpPort(held));
    auto set = [](const std::string& id, UInt16 port) {
        return "<KC_setproperty id='" + id + "' name='telnetserver'><server kind='telnet' active='true' port='" +
               std::to_string(port) +
               "' secure='false' log=''><accesslist><access allow='true' address='127.0.0.1' user='' "
               "readwrite='false'/></accesslist></server></KC_setproperty>";
    };
    // Each recv:1 waits for an answer before the next send, so the settings are open before the
    // property is set.
    std::string out = w.Client({}, {"login:1:ann:pw", "send:<KC_openserversettings id='2'/>", "recv:1",
                                    "send:" + set("3", held), "recv:1", "send:<KC_quit/>", "rest"});
    EXPECT_TRUE(Has(out, "KR id=3 response=202|Telnet server failed to start on port " + std::to_string(held) + "."))
        << out;
    EXPECT_FALSE(telnet->IsListening());
    // The failed start must not bring back the earlier port number.
    EXPECT_EQ(UInt16(gPrefs->GetPrefShort(CTelnetServer::kPrefTelnetPort)), held);
    squatter.reset();

    out = w.Client({}, {"login:1:ann:pw", "send:<KC_openserversettings id='2'/>", "recv:1", "send:" + set("3", free),
                        "recv:1", "send:<KC_getproperty id='4' name='telnetserver'/>", "recv:1", "send:<KC_quit/>",
                        "rest"});
    // Nothing follows the bar here, so success carries no message text.
    EXPECT_TRUE(Has(out, "KR id=3 response=200|\n")) << out;
    EXPECT_TRUE(Has(out, "KR id=4 response=200|[server kind=telnet active=true port=" + std::to_string(free))) << out;
    EXPECT_TRUE(telnet->IsListening());
    EXPECT_EQ(telnet->GetPortNumber(), free);
    gTelnetStreamServer = nullptr;
    telnet->Dispose();
}
