// A URL probe device of the program Topowatcher, started as a user starts
// it on a virtual X server, in a network namespace of the test's own: the
// settings' Probes folder holds a url-access probe type of the user's, the
// map one device of that type fetching a page from nginx over TLS (its
// certificate, for 127.0.0.1, trusted through the settings' "Certificates"
// folder). The Device List (Ctrl+D) shows the device OK while the page
// holds the string to verify, a warning naming the string once the page
// lost it, OK again when it is back, and down when the server has stopped. The program fetches: the daemon, which has no URL access,
// reports such a device "HTTPS Probe not supported on this computer.".
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestPeers.h"
#include "TestSupport.h"
#include "support/ProgramFixture.h"
#include "support/ProgramRun.h"
#include "support/ProgramTest.h"
#include "support/XvfbServer.h"

namespace {

// Each state is reached within a poll or two (every 5 seconds); the bound
// only ends a failing wait on a loaded machine.
constexpr int kStateBound = 120;

// A url-access probe type of the user's, as a file of the Probes folder.
const char kPageProbe[] =
    "<header>\n"
    "type = \"url-access\"\n"
    "package = \"com.example\"\n"
    "probe_name = \"url.page\"\n"
    "human_name = \"HTTPS Page\"\n"
    "version = \"1.0\"\n"
    "address_type = \"IP\"\n"
    "port_number = \"443\"\n"
    "</header>\n"
    "\n"
    "<description>\n"
    "Fetches a page over HTTPS and looks for a string in it.\n"
    "</description>\n"
    "\n"
    "<parameters>\n"
    "\"Host Name\" = \"\"\n"
    "\"URL Path\" = \"/\"\n"
    "\"String to verify\" = \"\"\n"
    "</parameters>\n";

const char kWanted[] = "all systems nominal";

// nginx in the foreground, one process, serving the folder over TLS on
// 127.0.0.1 at the port; its temporary files and log in the folder.
std::unique_ptr<tqtest::PeerProcess> StartNginx(const std::string& folder, UInt16 port, const std::string& cert,
                                                const std::string& key) {
    const std::string conf = folder + "/nginx.conf";
    tqtest::WriteFileBytes(conf, "daemon off;\nmaster_process off;\nworker_processes 1;\npid " + folder +
                                     "/nginx.pid;\nerror_log " + folder + "/error.log;\n"
                                     "events { worker_connections 32; }\n"
                                     "http {\n  access_log off;\n"
                                     "  client_body_temp_path " + folder + "/body;\n"
                                     "  proxy_temp_path " + folder + "/proxy;\n"
                                     "  fastcgi_temp_path " + folder + "/fastcgi;\n"
                                     "  uwsgi_temp_path " + folder + "/uwsgi;\n"
                                     "  scgi_temp_path " + folder + "/scgi;\n"
                                     "  server {\n    listen 127.0.0.1:" + std::to_string(port) + " ssl;\n"
                                     "    ssl_certificate " + cert + ";\n    ssl_certificate_key " + key + ";\n"
                                     "    root " + folder + "/www;\n  }\n}\n");
    auto nginx = std::make_unique<tqtest::PeerProcess>(
        std::vector<std::string>{tqtest::FindTool("nginx"), "-p", folder, "-c", conf});
    EXPECT_TRUE(nginx->WaitForTcpPort(port, 20000)) << nginx->Output()
                                                    << tqtest::ReadFileBytes(folder + "/error.log");
    return nginx;
}

// The Device List's row of the device: its cells (status, name,
// condition, ...), empty while the window or the row is not there.
std::vector<std::string> DeviceRow(const guitest::ProgramRun& program, const qttest::InspectorState& state) {
    const qttest::InspectorWindow* list = state.FindWindow("Device List");
    if (!list) return {};
    for (const auto& row : guitest::TableRows(program.Inspector(), list->number))
        if (row.size() > 2 && row[1] == "Status Page") return row;
    return {};
}

}  // namespace

class TopowatcherUnderXvfb_UrlProbe : public guitest::ProgramTest {};
TQ_ON_EACH_DESKTOP(TopowatcherUnderXvfb_UrlProbe);

TEST_P(TopowatcherUnderXvfb_UrlProbe, AURLDeviceIsUpWithItsStringWarnsWithoutItAndIsDownWithoutItsServer) {
    TQ_REQUIRE_X_TOOLS("nginx", "openssl");
    const std::string map = guitest::MakeSettingsFolder(dir), settings = dir.File("settings");

    // The server's certificate, trusted by the program's settings.
    const std::string web = dir.File("web"), cert = web + "/server.pem", key = web + "/server.key";
    ASSERT_EQ(mkdir(web.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((web + "/www").c_str(), 0700), 0);
    int status = -1;
    std::string output;
    status = tqtest::RunProgram({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out",
                                 cert, "-days", "2", "-subj", "/CN=tq url page", "-addext",
                                 "subjectAltName=IP:127.0.0.1"},
                                &output);
    ASSERT_EQ(status, 0) << output;
    ASSERT_EQ(mkdir((settings + "/Certificates").c_str(), 0700), 0);
    tqtest::WriteFileBytes(settings + "/Certificates/server.pem", tqtest::ReadFileBytes(cert));
    ASSERT_EQ(mkdir((settings + "/Probes").c_str(), 0700), 0);
    tqtest::WriteFileBytes(settings + "/Probes/url.page", kPageProbe);

    const UInt16 port = tqtest::FreeTcpPort();
    const std::string page = web + "/www/status.html";
    tqtest::WriteFileBytes(page, "<html><body>Status: All Systems NOMINAL.</body></html>\n");
    auto nginx = StartNginx(web, port, cert, key);
    tqtest::RunOracle("/usr/bin/python3 '" TQ_TEST_DATA_DIR "/url_probe_map.py' '" TQ_SOURCE_DIR
                      "/tests/model/data' '" + map + "' com.example.url.page " + std::to_string(port) +
                      " /status.html '" + kWanted + "'");

    ASSERT_NO_FATAL_FAILURE(Start("fixture.map"));
    Focus("fixture.map");
    ASSERT_TRUE(server.Key("ctrl+d"));

    // The list's status and condition: "OK" twice for a device that is up
    // without a threshold crossed; "Warning" and the reason for a page that
    // came without its string (the server answered); "Down" twice once the
    // server is gone.
    const std::string missing = std::string("[HTTPS] \"") + kWanted + "\" not found in returned HTTP data.";
    struct Step {
        const char* what;
        std::function<void()> change;
        std::string level;
        std::string condition;
    } steps[] = {
        {"the page holds the string (in other case)", [] {}, "OK", "OK"},
        {"the page lost the string",
         [&] { tqtest::WriteFileBytes(page, "<html><body>Status: maintenance.</body></html>\n"); }, "Warning",
         missing},
        {"the string is back", [&] { tqtest::WriteFileBytes(page, "<html><body>all systems nominal</body></html>\n"); },
         "OK", "OK"},
        {"the server stopped", [&] { nginx.reset(); }, "Down", "Down"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        auto reached = [&](const qttest::InspectorState& s) {
            const std::vector<std::string> row = DeviceRow(*program, s);
            return row.size() > 2 && row[0] == step.level && row[2] == step.condition;
        };
        state = qttest::WaitInspector(Inspector(), reached, kStateBound);
        ASSERT_TRUE(reached(state)) << InspectorText()
                                    << qttest::RunTool({"sh", "-c", "tail -n 30 '" + settings + "'/*Logs/*"});
        const std::vector<std::string> row = DeviceRow(*program, state);
        ASSERT_GE(row.size(), 10u);
        EXPECT_EQ(row[8], "HTTPS Page") << "the probe type's name";
        EXPECT_EQ(row[9], "127.0.0.1");
    }
    EXPECT_EQ(program->Quit(), 0);
}
