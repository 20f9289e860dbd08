// A web server of the test's own on a free loopback port: a settings folder
// with its preference store, the users-and-groups service, the web file
// database (the built-in files of the program's resources and the folder's
// "Web Pages"), a map application with maps the test adds, and the event
// lines the server writes. Clients are real programs (curl, openssl,
// Python) run while the test polls the server.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "CStreamAccessList.h"
#include "CTQDaemonApp.h"
#include "CUsersAndGroupsBuiltin.h"
#include "CUsersAndGroupsDatabase.h"
#include "CUsersAndGroupsFactory.h"
#include "CWebFileDatabase.h"
#include "CWebServer.h"
#include "CWebStream.h"
#include "NullMapDoc.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "UServerLog.h"
#include "UString.h"
#include "XMemory.h"
#include "support/TLSTestSupport.h"

namespace webtest {

// A map with a name, a web and a remote access list (both empty) and a web
// folder; its pages are the files of that folder, as the daemon's maps
// answer.
class WebDoc : public tqtest::NullMapDoc {
public:
    void IWebDoc(const char* name) {
        UString::CtoPcopy(name, itsName);
        itsWeb = New<CStreamAccessList>(&CStreamAccessList::IStreamAccessList);
        itsWeb->EmptyContents();
        itsTarn = New<CStreamAccessList>(&CStreamAccessList::IStreamAccessList);
        itsTarn->EmptyContents();
    }
    void Dispose() override {
        CObject::ForgetCObject(&itsWeb);
        CObject::ForgetCObject(&itsTarn);
        NullMapDoc::Dispose();
    }
    void GetName(unsigned char* name) override { UString::CopyPString(itsName, name); }
    CStreamAccessList* GetWebAccessList() override { return itsWeb; }
    CStreamAccessList* GetTarnAccessList() override { return itsTarn; }
    // Remote clients name a map by its graph id; 0 is none.
    UInt32 GetUniqueGraphID() override { return itsGraphID; }
    void GetWebFolderName(unsigned char* name) override { UString::CopyPString(itsFolder, name); }
    void SetWebFolderName(const unsigned char* name) override { UString::CopyPString(name, itsFolder); }
    Boolean DoHTMLMethod(CWebStream* stream, const unsigned char* method) override {
        if (method[0] > 0 && method[1] == '*') return itsStarMethod ? itsStarMethod(stream, method) : FALSE;
        stream->SetTitle(itsName);
        return stream->WriteMapResource(method);
    }
    // Marked by whoever changed what the map file keeps.
    Boolean GetChanged() override { return itsChanged; }
    void SetChanged() override { itsChanged = TRUE; }
    // The map's "*..." methods; none when empty.
    std::function<Boolean(CWebStream*, const unsigned char*)> itsStarMethod;
    Str255 itsName = {0};
    Str255 itsFolder = {0};
    CStreamAccessList* itsWeb = nullptr;
    CStreamAccessList* itsTarn = nullptr;
    UInt32 itsGraphID = 0;
    Boolean itsChanged = FALSE;

protected:
    ~WebDoc() override = default;
};

class WebApp : public CTQDaemonApp {
public:
    // The test keeps the list; its documents do not join it themselves.
    void AddMapDocument(CTQMapDoc*) override {}
    void RemoveMapDocument(CTQMapDoc*) override {}
    WebApp() : itsPrevious(gDaemon) { gDaemon = this; }
    ~WebApp() override {
        for (WebDoc* doc : itsDocs) doc->Dispose();
        gDaemon = itsPrevious;
    }
    WebDoc* AddDoc(const char* name) {
        itsDocs.push_back(New<WebDoc>(&WebDoc::IWebDoc, name));
        return itsDocs.back();
    }
    // As the daemon finds a map for a name from outside: by its graph id
    // ("g" and hexadecimal), else by its name in any letter case.
    CTQMapDoc* FindDocumentInstance(const unsigned char* name) override {
        for (WebDoc* doc : itsDocs) {
            char id[16];
            snprintf(id, sizeof id, "g%lx", static_cast<unsigned long>(doc->itsGraphID));
            if (doc->itsGraphID != 0 && tqtest::P(name) == id) return doc;
            if (UString::EqualsCaseInsens(name, doc->itsName)) return doc;
        }
        return nullptr;
    }
    CTQMapDoc* FindDocument1(DocTest test, void* data) override {
        for (WebDoc* doc : itsDocs)
            if (test(doc, data)) return doc;
        return nullptr;
    }
    void DoForDocuments1(DocFunc function, void* data) override {
        for (WebDoc* doc : itsDocs) function(doc, data);
    }
    CTQMapDoc* CreateMapDocument() override { return nullptr; }
    CTQMapDoc* OpenMapDocument(XFile*) override { return nullptr; }
    Boolean IsSleeping() const override { return FALSE; }
    void DaemonSleep() override {}
    void DaemonWakeUp() override {}
    std::vector<WebDoc*> itsDocs;

private:
    CTQDaemonApp* itsPrevious;
};

inline std::vector<std::string>& EventLines() {
    static std::vector<std::string> lines;
    return lines;
}

// Keeps the servers' event lines, as "kind|text", in EventLines for the
// life of the object.
class EventLinesKept {
public:
    EventLinesKept() {
        itsPreviousStep = UServerLog::GetLineStep();
        UServerLog::InstallLineStep([](const unsigned char* kind, const char* format, const UPrintf::ArgList& args) {
            Str255 text;
            UString::VPrintf(text, format, args);
            EventLines().push_back(tqtest::P(kind) + "|" + tqtest::P(text));
        });
        EventLines().clear();
    }
    ~EventLinesKept() { UServerLog::InstallLineStep(itsPreviousStep); }
    EventLinesKept(const EventLinesKept&) = delete;
    EventLinesKept& operator=(const EventLinesKept&) = delete;
    static bool Logged(const std::string& line) {
        return std::find(EventLines().begin(), EventLines().end(), line) != EventLines().end();
    }

private:
    UServerLog::LineStep itsPreviousStep = nullptr;
};

class WebWorld : public EventLinesKept {
public:
    WebWorld() = default;
    ~WebWorld() {
        CObject::ForgetCObject(&itsServer);
        CObject::ForgetCObject(&gWebFileDatabase);
        CUsersAndGroupsFactory::Dispose();
    }
    WebWorld(const WebWorld&) = delete;
    WebWorld& operator=(const WebWorld&) = delete;

    CUsersAndGroupsDatabase* Users() { return CUsersAndGroupsFactory::GetUsersAndGroups()->GetDatabase(); }
    std::string WebPages() const { return itsSettings.Scratch("settings/Web Pages"); }
    std::string Scratch(const std::string& name) const { return itsSettings.Scratch(name); }

    // The file database (made on first use) and the server listening on a
    // free port with the access list's rules ("allow 127.0.0.1", ...).
    void Start(const std::vector<std::pair<StreamAccess, std::string>>& rules, bool secure = false) {
        if (gWebFileDatabase == nullptr) gWebFileDatabase = New<CWebFileDatabase>(&CWebFileDatabase::IWebFileDatabase);
        CStreamAccessList* list = New<CStreamAccessList>(&CStreamAccessList::IStreamAccessList);
        list->EmptyContents();
        for (const auto& rule : rules) list->AddPermission(rule.first, tqtest::MakeP(rule.second).data());
        Handle h = XNewHandle(0);
        list->GetAccessListDataNEW(h);
        gPrefs->SetPrefHandle(CWebServer::kPrefWebAccessList, h);
        XDisposeHandle(h);
        list->Dispose();
        itsPort = tqtest::FreeTcpPort();
        gPrefs->SetPrefShort(CWebServer::kPrefWebPort, SInt16(itsPort));
        gPrefs->SetPrefBoolean(CWebServer::kPrefWebOn, TRUE);
        gPrefs->SetPrefBoolean(CWebServer::kPrefWebSecure, secure);
        itsServer = New<CWebServer>(&CWebServer::IWebServer);
        ASSERT_TRUE(itsServer->IsListening());
    }
    // A certificate for 127.0.0.1 in "Certificates": the file ca.pem for
    // clients to trust.
    std::string InstallCertificate() {
        std::string folder = itsSettings.MakeCertificates();
        std::string cert = Scratch("server.pem"), key = Scratch("server.key");
        tlstest::MakeSelfSigned(cert, key, "/CN=127.0.0.1", "IP:127.0.0.1");
        tqtest::WriteFileBytes(folder + "/SSLCertificateFile.pem", tqtest::ReadFileBytes(cert));
        tqtest::WriteFileBytes(folder + "/SSLCertificateKeyFile.pem", tqtest::ReadFileBytes(key));
        return cert;
    }

    std::string URL(const std::string& path, bool secure = false) const {
        return std::string(secure ? "https" : "http") + "://127.0.0.1:" + std::to_string(itsPort) + path;
    }
    // Runs the program to its end while the server is polled; its output.
    std::string Run(const std::vector<std::string>& argv, int ms = 20000) {
        tqtest::PeerProcess client(argv);
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (client.Running() && std::chrono::steady_clock::now() < end) {
            itsServer->Poll();
            usleep(500);
        }
        EXPECT_FALSE(client.Running()) << argv.back();
        return client.Output();
    }
    std::string Curl(const std::vector<std::string>& args) {
        std::vector<std::string> argv{"curl", "-sS", "-D-", "--max-time", "15"};
        argv.insert(argv.end(), args.begin(), args.end());
        return Run(argv);
    }
    void PollFor(int ms) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            itsServer->Poll();
            usleep(500);
        }
    }
    WebApp itsApp;
    CWebServer* itsServer = nullptr;
    UInt16 itsPort = 0;

private:
    tlstest::SettingsWorld itsSettings;
};

}  // namespace webtest
