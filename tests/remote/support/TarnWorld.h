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
#include "NullDaemonDoc.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "UServerLog.h"
#include "UString.h"
#include "XMemory.h"
#include "support/TLSTestSupport.h"

namespace tarntest {

// A map with a name and a remote access list.
class TarnDoc : public tqtest::NullDaemonDoc {
public:
    void ITarnDoc(const char* name) {
        UString::CtoPcopy(name, itsName);
        itsTarn = New<CStreamAccessList>(&CStreamAccessList::IStreamAccessList);
        itsTarn->EmptyContents();
    }
    void Dispose() override {
        CObject::ForgetCObject(&itsTarn);
        NullDaemonDoc::Dispose();
    }
    void GetName(unsigned char* name) override { UString::CopyPString(itsName, name); }
    CStreamAccessList* GetTarnAccessList() override { return itsTarn; }
    Str255 itsName = {0};
    CStreamAccessList* itsTarn = nullptr;

protected:
    ~TarnDoc() override = default;
};

class TarnApp : public CTQDaemonApp {
public:
    TarnApp() : itsPrevious(gDaemon) { gDaemon = this; }
    ~TarnApp() override {
        for (TarnDoc* doc : itsDocs) doc->Dispose();
        gDaemon = itsPrevious;
    }
    TarnDoc* AddDoc(const char* name) {
        itsDocs.push_back(New<TarnDoc>(&TarnDoc::ITarnDoc, name));
        return itsDocs.back();
    }
    CTQDaemonDoc* FindDocumentInstance(const unsigned char*) override { return nullptr; }
    CTQDaemonDoc* FindDocument1(DocTest test, void* data) override {
        for (TarnDoc* doc : itsDocs)
            if (test(doc, data)) return doc;
        return nullptr;
    }
    void DoForDocuments1(DocFunc function, void* data) override {
        for (TarnDoc* doc : itsDocs) function(doc, data);
    }
    CTQDaemonDoc* CreateDocument() override { return nullptr; }
    CTQDaemonDoc* OpenDocument(XFile*) override { return nullptr; }
    Boolean IsSleeping() const override { return FALSE; }
    void DaemonSleep() override {}
    void DaemonWakeUp() override {}
    std::vector<TarnDoc*> itsDocs;

private:
    CTQDaemonApp* itsPrevious;
};

inline std::vector<std::string>& EventLines() {
    static std::vector<std::string> lines;
    return lines;
}

using Rules = std::vector<std::pair<StreamAccess, std::string>>;

class TarnWorld {
public:
    TarnWorld() {
        itsPreviousStep = UServerLog::GetLineStep();
        UServerLog::InstallLineStep([](const unsigned char* kind, const char* format, const UPrintf::ArgList& args) {
            Str255 text;
            UString::VPrintf(text, format, args);
            EventLines().push_back(tqtest::P(kind) + "|" + tqtest::P(text));
        });
        EventLines().clear();
        CNetworkServices::Initialize();
    }
    ~TarnWorld() {
        CObject::ForgetCObject(&itsServer);
        CNetworkServices::Destroy();
        CUsersAndGroupsFactory::Dispose();
        UServerLog::InstallLineStep(itsPreviousStep);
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
        std::vector<std::string> argv{"python3", std::string(TQ_TEST_DATA_DIR) + "/tarn_client.py"};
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
    static bool Logged(const std::string& line) {
        return std::find(EventLines().begin(), EventLines().end(), line) != EventLines().end();
    }

    TarnApp itsApp;
    CTarnServer* itsServer = nullptr;
    UInt16 itsPort = 0;

private:
    tlstest::SettingsWorld itsSettings;
    UServerLog::LineStep itsPreviousStep = nullptr;
};

}  // namespace tarntest
