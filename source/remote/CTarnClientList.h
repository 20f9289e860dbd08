// The requests this system makes as a client of another server, carried by
// one connection. Nothing makes requests yet, so the list stays empty:
// replies and updates that arrive are dropped, and the connection events
// find nothing to start or tell. Owned by its connection.
#pragma once

#include "CObject.h"

class CTarnConnection;
class CTarnEvent;

class CTarnClientList : public CObject {
public:
    void ITarnClientList(CTarnConnection* connection) { itsConnection = connection; }
    void DoTarnResponse(CTarnEvent*) {}
    void DoTarnUpdate(CTarnEvent*) {}
    void StartClients() {}
    void ConnectFailure() {}
    void Disconnected() {}
    SInt32 GetNumClients() const { return 0; }

protected:
    ~CTarnClientList() override = default;

private:
    CTarnConnection* itsConnection = nullptr;
};
