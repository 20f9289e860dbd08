// The KeyServer probe's device kind (probe type com.quillbay.keyserver):
// every request is a 16-byte status request with a 16-bit transaction ID
// (a fresh one for each cycle, the same for its re-sends), sent from the
// shared UDP socket to the device's address at its probe port (19283 when
// it has none).
//
// A reply (at least 8 bytes, beginning 0x01 0x81 and the transaction ID)
// carrying the ID last sent marks the device up; one carrying another ID
// is ignored. Either way the server is sent a release of the ID it
// answered with, so it frees what the request held. Any port is accepted;
// unreachable reports, short datagrams and other headers are ignored (the
// last with a debug line). Main thread only.
#pragma once

#include "CFakeRouter.h"
#include "RPacketHistory.h"

class CKeyServerRouter : public CFakeRouter {
public:
    enum : UInt16 { kDefaultPort = 19283 };
    enum : SInt32 { kRequestSize = 16, kReleaseSize = 8, kMinReplySize = 8 };

    static CRouter* Alloc();
    void Send(SInt16 retry, SInt16 maxReqs) override;
    Boolean ParsePacket(CSocket* sock) override;
    // The release datagram of a transaction to the device.
    void SendKSRelease(UInt16 transactionID);
    UInt16 GetProbePort();
    UInt16 GetLastTransactionID() const { return itsID.GetID(); }

protected:
    ~CKeyServerRouter() override = default;

private:
    RPacketID16 itsID;
};
