// Readers of the probe parameters that the datagram probe kinds share.
// Parameters come from map files and remote clients, so every value is
// outside input: a reader never asserts on one and treats what it cannot
// use as the parameter's "off" form.
#pragma once

#include "XTypes.h"

class CRouter;

class UProbeParams {
public:
    // The value of the device's parameter begins with prefix, letters in
    // any case; false when the device has no such parameter.
    static Boolean BeginsWith(CRouter* device, const unsigned char* name, const unsigned char* prefix);
    // True only when the value is exactly a dotted IPv4 address.
    static Boolean GetIPAddress(CRouter* device, const unsigned char* name, UInt32* address);
    // The device's port setting, or defaultPort when it has none.
    static UInt16 GetProbePort(CRouter* device, UInt16 defaultPort);
};
