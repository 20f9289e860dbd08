/*
 * Keeps one record per counter key and derives changes and rates from the last two readings.
 * UpdateCounter writes a record; the rate methods go through GetChangeAndTime, which joins
 * GetTotalChange and GetTimeChange. Lookups are linear scans over 1-based positions, and records
 * are copied out of the array, so a changed copy has to be written back.
 */
#include "CCounterCache.h"

#include "CArray.h"

namespace {

// Shifting out the low byte leaves three characters to compare, so 'abc1' and 'abc0' agree while
// 'abd0' does not.
Boolean SameFirstThree(UInt32 a, UInt32 b) { return (a >> 8) == (b >> 8); }

}  // namespace

void CCounterCache::ICounterCache() {
    INetAttribute(kKey);
    itsTimeUpdated = XDateTime();
    itsEntries = New<CArray>(&CArray::IArray, SInt32(sizeof(CounterCacheEntry)));
    itsEntries->SetBlockSize(1);
}

void CCounterCache::Dispose() {
    CObject::ForgetCObject(&itsEntries);
    CNetAttribute::Dispose();
}

SInt32 CCounterCache::GetNumEntries() const { return itsEntries->GetNumItems(); }

SInt32 CCounterCache::FindEntry(UInt32 key) const {
    CounterCacheEntry entry;
    for (SInt32 i = 1; i <= itsEntries->GetNumItems(); ++i) {
        itsEntries->GetArrayItem(&entry, i);
        if (entry.key == key) return i;
    }
    return -1;
}

// The differences must be taken before the stored reading is overwritten. A value going from
// 0xFFFFFFF0 to 0x10 gives a change of 0x20; times 1000 and 1500 give 500 ticks, or 5 seconds.
void CCounterCache::UpdateCounter(UInt32 key, UInt32 value, UInt32 time) {
    SInt32 index = FindEntry(key);
    if (index < 0) {
        CounterCacheEntry entry = {key, value, 0, time, 0};
        itsEntries->InsertAtEnd(&entry);
    } else {
        CounterCacheEntry entry;
        itsEntries->GetArrayItem(&entry, index);
        XAssert(entry.key == key);
        // Unsigned arithmetic: a counter that wrapped still gives the
        // difference modulo 2^32.
        entry.valueChange = value - entry.value;
        entry.timeChange = time - entry.time;
        entry.value = value;
        entry.time = time;
        itsEntries->SetArrayItem(&entry, index);
    }
    itsTimeUpdated = XDateTime(XDateTime::kNow);
}

Boolean CCounterCache::GetTotalValue(UInt32 key, UInt32* value) {
    *value = 0;
    SInt32 index = FindEntry(key);
    if (index < 0) return FALSE;
    CounterCacheEntry entry;
    itsEntries->GetArrayItem(&entry, index);
    *value = entry.value;
    return TRUE;
}

Boolean CCounterCache::GetEntry(UInt32 key, CounterCacheEntry* entry) const {
    const SInt32 index = FindEntry(key);
    if (index < 0) return FALSE;
    itsEntries->GetArrayItem(entry, index);
    return TRUE;
}

Boolean CCounterCache::GetTotalChange(UInt32 key, RCounter* change) {
    *change = 0;
    CounterCacheEntry entry;
    // The sum is itself an RCounter, so it too is kept modulo 2^32.
    if (IsWildcard(key)) {
        for (SInt32 i = 1; i <= itsEntries->GetNumItems(); ++i) {
            itsEntries->GetArrayItem(&entry, i);
            if (SameFirstThree(entry.key, key)) *change += entry.valueChange;
        }
        return TRUE;
    }
    SInt32 index = FindEntry(key);
    if (index < 0) return FALSE;
    itsEntries->GetArrayItem(&entry, index);
    *change = entry.valueChange;
    return TRUE;
}

Boolean CCounterCache::GetTimeChange(UInt32 key, RTimeTicks* change) {
    *change = RTimeTicks(0);
    CounterCacheEntry entry;
    for (SInt32 i = 1; i <= itsEntries->GetNumItems(); ++i) {
        itsEntries->GetArrayItem(&entry, i);
        if (IsWildcard(key) ? SameFirstThree(entry.key, key) : entry.key == key) {
            *change = RTimeTicks(entry.timeChange);
            return TRUE;
        }
    }
    return FALSE;
}

// For a wildcard the summed change is paired with the time of the first match only. Changes of 300
// and 200 with a first time change of 500 ticks give 500 over 5.0 seconds, or 100 per second. When
// a wildcard matches nothing, the result is still true, with 0 for both.
Boolean CCounterCache::GetChangeAndTime(UInt32 key, RCounter* change, double* seconds) {
    if (!GetTotalChange(key, change)) return FALSE;
    RTimeTicks ticks;
    GetTimeChange(key, &ticks);
    *seconds = double(ticks.GetValue()) / 100.0;
    return TRUE;
}

Boolean CCounterCache::GetRatePerSecond(UInt32 key, RRatePerSec* rate) {
    RCounter change;
    double seconds;
    // An exact key without an entry leaves the caller's rate as it was.
    if (!GetChangeAndTime(key, &change, &seconds)) return FALSE;
    *rate = RRatePerSec(change, seconds);
    return TRUE;
}

Boolean CCounterCache::GetRatePerMinute(UInt32 key, RRatePerMin* rate) {
    RCounter change;
    double seconds;
    if (!GetChangeAndTime(key, &change, &seconds)) return FALSE;
    *rate = RRatePerMin(change, seconds);
    return TRUE;
}
