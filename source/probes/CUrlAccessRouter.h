// The device kind of URL probe types: the TCP probe device's bookkeeping
// with a fetch in place of a script. At the start of each poll cycle it
// asks the network services to fetch its HTTPS address (built from its
// parameter list, CURLAccessConnection) and look for its string; the URL
// probe server's result arrives through ReceiveTCPStatus. OKAY and WARN
// are an answered poll with that threshold level (the map's shared script
// threshold judges it at once; there is no round-trip time); DOWN is a
// lost response that takes the device down at once. The result's reason
// is the device's threshold reason.
//
// In a program without URL access (the daemon) every request is refused:
// the reason becomes "HTTPS Probe not supported on this computer." and
// the poll counts as lost, every cycle. Main thread only.
#pragma once

#include "CTCPProbeRouter.h"

class CUrlAccessRouter : public CTCPProbeRouter {
public:
    static CRouter* Alloc();
    // The cycle's request is a fetch.
    void SendTCP() override { SendURL(); }
    Boolean ReceiveTCPStatus(TCPProbeInfo* info) override;
    // Device information, outages, last update, threshold reason and
    // comment: a fetch has no script output.
    void PrintLongInfo(CStream* s) override;
    virtual void SendURL();

protected:
    ~CUrlAccessRouter() override = default;
};
