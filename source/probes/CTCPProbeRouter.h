// The device kind of TCP script probe types: at the start of each poll
// cycle it hands a test of its address, port, probe type and parameters
// (its CTCPProbeInfo record) to the TCP probe server; the server's result
// arrives through ReceiveTCPStatus. OKAY, WARN and ALRM are an answered
// poll with that threshold level (the map's shared script threshold
// judges it at once), the round-trip time "_connect" plus "_active"
// milliseconds and, when the script stored "_uptime" seconds, an up-time
// check; DOWN is a lost response that takes the device down at once. The
// script's reason is the device's threshold reason.
//
// The poll timer's re-sends and time-outs do nothing: a test that never
// reports (the server closed it as over-age) leaves the status as it was,
// and the next cycle starts a new test. A request the server refuses (no
// usable address or port) counts as a lost poll and takes the device
// down. Interim results are taken like final ones; a result for another
// parameter list (the device was edited meanwhile) is ignored. Main
// thread only.
#pragma once

#include <functional>

#include "CRouter.h"

class CTCPProbeRouter : public CRouter {
public:
    static CRouter* Alloc();
    // A CRouter whose map assigns it the shared script threshold.
    void IRouter(CNodeList* list, RProbeTypeID type) override;
    void Poll() override;
    Boolean ReceiveTCPStatus(TCPProbeInfo* info) override;
    void GetThreshReason(unsigned char* out) override;
    virtual void SendTCP();

protected:
    ~CTCPProbeRouter() override = default;
    // Counts an accepted request (with debug flag 4, the device's debug
    // message and `line` with the port); a refused one is a lost poll.
    void CountRequest(Boolean accepted, const char* line);
    // Takes an accepted result: DOWN is a lost response, the rest an
    // answered poll at that threshold level after `answered` ran; then the
    // fake link, and with debug flag 4 the line of the status.
    void TakeResult(const TCPProbeInfo* record, const std::function<void()>& answered,
                    const char* const lines[4]);
};
