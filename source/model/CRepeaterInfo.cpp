// The repeater record: its counters in the device's counter cache, and its
// lines in the device's information text.
#include "CRepeaterInfo.h"

#include "CCounterCache.h"
#include "CRouter.h"
#include "CStream.h"
#include "MacRomanLiteral.h"
#include "UString.h"

namespace {

// A markup tag as the length-prefixed prefix a rate prints before its
// number.
const unsigned char* Tag(const char* markup, unsigned char* out) {
    // The limit of 255 is the most that a length byte can count, so out needs room for 256 bytes,
    // as the Str255 in Print has. Returning out lets the call stand as an argument of ToString.
    UString::CopyCStringToP(markup, out, 255);
    return out;
}

}  // namespace

// The record is attached first. On a router without a ring it becomes the ring, and the cache then
// joins the same ring, which is where GetCounterCache looks for it. A cache that another record
// brought along is shared, not doubled.
void CRepeaterInfo::IRepeaterInfo(CRouter* router) {
    INetAttribute(kKey);
    router->AddNetAttribute(this);
    if (!router->GetNetAttribute(CCounterCache::kKey))
        router->AddNetAttribute(New<CCounterCache>(&CCounterCache::ICounterCache));
}

CCounterCache* CRepeaterInfo::GetCounterCache() {
    // The cache joined the ring with the record and a ring loses no member.
    auto* cache = static_cast<CCounterCache*>(Find(CCounterCache::kKey));
    XAssertText(cache, "cache");
    return cache;
}

void CRepeaterInfo::Update(const MIBRptrInfo* info) {
    CCounterCache* cache = GetCounterCache();
    // All seven counters are filed with the one sysUpTime of this reading, so their changes span
    // the same interval. GetRepeaterTimeChange depends on this when it asks for a single key.
    const UInt32 time = info->sysUpTime;
    cache->UpdateCounter(kCollisions, info->transmitCollisions, time);
    cache->UpdateCounter(FourCC("RTF1"), info->frames[0], time);
    cache->UpdateCounter(FourCC("RTF2"), info->frames[1], time);
    cache->UpdateCounter(FourCC("RTo1"), info->octets[0], time);
    cache->UpdateCounter(FourCC("RTo2"), info->octets[1], time);
    cache->UpdateCounter(FourCC("RTE1"), info->errors[0], time);
    cache->UpdateCounter(FourCC("RTE2"), info->errors[1], time);
}

UInt32 CRepeaterInfo::Change(CCounterCache* cache, UInt32 key) {
    // Starting at 0 gives callers a usable count even when the cache has no change to report.
    RCounter change = 0;
    Cache(cache)->GetTotalChange(key, &change);
    return change;
}

RRatePerSec CRepeaterInfo::PerSecond(CCounterCache* cache, UInt32 key) {
    RRatePerSec rate;
    Cache(cache)->GetRatePerSecond(key, &rate);
    return rate;
}

RRatePerSec CRepeaterInfo::GetRepeaterFrameRate(CCounterCache* cache) { return PerSecond(cache, kFrames); }
RRatePerSec CRepeaterInfo::GetRepeaterByteRate(CCounterCache* cache) { return PerSecond(cache, kOctets); }

// Errors are asked for per minute, so this cannot go through PerSecond and calls the cache itself.
RRatePerMin CRepeaterInfo::GetRepeaterErrorRate(CCounterCache* cache) {
    RRatePerMin rate;
    Cache(cache)->GetRatePerMinute(kErrors, &rate);
    return rate;
}

RPercent CRepeaterInfo::ShareOfFrames(CCounterCache* cache, UInt32 key) {
    const UInt32 part = Change(cache, key);
    // The whole is the part plus the frames, so the share cannot pass 100 percent as long as the
    // sum fits 32 bits. With 5 collisions and 95 frames since the last reading it is 5 of 100, or
    // 5 percent.
    return RPercent(part, part + Change(cache, kFrames), 1, 1);
}

RPercent CRepeaterInfo::GetRepeaterCollisionPct(CCounterCache* cache) { return ShareOfFrames(cache, kCollisions); }
RPercent CRepeaterInfo::GetRepeaterErrorPct(CCounterCache* cache) { return ShareOfFrames(cache, kErrors); }

UInt32 CRepeaterInfo::GetRepeaterFrameChange(CCounterCache* cache) { return Change(cache, kFrames); }
UInt32 CRepeaterInfo::GetRepeaterByteChange(CCounterCache* cache) { return Change(cache, kOctets); }
UInt32 CRepeaterInfo::GetRepeaterErrorChange(CCounterCache* cache) { return Change(cache, kErrors); }
UInt32 CRepeaterInfo::GetRepeaterCollisionChange(CCounterCache* cache) { return Change(cache, kCollisions); }

XDateTime CRepeaterInfo::GetRepeaterTime(CCounterCache* cache) { return Cache(cache)->GetTimeWhenStatsUpdated(); }

RTimeTicks CRepeaterInfo::GetRepeaterTimeChange(CCounterCache* cache) {
    RTimeTicks change;
    // The collision key stands for the whole reading, because Update files every counter with the
    // same time.
    Cache(cache)->GetTimeChange(kCollisions, &change);
    return change;
}

void CRepeaterInfo::Print(CStream* s, CInternet*) {
    // Looked up once and handed to each getter, which would otherwise search the ring again for
    // every figure.
    CCounterCache* cache = GetCounterCache();
    Str255 text, tag;
    s->Printf("≤B5≥Repeater Statistics≤0P≥\r"_mr);
    GetRepeaterFrameRate(cache).ToString(text, Tag("≤2U#RFPs≥"_mr, tag));
    s->Printf("  ≤4≥Frames/Second:≤0≥     %#s≤P0≥   ≤I3G≥(%lu frames)≤P0M≥\r"_mr, text, GetRepeaterFrameChange(cache));
    GetRepeaterByteRate(cache).ToString(text, Tag("≤2U#RBPs≥"_mr, tag));
    s->Printf("  ≤4≥Bytes/Second:≤0≥      %#s≤P0≥\r"_mr, text);
    GetRepeaterErrorRate(cache).ToString(text, Tag("≤2U#REPm≥"_mr, tag));
    s->Printf("  ≤4≥Errors/Minute:≤0≥     %#s≤P0≥\r"_mr, text);
    // A percentage is printed without a prefix, so its tag stands in the format string instead.
    // The rates above get theirs through Tag.
    GetRepeaterCollisionPct(cache).ToString(text);
    s->Printf("  ≤4≥Percent Collisions:≤0≥  ≤2U#RCol≥%#s≤P0≥ %% ≤I3G≥(%lu collisions)≤P0M≥\r"_mr, text,
              GetRepeaterCollisionChange(cache));
    GetRepeaterErrorPct(cache).ToString(text);
    s->Printf("  ≤4≥Percent Errors:≤0≥      ≤2U#RErr≥%#s≤P0≥ %% ≤I3G≥(%lu errors)≤P0M≥\r"_mr, text,
              GetRepeaterErrorChange(cache));
}
