// Fixtures of the in-process daemon tests.
//
// DaemonLogTest gives a test its own settings folder, control socket and
// system log, installed as the daemon's configuration for the test's life,
// and the daemon's device kinds.
// DaemonCoreTest adds the daemon's application object as the program makes
// it (the global daemon set, the server core's user list installed), and a
// recorder of the event lines it dispatches.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CInternet.h"
#include "CInternetDispatcher.h"
#include "CInternetPane.h"
#include "CMapStatusRouter.h"
#include "CRouter.h"
#include "CRouterPane.h"
#include "RProbeTypeID.h"
#include "RTQDoc.h"
#include "SKNodeAddr.h"
#include "XFile.h"
#include "CNetworkServices.h"
#include "CNotifyUserList.h"
#include "CTQDaemonApplication.h"
#include "CTQPrefs.h"
#include "CTarnServer.h"
#include "CStreamAccessList.h"
#include "CUsersAndGroupsBuiltin.h"
#include "CUsersAndGroupsDatabase.h"
#include "CUsersAndGroupsFactory.h"
#include "LineRecorder.h"
#include "RTQDaemonConfig.h"
#include "UProbeTypeRegistrar.h"
#include "SysLogMessages.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "UTQGlobals.h"
#include "XSysLog.h"

namespace tqtest {

// How many times the part stands in the text (overlaps counted).
inline size_t CountOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
}

// snmpd answering on port 161 inside the namespace with the configuration
// text: no MIB files read, its state kept in the test's folder.
inline std::unique_ptr<PeerProcess> StartSnmpdInside(const NetNamespace& ns, const TempDir& dir,
                                                     const std::string& configuration) {
    WriteFileBytes(dir.File("snmpd.conf"), configuration);
    return std::make_unique<PeerProcess>(
        std::vector<std::string>{"snmpd", "-f", "-Lo", "-C", "-c", dir.File("snmpd.conf")},
        PeerProcess::Options{.netns = ns.Name(),
                             .env = {"MIBS=", "MIBDIRS=/dev/null", "SNMP_PERSISTENT_DIR=" + dir.File("state")}});
}

class DaemonLogTest : public testing::Test {
protected:
    void SetUp() override {
        config.SetSettingsFolder(Settings().c_str());
        config.SetControlSocket(dir.File("ipc").c_str());
        RTQDaemonConfig::Install(&config);
        logFd = BindSysLogSocket(dir.File("log"));
        ASSERT_GE(logFd, 0);
        XSysLog::SetSocketPath(dir.File("log").c_str());
        // The device kinds, as the daemon's start-up installs them.
        UProbeTypeRegistrar::Install();
        CMapStatusRouter::InstallKind();
    }
    void TearDown() override {
        XSysLog::SetSocketPath(nullptr);
        if (logFd >= 0) close(logFd);
        RTQDaemonConfig::Install(nullptr);
    }
    // The messages of the test's log so far, without their headers.
    std::vector<std::string> LogLines() { return SysLogMessages(logFd); }
    std::string Settings() const { return dir.File("settings"); }

    TempDir dir;
    RTQDaemonConfig config;
    int logFd = -1;
};

class DaemonCoreTest : public DaemonLogTest {
protected:
    void SetUp() override {
        DaemonLogTest::SetUp();
        if (HasFatalFailure()) return;
        CNotifyUserList::InstallInServerCore();
    }
    void TearDown() override {
        CObject::ForgetCObject(&recorder);
        if (app) {
            app->Exit();
            CObject::ForgetCObject(&app);
        }
        gDaemon = nullptr;
        UTQGlobals::InstallSubsystem(UTQGlobals::kUserList, {});
        DaemonLogTest::TearDown();
    }
    void Start() {
        app = New<CTQDaemonApplication>([](CTQDaemonApplication* a) {
            gDaemon = a;
            a->ITQDaemonApp();
        });
        Listen();
    }
    // Event lines from here on (the dispatcher is made anew at each start).
    void Listen() {
        CObject::ForgetCObject(&recorder);
        if (!gInternetDispatcher) return;
        recorder = New<LineRecorder>(&LineRecorder::ICollaborator);
        recorder->DependUpon(gInternetDispatcher);
    }
    // How many event lines so far hold the text.
    size_t CountLines(const std::string& text) const {
        if (!recorder) return 0;
        return size_t(std::count_if(recorder->itsLines.begin(), recorder->itsLines.end(),
                                    [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    }

    CTQDaemonApplication* app = nullptr;
    LineRecorder* recorder = nullptr;
};

// The core's remote-access server on a free port of its own, and the
// Python client of the protocol run against it while the test polls.
class DaemonRemoteTest : public DaemonCoreTest {
protected:
    void TearDown() override {
        CObject::ForgetCObject(&gTarnServer);
        DaemonCoreTest::TearDown();
        CUsersAndGroupsFactory::Dispose();
    }
    void StartServer() {
        itsPort = FreeTcpPort();
        gPrefs->SetPrefShort(CTarnServer::kPrefTarnPort, SInt16(itsPort));
        gPrefs->SetPrefBoolean(CTarnServer::kPrefTarnOn, TRUE);
        gTarnServer = New<CTarnServer>(&CTarnServer::ITarnServer);
        ASSERT_TRUE(gTarnServer->IsListening());
    }
    std::vector<std::string> Client(const std::vector<std::string>& steps) {
        std::vector<std::string> argv{"/usr/bin/python3", std::string(TQ_SOURCE_DIR) + "/tests/remote/data/tarn_client.py",
                                      std::to_string(itsPort)};
        argv.insert(argv.end(), steps.begin(), steps.end());
        return argv;
    }
    void PollFor(int ms) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            gTarnServer->Poll();
            CNetworkServices::Poll();
            usleep(300);
        }
    }
    // A new map saved under the path (its name the file's).
    static RTQDoc NamedMap(const std::string& path) {
        RTQDoc doc;
        EXPECT_EQ(RTQDoc::NewFile(&doc), 0);
        XFile file(path.c_str());
        EXPECT_EQ(doc.SaveFileAs(&file), 0);
        return doc;
    }
    // A device of the probe type with an icon on the map: the icon is what
    // broadcasts its status changes.
    static CRouter* AddDevice(RTQDoc doc, const char* address, const char* probe = "com.quillbay.ping") {
        SKNodeAddr at;
        SInt16 error = 0;
        EXPECT_TRUE(at->SpecifyAddress(MakeP(address).data(), &error));
        auto* view = static_cast<CInternetPane*>(doc.GetMainGraph());
        view->SetIgnoreChanges(TRUE);
        CRouter* device = doc.GetInternet()->AddRouter(RProbeTypeID(MakeP(probe).data()), at, nullptr, 0);
        view->SetIgnoreChanges(FALSE);
        if (device != nullptr) view->AddRouter(device, FALSE);
        return device;
    }
    // "admin", an administrator, and users who may change the map.
    static void AddAdminAndWriters(RTQDoc doc, std::initializer_list<const char*> writers) {
        CUsersAndGroupsDatabase* users = CUsersAndGroupsFactory::GetUsersAndGroups()->GetDatabase();
        users->AddUser("admin"_p, "pw"_p);
        if (users->FindGroupID("Administrators"_p) == 0) users->AddGroup("Administrators"_p);
        users->AddUserToGroup("admin"_p, "Administrators"_p);
        for (const char* name : writers) {
            std::vector<unsigned char> user = MakeP(name);
            users->AddUser(user.data(), "pw"_p);
            doc.GetTarnAccessList()->AddPermission(kAllow, "*.*.*.*"_p, TRUE, kUser, user.data(), TRUE);
        }
    }
    static CRouterPane* PaneOf(RTQDoc doc, CRouter* device) {
        return static_cast<CInternetPane*>(doc.GetMainGraph())->LookupRouter(device);
    }
    // A map object's id in the protocol: the letter and the hexadecimal number.
    static std::string ID(const char* prefix, UInt32 id) {
        char text[16];
        snprintf(text, sizeof text, "%s%x", prefix, id);
        return text;
    }
    // Polls until the client has printed the text (a minute at most).
    bool PollUntil(PeerProcess& client, const std::string& text) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (client.Output().find(text) == std::string::npos && std::chrono::steady_clock::now() < end) PollFor(10);
        return client.Output().find(text) != std::string::npos;
    }

    UInt16 itsPort = 0;
};

}  // namespace tqtest
