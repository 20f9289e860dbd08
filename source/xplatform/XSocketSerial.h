// The serial ports that modem paging dials out on. On this platform a
// port's name is its device path, and the ports are not listed.
#pragma once

#include "XTypes.h"

class CArray;

class XSocketSerial {
public:
    // A new block holding name (length-prefixed, not empty) as a
    // NUL-terminated path; the caller frees it with free(). -108 when no
    // block can be had.
    static char* GetDevicePathFromName(XSocketSerial* port, const unsigned char* name);
    // A new array of 256-byte elements, each a length-prefixed name: here
    // the single entry "Unsupported?".
    static CArray* EnumDevices();
};
