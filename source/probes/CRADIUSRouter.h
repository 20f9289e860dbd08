// The RADIUS probe's device kind (probe type com.quillbay.radius): every
// request is an Access-Request sent from the shared UDP socket to the
// device's address at its probe port (1812 when it has none), with the
// "User Name" parameter as User-Name and, when the device has both
// "Password" and "Shared Secret", the password hidden with the secret as
// User-Password. The packet's identifier is the low 8 bits of the request
// identifier of the device's packet history; its request authenticator is
// 16 random bytes, kept per identifier of the cycle, so a late reply to an
// earlier request of the same cycle is checked against its own request.
//
// Outcomes, prepared in the map's script threshold for the update that
// follows the accepted reply:
//   okay            an authentic Access-Accept;
//   warning 3       an authentic Access-Reject, naming the user;
//   warning 4       an authentic Access-Challenge, naming the user;
//   alarm 1         a reply too short for its header, or whose length
//                   field is below 20 or beyond the datagram;
//   alarm 2         a reply the shared secret does not authenticate.
// An authentic reply of any other code keeps the device's present level.
//
// The parameters are outside input (map files, remote clients): a password
// over 128 bytes or a user name over 253 bytes is refused before anything
// is built, and the poll ends with the device down for reason 5. The
// shared secret and the password never reach a log or a printout.
// Datagrams from another port, of an earlier cycle or unreachable reports
// are ignored. Main thread only.
#pragma once

#include "CFakeRouter.h"
#include "RPacketHistory.h"
#include "RadiusMessage.h"

class CRADIUSRouter : public CFakeRouter {
public:
    enum : UInt16 { kDefaultPort = 1812 };
    enum : SInt16 {
        kReasonTooShort = 1,
        kReasonNotAuthentic = 2,
        kReasonRejected = 3,
        kReasonChallenged = 4,
        kReasonParameters = 5
    };

    static CRouter* Alloc();
    void Send(SInt16 retry, SInt16 maxReqs) override;
    Boolean ParsePacket(CSocket* sock) override;
    void GetThreshReason(unsigned char* out) override;
    UInt16 GetProbePort();

    const RPacketHistory& GetPacketHistory() const { return itsHistory; }
    // The request authenticator last sent with identifier id (16 bytes).
    const UInt8* GetRequestAuth(UInt8 id) const { return itsAuth[id % kAuthSlots]; }

protected:
    ~CRADIUSRouter() override = default;

private:
    // The request authenticators, by the low four bits of the identifier
    // they went with (the requests of one cycle).
    enum { kAuthSlots = 16 };

    RPacketHistory itsHistory;
    UInt8 itsAuth[kAuthSlots][16] = {};
};
