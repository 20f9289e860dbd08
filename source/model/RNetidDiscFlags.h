// A set of subnet-scan methods for one network identifier (32 bits, one
// per method; empty: no scan). A value: copied freely.
//
// The methods, with their names in lists and the probe type of the
// devices they find:
//
//     0x1   "ACTIVE"   ICMP or AppleTalk echo      com.quillbay.automatic
//     0x2   "NAMED"    reverse DNS (IP only)       com.quillbay.automatic
//     0x4   "SNMP"     SNMP system request         com.quillbay.snmp
//     0x8   (none)     the same, looking for routers
//     0x80  "AIRPORT"  the same, enterprise 762 or none only
#pragma once

#include "RProbeTypeID.h"
#include "XTypes.h"

class RNetidDiscFlags {
public:
    enum DiscoverMask : UInt32 {
        kDiscoverActive = 0x1,
        kDiscoverNamed = 0x2,
        kDiscoverSNMP = 0x4,
        kDiscoverRouters = 0x8,
        kDiscoverAirport = 0x80
    };

    RNetidDiscFlags(UInt32 bits = 0) : itsBits(bits) {}
    UInt32 Get() const { return itsBits; }
    Boolean IsEmpty() const { return itsBits == 0; }
    // Any of the bits of mask is set.
    Boolean Contains(UInt32 mask) const { return (itsBits & mask) != 0; }
    bool operator==(const RNetidDiscFlags&) const = default;

    // The probe type of the devices the method `mask` finds; an empty one
    // (0) for anything that is not exactly one method.
    static RProbeTypeID LookupDiscoverProbeType(UInt32 mask);
    // Every method name in table order, each followed by a comma.
    static void GetNetworkDiscoveryFlagList(unsigned char* out);
    // Comma-separated names in any case; an unknown name adds nothing.
    // list must not be NULL.
    static RNetidDiscFlags ParseNetworkDiscoverFlagList(const unsigned char* list);

private:
    UInt32 itsBits;
};
