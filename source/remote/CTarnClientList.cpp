/*
 * Schedules the requests that share one outgoing connection and routes incoming events to them.
 * Once the connection is up, StartClients starts the requests that wait for nothing; the others
 * start from DoClientDone when their prerequisite finishes. A request marks itself done inside its
 * response or update handler, and the list acts on that only after the handler returns. Handlers
 * can change the membership, so loops that call them walk a snapshot and check Contains before
 * touching a client.
 */
#include "CTarnClientList.h"

#include <algorithm>
#include <string>

#include "CTarnClient.h"
#include "CTarnConnection.h"
#include "CTarnEvent.h"
#include "UString.h"

// ---------------------------------------------------------------------------
// Life

void CTarnClientList::ITarnClientList(CTarnConnection* connection) {
    XAssertText(connection, "conn");
    itsConnection = connection;
}

void CTarnClientList::Dispose() {
    std::vector<CTarnClient*> clients;
    clients.swap(itsClients);
    // Every supervisor is cleared before the first client is disposed, so no disposal calls back
    // into this list or sends a command through it.
    for (CTarnClient* client : clients) client->SetSupervisor(nullptr);
    for (CTarnClient* client : clients) client->Dispose();
    CObject::Dispose();
}

// ---------------------------------------------------------------------------
// Membership

Boolean CTarnClientList::Contains(const CTarnClient* client) const {
    return std::find(itsClients.begin(), itsClients.end(), client) != itsClients.end();
}

void CTarnClientList::AddTarnClient(CTarnClient* client, CTarnClient* prerequisite) {
    XAssertText(client, "client");
    client->SetPrerequisite(prerequisite);
    // The supervisor has to be set before StartClient, which needs it for the request id and to
    // reach the connection.
    client->SetSupervisor(this);
    itsClients.push_back(client);
    // A connection refused at once fails before any request is added.
    if (itsConnectFailed) {
        client->DoTarnConnectFailure(itsConnection);
        return;
    }
    // Before the connection is up the request just waits in the list; StartClients picks it up
    // later.
    if (itsConnection->GetStreamState() != kStreamConnected) return;
    // A log-in that is listed but not yet done holds the request back until DoClientDone runs for
    // that log-in.
    if (prerequisite == nullptr || prerequisite->IsDone() || !Contains(prerequisite)) client->StartClient(itsConnection);
}

void CTarnClientList::RemoveTarnClient(CTarnClient* client) {
    auto at = std::find(itsClients.begin(), itsClients.end(), client);
    if (at != itsClients.end()) itsClients.erase(at);
}

void CTarnClientList::HandleTarnClientDispose(CTarnClient* client) {
    if (!Contains(client)) return;
    // Stopping comes before removal, while the client can still write its closing command through
    // this list.
    client->StopClient(itsConnection);
    RemoveTarnClient(client);
    // Clears the pointers to the departing client so that none is left dangling; the requests that
    // waited for it are not started here.
    for (CTarnClient* other : itsClients)
        if (other->GetPrerequisite() == client) other->SetPrerequisite(nullptr);
    CheckConnectionDone();
}

CTarnClient* CTarnClientList::FindClientByEventID(UInt32 id) const {
    return FindClient1([id](CTarnClient* c) { return c->IsTarnResponseID(id); });
}

CTarnClient* CTarnClientList::FindClientByName(const unsigned char* name) const {
    return FindClient1([name](CTarnClient* c) { return c->IsTarnUpdateName(name); });
}

UInt32 CTarnClientList::NextRequestID() {
    // Zero means "no id" to IsTarnResponseID and to itsVersionID, so after 0xFFFFFFFF the next id
    // is 1.
    if (++itsRequestID == 0) ++itsRequestID;
    return itsRequestID;
}

// ---------------------------------------------------------------------------
// What the server sends

void CTarnClientList::DoTarnResponse(CTarnEvent* event) {
    XAssertText(event->GetEventType() == kTarnEventTypeResponse, "event is a response");
    CTarnClient* client = FindClientByEventID(event->GetEventID());
    if (client == nullptr) {
        // The reply to our own version command belongs to no client and is passed over without a
        // debug line.
        if (itsVersionID == 0 || event->GetEventID() != itsVersionID)
            gDebug->Printf("CTarnClientList::DoTarnResponse - unrecognized response, id = %lu\r", event->GetEventID());
        return;
    }
    client->DoTarnResponse(event);
    // The handler may have led to the client's disposal, so membership is checked before IsDone
    // reads the object.
    if (Contains(client) && client->IsDone()) DoClientDone(client);
}

void CTarnClientList::DoTarnUpdate(CTarnEvent* event) {
    XAssertText(event->GetEventType() == kTarnEventTypeUpdate, "event is an update");
    if (event->GetEventCode() == KU_version) {
        DoTarnUpdateVersion();
        return;
    }
    Str255 name = {0};
    if (event->GetParamCount() >= 1) event->GetNthParam(1, name);
    CTarnClient* client = FindClientByName(name);
    if (client == nullptr) {
        gDebug->Printf("CTarnClientList::DoTarnUpdate - unrecognized update, name = %#s\r", name);
        return;
    }
    client->DoTarnUpdate(event);
    if (Contains(client) && client->IsDone()) DoClientDone(client);
}

void CTarnClientList::DoTarnUpdateVersion() {
    if (!itsConnection->IsOutputOpen()) {
        gDebug->Printf("DoTarnUpdateVersion - output stream is not open.\r");
        return;
    }
    // The id is remembered so that DoTarnResponse recognizes the answer.
    itsVersionID = NextRequestID();
    std::string text = "<KC_version id='" + std::to_string(itsVersionID) + "'>0.5</KC_version>";
    itsConnection->WriteTarn(text.data(), SInt32(text.size()));
}

// ---------------------------------------------------------------------------
// The connection's events

void CTarnClientList::StartClients(CTarnConnection* connection) {
    // With a log-in and two map requests waiting for it, only the log-in starts here.
    for (CTarnClient* client : Snapshot())
        if (Contains(client) && client->FindPrerequisite(connection) == nullptr) client->StartClient(connection);
}

void CTarnClientList::NotifyDisconnected(CTarnConnection* connection) {
    // The stream reports a connection that never came up once more as
    // lost: its requests already know it failed.
    if (itsConnectFailed) return;
    for (CTarnClient* client : Snapshot())
        if (Contains(client)) client->DoTarnDisconnected(connection);
}

void CTarnClientList::NotifyConnectFailure(CTarnConnection* connection) {
    itsConnectFailed = TRUE;
    for (CTarnClient* client : Snapshot())
        if (Contains(client)) client->DoTarnConnectFailure(connection);
}

// ---------------------------------------------------------------------------
// Finished requests

void CTarnClientList::DoClientDone(CTarnClient* client) {
    XAssertText(client->IsDone(), "client->IsDone()");
    // Must precede the removal and the clearing of the supervisor, since the closing command is
    // written through it.
    client->StopClient(itsConnection);
    Boolean persistent = client->IsPersistant();
    if (!persistent) RemoveTarnClient(client);
    for (CTarnClient* waiting : Snapshot()) {
        if (waiting->GetPrerequisite() != client || !Contains(waiting)) continue;
        // Cleared before the start, so the request no longer counts as waiting.
        waiting->SetPrerequisite(nullptr);
        waiting->StartClient(itsConnection);
    }
    // A persistent client stays listed and done, so a request added later with it as prerequisite
    // starts at once.
    if (persistent) return;
    for (CTarnClient* other : itsClients)
        if (other->GetPrerequisite() == client) other->SetPrerequisite(nullptr);
    // Without a supervisor, Dispose does not come back through HandleTarnClientDispose, which
    // would stop the client a second time.
    client->SetSupervisor(nullptr);
    client->Dispose();
    CheckConnectionDone();
}

void CTarnClientList::CheckConnectionDone() {
    // One request of another type keeps the connection open, even if it is still waiting; an empty
    // list passes this test as well.
    for (CTarnClient* client : itsClients)
        if (client->GetType() != CTarnClient::kTypeLogin) return;
    if (!itsConnection->IsOutputOpen() || itsConnection->GetStreamState() != kStreamConnected) return;
    itsConnection->WriteTarnC("<KC_quit/>");
    // The server closes it; closing our end too keeps a new request from
    // being sent on a connection the server is about to drop.
    itsConnection->OrderlyClose();
}
