/*
 * Keeps a local copy of one remote map's level and counts and tells dependents when it changes.
 * The first reply fills the copy and supplies the update name by which the list routes later
 * updates here. Connection events only change the map status, whereas a refusal or a close from
 * the server marks the request done, after which the list stops and disposes it. A lost connection
 * is explained by looking at how far the log-in got.
 */
#include "CTarnClientMapStatus.h"

#include <string>

#include "CHandleStream.h"
#include "CTarnClientLogin.h"
#include "CTarnConnection.h"
#include "CTarnEvent.h"
#include "SKForgetObject.h"
#include "UString.h"
#include "UTarnEscape.h"

namespace {

struct StatusRecord {
    Str255 name = {0};
    Str255 status = {0};
    SInt32 down = 0, alarm = 0, warning = 0, okay = 0;
};

// The record the reply reader wrote (tagged strings name and status, then
// the four tagged counts); false when the bytes are not one.
Boolean ReadStatusRecord(Handle data, StatusRecord* record) {
    if (data == nullptr) return FALSE;
    // A failure partway can leave the record half filled, so the caller uses it only when the
    // result is TRUE.
    try {
        SKForgetObject<CHandleStream> in(CHandleStream::OpenInputStream(data, 256));
        in->SafeGetStr255(record->name, 255);
        in->SafeGetStr255(record->status, 255);
        record->down = in->SafeGetLong();
        record->alarm = in->SafeGetLong();
        record->warning = in->SafeGetLong();
        record->okay = in->SafeGetLong();
        return TRUE;
    } catch (...) {
        XCaughtException();
        return FALSE;
    }
}

// A count of an update: an empty or unreadable one is 0.
SInt32 CountParam(CTarnEvent* event, SInt32 n) {
    SInt32 value = 0;
    // Parameters count from 1: in an update with four parameters, asking for the fifth gives 0.
    if (event->GetParamCount() < n || !event->GetNthParamNumber(n, &value)) return 0;
    return value;
}

}  // namespace

// ---------------------------------------------------------------------------
// Life

void CTarnClientMapStatus::ITarnClientMapStatus(const unsigned char* mapName) {
    XAssertText(mapName && mapName[0] != 0, "mapName");
    // Not persistent: once done, the request is removed and disposed by the list.
    ITarnClient(kTypeMapStatus, FALSE);
    UString::CopyPString(mapName, itsMapName);
}

void CTarnClientMapStatus::Dispose() {
    // Dependents are told first, while the request can still be read; the base class then has the
    // list stop it and take it out.
    BroadcastChange(kMapStatusDisposing, this);
    CTarnClient::Dispose();
}

Boolean CTarnClientMapStatus::IsMapName(const unsigned char* name) const {
    return UString::EqualsCaseInsens(name, itsMapName);
}

void CTarnClientMapStatus::GetMapName(unsigned char* name) const { UString::CopyPString(itsMapName, name); }

SInt16 CTarnClientMapStatus::LevelOfStatusText(const unsigned char* text) {
    struct Row {
        const unsigned char* text;
        SInt16 level;
    };
    static const Row kRows[] = {{"down"_p, 8}, {"alarm"_p, 6}, {"warning"_p, 4},
                                {"okay"_p, 2}, {"unknown"_p, 1}};
    // The comparison is exact, so "down" gives 8 but "Down" falls through to 1.
    for (const Row& row : kRows)
        if (UString::EqualsExactMatch(row.text, text)) return row.level;
    return 1;
}

void CTarnClientMapStatus::Changed() { BroadcastChange(kMapStatusChanged, this); }

// ---------------------------------------------------------------------------
// Requests

void CTarnClientMapStatus::SendOpenMapStatus() {
    Write(StartCommand("KC_openmapstatus") + " name='" + UTarnEscape::Escaped(itsMapName) + "'/>");
}

void CTarnClientMapStatus::SendCloseMapStatus() {
    Str255 name;
    // The close names the map by the server's own name for it, which may differ from the name
    // asked for.
    GetUpdateName(name);
    Write(StartCommand("KC_closemapstatus") + " name='" + UTarnEscape::Escaped(name) + "'/>");
}

void CTarnClientMapStatus::StartClient(CTarnConnection*) { SendOpenMapStatus(); }

void CTarnClientMapStatus::StopClient(CTarnConnection* connection) {
    // With the output closed nothing can be sent, and the last map status is left as it was.
    if (connection == nullptr || !connection->IsOutputOpen()) return;
    SendCloseMapStatus();
    // Dependents are not told of this change, since Changed is not called.
    itsMapStatus = kMapStatusUnknown;
}

// ---------------------------------------------------------------------------
// What the server sends

void CTarnClientMapStatus::DoTarnResponse(CTarnEvent* event) {
    SInt32 code = 0;
    if (event->GetParamCount() < 1 || !event->GetNthParamNumber(1, &code)) code = 0;
    StatusRecord record;
    // The code, the parameter count and the record must all be good; a 200 with an unreadable
    // record is treated as a refusal.
    if (code == kTarnRespOkay && event->GetParamCount() >= 2 && ReadStatusRecord(event->GetNthParam(2), &record)) {
        itsMapStatus = kMapStatusReceived;
        // From here on FindClientByName can match this request; until then its update name is
        // empty and matches nothing.
        SetUpdateName(record.name);
        itsLevel = LevelOfStatusText(record.status);
        itsDown = record.down;
        itsAlarm = record.alarm;
        itsWarning = record.warning;
        itsOkay = record.okay;
        Changed();
        return;
    }
    gDebug->Printf("CTarnClientMapStatus::DoTarnResponse - unhandled response code = %ld\r", code);
    itsMapStatus = kMapStatusRefused;
    // Dependents hear the refusal while the request still exists; the list acts on the done flag
    // only after this method returns.
    Changed();
    SetDone(TRUE);
}

void CTarnClientMapStatus::DoTarnUpdate(CTarnEvent* event) {
    if (event->GetEventCode() == KU_mapstatuschange) {
        Str255 status = {0};
        // Parameter 1 is the name the list used for routing; the status text is 2 and the counts
        // are 3 to 6.
        if (event->GetParamCount() >= 2) event->GetNthParam(2, status);
        itsLevel = LevelOfStatusText(status);
        itsDown = CountParam(event, 3);
        itsAlarm = CountParam(event, 4);
        itsWarning = CountParam(event, 5);
        itsOkay = CountParam(event, 6);
        Changed();
    } else if (event->GetEventCode() == KU_closemapstatus) {
        gDebug->Printf("HandleMapStatusClose: %#s\r", itsMapName);
        // The list then disposes the request, and dependents learn of the close through
        // kMapStatusDisposing.
        SetDone(TRUE);
    }
}

void CTarnClientMapStatus::DoTarnConnectFailure(CTarnConnection*) {
    // The request is not marked done, so it stays in the list after the failure.
    itsMapStatus = kMapStatusNoResponse;
    Changed();
}

void CTarnClientMapStatus::DoTarnDisconnected(CTarnConnection* connection) {
    // Still unknown means no usable answer had arrived, so the log-in state gives the reason:
    // kLoginSent (1) is a handshake failure, kWrongPassword (4) a bad password, and kRefused (3)
    // access denied. Access denied also covers a log-in that is no longer found as prerequisite,
    // which is the case once it has succeeded.
    if (itsMapStatus == kMapStatusUnknown) {
        auto* login = dynamic_cast<CTarnClientLogin*>(FindPrerequisite(connection));
        if (login != nullptr && !login->IsHandshakeValid())
            itsMapStatus = kMapStatusHandshakeFailure;
        else if (login != nullptr && login->IsUserNameValid() && !login->IsPasswordValid())
            itsMapStatus = kMapStatusBadPassword;
        else
            itsMapStatus = kMapStatusAccessDenied;
    } else {
        // After a received status the loss means only "not connected"; the level and counts keep
        // their last values.
        itsMapStatus = kMapStatusUnknown;
    }
    Changed();
}
