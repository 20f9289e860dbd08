// The BoltWatch probe's device kind (probe type com.quillbay.boltwatch):
// each request is the 8 bytes of the 32-bit numbers 1 and 15, sent from the
// shared UDP socket to the device's address at its probe port (2153 when it
// has none). The agent answers with one status datagram describing its
// BoltMail host, kept in the device's 'Bolt' record (CBoltWatchInfo), made
// on the first reply.
//
// Any datagram from the probe port answers the poll, whatever its length
// (the record takes at most its first 300 bytes); unreachable reports and
// datagrams from another port are refused, and the poll counts as
// unanswered. Main thread only.
#pragma once

#include "CFakeRouter.h"

class CBoltWatchInfo;

class CBoltWatchRouter : public CFakeRouter {
public:
    enum : UInt16 { kDefaultPort = 2153 };
    enum : SInt32 { kRequestSize = 8 };

    static CRouter* Alloc();
    void Send(SInt16 retry, SInt16 maxReqs) override;
    Boolean ParsePacket(CSocket* sock) override;
    // Device information, BoltWatch statistics, outages, last update,
    // reason and comment.
    void PrintLongInfo(CStream* s) override;
    void PrintBoltWatchInfo(CStream* s);

    UInt16 GetProbePort();
    CBoltWatchInfo* GetBoltWatchInfo();

protected:
    ~CBoltWatchRouter() override = default;
};
