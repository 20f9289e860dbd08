// One URL probe fetch: the HTTPS address built from a device's parameter
// list, fetched through the URL transfer service (XURLAccess) and searched,
// as it streams, for the parameter "String to verify" (case folded, its
// first 64 bytes, across the pieces of the body).
//
// Every fetch reports exactly one result: OKAY (0) at the first match, WARN
// (1) when the body ends without one (an empty string never matches), DOWN
// (3) when the service fails or the transfer cannot be opened, each with
// its reason text. Reporting
// marks the connection done and broadcasts change 1 (kConnectionDone);
// BroadcastChange hands every change first to the server's
// ProviderChanged, then to the connection's own dependents.
//
// Parameters read (exact names): "Host Name", "URL Path", "String to
// verify", "User ID", "Password", "Form Data". The password goes to the
// service only, never to a log. The connection owns its transfer and its
// copy of the list. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "CCollaborator.h"
#include "RProbeTypeID.h"
#include "RStreamSearch.h"

class CURLAccessServer;
class XURLAccess;

class CURLAccessConnection : public CCollaborator {
public:
    enum : SInt32 { kConnectionDone = 1, kConnectionUpdate = 2 };

    // No transfer, address, list or reason; not done.
    void IURLAccessConnection(CURLAccessServer* server);
    // Ends the transfer and frees the list.
    void Dispose() override;
    void BroadcastChange(SInt32 reason, void* info) override;

    // Takes the list over and builds the transfer; the service's errors
    // are thrown (the list then belongs to the connection all the same).
    void SetTestedAddress(UInt32 addr, UInt16 port, RProbeTypeID probeType, Handle list);
    // Starts the fetch; true while no result has been reported.
    Boolean Open();
    // Advances the fetch by the transfer's state.
    void Poll();
    virtual void URLNotifyDone(SInt16 status);
    virtual void URLNotifyError(SInt16 status);
    // Reports DOWN with this reason (a fetch that could not be made).
    void FailWith(const unsigned char* reason);

    void GetTestedAddress(UInt32* addr, UInt16* port, RProbeTypeID* probeType, Handle* list) const;
    void GetProbeReason(unsigned char* out) const;
    SInt16 GetProbeStatus() const { return itsProbeStatus; }
    Boolean IsDone() const { return itsDone; }
    SInt32 GetState() const;
    SInt32 GetError() const;
    void Abort();
    // " URLState: <name>  err = <error>" to the debug output when the
    // state differs from the last one written.
    void DebugURLState();

    // The address text of a fetch of addr and port with these parameters.
    static std::string MakeURLText(UInt32 addr, UInt16 port, Handle list);

protected:
    ~CURLAccessConnection() override = default;

private:
    void ReadData();
    void Report(SInt16 status);

    CURLAccessServer* itsServer = nullptr;
    XURLAccess* itsURL = nullptr;
    UInt32 itsTestedAddress = 0;
    UInt16 itsTestedPort = 0;
    SInt16 itsProbeStatus = 0;
    RProbeTypeID itsProbeType;
    Handle itsProbeData = nullptr;
    Str255 itsProbeReason = {0};
    Boolean itsDone = FALSE;
    RStreamSearch itsPartialMatches;
    SInt32 itsLastState = 0;
};
