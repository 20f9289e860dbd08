// One request this system makes as a client of another server, carried by
// an outgoing connection and held by that connection's CTarnClientList
// (its supervisor). A request may wait for another (its prerequisite, the
// log-in of a map-status request) before it starts. The list routes to it
// the replies whose id is its last request id and the updates whose name
// is its update name; a request that says it is done is stopped, and
// removed unless it is persistent.
//
// The request operations do nothing here; the log-in (CTarnClientLogin)
// and the map status (CTarnClientMapStatus) override them. Disposing a
// request that is still in a list stops it and takes it out first.
// Main thread only.
#pragma once

#include <string>

#include "CCollaborator.h"

class CTarnClientList;
class CTarnConnection;
class CTarnEvent;

class CTarnClient : public CCollaborator {
public:
    // "LOGI" and "MAPS" as four-character codes.
    static constexpr UInt32 kTypeLogin = 0x4C4F4749;
    static constexpr UInt32 kTypeMapStatus = 0x4D415053;
    static constexpr SInt32 kMaxUpdateName = 63;

    void ITarnClient(UInt32 type, Boolean persistent);
    void Dispose() override;

    virtual void StartClient(CTarnConnection*) {}
    virtual void StopClient(CTarnConnection*) {}
    virtual void DoTarnResponse(CTarnEvent*) {}
    virtual void DoTarnUpdate(CTarnEvent*) {}
    virtual void DoTarnConnectFailure(CTarnConnection*) {}
    virtual void DoTarnDisconnected(CTarnConnection*) {}

    // The prerequisite while it is still in the connection's list.
    CTarnClient* FindPrerequisite(CTarnConnection* connection);
    // A new request id from the supervisor, remembered.
    UInt32 AssignRequestID();
    Boolean IsTarnResponseID(UInt32 id) const { return id != 0 && id == itsRequestID; }
    // Exact comparison.
    Boolean IsTarnUpdateName(const unsigned char* name) const;
    void SetUpdateName(const unsigned char* name);
    void GetUpdateName(unsigned char* name) const;

    CTarnClientList* GetSupervisor() const { return itsSupervisor; }
    void SetSupervisor(CTarnClientList* list) { itsSupervisor = list; }
    // The supervisor's connection; NULL without one.
    CTarnConnection* GetConnection() const;
    Boolean IsDone() const { return itsDone; }
    Boolean IsPersistant() const { return itsPersistent; }
    UInt32 GetType() const { return itsType; }
    CTarnClient* GetPrerequisite() const { return itsPrerequisite; }
    void SetPrerequisite(CTarnClient* client) { itsPrerequisite = client; }

protected:
    ~CTarnClient() override = default;
    void SetDone(Boolean done) { itsDone = done; }
    // The text to the connection while its output is open.
    void Write(const std::string& text);
    // "<NAME id='N'" with a new request id.
    std::string StartCommand(const char* name);

private:
    UInt32 itsType = 0;
    CTarnClientList* itsSupervisor = nullptr;
    CTarnClient* itsPrerequisite = nullptr;
    UInt32 itsRequestID = 0;
    unsigned char itsUpdateName[kMaxUpdateName + 1] = {0};
    Boolean itsDone = FALSE;
    Boolean itsPersistent = FALSE;
};
