// The device whose "probe" is the status of a map on another server of
// this system ("com.quillbay.map.status"): its probe parameters "Map
// Name", "Username" and "Password" and its TCP port (8181 when not set)
// name the map and the server at the device's address.
//
// Its poll opens the subscription when it has none (once a cycle, from the
// ordinary packet timer: an outgoing connection to the server and port,
// shared with every other device watching that server, one log-in per user
// and password and one request per map, CTarnClientMapStatus), and the
// subscription drives the status:
//
//   status received  the remote map has a device down: DOWN; in alarm or
//                    warning: that threshold level; else OK
//   no response      DOWN ("No response")
//   log-in never answered, wrong password, user refused, map refused:
//                    alarm with the reason
//   not connected    unknown
//
// The device depends on its request; when the last device lets go the
// request closes the map status on the server and the connection quits.
// Changing the port, the parameters or the probe kind closes the
// subscription (the next poll opens the new one) and tells the map's
// clients the new URL.
//
// The URL never carries the password: "topowatcher://user@host:port/map"
// (or without "user@"), parts URL-escaped. The password stays in the
// device's probe parameters, which the map file holds. A device at
// 127.0.0.1 shows each client this server's address as that client
// reaches it. Main thread only.
#pragma once

#include "CRouter.h"
#include "CTarnClientMapStatus.h"

class CMapStatusRouter : public CRouter {
public:
    static constexpr UInt16 kDefaultPort = 8181;

    static CRouter* Alloc();
    // Hands the allocator down to the probe kinds' table; a program runs it
    // at start-up, before it makes the probe type database.
    static void InstallKind();
    void IRouter(CNodeList* list, RProbeTypeID type) override;
    void Dispose() override;

    void Poll() override;
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;
    void CancelDependencies() override;
    void GetURL(unsigned char* out) override;
    void GetThreshReason(unsigned char* out) override;
    void PrintDeviceInfo(CStream* s) override;

    // Nothing while a subscription exists or the address is unknown.
    void DoOpenMapStatus();
    void OpenMapStatus(const unsigned char* address, UInt16 port, const unsigned char* user,
                       const unsigned char* password, const unsigned char* mapName);
    void CloseMapStatus();
    // The subscription, NULL without one.
    CTarnClientMapStatus* GetMapStatus();
    CTarnClientMapStatus::MapStatus GetMapStatusCode() const { return itsMapStatus; }
    void UpdateMapStatus(CTarnClientMapStatus* request);
    void UpdateMapStatusDelete();
    // The graph of the device's first icon announces the new URL.
    void InformUrlChange();

    // The remote map's counts, as last received.
    SInt32 GetDownCount() const { return itsDown; }
    SInt32 GetAlarmCount() const { return itsAlarm; }
    SInt32 GetWarningCount() const { return itsWarning; }
    SInt32 GetOkayCount() const { return itsOkay; }

protected:
    ~CMapStatusRouter() override = default;

private:
    void Report(ThresholdLevel level);
    // The port changed under a subscription: as for new parameters.
    void Resubscribe();

    CTarnClientMapStatus::MapStatus itsMapStatus = CTarnClientMapStatus::kMapStatusUnknown;
    SInt32 itsDown = 0;
    SInt32 itsAlarm = 0;
    SInt32 itsWarning = 0;
    SInt32 itsOkay = 0;
    // The port the subscription was opened on.
    UInt16 itsPort = 0;
};
