// The monitored device of a map: the device base (CNode) with what the
// node list asks of every device on a map, and its attribute ring.
//
// So far: its own-or-interface address test, the notification-queue poll
// that the node list runs at most once a second, and the ring of keyed
// records (counter cache, ping times, probe state ...) that its probe
// kinds attach; replies, traps and TCP probe results arrive through
// CNode's Receive, ReceiveTrap and ReceiveTCPStatus, which the probe kinds
// override. The device owns the ring and disposes it with itself.
#pragma once

#include "CNode.h"

class CNetAttribute;

class CRouter : public CNode {
public:
    // Disposes the attribute ring, then ends the device.
    void Dispose() override;

    // The device's address is known and equals addr (the interfaces'
    // addresses join with the device's links).
    virtual Boolean HasAddress(CNodeAddr* addr);
    // Runs the device's notification queue.
    virtual void PollNotifyQueue();

    // The ring's record with the code; NULL without a ring or record.
    CNetAttribute* GetNetAttribute(UInt32 code);
    // attr must be a single record: it becomes the ring or joins it.
    void AddNetAttribute(CNetAttribute* attr);

protected:
    ~CRouter() override = default;

private:
    CNetAttribute* itsNetAttributes = nullptr;
};
