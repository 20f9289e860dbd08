// The base of the device kinds that learn nothing of a device's
// interfaces, only that it answered from its address (ping, DNS, DHCP,
// NTP, RADIUS, key server, BoltWatch and URL probes). Such a device keeps
// one placeholder link (interface ID 0) on the network of its address:
// every down, update and update-down broadcast first brings that link up
// to date (CRouter::UpdateFakeLink), so a device whose address moved to
// another network shows there before its status is announced.
//
// No fields of its own; owned by its node list like every device. Main
// thread only.
#pragma once

#include "CRouter.h"

class CFakeRouter : public CRouter {
public:
    void InformStatusDown() override;
    void InformUpdate() override;
    void InformUpdateDown() override;

protected:
    ~CFakeRouter() override = default;
};
