// The daemon's own forms of shared server classes, one row each: how it
// names itself to clients, its -A administrator, its telnet command table
// with RELOAD, the network version it reports, the device names of event
// lines, the map-status device kind and the Debug log's line ends. Run on the in-process daemon's
// server core.
#include <sys/utsname.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "CInternetDispatcher.h"
#include "CNetworkSoftware.h"
#include "AccessListPrefs.h"
#include "CInternet.h"
#include "CMapStatusRouter.h"
#include "CRouter.h"
#include "CStreamAccessList.h"
#include "CTarnConnection.h"
#include "CTarnServer.h"
#include "CTelnetServer.h"
#include "CUsersAndGroupsBuiltin.h"
#include "CUsersAndGroupsDatabase.h"
#include "CUsersAndGroupsFactory.h"
#include "RGetOpt.h"
#include "RTQDaemonConfig.h"
#include "RTQDoc.h"
#include "SKNodeAddr.h"
#include "TestSupport.h"
#include "UTarnPreferences.h"
#include "XMemory.h"
#include "XString.h"
#include "support/DaemonFixture.h"

namespace {

namespace fs = std::filesystem;
using tqtest::P;

// Runs a table of named checks in a single test against one started server core, so state left by
// one row is still there for the next. Rows that need an administrator option install a second
// configuration and then build a new remote-access server, in that order, because the server takes
// both the option and the stored preferences in while it is made. The other rows ask static
// functions or build a small map of their own and dispose of it. Teardown releases the server,
// puts the fixture's configuration back and disposes of the user database last.
class DaemonBuildsTest : public tqtest::DaemonCoreTest {
protected:
    void TearDown() override {
        CObject::ForgetCObject(&gTarnServer);
        if (itsConfig != nullptr) RTQDaemonConfig::Install(&config);
        DaemonCoreTest::TearDown();
        CUsersAndGroupsFactory::Dispose();
    }
    // The fixture's configuration with `-A value` on the command line.
    void UseAdminAddress(const std::string& value) {
        std::string program = "topowatcherd", option = "-A", text = value;
        // The trailing null is not counted in the 3 passed below. The strings are local copies
        // because argv needs writable characters, and they last only until this function returns.
        char* argv[] = {program.data(), option.data(), text.data(), nullptr};
        RGetOpt options(3, argv, "df:vA:");
        itsConfig = std::make_unique<RTQDaemonConfig>(&options);
        // A configuration built from options alone knows nothing of the test's folder, so folder
        // and socket are set before it is installed.
        itsConfig->SetSettingsFolder(Settings().c_str());
        itsConfig->SetControlSocket(dir.File("ipc").c_str());
        RTQDaemonConfig::Install(itsConfig.get());
    }
    // The remote-access server made anew over a stored access list that
    // admits 127.0.0.1 and denies everyone else.
    CTarnServer* MakeTarnServer() {
        CObject::ForgetCObject(&gTarnServer);
        tqtest::StoreAccessListPref(gPrefs, CTarnServer::kPrefTarnAccessList, {{kAllow, "127.0.0.1"}, {kDeny, "*.*.*.*"}});
        gPrefs->SetPrefBoolean(CTarnServer::kPrefTarnOn, FALSE);
        // The global keeps the server; callers only borrow the pointer, which the next call or
        // TearDown ends.
        gTarnServer = New<CTarnServer>(&CTarnServer::ITarnServer);
        return gTarnServer;
    }
    static CUsersAndGroupsDatabase* Users() { return CUsersAndGroupsFactory::GetUsersAndGroups()->GetDatabase(); }

    // Null until a row calls UseAdminAddress; TearDown reads that as nothing to put back.
    std::unique_ptr<RTQDaemonConfig> itsConfig;
};

TEST_F(DaemonBuildsTest, EachDaemonFormOfASharedClassBehavesAsTheDaemonNeeds) {
    Start();
    struct Row {
        const char* name;
        // Returns void so that a failed ASSERT inside a row leaves that row only, and the loop
        // goes on with the next.
        std::function<void()> check;
    };
    const std::vector<Row> rows = {
        {"the server version names the system's version and the daemon",
         [] {
             struct utsname system;
             ASSERT_EQ(uname(&system), 0);
             Str255 version, application;
             CTarnConnection::GetServerVersion(version);
             XGetApplicationVersionStr(application);
             EXPECT_EQ(P(version), P(application) + "/" + system.sysname + "/" + system.release + "/daemon");
         }},
        {"the network software's version is not known",
         [] {
             Str255 text;
             CNetworkSoftware::GetNetworkVersionStr(text);
             EXPECT_EQ(P(text), "N/A");
         }},
        {"-A makes an administrator reached from its rule, ahead of the stored list, on every load",
         [this] {
             UseAdminAddress("ops:pw@10.1.2.3");
             CTarnServer* server = MakeTarnServer();
             // The first pass sees the list as the server was made, the second as LoadPrefSettings
             // rebuilt it. A rule added again on reload would show as 4 items instead of 3.
             for (int load = 1; load <= 2; load++) {
                 SCOPED_TRACE(load);
                 EXPECT_TRUE(server->IsAdmitted(0x0A010203));
                 EXPECT_FALSE(server->IsAdmitted(0x0A010204));
                 EXPECT_TRUE(server->IsAdmitted(0x7F000001));
                 // The rule once, before the stored two.
                 EXPECT_EQ(server->GetServerAccessList()->GetNumItems(), 3);
                 EXPECT_TRUE(Users()->IsGroupMember("ops"_p, "Administrators"_p));
                 Str255 password;
                 ASSERT_TRUE(Users()->GetUserPassword("ops"_p, password));
                 EXPECT_EQ(P(password), "pw");
                 server->LoadPrefSettings();
             }
         }},
        {"an -A value without \"@\" adds nobody and admits nothing",
         [this] {
             UseAdminAddress("nobody:pw");
             CTarnServer* server = MakeTarnServer();
             EXPECT_EQ(Users()->FindUserID("nobody"_p), 0u);
             EXPECT_EQ(server->GetServerAccessList()->GetNumItems(), 2);
         }},
        {"telnet has RELOAD between B and PAGE, found in any case",
         [] {
             // An empty function is enough, since the command is looked up here and not run.
             CTelnetServer::InstallReload([] {});
             std::vector<std::string> names;
             // Each name must look up to its own row, so a name that repeats an earlier one ends
             // the walk early and the comparison below fails. The break at SERVER, the last name
             // expected, keeps the walk from reading further.
             for (SInt32 row = 0; CTelnetServer::LookupCommand(CTelnetServer::GetCommand(row).name) == row; row++) {
                 names.push_back(CTelnetServer::GetCommand(row).name);
                 if (names.back() == "SERVER") break;
             }
             EXPECT_EQ(names, (std::vector<std::string>{"?", "HELP", "QUIT", "DOWN", "LDOWN", "FULL", "F", "ERRORS",
                                                        "ERROR", "ERR", "E", "NODE", "N", "BUS", "B", "RELOAD",
                                                        "PAGE", "LOG", "TARN", "TARND", "TELNET", "WEB", "SERVER"}));
             EXPECT_EQ(CTelnetServer::LookupCommand("reload"), CTelnetServer::LookupCommand("RELOAD"));
             // Two failed lookups could also compare equal, so the help ID pins the result to a
             // particular command.
             EXPECT_EQ(CTelnetServer::GetCommand(CTelnetServer::LookupCommand("ReLoad")).helpID, 5019);
             CTelnetServer::InstallReload(nullptr);
         }},
        {"event lines name a device by its nickname, cut to 64 bytes",
         [] {
             CInternet* map = New<CInternet>(&CInternet::IInternet, RTQDoc());
             SKNodeAddr address;
             SInt16 error = 0;
             ASSERT_TRUE(address->SpecifyAddress("10.0.0.1"_p, &error));
             CRouter* device = map->AddRouter(RProbeTypeID("com.quillbay.ping"_p), address, nullptr, 0);
             ASSERT_NE(device, nullptr);
             // 70 bytes with a carriage return at index 10 leave 69 once the return is dropped,
             // and the cut then gives 64. Cutting first and dropping afterwards would give 63, so
             // the expected 10 + 54 also fixes the order.
             std::string name(70, 'n');
             name[10] = '\r';
             device->SetUserDefinedName(tqtest::MakeP(name).data());
             XString line("");
             CInternetDispatcher::ConcatRouterName(&line, device);
             std::string expected = std::string(10, 'n') + std::string(54, 'n');
             EXPECT_EQ(std::string(line.GetCStr(), line.GetLength()), expected);
             map->Dispose();
         }},
        {"the map-status probe type makes the map-status device, on port 8181 unless told otherwise",
         [] {
             CInternet* map = New<CInternet>(&CInternet::IInternet, RTQDoc());
             SKNodeAddr address;
             SInt16 error = 0;
             ASSERT_TRUE(address->SpecifyAddress("10.0.0.2"_p, &error));
             // The cast gives null both when no device was made and when it is of another class,
             // so one assertion covers both.
             auto* device = dynamic_cast<CMapStatusRouter*>(
                 map->AddRouter(RProbeTypeID("com.quillbay.map.status"_p), address, nullptr, 0));
             ASSERT_NE(device, nullptr);
             // Only the map name is set, which becomes the path of the URL; the port is left alone
             // so that the default shows.
             device->SetTCPProbeParam("Map Name"_p, "Lab"_p);
             Str255 url;
             device->GetURL(url);
             EXPECT_EQ(P(url), "topowatcher://10.0.0.2:8181/Lab");
             map->Dispose();
         }},
        {"the system information is this system's, with no secondary system",
         [] {
             struct utsname system;
             ASSERT_EQ(uname(&system), 0);
             // An empty value still has to be collected: the secondary keys must answer with a
             // pref element that has nothing between its tags.
             const std::vector<std::pair<const char*, std::string>> values = {
                 {"pref.info.sys.name", system.sysname},
                 {"pref.info.sys.version", system.release},
                 {"pref.info.sys.secondaryname", ""},
                 {"pref.info.sys.secondaryversion", ""},
                 {"pref.info.sys.network.version", "N/A"},
             };
             for (const auto& [key, value] : values) {
                 std::string out;
                 ASSERT_TRUE(UTarnPreferences::Collect(tqtest::MakeP(key).data(), &out)) << key;
                 EXPECT_EQ(out, std::string("<pref key='") + key + "'>" + value + "</pref>");
             }
         }},
        {"the credits are the daemon's own and name the libraries it is built on",
         [] {
             std::string out;
             ASSERT_TRUE(UTarnPreferences::Collect("pref.info.credits"_p, &out));
             // The comma after gd belongs to the search, as two letters alone could match inside
             // some other word.
             for (const char* name : {"topowatcherd", "zlib", "MD5", "OpenSSL", "JPEG", "libpng", "gd,"})
                 EXPECT_NE(out.find(name), std::string::npos) << name << " in " << out;
         }},
        {"a debug line's carriage returns reach the Debug log as line feeds",
         [] {
             gDebug->Printf("daemon form\rof a debug line\r");
             // The file is read back straight away, so buffered text has to be written out first.
             gDebug->Flush();
             std::string text;
             for (const auto& entry : fs::recursive_directory_iterator(gDaemonConfig->GetSettingsFolder()))
                 if (entry.path().filename().string().rfind("Debug", 0) == 0)
                     text += tqtest::ReadFileBytes(entry.path().string());
             // Looks for the text anywhere, since the log may hold other lines and something ahead
             // of this one.
             EXPECT_NE(text.find("daemon form\nof a debug line\n"), std::string::npos) << text;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // An exception is turned into a failure of its own row, so the rows after it still run.
        try {
            row.check();
        } catch (...) {
            ADD_FAILURE() << "threw " << XCaughtException();
        }
    }
}

}  // namespace
