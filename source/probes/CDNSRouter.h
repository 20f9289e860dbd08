// The DNS probe's device kind (probe type com.quillbay.dns): every request
// of a poll cycle is a standard query for the A record of the "Domain
// Name" parameter, sent from the shared UDP socket to the device's address
// at its probe port (53 when it has none). The query's ID is the low 16
// bits of the request identifier of the device's packet history, so a
// reply answers the present cycle only; a forged reply can only fake a
// result, never reach another device's cycle.
//
// A reply is judged in ParsePacket (see the .cpp): the response code, the
// question's name, the answer count and, with a numeric "IP Address"
// parameter, an A record carrying that address. The outcome (okay, or
// alarm with a reason code 1 to 9) is prepared in the map's shared script
// threshold, which the update that follows the accepted reply reads. With
// "Failure Status" DOWN a failed answer sets the device down instead,
// keeping the reason, and is not counted as a response. The last answer is
// kept in the device's 'DnsI' record and printed in its information text.
//
// Datagrams that are not a reply to the present cycle (another port, ID or
// question, unreachable reports, undecodable bytes) are ignored and change
// nothing. Main thread only.
#pragma once

#include "CFakeRouter.h"
#include "RPacketHistory.h"

class CDNSRouterInfo;

class CDNSRouter : public CFakeRouter {
public:
    enum : UInt16 { kDefaultPort = 53 };
    enum : SInt16 {
        kReasonName = 1,
        kReasonAddress = 2,
        kReasonNoAnswer = 3,
        kReasonFormatError = 4,
        kReasonServerFailure = 5,
        kReasonNameError = 6,
        kReasonNotImplemented = 7,
        kReasonRefused = 8,
        kReasonUnknownError = 9
    };

    static CRouter* Alloc();

    void Send(SInt16 retry, SInt16 maxReqs) override;
    Boolean ParsePacket(CSocket* sock) override;
    void GetThreshReason(unsigned char* out) override;
    // Device information, DNS information, outages, last update, reason
    // and comment.
    void PrintLongInfo(CStream* s) override;

    // "Domain Name" with a final "." when not empty, shorter than 255 bytes
    // and without one.
    void GetDomainNameParam(unsigned char* out);
    // True only for a numeric "IP Address".
    Boolean GetIPAddressParam(UInt32* address);
    Boolean GetRecursionDesired();
    Boolean GetFailureStatusIsDOWN();
    UInt16 GetProbePort();

    const RPacketHistory& GetPacketHistory() const { return itsHistory; }
    CDNSRouterInfo* GetDNSRouterInfo();

protected:
    ~CDNSRouter() override = default;

private:
    RPacketHistory itsHistory;
};
