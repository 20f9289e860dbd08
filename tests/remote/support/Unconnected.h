// A remote-access connection that never connected, with an event of its
// own, for driving the dispatcher and the writers directly: what is written
// for it stays in its output (Output and Command take it away), and files it
// queues stay queued.
#pragma once

#include <string>
#include <vector>

#include "CStreamServer.h"
#include "CTarnConnection.h"
#include "CTarnDispatcher.h"
#include "CTarnEvent.h"
#include "TestSupport.h"
#include "XMemory.h"

namespace tarntest {

class Unconnected {
public:
    Unconnected() {
        itsServer = New<CStreamServer>(&CStreamServer::IStreamServer);
        itsConnection = New<CTarnConnection>(&CTarnConnection::IStreamConnection, itsServer);
        itsEvent = New<CTarnEvent>(&CTarnEvent::ITarnEvent, itsConnection);
    }
    ~Unconnected() {
        itsEvent->Dispose();
        if (gTarnDispatcher) gTarnDispatcher->CloseAll(itsConnection);
        itsConnection->Dispose();
        itsServer->Dispose();
    }
    Unconnected(const Unconnected&) = delete;
    Unconnected& operator=(const Unconnected&) = delete;
    // Logged in at base level as the user, an administrator or not.
    void LogIn(const unsigned char* user, Boolean admin) {
        itsConnection->SetBaseUserName(user);
        itsConnection->SetAdminConnection(admin);
        itsConnection->SetAuthLevel(kTarnAuthLevelBase);
    }
    // The output written so far, taken away.
    std::string Output() { return tqtest::TakeStreamText(itsConnection->GetOutputStream()); }
    // The command with its parameters through the dispatcher; the output
    // it left (taken away).
    std::string Command(UInt32 code, const std::vector<std::string>& params) {
        itsEvent->Reset();
        itsEvent->SetEventID(++itsID);
        itsEvent->SetEventCode(code);
        for (const std::string& p : params) itsEvent->AddParam(p.data(), SInt32(p.size()));
        gTarnDispatcher->DoTarnEvent(itsEvent);
        return tqtest::TakeStreamText(itsConnection->GetOutputStream());
    }
    CStreamServer* itsServer;
    CTarnConnection* itsConnection;
    CTarnEvent* itsEvent;
    UInt32 itsID = 0;
};

}  // namespace tarntest
