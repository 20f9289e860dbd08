// What a remote client can open (a log, the log list, the map list, the
// recipients' lists ...): a collaborator whose dependents are the
// connections that have it open. A change fills the object's one update
// (StartTarnUpdate, parameters, SendTarnUpdate) and broadcasts it with
// CTarnConnection::kTarnUpdateChange; every dependent connection but the
// one that caused the change writes it for itself (its protocol version,
// its view of this server's address).
//
// Each object has a serial number from a counter, never reused in a run:
// listings show it, never an address. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "CCollaborator.h"
#include "UTarnTables.h"

class CStream;
class CTarnConnection;
class CTarnEvent;
class CTarnUpdate;

class CTarnListener : public CCollaborator {
public:
    void ITarnListener();
    void Dispose() override;

    CTarnUpdate* GetTarnUpdate() const { return itsUpdate; }
    UInt32 GetSerial() const { return itsSerial; }
    // The update emptied, with this code and cause; parameters follow.
    CTarnUpdate* StartTarnUpdate(TarnEventCode code, CTarnConnection* cause = nullptr);
    // To every dependent connection.
    void SendTarnUpdate();

    // The console line of the object, then its dependents.
    virtual void DoCmdList(CStream* out);
    // "  o [SERIAL]  user@address (OWNER)" for the owner (upper-case
    // hexadecimal), "  - [serial]  user@address" for every other.
    void DoCmdListDependents(CStream* out, CTarnConnection* owner);

    // What the writer puts on a stream, as (part of) a reply's body.
    static void WriteBody(CTarnConnection* connection, const std::function<void(CStream*)>& write);
    // The text with its five markup characters as entities; the connection
    // turns bytes above 0x7F into references.
    static std::string EscapedText(const unsigned char* text);
    // How a client names a map's object: the id exactly when the name
    // starts with the id's letter, else the map's name in any case.
    static Boolean EqualsIDOrName(const unsigned char* name, const unsigned char* id, const unsigned char* mapName);
    // One reply whose text quotes a name, escaped, between two fixed pieces.
    static void Answer(CTarnConnection* connection, CTarnEvent* event, SInt32 code, const char* before,
                       const unsigned char* name = nullptr, const char* after = "");

protected:
    ~CTarnListener() override = default;

    CTarnUpdate* itsUpdate = nullptr;
    UInt32 itsSerial = 0;
};
