// The device kind of URL probe types: at the start of each poll cycle it
// asks the network services to fetch its HTTPS address (built from its
// parameter list, CURLAccessConnection) and look for its string; the URL
// probe server's result arrives through ReceiveTCPStatus. OKAY and WARN
// are an answered poll with that threshold level (the map's shared script
// threshold judges it at once; there is no round-trip time); DOWN is a
// lost response that takes the device down at once. The result's reason is
// the device's threshold reason.
//
// In a program without URL access (the daemon) every request is refused:
// the reason becomes "HTTPS Probe not supported on this computer." and
// the poll counts as lost, every cycle. Only the first request of a cycle
// goes out; the timer's re-sends do nothing. Main thread only.
#pragma once

#include "CRouter.h"

class CUrlAccessRouter : public CRouter {
public:
    enum : UInt32 { kDebugPolling = 4 };

    static CRouter* Alloc();
    // A CRouter whose map assigns it the shared script threshold.
    void IRouter(CNodeList* list, RProbeTypeID type) override;
    void Poll() override;
    Boolean ReceiveTCPStatus(TCPProbeInfo* info) override;
    void GetThreshReason(unsigned char* out) override;
    // Device information, outages, last update, threshold reason and
    // comment: a fetch has no script output.
    void PrintLongInfo(CStream* s) override;
    virtual void SendURL();

protected:
    ~CUrlAccessRouter() override = default;
};
