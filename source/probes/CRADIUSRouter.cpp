/*
 * Tries a login at a RADIUS server and turns the answer into a threshold level and reason. Send
 * stores the random authenticator of each request in itsAuth, and ParsePacket needs that copy to
 * check the reply carrying the same identifier. ParsePacket prepares the outcome in the map's
 * shared threshold, while a refused parameter goes through FailDown instead; GetThreshReason later
 * turns the resulting reason code into text.
 */
#include "CRADIUSRouter.h"

#include <new>

#include "CNetworkServices.h"
#include "CSocket.h"
#include "RadiusMessage.h"
#include "UProbeParams.h"
#include "UString.h"
#include "XApplicationFlags.h"
#include "XPlatform.h"

namespace {
}  // namespace

CRouter* CRADIUSRouter::Alloc() {
    CRADIUSRouter* router = new (std::nothrow) CRADIUSRouter;
    XThrowIfNULL(router);
    router->itsHistory.ClearAll();
    return router;
}

UInt16 CRADIUSRouter::GetProbePort() { return UProbeParams::GetProbePort(this, kDefaultPort); }

void CRADIUSRouter::Send(SInt16 retry, SInt16) {
    CNodeAddr* addr = GetAddress();
    XAssertText(addr, "nodeAddr");
    Str255 user, password, secret;
    Boolean hasUser = GetTCPProbeParam("User Name"_p, user);
    Boolean hasPassword = GetTCPProbeParam("Password"_p, password);
    Boolean hasSecret = GetTCPProbeParam("Shared Secret"_p, secret);
    // Byte 0 of a Pascal string is its length. The password is measured only when a secret exists,
    // because without one it is left out of the request.
    if ((hasUser && user[0] > RadiusMessage::kMaxAttrValue) ||
        (hasPassword && hasSecret && password[0] > RadiusMessage::kMaxPassword)) {
        // Never the values themselves: the password is a secret.
        DebugMessage();
        gDebug->Printf("CRADIUSRouter::Send - user name (%ld bytes) or password (%ld bytes) too long; not sent\r",
                       SInt32(user[0]), SInt32(password[0]));
        FailDown(kReasonParameters);
        return;
    }
    itsHistory.IssueIdentifier(retry);
    UInt8 id = UInt8(itsHistory.GetCurrentID());
    RadiusMessage request;
    request.SetCode(kRadiusAccessRequest);
    request.SetID(id);
    // The authenticator must be set before AddAttributePassword, since RADIUS hides the password
    // with it as well as with the secret.
    request.SetAuthRandom();
    // The low four bits pick the slot, so a re-send does not overwrite the authenticators of its
    // cycle's earlier requests: identifier 0x120 gives id 0x20 and slot 0, its second re-send
    // 0x122 gives id 0x22 and slot 2.
    request.GetAuth(itsAuth[id % kAuthSlots]);
    if (hasUser) request.AddAttributeString(kRadiusAttrUserName, user);
    if (hasPassword && hasSecret) request.AddAttributePassword(kRadiusAttrUserPassword, password, secret);
    if (gDebugFlags & kDebugPolling) {
        DebugMessage();
        gDebug->Printf("Send RADIUS request %lu\r", UInt32(id));
    }
    CNetworkServices::SendIP_UDP(addr->GetAddress(), request.GetBuffer(), UInt16(request.GetSize()), GetProbePort());
}

Boolean CRADIUSRouter::ParsePacket(CSocket* sock) {
    XAssertText(sock, "sock");
    if (!IsReplyFromPort(sock, GetProbePort())) return FALSE;
    RadiusMessage reply(sock->GetPkt(), sock->GetLength());
    // The length field may be smaller than the datagram but not larger: 40 bytes received with a
    // field of 60 end here, while 60 received with a field of 40 go on.
    if (sock->GetLength() < RadiusMessage::kHeaderSize || reply.GetSize() < RadiusMessage::kHeaderSize ||
        reply.GetSize() > sock->GetLength()) {
        PrepareTCPThreshold(kThresholdAlarm, kReasonTooShort);
        return TRUE;
    }
    UInt8 id = reply.GetID();
    if (!itsHistory.IsCurrent8(id)) {
        gDebug->Printf("CRADIUSRouter::ParsePacket -- id doesn't match expected.\r");
        return FALSE;
    }
    TakeRoundTrip(&itsHistory, itsHistory.GetTimestamp8(id), sock);

    Str255 secret;
    GetTCPProbeParam("Shared Secret"_p, secret);
    // Checked before the code, which cannot be believed from a sender that does not know the
    // secret.
    if (!reply.IsResponseAuthentic(itsAuth[id % kAuthSlots], secret))
        PrepareTCPThreshold(kThresholdAlarm, kReasonNotAuthentic);
    else if (reply.GetCode() == kRadiusAccessAccept)
        PrepareTCPThreshold(kThresholdOkay, 0);
    else if (reply.GetCode() == kRadiusAccessReject)
        PrepareTCPThreshold(kThresholdWarning, kReasonRejected);
    else if (reply.GetCode() == kRadiusAccessChallenge)
        PrepareTCPThreshold(kThresholdWarning, kReasonChallenged);
    else
        // The map's threshold is shared: an outcome left unprepared would
        // be another device's.
        PrepareTCPThreshold(GetThreshLevel(), GetThreshReasonCode());
    return TRUE;
}

void CRADIUSRouter::GetThreshReason(unsigned char* out) {
    out[0] = 0;
    Str255 user;
    switch (GetThreshReasonCode()) {
        case kReasonTooShort:
            UString::Printf(out, "[RADIUS] Radius response packet is too short.");
            break;
        case kReasonNotAuthentic:
            UString::Printf(out, "[RADIUS] Cannot verify the authenticity of the response. Check the shared secret.");
            break;
        case kReasonRejected:
            GetTCPProbeParam("User Name"_p, user);
            UString::Printf(out, "[RADIUS] Access rejected for user \"%#s\". Check user name and password.", user);
            break;
        case kReasonChallenged:
            GetTCPProbeParam("User Name"_p, user);
            UString::Printf(out, "[RADIUS] Access challenged for user \"%#s\".", user);
            break;
        case kReasonParameters:
            // These figures are written out, so a change to kMaxPassword or kMaxAttrValue must be
            // made here too.
            UString::Printf(out,
                            "[RADIUS] Nothing sent: the password is longer than 128 bytes or the user name longer "
                            "than 253.");
            break;
        default:
            break;
    }
}
