// A repeater's (hub's) statistics ('Rptr' in the device's attribute ring).
// The record holds nothing itself: each reading of the repeater MIB
// (UMIB_Repeater::ReadRptrInfo, or the Asante form) goes into the device's
// counter cache ('CCaK', made when the device has none) under these keys,
// with the reading's sysUpTime as time base:
//
//   'RCol' transmit collisions
//   'RTF1', 'RTF2' frames of groups 1 and 2
//   'RTo1', 'RTo2' octets of groups 1 and 2
//   'RTE1', 'RTE2' errors of groups 1 and 2
//
// The figures below sum both groups ('RTF0', 'RTo0', 'RTE0' are the
// cache's wildcards). Each takes the cache, or NULL to find the device's.
// Rates read "not available" before two readings.
#pragma once

#include "CNetAttribute.h"
#include "RPercent.h"
#include "RRatePerSec.h"
#include "RTimeTicks.h"
#include "UMIB_Repeater.h"
#include "XDateTime.h"

class CCounterCache;

class CRepeaterInfo : public CNetAttribute {
public:
    static constexpr UInt32 kKey = FourCC("Rptr");

    // Attached to router, with a counter cache when router has none.
    void IRepeaterInfo(CRouter* router);
    void Update(const MIBRptrInfo* info);

    // The device's counter cache (a ring member); asserts "cache".
    CCounterCache* GetCounterCache();
    RRatePerSec GetRepeaterFrameRate(CCounterCache* cache = nullptr);
    RRatePerSec GetRepeaterByteRate(CCounterCache* cache = nullptr);
    RRatePerMin GetRepeaterErrorRate(CCounterCache* cache = nullptr);
    // Collisions (errors) of collisions (errors) plus frames.
    RPercent GetRepeaterCollisionPct(CCounterCache* cache = nullptr);
    RPercent GetRepeaterErrorPct(CCounterCache* cache = nullptr);
    // Changes since the previous reading; 0 without one.
    UInt32 GetRepeaterFrameChange(CCounterCache* cache = nullptr);
    UInt32 GetRepeaterByteChange(CCounterCache* cache = nullptr);
    UInt32 GetRepeaterErrorChange(CCounterCache* cache = nullptr);
    UInt32 GetRepeaterCollisionChange(CCounterCache* cache = nullptr);
    // When the cache was last updated.
    XDateTime GetRepeaterTime(CCounterCache* cache = nullptr);
    // The time between the last two readings, in hundredths.
    RTimeTicks GetRepeaterTimeChange(CCounterCache* cache = nullptr);

    void Print(CStream* stream, CInternet* map) override;

    static constexpr UInt32 kCollisions = FourCC("RCol");
    static constexpr UInt32 kFrames = FourCC("RTF0");
    static constexpr UInt32 kOctets = FourCC("RTo0");
    static constexpr UInt32 kErrors = FourCC("RTE0");

protected:
    ~CRepeaterInfo() override = default;

private:
    CCounterCache* Cache(CCounterCache* cache) { return cache ? cache : GetCounterCache(); }
    UInt32 Change(CCounterCache* cache, UInt32 key);
    RRatePerSec PerSecond(CCounterCache* cache, UInt32 key);
    // The key's change of itself plus the frames.
    RPercent ShareOfFrames(CCounterCache* cache, UInt32 key);
};
