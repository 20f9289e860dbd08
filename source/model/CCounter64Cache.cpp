/*
 * Remembers the latest value and time base of each key in a flat array of fixed-size records and
 * turns successive readings into differences. UpdateCounter64 finds the key's record, computes the
 * changes against the stored reading, then overwrites it; GetRatePerSecond later divides those
 * stored changes. ICounter64Cache must run first, since it creates the array the other methods
 * use.
 */
#include "CCounter64Cache.h"

#include "CArray.h"

void CCounter64Cache::ICounter64Cache() {
    INetAttribute(kKey);
    itsTimeUpdated = XDateTime();
    itsEntries = New<CArray>(&CArray::IArray, SInt32(sizeof(Counter64CacheEntry)));
    itsEntries->SetBlockSize(1);
}

void CCounter64Cache::Dispose() {
    CObject::ForgetCObject(&itsEntries);
    CNetAttribute::Dispose();
}

SInt32 CCounter64Cache::FindEntry(UInt32 key) const {
    return itsEntries->FindElement1(
        [](void* item, void* k) {
            return Boolean(static_cast<Counter64CacheEntry*>(item)->key == *static_cast<UInt32*>(k));
        },
        &key);
}

Boolean CCounter64Cache::GetEntry(UInt32 key, Counter64CacheEntry* entry) const {
    SInt32 index = FindEntry(key);
    if (index < 0) return FALSE;
    itsEntries->GetArrayItem(entry, index);
    return TRUE;
}

void CCounter64Cache::UpdateCounter64(UInt32 key, const UInt64& value, UInt32 timeBase) {
    SInt32 index = FindEntry(key);
    if (index < 0) {
        // The fields follow the struct's order: value, change, key, timeBase, timeChange. Both
        // changes start at 0 because one reading gives no difference.
        Counter64CacheEntry entry = {value, 0, key, timeBase, 0};
        itsEntries->InsertAtEnd(&entry);
    } else {
        Counter64CacheEntry entry;
        itsEntries->GetArrayItem(&entry, index);
        XAssertText(entry.key == key, "entry.key == key");
        // Unsigned arithmetic: a wrap still gives the difference.
        entry.change = value - entry.value;
        entry.timeChange = timeBase - entry.timeBase;
        entry.value = value;
        entry.timeBase = timeBase;
        itsEntries->SetArrayItem(&entry, index);
    }
    itsTimeUpdated = XDateTime(XDateTime::kNow);
}

Boolean CCounter64Cache::GetRatePerSecond(UInt32 key, RRatePerSec* rate) const {
    Counter64CacheEntry entry;
    // With change 5000 and timeChange 250, the time is 250 / 100.0 = 2.5 seconds, which makes 2000
    // per second.
    if (!GetEntry(key, &entry)) {
        *rate = RRatePerSec();
        return FALSE;
    }
    bool tooBig = false;
    *rate = RRatePerSec(&entry.change, double(entry.timeChange) / 100.0, 1, &tooBig);
    return TRUE;
}
