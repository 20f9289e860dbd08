// The subscription to one map's status on another server (type "MAPS"):
// KC_openmapstatus with the map's name when it starts (after its log-in),
// KC_closemapstatus with the name the server gave when it stops. Shared by
// the map-status devices that watch the same map on the same server; they
// depend on it and hear:
//
//   0x34591 the map status or the remote map's level and counts changed
//   0x34592 the request is going away
//
// Map status: 0 not connected yet, 1 received, 2 no response (no
// connection), 3 the log-in was never answered, 4 wrong password, 5 access
// not permitted, 6 the server refused the map (or answered with something
// this side cannot read). A remote server is outside input: a reply that
// is not a readable status record, a status text not in the table (level
// unknown), a count that is not a number (0) never reach an assertion; a
// connect failure after a status was received is an ordinary change to 2.
// Main thread only.
#pragma once

#include "CTarnClient.h"

class CTarnClientMapStatus : public CTarnClient {
public:
    enum MapStatus : SInt16 {
        kMapStatusUnknown = 0,
        kMapStatusReceived = 1,
        kMapStatusNoResponse = 2,
        kMapStatusHandshakeFailure = 3,
        kMapStatusBadPassword = 4,
        kMapStatusAccessDenied = 5,
        kMapStatusRefused = 6
    };
    enum : SInt32 { kMapStatusChanged = 0x34591, kMapStatusDisposing = 0x34592 };

    void ITarnClientMapStatus(const unsigned char* mapName);
    void Dispose() override;

    void StartClient(CTarnConnection* connection) override;
    void StopClient(CTarnConnection* connection) override;
    void DoTarnResponse(CTarnEvent* event) override;
    void DoTarnUpdate(CTarnEvent* event) override;
    void DoTarnConnectFailure(CTarnConnection* connection) override;
    void DoTarnDisconnected(CTarnConnection* connection) override;

    // Any case.
    Boolean IsMapName(const unsigned char* name) const;
    void GetMapName(unsigned char* name) const;
    void SendOpenMapStatus();
    void SendCloseMapStatus();

    MapStatus GetMapStatus() const { return itsMapStatus; }
    SInt16 GetMapStatusLevel() const { return itsLevel; }
    SInt32 GetDownCount() const { return itsDown; }
    SInt32 GetAlarmCount() const { return itsAlarm; }
    SInt32 GetWarningCount() const { return itsWarning; }
    SInt32 GetOkayCount() const { return itsOkay; }

    // The level of a status text: down 8, alarm 6, warning 4, okay 2,
    // anything else 1 (unknown). Exact comparison.
    static SInt16 LevelOfStatusText(const unsigned char* text);

protected:
    ~CTarnClientMapStatus() override = default;

private:
    void Changed();

    Str255 itsMapName = {0};
    MapStatus itsMapStatus = kMapStatusUnknown;
    SInt16 itsLevel = 1;
    SInt32 itsDown = 0;
    SInt32 itsAlarm = 0;
    SInt32 itsWarning = 0;
    SInt32 itsOkay = 0;
};
