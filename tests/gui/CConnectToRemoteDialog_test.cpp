// Connect to Topowatcher Remote run as a user runs it, against the Python
// client of the remote-access protocol listening on a free loopback port:
// the server dials out there in plain TCP, also while it serves its own
// clients over TLS, and says so in its event lines. What the client is
// told there is checked against topowatcherd serving the same settings
// (the folder copied: its users, preferences, certificate and map files).
#include "CConnectToRemoteDialog.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>

#include "CApplication.h"
#include "CDesktop.h"
#include "CTQPrefs.h"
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

// Whether a listener could bind the TCP port on every address now: no
// socket of this system holds it.
bool PortFree(UInt16 port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(port);
    const bool free = bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) == 0;
    close(fd);
    return free;
}

// Whether a socket listens on the TCP port: a line of /proc/net/tcp or
// tcp6 in the listening state (0A) with the port as its local one.
bool Listened(UInt16 port) {
    char local[8];
    snprintf(local, sizeof local, ":%04X", unsigned(port));
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"})
        for (const std::string& line : tqtest::SplitLines(tqtest::ReadFileBytes(table))) {
            std::istringstream fields(line);
            std::string slot, address, remote, state;
            if (fields >> slot >> address >> remote >> state && state == "0A" && address.size() > 5 &&
                address.compare(address.size() - 5, 5, local) == 0)
                return true;
        }
    return false;
}

}  // namespace

// The address and port typed, OK: the client waiting there is connected
// to, logs in as carl over that connection and lists the maps carl may
// see, the same list a client connecting in over TLS gets, from this
// server and from topowatcherd started on the same settings. The event
// lines name the plain connection.
TEST(ConnectToRemote, TheServerDialsOutInPlainTCPToTheClientWaitingThere) {
    qttest::Source();
    tarntest::TarnWorld w;
    w.InstallCertificate();
    w.Users()->AddUser("carl"_p, "pw"_p);
    // The folder's map files: "Net" lets carl in, "Lab" nobody. The
    // server's own maps below are the same two.
    const std::string maps = w.Settings() + "/Maps";
    tqtest::RunOracle("mkdir -p '" + maps + "'");
    tqtest::RunOracle("/usr/bin/python3 '" + std::string(TQ_TEST_DATA_DIR) + "/make_remote_maps.py' '" +
                      std::string(TQ_SOURCE_DIR) + "/tests/model/data' '" + maps + "'");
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
    const std::string listed = LineStarting(out, "KR id=2 ");
    EXPECT_EQ(listed, "KR id=2 response=200|[maplist user=carl|[map name=Net id=g1a|]]") << out;

    // The same list through the server's own TLS listener.
    const std::string own = w.Client({"--tls"}, steps);
    EXPECT_EQ(LineStarting(own, "KR id=2 "), listed) << own;

    const std::string p = std::to_string(port);
    for (const std::string& line :
         {"tqrm|Remote - Connecting to 127.0.0.1 port " + p + " without encryption (plain TCP).",
          std::string("tqrm|Remote - Connection established to 127.0.0.1.")})
        EXPECT_TRUE(tarntest::TarnWorld::Logged(line)) << line;

    // The reference: this server gone, its settings written out (the users,
    // the remote-access server on the same port over TLS, its certificate,
    // the map files), topowatcherd on them, the same client steps. The
    // preferences stay open here, and their holder owns the folder (a
    // daemon on it would sleep): the daemon gets the folder's copy.
    gTarnServer = nullptr;
    CObject::ForgetCObject(&w.itsServer);
    const auto gone = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!PortFree(w.itsPort) && std::chrono::steady_clock::now() < gone) {
        CNetworkServices::Poll();
        usleep(20000);
    }
    ASSERT_TRUE(PortFree(w.itsPort)) << w.itsPort;
    w.Users()->SavePrefSettings();
    gPrefs->WritePrefsToDisk();
    const std::string conf = w.Scratch("topowatcherd.conf"), copy = w.Scratch("daemon");
    tqtest::RunOracle("mkdir -p '" + w.Scratch("run") + "' && cp -a '" + w.Settings() + "' '" + copy + "'");
    tqtest::WriteFileBytes(conf, "SettingsFolder " + copy + "\nControlSocket " +
                                     w.Scratch("run/topowatcherd_ipc") +
                                     "\nPrivilegedSocketTool " TQ_HELPER_PROGRAM "\n");
    tqtest::PeerProcess daemon({TQ_DAEMON_PROGRAM, "-d", "-f", conf});
    const auto awake = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!Listened(w.itsPort) && daemon.Running() && std::chrono::steady_clock::now() < awake) usleep(20000);
    ASSERT_TRUE(Listened(w.itsPort)) << daemon.Output();
    tqtest::PeerProcess reference(w.ClientArgv({"--tls"}, steps));
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (reference.Running() && std::chrono::steady_clock::now() < bound) usleep(20000);
    ASSERT_FALSE(reference.Running()) << reference.Output() << daemon.Output();
    EXPECT_NE(LineStarting(reference.Output(), "KR id=1 response=200|"), "") << reference.Output();
    EXPECT_EQ(LineStarting(reference.Output(), "KR id=2 "), listed) << reference.Output() << daemon.Output();
    daemon.Stop();
}
