// Connect to Topowatcher Remote run as a user runs it, against the Python
// client of the remote-access protocol listening on a free loopback port:
// the server dials out there in plain TCP, also while it serves its own
// clients over TLS, and says so in its event lines.
#include "CConnectToRemoteDialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "CApplication.h"
#include "CDesktop.h"
#include "CWindow.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "support/DialogKit.h"
#include "support/QtTestInput.h"
#include "support/TarnWorld.h"

namespace {

using guitest::FrontDialog;

// The line of the client's output that begins with the text; empty when
// none does.
std::string LineStarting(const std::string& output, const std::string& start) {
    for (const std::string& line : tqtest::SplitLines(output))
        if (line.rfind(start, 0) == 0) return line;
    return "";
}

}  // namespace

// The address and port typed, OK: the client waiting there is connected
// to, logs in as carl over that connection and lists the maps carl may
// see, the same list a client connecting in over TLS gets. The event lines
// name the plain connection.
TEST(ConnectToRemote, TheServerDialsOutInPlainTCPToTheClientWaitingThere) {
    qttest::Source();
    tarntest::TarnWorld w;
    w.InstallCertificate();
    w.Users()->AddUser("carl"_p, "pw"_p);
    webtest::WebDoc* net = w.itsApp.AddDoc("Net");
    net->itsGraphID = 0x1a;
    net->itsTarn->AddPermission(kAllow, "*.*.*.*"_p, TRUE, kUser, "carl"_p, FALSE);
    w.itsApp.AddDoc("Lab")->itsGraphID = 0x2b;
    w.Start({{kAllow, "127.0.0.1"}}, true);

    const UInt16 port = tqtest::FreeTcpPort();
    const std::vector<std::string> steps = {"login:1:carl:pw", "send:<KC_openmaplist id='2' user='carl'/>", "recv:1",
                                            "send:<KC_quit/>", "rest"};
    std::vector<std::string> argv = {"/usr/bin/python3", tarntest::kTarnClient, "--listen", std::to_string(port)};
    argv.insert(argv.end(), steps.begin(), steps.end());
    tqtest::PeerProcess client(argv);
    ASSERT_TRUE(client.WaitForTcpPort(port, 20000)) << client.Output();

    CApplication* app = New<CApplication>(&CApplication::IApplication, FourCC("TQcr"));
    {
        guitest::DialogScript script(FrontDialog);
        script.Run(app, [] { CConnectToRemoteDialog::ConnectToRemoteDialog(); },
                   {script.Type(CConnectToRemoteDialog::kAddressItem, "127.0.0.1"),
                    script.Type(CConnectToRemoteDialog::kPortItem, std::to_string(port)),
                    script.Click(CConnectToRemoteDialog::kOKItem)});
    }
    CObject::ForgetCObject(&app);
    CView::ForceNextPrepare();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (client.Running() && std::chrono::steady_clock::now() < end) {
        w.Poll();
        usleep(300);
    }
    ASSERT_FALSE(client.Running()) << client.Output();
    const std::string out = client.Output();
    EXPECT_NE(out.find("[accepted]\n"), std::string::npos) << out;
    EXPECT_NE(LineStarting(out, "KR id=1 response=200|"), "") << out;
    const std::string maps = LineStarting(out, "KR id=2 ");
    EXPECT_EQ(maps, "KR id=2 response=200|[maplist user=carl|[map name=Net id=g1a|]]") << out;

    // The same list through the server's own TLS listener.
    const std::string reference = w.Client({"--tls"}, steps);
    EXPECT_EQ(LineStarting(reference, "KR id=2 "), maps) << reference;

    const std::string p = std::to_string(port);
    for (const std::string& line :
         {"tqrm|Remote - Connecting to 127.0.0.1 port " + p + " without encryption (plain TCP).",
          std::string("tqrm|Remote - Connection established to 127.0.0.1.")})
        EXPECT_TRUE(tarntest::TarnWorld::Logged(line)) << line;
}
