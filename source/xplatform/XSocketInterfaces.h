// The machine's own network identity. Only what the daemon's platform
// forms need so far.
#pragma once

#include "XTypes.h"

class XSocketInterfaces {
public:
    // Nothing calls this: reading the Ethernet address by ioctl is not done
    // on this platform. It fails the assertion "_IMPOSSIBLE_"; the six
    // bytes are zeros.
    static void GetEthernetAddressIOCTL(unsigned char* address);
};
