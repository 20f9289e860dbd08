// The requests this system makes as a client of another server, carried by
// one outgoing connection (CTarnClient: the log-in, map statuses). Owned by
// its connection, which hands it every reply and update it receives and
// tells it when it connected, failed to connect or lost the connection.
//
// Routing: a reply goes to the request whose last id it carries, an update
// (by its name) to the request whose update name it is; KU_version is
// answered with our version. What matches nothing writes a debug line.
// When only log-in requests are left and the output is open, "<KC_quit/>"
// is written and the connection closed in order (the server closes its
// end on the quit); a later request opens a new connection.
//
// Request ids count up from 1 and skip 0 when they wrap. Disposing the list
// tells no request: their supervisor is cleared, then each is disposed
// (a map-status request tells its devices that it goes). Main thread only.
#pragma once

#include <vector>

#include "CObject.h"

class CTarnClient;
class CTarnConnection;
class CTarnEvent;

class CTarnClientList : public CObject {
public:
    void ITarnClientList(CTarnConnection* connection);
    void Dispose() override;

    // Appended, told its supervisor and prerequisite; started at once when
    // the connection is up and the prerequisite absent or done, told of
    // the failure at once when the connection has already failed.
    void AddTarnClient(CTarnClient* client, CTarnClient* prerequisite);
    // Taken out (not disposed); nothing for a client not listed.
    void RemoveTarnClient(CTarnClient* client);
    // A client disposed while listed: stopped, taken out, and the
    // connection quit when nothing is left to do.
    void HandleTarnClientDispose(CTarnClient* client);

    void DoTarnResponse(CTarnEvent* event);
    void DoTarnUpdate(CTarnEvent* event);
    // Every client without a prerequisite is started.
    void StartClients(CTarnConnection* connection);
    void NotifyDisconnected(CTarnConnection* connection);
    void NotifyConnectFailure(CTarnConnection* connection);

    UInt32 NextRequestID();
    CTarnConnection* GetConnection() const { return itsConnection; }
    SInt32 GetNumClients() const { return SInt32(itsClients.size()); }
    Boolean Contains(const CTarnClient* client) const;
    template <class Test>
    CTarnClient* FindClient1(Test test) const {
        for (CTarnClient* client : itsClients)
            if (test(client)) return client;
        return nullptr;
    }
    CTarnClient* FindClientByEventID(UInt32 id) const;
    CTarnClient* FindClientByName(const unsigned char* name) const;

protected:
    ~CTarnClientList() override = default;

private:
    void DoClientDone(CTarnClient* client);
    void CheckConnectionDone();
    void DoTarnUpdateVersion();
    // A copy: a client may leave the list while the call runs.
    std::vector<CTarnClient*> Snapshot() const { return itsClients; }

    CTarnConnection* itsConnection = nullptr;
    std::vector<CTarnClient*> itsClients;
    UInt32 itsRequestID = 0;
    UInt32 itsVersionID = 0;
    Boolean itsConnectFailed = FALSE;
};
