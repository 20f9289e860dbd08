// A remote-access connection that never connected, with an event of its
// own: what is written for it stays in its output, and files it queues stay
// queued. Commands go through the dispatcher when one is installed.
#pragma once

#include <string>
#include <vector>

#include "CHandleStream.h"
#include "CStreamServer.h"
#include "CTarnConnection.h"
#include "CTarnDispatcher.h"
#include "CTarnEvent.h"
#include "TestSupport.h"
#include "XMemory.h"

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

    // The output written so far, taken away.
    std::string Output() {
        return tqtest::TakeStreamText(itsConnection->GetOutputStream());
    }
    // The command with its parameters through the dispatcher; the output
    // it left.
    std::string Command(UInt32 code, const std::vector<std::string>& params) {
        itsEvent->Reset();
        itsEvent->SetEventID(++itsID);
        itsEvent->SetEventCode(code);
        for (const std::string& p : params) itsEvent->AddParam(p.data(), SInt32(p.size()));
        gTarnDispatcher->DoTarnEvent(itsEvent);
        return Output();
    }

    CStreamServer* itsServer;
    CTarnConnection* itsConnection;
    CTarnEvent* itsEvent;
    UInt32 itsID = 0;
};
