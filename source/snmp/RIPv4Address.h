// One IPv4 address as it travels: four bytes, first octet first.
//
// A plain value. The system's integer form of an address puts the first
// octet in the high byte; FromLong and ToLong convert between the two.
#pragma once

#include "XTypes.h"

struct RIPv4Address {
    UInt8 itsBytes[4] = {0, 0, 0, 0};

    static RIPv4Address FromLong(UInt32 address) {
        RIPv4Address a;
        a.itsBytes[0] = UInt8(address >> 24);
        a.itsBytes[1] = UInt8(address >> 16);
        a.itsBytes[2] = UInt8(address >> 8);
        a.itsBytes[3] = UInt8(address);
        return a;
    }
    UInt32 ToLong() const {
        return (UInt32(itsBytes[0]) << 24) | (UInt32(itsBytes[1]) << 16) | (UInt32(itsBytes[2]) << 8) |
               UInt32(itsBytes[3]);
    }
};
