// The server settings window under test: the program's application (the
// framework's start only) over a settings folder, with the three servers
// made the way the server core makes them, each on a free loopback port of
// its own and stopped, their access lists as a test stores them. Clicks go
// through the window system; the servers are polled while the test waits.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "CButton.h"
#include "CGenericHelpText.h"
#include "CNetworkServices.h"
#include "CServerSettingsDialog.h"
#include "CStreamAccessList.h"
#include "CSwitchboard.h"
#include "CTQApp.h"
#include "CTarnServer.h"
#include "CTelnetServer.h"
#include "CTrapDispatcher.h"
#include "CUsersAndGroupsFactory.h"
#include "CWebServer.h"
#include "CWindow.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "XCanvasWindow.h"
#include "XMemory.h"
#include "XPrefsReader.h"
#include "support/QtTestInput.h"
#include "support/SettingsFolder.h"

namespace guitest {

class ServerSettingsApp : public CTQApp {
public:
    void IServerSettingsApp() { IGenericApp(kCreator, -1); }
    void Dispose() override {
        CObject::ForgetCObject(&itsMapDocuments);
        CTQApp::Dispose();
    }

protected:
    ~ServerSettingsApp() override = default;
};

class ServerSettingsFixture : public testing::Test {
protected:
    using Rules = std::vector<std::pair<StreamAccess, std::string>>;

    // One server as the window shows it.
    struct Server {
        const char* name;  // its display name
        SInt16 button, status, text;
        SInt32 start;  // its start command (stop is one more)
        SInt16 onPref, portPref, listPref;
        SInt16 failureAlert;
        CStreamServer* (*get)();
    };
    static std::vector<Server> Servers() {
        using D = CServerSettingsDialog;
        return {
            {"Web Server", D::kWebButtonItem, D::kWebStatusItem, D::kWebTextItem, D::cmdStartWeb, CWebServer::kPrefWebOn,
             CWebServer::kPrefWebPort, CWebServer::kPrefWebAccessList, D::kWebListenFailedAlert,
             [] { return static_cast<CStreamServer*>(gWebServer); }},
            {"Remote Server", D::kTarnButtonItem, D::kTarnStatusItem, D::kTarnTextItem, D::cmdStartTarn,
             CTarnServer::kPrefTarnOn, CTarnServer::kPrefTarnPort, CTarnServer::kPrefTarnAccessList,
             D::kTarnListenFailedAlert, [] { return static_cast<CStreamServer*>(gTarnServer); }},
            {"Telnet Server", D::kTelnetButtonItem, D::kTelnetStatusItem, D::kTelnetTextItem, D::cmdStartTelnet,
             CTelnetServer::kPrefTelnetOn, CTelnetServer::kPrefTelnetPort, CTelnetServer::kPrefTelnetAccessList,
             D::kTelnetListenFailedAlert, [] { return static_cast<CStreamServer*>(gTelnetServer); }},
        };
    }

    void SetUp() override {
        qttest::Source();
        // The shared sockets, which the remote server's service location
        // uses; no trap listener.
        gPrefs->SetPrefBoolean(XPrefsReader::kPrefNoTrapListen, TRUE);
        CNetworkServices::Initialize();
        app = New<ServerSettingsApp>(&ServerSettingsApp::IServerSettingsApp);
        gGopher = app;
    }
    void TearDown() override {
        if (CServerSettingsDialog* window = CServerSettingsDialog::GetSettingsDialog()) window->Dispose();
        CObject::ForgetCObject(&gWebServer);
        CObject::ForgetCObject(&gTarnServer);
        CObject::ForgetCObject(&gTelnetServer);
        CUsersAndGroupsFactory::Dispose();
        CObject::ForgetCObject(&app);
        CTrapDispatcher::Destroy();
        CNetworkServices::Destroy();
        CView::ForceNextPrepare();
    }

    // The three servers, stopped, each on a free port of its own with its
    // access list from the rules (none: the list of a new server, which
    // refuses everyone).
    void MakeServers(const Rules& rules = {{kAllow, "127.0.0.1"}, {kDeny, "*.*.*.*"}}) {
        for (const Server& s : Servers()) {
            gPrefs->SetPrefBoolean(s.onPref, FALSE);
            gPrefs->SetPrefShort(s.portPref, SInt16(tqtest::FreeTcpPort()));
            if (!rules.empty()) StoreRules(s.listPref, rules);
        }
        gWebServer = New<CWebServer>(&CWebServer::IWebServer);
        gTarnServer = New<CTarnServer>(&CTarnServer::ITarnServer);
        gTelnetServer = New<CTelnetServer>(&CTelnetServer::ITelnetServer);
    }
    static void StoreRules(SInt16 pref, const Rules& rules) {
        CStreamAccessList* list = New<CStreamAccessList>(&CStreamAccessList::IStreamAccessList);
        list->EmptyContents();
        for (const auto& rule : rules) list->AddPermission(rule.first, tqtest::MakeP(rule.second).data());
        Handle h = XNewHandle(0);
        list->GetAccessListDataNEW(h);
        gPrefs->SetPrefHandle(pref, h);
        XDisposeHandle(h);
        list->Dispose();
    }

    // Command 7020 as the menu sends it; the window it leaves open, shown
    // and drawn (NULL, a failure, when there is none).
    CServerSettingsDialog* Open() {
        app->DoCommand(7020);
        CServerSettingsDialog* window = CServerSettingsDialog::GetSettingsDialog();
        EXPECT_NE(window, nullptr) << "command 7020 left no window";
        if (window && qttest::WaitExposed(Canvas(window))) window->GetWindow()->Update();
        return window;
    }
    static XCanvasWindow* Canvas(CDirector* director) {
        return static_cast<XCanvasWindow*>(director->GetWindow()->GetWindowPtr());
    }
    // The item's centre in its window.
    static Point Centre(CServerSettingsDialog* window, SInt16 item) {
        CPane* pane = window->FindViewByID(item);
        if (!pane) {
            ADD_FAILURE() << "no item " << item;
            return Point{0, 0};
        }
        LongRect frame;
        Rect r;
        pane->GetFrame(&frame);
        pane->FrameToWindR(&frame, &r);
        return Point{SInt16((r.top + r.bottom) / 2), SInt16((r.left + r.right) / 2)};
    }
    // A click on the item through the window system, then the program's
    // turns (and the servers' polls) until the condition holds.
    bool ClickUntil(CServerSettingsDialog* window, SInt16 item, const std::function<bool()>& done) {
        const Point p = Centre(window, item);
        qttest::Click(Canvas(window), qttest::kLeft, 0, p.h, p.v);
        return WaitFor(done);
    }
    static void Turn() {
        SKIdleAllowed idle;
        gSwitchboard->ProcessEvent();
        for (CStreamServer* server : {static_cast<CStreamServer*>(gWebServer), static_cast<CStreamServer*>(gTarnServer),
                                      static_cast<CStreamServer*>(gTelnetServer)})
            if (server) server->Poll();
    }
    static bool WaitFor(const std::function<bool()>& done, int boundSeconds = 30) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(boundSeconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Turn();
        }
        return true;
    }

    // What the window shows of an item.
    static std::string Title(CServerSettingsDialog* window, SInt16 item) {
        auto* button = dynamic_cast<CButton*>(window->FindViewByID(item));
        if (!button) return "<no button>";
        Str255 title;
        button->GetTitle(title);
        return tqtest::P(title);
    }
    static SInt32 Command(CServerSettingsDialog* window, SInt16 item) {
        auto* button = dynamic_cast<CButton*>(window->FindViewByID(item));
        return button ? button->GetClickCmd() : 0;
    }
    static std::string Text(CServerSettingsDialog* window, SInt16 item) {
        Str255 text;
        window->GetItemText(item, text);
        return tqtest::P(text);
    }
    static std::string HelpText(CServerSettingsDialog* window, SInt16 item) {
        auto* text = dynamic_cast<CGenericHelpText*>(window->FindViewByID(item));
        return text ? text->GetInspectedText() : "<no help text>";
    }

    tqtest::SettingsFolder folder;
    ServerSettingsApp* app = nullptr;
};

}  // namespace guitest
