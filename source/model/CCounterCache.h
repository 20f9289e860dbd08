// The counter cache of a device ('CCaK'): the last value and time stamp
// of each of its counters by four-character key, and the change of both
// since the previous update, from which rates follow.
//
// Changes are taken modulo 2^32, so a counter that wrapped gives the
// right difference. In the reading operations a key whose last character
// is '0' is a wildcard for every key that agrees in the first three
// (GetTotalValue takes the exact key only). Time stamps are in hundredths
// of a second. The cache owns its entry list.
#pragma once

#include "CNetAttribute.h"
#include "RRatePerSec.h"
#include "RTimeTicks.h"
#include "XDateTime.h"

class CArray;

typedef UInt32 RCounter;

struct CounterCacheEntry {
    UInt32 key;
    UInt32 value;        // last value
    UInt32 valueChange;  // since the previous update
    UInt32 time;         // last time stamp, hundredths of a second
    UInt32 timeChange;   // since the previous update
};

class CCounterCache : public CNetAttribute {
public:
    static constexpr UInt32 kKey = FourCC("CCaK");

    // Key 'CCaK', no entries, never updated.
    void ICounterCache();
    void Dispose() override;

    // A new key gets an entry with no change yet; a known one takes the
    // changes from its last value and time. Either way the cache was
    // updated now.
    void UpdateCounter(UInt32 key, UInt32 value, UInt32 time);

    // The entry's last value; false and 0 when there is none.
    Boolean GetTotalValue(UInt32 key, UInt32* value);
    // A wildcard sums the value changes of every matching entry (true,
    // with 0, even when none matches); otherwise the entry's change, false
    // and 0 when there is none.
    Boolean GetTotalChange(UInt32 key, RCounter* change);
    // A wildcard takes the first matching entry's time change.
    Boolean GetTimeChange(UInt32 key, RTimeTicks* change);
    // The change over the time change; not available when no time passed.
    Boolean GetRatePerSecond(UInt32 key, RRatePerSec* rate);
    Boolean GetRatePerMinute(UInt32 key, RRatePerMin* rate);
    // The entry with exactly this key, never a wildcard: keys that are
    // numbers rather than codes may end in the byte '0'. False when there
    // is none.
    Boolean GetEntry(UInt32 key, CounterCacheEntry* entry) const;
    XDateTime GetTimeWhenStatsUpdated() const { return itsTimeUpdated; }

    SInt32 GetNumEntries() const;

    static Boolean IsWildcard(UInt32 key) { return (key & 0xFF) == '0'; }

protected:
    ~CCounterCache() override = default;

private:
    // The 1-based index of the entry with exactly this key, or -1.
    SInt32 FindEntry(UInt32 key) const;
    Boolean GetChangeAndTime(UInt32 key, RCounter* change, double* seconds);

    XDateTime itsTimeUpdated;
    CArray* itsEntries = nullptr;
};
