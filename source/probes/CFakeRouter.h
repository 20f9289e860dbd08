// The base of the device kinds that learn nothing of a device's
// interfaces, only that it answered from its address (ping, DNS, DHCP,
// NTP, RADIUS, key server, BoltWatch and URL probes). Such a device keeps
// one placeholder link (interface ID 0) on the network of its address:
// every down, update and update-down broadcast first brings that link up
// to date (CRouter::UpdateFakeLink), so a device whose address moved to
// another network shows there before its status is announced.
//
// The kinds judged by the map's script threshold (DNS, DHCP, RADIUS)
// prepare the outcome of an accepted reply there (PrepareTCPThreshold):
// the update that follows the reply reads it at once.
//
// No fields of its own; owned by its node list like every device. Main
// thread only.
#pragma once

#include "CRouter.h"

class CSocket;
class RPacketHistory;

class CFakeRouter : public CRouter {
public:
    void InformStatusDown() override;
    void InformUpdate() override;
    void InformUpdateDown() override;

    // The level and reason code the next test of the device's script
    // threshold gives; nothing when the device has another threshold or
    // none.
    void PrepareTCPThreshold(ThresholdLevel level, SInt16 reason);
    SInt16 GetPreparedTCPThreshReason();
    // Ends the poll cycle with the device down for reason (a failure the
    // probe is set to count as an outage, or a poll it refuses): the
    // reason code is kept, the poll timer starts over.
    void FailDown(SInt16 reason);

protected:
    ~CFakeRouter() override = default;

    // Neither an unreachable report nor from another port than the probe's
    // port: a datagram that may answer the device's request.
    static Boolean IsReplyFromPort(CSocket* sock, UInt16 port);
    // The accepted reply's round trip since sent, to the socket's receive
    // time; the history's present request is answered.
    void TakeRoundTrip(RPacketHistory* history, XTimeStamp sent, CSocket* sock);
};
