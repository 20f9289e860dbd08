// A remote-access server of the test's own on a free loopback port: a
// settings folder with its preference store, the users-and-groups service,
// a map application whose maps carry remote access lists, a dispatcher the
// test may replace, and the event lines the server writes. Clients are real
// programs (the Python client of the protocol, openssl, socat) run while the
// test polls the server.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "CNetworkServices.h"
#include "CStreamAccessList.h"
#include "CTQDaemonApp.h"
#include "CTarnDispatcher.h"
#include "CTarnServer.h"
#include "CUsersAndGroupsBuiltin.h"
#include "CUsersAndGroupsDatabase.h"
#include "CUsersAndGroupsFactory.h"
#include "NullMapDoc.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "UServerLog.h"
#include "UString.h"
#include "XMemory.h"
#include "support/TLSTestSupport.h"
#include "support/WebWorld.h"

namespace tarntest {

// The client of the protocol; programs of other folders name it.
#ifdef TQ_TARN_CLIENT
inline const std::string kTarnClient = TQ_TARN_CLIENT;
#else
inline const std::string kTarnClient = std::string(TQ_TEST_DATA_DIR) + "/tarn_client.py";
#endif

using Rules = std::vector<std::pair<StreamAccess, std::string>>;

// The maps and the event lines are kept as for the web server's tests.
class TarnWorld : public webtest::EventLinesKept {
public:
    TarnWorld() { CNetworkServices::Initialize(); }
    ~TarnWorld() {
        if (gTarnServer == itsServer) gTarnServer = nullptr;
        CObject::ForgetCObject(&itsServer);
        CNetworkServices::Destroy();
        CUsersAndGroupsFactory::Dispose();
    }
    TarnWorld(const TarnWorld&) = delete;
    TarnWorld& operator=(const TarnWorld&) = delete;

    CUsersAndGroupsDatabase* Users() { return CUsersAndGroupsFactory::GetUsersAndGroups()->GetDatabase(); }
    std::string Settings() const { return itsSettings.Scratch("settings"); }
    std::string Scratch(const std::string& name) const { return itsSettings.Scratch(name); }

    // The server listening on a free port with the access list's rules.
    void Start(const Rules& rules, bool secure = false, SInt16 most = 0) {
        CUsersAndGroupsFactory::GetUsersAndGroups();
        CStreamAccessList* list = New<CStreamAccessList>(&CStreamAccessList::IStreamAccessList);
        list->EmptyContents();
        for (const auto& rule : rules) list->AddPermission(rule.first, tqtest::MakeP(rule.second).data());
        Handle h = XNewHandle(0);
        list->GetAccessListDataNEW(h);
        gPrefs->SetPrefHandle(CTarnServer::kPrefTarnAccessList, h);
        XDisposeHandle(h);
        list->Dispose();
        itsPort = tqtest::FreeTcpPort();
        gPrefs->SetPrefShort(CTarnServer::kPrefTarnPort, SInt16(itsPort));
        gPrefs->SetPrefBoolean(CTarnServer::kPrefTarnOn, TRUE);
        gPrefs->SetPrefBoolean(CTarnServer::kPrefTarnSecure, secure);
        gPrefs->SetPrefShort(CTarnServer::kPrefTarnMaxConnections, most);
        itsServer = New<CTarnServer>(&CTarnServer::ITarnServer);
        // As the server core makes it: the one the settings editor changes.
        gTarnServer = itsServer;
        ASSERT_TRUE(itsServer->IsListening());
    }
    // A certificate for 127.0.0.1 in "Certificates": the file for clients
    // to trust.
    std::string InstallCertificate() {
        std::string folder = itsSettings.MakeCertificates();
        std::string cert = Scratch("server.pem"), key = Scratch("server.key");
        tlstest::MakeSelfSigned(cert, key, "/CN=127.0.0.1", "IP:127.0.0.1");
        tqtest::WriteFileBytes(folder + "/SSLCertificateFile.pem", tqtest::ReadFileBytes(cert));
        tqtest::WriteFileBytes(folder + "/SSLCertificateKeyFile.pem", tqtest::ReadFileBytes(key));
        return cert;
    }

    void Poll() {
        itsServer->Poll();
        CNetworkServices::Poll();
    }
    // The client's command line: its options, the port, its steps.
    std::vector<std::string> ClientArgv(const std::vector<std::string>& options,
                                        const std::vector<std::string>& steps) const {
        std::vector<std::string> argv{"/usr/bin/python3", kTarnClient};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(std::to_string(itsPort));
        argv.insert(argv.end(), steps.begin(), steps.end());
        return argv;
    }
    // Runs the client to its end while the server is polled; its output.
    std::string Client(const std::vector<std::string>& options, const std::vector<std::string>& steps,
                       int ms = 60000) {
        tqtest::PeerProcess client(ClientArgv(options, steps));
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (client.Running() && std::chrono::steady_clock::now() < end) {
            Poll();
            usleep(300);
        }
        EXPECT_FALSE(client.Running()) << steps.back();
        return client.Output();
    }
    void PollFor(int ms) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            Poll();
            usleep(300);
        }
    }
    webtest::WebApp itsApp;
    CTarnServer* itsServer = nullptr;
    UInt16 itsPort = 0;

private:
    tlstest::SettingsWorld itsSettings;
};

}  // namespace tarntest
