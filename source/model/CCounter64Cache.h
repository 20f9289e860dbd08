// The 64-bit sibling of the device's counter cache ('C6cK'): per
// four-character key, the last value of a Counter64 variable with its
// time base (hundredths of a second), and the change of both since the
// previous update, from which custom SNMP probes show rates per second.
//
// Value changes are taken modulo 2^64 and time changes modulo 2^32, so a
// counter that wrapped gives the right difference (and one that went back
// a very large one). The caller attaches the cache to its device; the
// cache owns its entry array.
#pragma once

#include "CNetAttribute.h"
#include "RRatePerSec.h"
#include "XDateTime.h"

class CArray;

struct Counter64CacheEntry {
    UInt64 value;
    UInt64 change;
    UInt32 key;
    UInt32 timeBase;
    UInt32 timeChange;
};

class CCounter64Cache : public CNetAttribute {
public:
    static constexpr UInt32 kKey = FourCC("C6cK");

    // No entries, never updated; not attached.
    void ICounter64Cache();
    void Dispose() override;

    // A new key gets an entry without changes; a known one the changes
    // from its last value and time base. Either way the cache was updated
    // now.
    void UpdateCounter64(UInt32 key, const UInt64& value, UInt32 timeBase);
    // The entry's change over its time change in seconds: true. No entry:
    // the rate is not available and the result false.
    Boolean GetRatePerSecond(UInt32 key, RRatePerSec* rate) const;
    // The 1-based position of the key's entry, or -1.
    SInt32 FindEntry(UInt32 key) const;
    // The key's entry; false when there is none.
    Boolean GetEntry(UInt32 key, Counter64CacheEntry* entry) const;
    XDateTime GetTimeWhenStatsUpdated() const { return itsTimeUpdated; }

protected:
    ~CCounter64Cache() override = default;

private:
    XDateTime itsTimeUpdated;
    CArray* itsEntries = nullptr;
};
