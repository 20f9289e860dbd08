/*
 * Turns samples of an interface's counters into rates, percentages and totals. UpdateCounters
 * moves the current sample to the previous one and stores the new one; GetDirection then reads
 * both samples for one direction, and the public getters work from the differences. A link for
 * which IsNEDLink is true works differently: the NEDSet methods put finished rates into the
 * current sample, and the rate getters hand them out without a difference or a sample period. For
 * other links StatsAvailable decides whether there is a result at all.
 */
#include "RLinkTraffic.h"

#include <algorithm>

#include "UMIB.h"
#include "UMIB_RFC1213.h"
#include "UMIB_RFC1573.h"
#include "XPlatform.h"

namespace {

constexpr UInt32 kMillion = 1000000;

// The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
UInt64 Join(UInt32 hi, UInt32 lo) { return (UInt64(hi) << 32) | lo; }

// A rate held as it is (CAMar links store rates, not counters).
RRatePerSec StoredRate(UInt64 value) {
    // The value is capped before it is narrowed, so a rate too large to hold reads as not
    // available instead of wrapping to a small number. The period of one second leaves it
    // unchanged.
    return RRatePerSec(UInt32(std::min<UInt64>(value, RRatePerSec::kNotAvailable)), 1.0);
}

// Callers that do not want the status pass null.
void SetStatus(UInt8* status, UInt8 value) {
    if (status) *status = value;
}

}  // namespace

void RLinkTraffic::UpdateCounters(const MIBInterfaceCounts* data) {
    XAssertText(data, "data != NULL");
    itsTimeStatsUpdated = XDateTime(XDateTime::kNow);
    // The old sample must be saved before s, which refers to itsCurrStats, is overwritten;
    // otherwise both samples would be the same and the differences zero.
    itsPrevStats = itsCurrStats;
    LinkTrafficStats& s = itsCurrStats;
    // This kind of data has no high octet halves and no broadcast counts; the reset keeps values
    // of an earlier extended sample from staying in them.
    s = LinkTrafficStats{};
    s.inOctetsLo = data->ifInOctets;
    s.inUcastPkts = data->ifInUcastPkts;
    // The non-unicast count covers broadcasts as well as multicasts, so with these samples the
    // multicast share includes both.
    s.inMulticastPkts = data->ifInNUcastPkts;
    s.inErrors = data->ifInErrors;
    s.inDiscards = data->ifInDiscards;
    s.outOctetsLo = data->ifOutOctets;
    s.outUcastPkts = data->ifOutUcastPkts;
    s.outMulticastPkts = data->ifOutNUcastPkts;
    s.outErrors = data->ifOutErrors;
    s.outDiscards = data->ifOutDiscards;
    s.sysUpTime = data->sysUpTime;
    s.lastChange = data->ifLastChange;
    itsHasIfGroup = false;
    itsHas64BitCounters = false;
}

void RLinkTraffic::UpdateCounters(const MIBExtInterfaceCounts* data) {
    XAssertText(data, "data != NULL");
    itsTimeStatsUpdated = XDateTime(XDateTime::kNow);
    itsPrevStats = itsCurrStats;
    LinkTrafficStats& s = itsCurrStats;
    // The 64-bit count is split into two halves, which Join puts together again. No reset is
    // needed first, as each field that GetDirection reads is assigned here.
    s.inOctetsLo = UInt32(data->ifHCInOctets);
    s.inOctetsHi = UInt32(data->ifHCInOctets >> 32);
    s.inUcastPkts = data->ifInUcastPkts;
    s.inMulticastPkts = data->ifInMulticastPkts;
    s.inBroadcastPkts = data->ifInBroadcastPkts;
    s.inErrors = data->ifInErrors;
    s.inDiscards = data->ifInDiscards;
    s.outOctetsLo = UInt32(data->ifHCOutOctets);
    s.outOctetsHi = UInt32(data->ifHCOutOctets >> 32);
    s.outUcastPkts = data->ifOutUcastPkts;
    s.outMulticastPkts = data->ifOutMulticastPkts;
    s.outBroadcastPkts = data->ifOutBroadcastPkts;
    s.outErrors = data->ifOutErrors;
    s.outDiscards = data->ifOutDiscards;
    s.sysUpTime = data->sysUpTime;
    s.lastChange = data->ifLastChange;
    itsHasIfGroup = true;
    itsHas64BitCounters =
        (data->foundFlags & (MIBExtInterfaceCounts::kFoundHCInOctets | MIBExtInterfaceCounts::kFoundHCOutOctets)) != 0;
}

// Only the current sample is replaced. The previous one stays, so the next differences run from it
// to these values.
void RLinkTraffic::SetCurrStats(const LinkTrafficStats& stats) {
    itsCurrStats = stats;
    itsTimeStatsUpdated = XDateTime(XDateTime::kNow);
}

// The flags for the kind of counters keep their values until the next UpdateCounters.
void RLinkTraffic::ClearTrafficStats() {
    itsCurrStats = LinkTrafficStats{};
    itsPrevStats = LinkTrafficStats{};
    itsTimeStatsUpdated = XDateTime();
}

UInt32 RLinkTraffic::GetTimeSinceLastChange() const {
    // Both are in hundredths of a second since the agent started. The test keeps the unsigned
    // subtraction from wrapping when lastChange is the later one, and 0 is returned then.
    if (itsCurrStats.lastChange < itsCurrStats.sysUpTime) return itsCurrStats.sysUpTime - itsCurrStats.lastChange;
    return 0;
}

XDateTime RLinkTraffic::GetTimeWhenStatusLastChanged() const {
    if (!itsTimeStatsUpdated.IsValid()) return XDateTime();
    // The agent's clock is turned into ours by counting back from the time of the sample: with
    // sysUpTime 500000 and lastChange 440000 the change lies 60000 / 100 = 600 seconds before it.
    return XDateTime(itsTimeStatsUpdated.GetSeconds() - GetTimeSinceLastChange() / 100);
}

namespace {

// The fields of one direction of a sample.
struct DirectionFields {
    // Pointers to members let GetDirection run the same code for both directions.
    UInt32 LinkTrafficStats::*octetsLo;
    UInt32 LinkTrafficStats::*octetsHi;
    UInt32 LinkTrafficStats::*ucast;
    UInt32 LinkTrafficStats::*multicast;
    UInt32 LinkTrafficStats::*broadcast;
    UInt32 LinkTrafficStats::*errors;
    UInt32 LinkTrafficStats::*discards;
};

// The entries are matched by position and all have the same type, so the compiler does not notice
// two that are swapped. Keep them in the order of DirectionFields.
constexpr DirectionFields kInFields{&LinkTrafficStats::inOctetsLo,      &LinkTrafficStats::inOctetsHi,
                                    &LinkTrafficStats::inUcastPkts,     &LinkTrafficStats::inMulticastPkts,
                                    &LinkTrafficStats::inBroadcastPkts, &LinkTrafficStats::inErrors,
                                    &LinkTrafficStats::inDiscards};
constexpr DirectionFields kOutFields{&LinkTrafficStats::outOctetsLo,      &LinkTrafficStats::outOctetsHi,
                                     &LinkTrafficStats::outUcastPkts,     &LinkTrafficStats::outMulticastPkts,
                                     &LinkTrafficStats::outBroadcastPkts, &LinkTrafficStats::outErrors,
                                     &LinkTrafficStats::outDiscards};

}  // namespace

RLinkTraffic::Direction RLinkTraffic::GetDirection(Boolean in) const {
    const DirectionFields& f = in ? kInFields : kOutFields;
    auto diff = [this](UInt32 LinkTrafficStats::*field) {
        return UMIB::DiffCounters(itsCurrStats.*field, itsPrevStats.*field);
    };
    const UInt32 multicast = diff(f.multicast), broadcast = diff(f.broadcast);
    // Octets are returned as raw samples, because only the caller knows whether to subtract them
    // as 32 or 64 bits; the other counts are differences already. The packet count is unicast,
    // multicast and broadcast together, without errors and discards. The values are matched to
    // Direction's members by position.
    return {itsCurrStats.*f.octetsLo,
            itsCurrStats.*f.octetsHi,
            itsPrevStats.*f.octetsLo,
            itsPrevStats.*f.octetsHi,
            diff(f.ucast) + multicast + broadcast,
            multicast,
            broadcast,
            diff(f.errors),
            diff(f.discards)};
}

RRatePerSec RLinkTraffic::CalcRatePerSec32Bit(UInt32 cur, UInt32 prev, UInt8* status, UInt32 multiplier,
                                              Boolean millions) {
    // This comes before the StatsAvailable test because a stored rate needs no second sample; prev
    // is not used.
    if (IsNEDLink()) {
        SetStatus(status, kStatsGood);
        // The product needs 64 bits: 600,000,000 bytes times 8 is 4,800,000,000, more than 32 bits
        // hold, yet in millions it is just 4800.
        const UInt64 value = UInt64(cur) * multiplier;
        return StoredRate(millions ? value / kMillion : value);
    }
    if (!StatsAvailable()) {
        SetStatus(status, kStatsNone);
        return RRatePerSec();
    }
    SetStatus(status, UMIB::IsCounterWrapped(cur, prev) ? kStatsWrapped : kStatsGood);
    UInt32 diff = UMIB::DiffCounters(cur, prev);
    // Whole millions are kept and the multiplier is applied afterwards: a difference of 25,600,000
    // bytes goes on as 25.
    if (millions) diff /= kMillion;
    return RRatePerSec(diff, GetSamplePeriodSeconds(), multiplier);
}

// There is no branch for stored rates here, since GetByteRate sends those links to the 32-bit
// version.
RRatePerSec RLinkTraffic::CalcRatePerSec64Bit(UInt64 cur, UInt64 prev, UInt8* status, UInt32 multiplier,
                                              Boolean millions) {
    if (!StatsAvailable()) {
        SetStatus(status, kStatsNone);
        return RRatePerSec();
    }
    UInt64 diff = UMIB::DiffCounters64(cur, prev);
    if (millions) diff /= kMillion;
    bool tooBig = false;
    const RRatePerSec rate(&diff, GetSamplePeriodSeconds(), multiplier, &tooBig);
    // Set after the rate is built, because the constructor is what fills in tooBig. A wrapped
    // counter takes precedence over a rate that is too big.
    SetStatus(status, UMIB::IsCounter64Wrapped(cur, prev) ? kStatsWrapped : tooBig ? kStatsTooBig : kStatsGood);
    return rate;
}

RRatePerSec RLinkTraffic::GetByteRate(Boolean in, UInt8* status, UInt32 multiplier, Boolean millions) {
    const Direction d = GetDirection(in);
    // A CAMar link's stored rate is 32 bits whatever its counters.
    if (itsHas64BitCounters && !IsNEDLink())
        return CalcRatePerSec64Bit(Join(d.curOctetsHi, d.curOctetsLo), Join(d.prevOctetsHi, d.prevOctetsLo), status,
                                   multiplier, millions);
    // Only the low halves are used here, which is the whole count for 32-bit samples and stored
    // rates.
    return CalcRatePerSec32Bit(d.curOctetsLo, d.prevOctetsLo, status, multiplier, millions);
}

// These eight differ only in their arguments: a multiplier of 8 turns bytes into bits, and the
// last argument asks for millions.
RRatePerSec RLinkTraffic::GetInBytes(UInt8* status) { return GetByteRate(true, status, 1, false); }
RRatePerSec RLinkTraffic::GetOutBytes(UInt8* status) { return GetByteRate(false, status, 1, false); }
RRatePerSec RLinkTraffic::GetInBits(UInt8* status) { return GetByteRate(true, status, 8, false); }
RRatePerSec RLinkTraffic::GetOutBits(UInt8* status) { return GetByteRate(false, status, 8, false); }
RRatePerSec RLinkTraffic::GetInMBytes(UInt8* status) { return GetByteRate(true, status, 1, true); }
RRatePerSec RLinkTraffic::GetOutMBytes(UInt8* status) { return GetByteRate(false, status, 1, true); }
RRatePerSec RLinkTraffic::GetInMBits(UInt8* status) { return GetByteRate(true, status, 8, true); }
RRatePerSec RLinkTraffic::GetOutMBits(UInt8* status) { return GetByteRate(false, status, 8, true); }

RRatePerSec RLinkTraffic::GetPktRate(Boolean in) {
    // NEDSetInTraffic and NEDSetOutTraffic keep the packet rate in the unicast fields.
    if (IsNEDLink()) return StoredRate(in ? itsCurrStats.inUcastPkts : itsCurrStats.outUcastPkts);
    if (!StatsAvailable()) return RRatePerSec();
    return RRatePerSec(GetDirection(in).packets, GetSamplePeriodSeconds());
}

RRatePerSec RLinkTraffic::GetInPkts() { return GetPktRate(true); }
RRatePerSec RLinkTraffic::GetOutPkts() { return GetPktRate(false); }

// nedValue is a finished count per minute and diff the change between the samples; the kind of
// link decides which is used, and the other is ignored.
RRatePerMin RLinkTraffic::GetPerMinute(UInt32 nedValue, UInt32 diff) {
    // Over 60 seconds a count per minute is the count itself.
    if (IsNEDLink()) return RRatePerMin(nedValue, 60.0);
    if (!StatsAvailable()) return RRatePerMin();
    return RRatePerMin(diff, GetSamplePeriodSeconds());
}

RRatePerMin RLinkTraffic::GetInErrs() { return GetPerMinute(itsCurrStats.inErrors, GetDirection(true).errors); }
RRatePerMin RLinkTraffic::GetOutErrs() { return GetPerMinute(itsCurrStats.outErrors, GetDirection(false).errors); }
// Discards pass 0 for a stored value, because on those links inDiscards holds the busy percentage
// set by NEDSetPercentBusy.
RRatePerMin RLinkTraffic::GetInDiscards() { return GetPerMinute(0, GetDirection(true).discards); }
RRatePerMin RLinkTraffic::GetOutDiscards() { return GetPerMinute(0, GetDirection(false).discards); }

RPercent RLinkTraffic::GetErrPercent(Boolean in) {
    if (!StatsAvailable()) return RPercent();
    const Direction d = GetDirection(in);
    // Ignored errors or discards leave both the part and the whole. With 90 packets, 6 errors and
    // 4 discards the result is 10 of 100; when discards are ignored it is 6 of 96.
    const UInt32 e = IgnoreErrors() ? 0 : d.errors;
    const UInt32 x = IgnoreDiscards() ? 0 : d.discards;
    return RPercent(e + x, d.packets + e + x, 1, 1);
}

RPercent RLinkTraffic::GetInErrPercent() { return GetErrPercent(true); }
RPercent RLinkTraffic::GetOutErrPercent() { return GetErrPercent(false); }

// field selects the multicast or broadcast count. The whole is the packet count alone, without
// errors and discards.
RPercent RLinkTraffic::GetShare(UInt32 Direction::*field, Boolean in) {
    if (!StatsAvailable()) return RPercent();
    const Direction d = GetDirection(in);
    return RPercent(d.*field, d.packets, 1, 1);
}

RPercent RLinkTraffic::GetInMulticastPercent() { return GetShare(&Direction::multicast, true); }
RPercent RLinkTraffic::GetOutMulticastPercent() { return GetShare(&Direction::multicast, false); }
RPercent RLinkTraffic::GetInBroadcastPercent() { return GetShare(&Direction::broadcast, true); }
RPercent RLinkTraffic::GetOutBroadcastPercent() { return GetShare(&Direction::broadcast, false); }

double RLinkTraffic::GetGoodFraction(Boolean in) {
    const Direction d = GetDirection(in);
    const UInt32 e = IgnoreErrors() ? 0 : d.errors;
    const UInt32 x = IgnoreDiscards() ? 0 : d.discards;
    const UInt32 sum = d.packets + e + x;
    // A direction without traffic counts as fully good, which avoids 0 / 0 and leaves the product
    // in GetErrorPercent unchanged.
    return sum == 0 ? 1.0 : double(d.packets) / double(sum);
}

RPercent RLinkTraffic::GetErrorPercent() {
    if (!StatsAvailable()) return RPercent();
    // Combines the directions as if a packet had to get through both: good fractions of 0.9 and
    // 0.8 give 0.72, an error of 28 percent and not the sum of 30.
    return RPercent(RPercentFloat(1.0 - GetGoodFraction(true) * GetGoodFraction(false)));
}

RPercent RLinkTraffic::GetUtil(UInt32 bytesPerSec) {
    // The 8 turns bytes into bits, and the speed of a high-speed link is in millions. So
    // 12,500,000 bytes per second at speed 1000 is 100 million of 1000 million bits, or 10
    // percent.
    return RPercent(bytesPerSec, GetSpeed(), 8, HasHighSpeedLink() ? kMillion : 1);
}

// A direction without a rate counts as 0, so the caller needs the status, which joins the bits of
// both directions, to tell an idle link from one without data.
RPercent RLinkTraffic::GetUtilization(UInt8* status) {
    UInt8 s1 = kStatsGood, s2 = kStatsGood;
    const RRatePerSec in = GetInBytes(&s1), out = GetOutBytes(&s2);
    const UInt32 inValue = in.IsAvailable() ? in.GetValue() : 0;
    const UInt32 outValue = out.IsAvailable() ? out.GetValue() : 0;
    SetStatus(status, s1 | s2);
    // With full duplex each direction has the whole speed to itself, so the busier one counts;
    // otherwise they share it. Rates of 3,000,000 and 2,000,000 give 3,000,000 or 5,000,000.
    return GetUtil(IsFullDuplex() ? std::max(inValue, outValue) : inValue + outValue);
}

RPercent RLinkTraffic::GetInUtil() {
    const RRatePerSec in = GetInBytes();
    return GetUtil(in.IsAvailable() ? in.GetValue() : 0);
}

RPercent RLinkTraffic::GetOutUtil() {
    const RRatePerSec out = GetOutBytes();
    return GetUtil(out.IsAvailable() ? out.GetValue() : 0);
}

// 0 can mean no traffic or no statistics; the two look the same to the caller.
UInt32 RLinkTraffic::Total(UInt32 Direction::*field, Boolean in) const {
    return StatsAvailable() ? GetDirection(in).*field : 0;
}

UInt32 RLinkTraffic::GetInTotalPacketsNoErr() { return Total(&Direction::packets, true); }
UInt32 RLinkTraffic::GetOutTotalPacketsNoErr() { return Total(&Direction::packets, false); }
UInt32 RLinkTraffic::GetInTotalErrors() { return Total(&Direction::errors, true); }
UInt32 RLinkTraffic::GetInTotalDiscards() { return Total(&Direction::discards, true); }
UInt32 RLinkTraffic::GetOutTotalErrors() { return Total(&Direction::errors, false); }
UInt32 RLinkTraffic::GetOutTotalDiscards() { return Total(&Direction::discards, false); }

UInt32 RLinkTraffic::GetTotalBytes(Boolean in) {
    if (!StatsAvailable()) return 0;
    const Direction d = GetDirection(in);
    // The result has 32 bits even for 64-bit counters: a difference of 5,000,000,000 comes back as
    // 705,032,704.
    if (itsHas64BitCounters)
        return UInt32(UMIB::DiffCounters64(Join(d.curOctetsHi, d.curOctetsLo), Join(d.prevOctetsHi, d.prevOctetsLo)));
    return UMIB::DiffCounters(d.curOctetsLo, d.prevOctetsLo);
}

UInt32 RLinkTraffic::GetInTotalBytes() { return GetTotalBytes(true); }
UInt32 RLinkTraffic::GetOutTotalBytes() { return GetTotalBytes(false); }

// These values are rates, packets and bytes per second and errors per minute, and not running
// counters. The previous sample and the time of the update are left alone.
void RLinkTraffic::NEDSetInTraffic(UInt32 pkts, UInt32 bytes, UInt32 errs) {
    itsCurrStats.inUcastPkts = pkts;
    itsCurrStats.inOctetsLo = bytes;
    itsCurrStats.inErrors = errs;
}

void RLinkTraffic::NEDSetOutTraffic(UInt32 pkts, UInt32 bytes, UInt32 errs) {
    itsCurrStats.outUcastPkts = pkts;
    itsCurrStats.outOctetsLo = bytes;
    itsCurrStats.outErrors = errs;
}

void RLinkTraffic::NEDSetPercentBusy(UInt16 percent) {
    // The percentage borrows the inDiscards field, so code that reads discards must not take it
    // for a packet count on these links.
    itsCurrStats.inDiscards = percent;
    if (GetType() == kNEDLocalTalkType) PassPercentBusyToNetwork(percent);
}
