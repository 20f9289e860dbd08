// The time-server probe's device kind (probe type com.quillbay.ntp):
// every request is a 48-byte NTP version 2 client message sent from the
// shared UDP socket to the device's address at its probe port (123 when it
// has none). Its transmit time stamp carries the present date as seconds
// since 1970, which the server only echoes back as the originate time
// stamp; the same seconds are the request's identifier in the device's
// packet history.
//
// A reply from the probe port of 48 to 144 bytes marks the device up. When
// its originate seconds name a request still in the history, the round-
// trip time is updated and the identifier cleared; otherwise the reply
// counts without a time. Shorter and longer datagrams, unreachable reports
// and datagrams from another port are ignored. Main thread only.
#pragma once

#include "CFakeRouter.h"
#include "RPacketHistory.h"

class CNTPRouter : public CFakeRouter {
public:
    enum : UInt16 { kDefaultPort = 123 };
    enum : SInt32 { kRequestSize = 48, kMinReplySize = 48, kMaxReplySize = 144 };

    static CRouter* Alloc();
    void Send(SInt16 retry, SInt16 maxReqs) override;
    Boolean ParsePacket(CSocket* sock) override;
    UInt16 GetProbePort();

    const RPacketHistory& GetPacketHistory() const { return itsHistory; }

protected:
    ~CNTPRouter() override = default;

private:
    RPacketHistory itsHistory;
};
