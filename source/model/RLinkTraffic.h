// The traffic figures of one link (one interface of a device): the last
// two samples of its interface counters and the rates, percentages,
// utilization and totals computed from them on demand.
//
// The link derives from this class and answers the hooks below (its type,
// speed, duplex and high-speed setting, the device's ignore-errors and
// ignore-discards options, and where a busy percentage goes). The samples
// are plain values and own nothing.
//
// A sample is taken from the SNMP counter records (UpdateCounters) or set
// directly. Figures exist from the second sample on: before that a rate is
// "not available" (0xFFFFFFFF), a percentage and a total 0, and the status
// byte kStatsNone. A counter below its previous value has wrapped (status
// kStatsWrapped, the difference taken modulo 2^32 or 2^64); a device
// restart looks just like that and is not treated apart. A 64-bit rate that
// does not fit 32 bits keeps its lower 32 bits with status kStatsTooBig.
//
// CAMar links (negative type) store rates, not counters: octets and
// unicast packets per second and errors per minute in the current sample,
// and the busy percentage in the in-discards field.
#pragma once

#include "RPercent.h"
#include "RRatePerSec.h"
#include "XDateTime.h"
#include "XTypes.h"

struct MIBInterfaceCounts;
struct MIBExtInterfaceCounts;

// One sample: 16 unsigned 32-bit fields, 64 bytes.
struct LinkTrafficStats {
    UInt32 inOctetsLo;
    UInt32 inOctetsHi;  // 64-bit counters only
    UInt32 inUcastPkts;
    UInt32 inMulticastPkts;  // the non-unicast counter without the extension table
    UInt32 inBroadcastPkts;  // 0 without the extension table
    UInt32 inErrors;
    UInt32 inDiscards;  // a CAMar link's busy percentage in the low 16 bits
    UInt32 outOctetsLo;
    UInt32 outOctetsHi;
    UInt32 outUcastPkts;
    UInt32 outMulticastPkts;
    UInt32 outBroadcastPkts;
    UInt32 outErrors;
    UInt32 outDiscards;
    UInt32 sysUpTime;   // the device's uptime at the sample, hundredths
    UInt32 lastChange;  // the uptime at the interface's last status change
};
static_assert(sizeof(LinkTrafficStats) == 64);

class RLinkTraffic {
public:
    // The status byte of the byte, bit and utilization figures.
    enum : UInt8 { kStatsGood = 0, kStatsNone = 1, kStatsWrapped = 2, kStatsTooBig = 3 };
    // A CAMar LocalTalk link passes its busy percentage to its network.
    enum : SInt16 { kNEDLocalTalkType = -2 };

    // Hooks the link answers.
    virtual SInt16 GetType() = 0;
    // Bits per second, or megabits per second on a high-speed link.
    virtual UInt32 GetSpeed() = 0;
    virtual Boolean IsFullDuplex() = 0;
    virtual Boolean HasHighSpeedLink() = 0;
    virtual Boolean IgnoreErrors() = 0;
    virtual Boolean IgnoreDiscards() = 0;

    // Samples. Each update makes the current sample the previous one.
    void UpdateCounters(const MIBInterfaceCounts* data);
    void UpdateCounters(const MIBExtInterfaceCounts* data);
    void SetCurrStats(const LinkTrafficStats& stats);
    void SetPrevStats(const LinkTrafficStats& stats) { itsPrevStats = stats; }
    void GetCurrStats(LinkTrafficStats* stats) const { *stats = itsCurrStats; }
    void GetPrevStats(LinkTrafficStats* stats) const { *stats = itsPrevStats; }
    // Figures are unavailable again until two new samples arrived.
    void ClearTrafficStats();

    // Separate multicast and broadcast counters (the extension table).
    Boolean HasIfGroup() const { return itsHasIfGroup; }
    void SetHasIfGroup(Boolean on) { itsHasIfGroup = on; }
    Boolean Has64BitCounters() const { return itsHas64BitCounters; }
    void SetHas64BitCounters(Boolean on) { itsHas64BitCounters = on; }

    Boolean StatsAvailable() const { return itsPrevStats.sysUpTime != 0; }
    // Hundredths of a second, an unsigned 32-bit difference.
    UInt32 GetSamplePeriod() const { return itsCurrStats.sysUpTime - itsPrevStats.sysUpTime; }
    double GetSamplePeriodSeconds() const { return GetSamplePeriod() / 100.0; }
    // 0 when never updated.
    XDateTime GetTimeWhenStatsUpdated() const { return itsTimeStatsUpdated; }
    // Hundredths since the interface's last status change; 0 when that
    // change is not before the sample.
    UInt32 GetTimeSinceLastChange() const;
    XDateTime GetTimeWhenStatusLastChanged() const;

    // Rates. status (may be NULL) receives the status byte.
    RRatePerSec GetInPkts();
    RRatePerSec GetOutPkts();
    RRatePerSec GetInBytes(UInt8* status = nullptr);
    RRatePerSec GetOutBytes(UInt8* status = nullptr);
    RRatePerSec GetInBits(UInt8* status = nullptr);
    RRatePerSec GetOutBits(UInt8* status = nullptr);
    // The same rates in millions: the difference is divided by 1,000,000
    // before the rate is formed.
    RRatePerSec GetInMBytes(UInt8* status = nullptr);
    RRatePerSec GetOutMBytes(UInt8* status = nullptr);
    RRatePerSec GetInMBits(UInt8* status = nullptr);
    RRatePerSec GetOutMBits(UInt8* status = nullptr);
    RRatePerMin GetInErrs();
    RRatePerMin GetOutErrs();
    RRatePerMin GetInDiscards();
    RRatePerMin GetOutDiscards();

    // Percentages; 0 without figures.
    RPercent GetInErrPercent();
    RPercent GetOutErrPercent();
    RPercent GetInMulticastPercent();
    RPercent GetOutMulticastPercent();
    RPercent GetInBroadcastPercent();
    RPercent GetOutBroadcastPercent();
    // The share of packets lost in either direction: (1 - gin x gout).
    RPercent GetErrorPercent();
    // The busier direction on a full-duplex link, both together otherwise,
    // against the speed.
    RPercent GetUtilization(UInt8* status = nullptr);
    RPercent GetInUtil();
    RPercent GetOutUtil();

    // Differences over the sample period; 0 without figures.
    UInt32 GetInTotalPacketsNoErr();
    UInt32 GetOutTotalPacketsNoErr();
    UInt32 GetTotalPacketsNoErr() { return GetInTotalPacketsNoErr() + GetOutTotalPacketsNoErr(); }
    // With 64-bit counters the lower 32 bits of the 64-bit difference.
    UInt32 GetInTotalBytes();
    UInt32 GetOutTotalBytes();
    UInt32 GetInTotalErrors();
    UInt32 GetInTotalDiscards();
    UInt32 GetOutTotalErrors();
    UInt32 GetOutTotalDiscards();

    // CAMar links: rates stored as they come.
    void NEDSetInTraffic(UInt32 pkts, UInt32 bytes, UInt32 errs);
    void NEDSetOutTraffic(UInt32 pkts, UInt32 bytes, UInt32 errs);
    void NEDSetPercentBusy(UInt16 percent);
    UInt16 NEDGetPercentBusy() const { return UInt16(itsCurrStats.inDiscards); }

protected:
    RLinkTraffic() = default;
    virtual ~RLinkTraffic() = default;

    // A LocalTalk CAMar link's busy percentage, for its network's
    // utilization. Nothing by default.
    virtual void PassPercentBusyToNetwork(UInt16 /*percent*/) {}

private:
    // One direction's counters of both samples.
    struct Direction {
        UInt32 curOctetsLo, curOctetsHi, prevOctetsLo, prevOctetsHi;
        UInt32 packets, multicast, broadcast, errors, discards;  // differences
    };
    Direction GetDirection(Boolean in) const;
    Boolean IsNEDLink() { return GetType() < 0; }

    RRatePerSec GetByteRate(Boolean in, UInt8* status, UInt32 multiplier, Boolean millions);
    RRatePerSec CalcRatePerSec32Bit(UInt32 cur, UInt32 prev, UInt8* status, UInt32 multiplier,
                                    Boolean millions);
    RRatePerSec CalcRatePerSec64Bit(UInt64 cur, UInt64 prev, UInt8* status, UInt32 multiplier,
                                    Boolean millions);
    RRatePerSec GetPktRate(Boolean in);
    RRatePerMin GetPerMinute(UInt32 nedValue, UInt32 diff);
    RPercent GetErrPercent(Boolean in);
    // The field's share of the direction's packets.
    RPercent GetShare(UInt32 Direction::*field, Boolean in);
    // Packets over packets, errors and discards of a direction (with the
    // ignore options), 1 when there were none.
    double GetGoodFraction(Boolean in);
    RPercent GetUtil(UInt32 bytesPerSec);
    UInt32 GetTotalBytes(Boolean in);
    UInt32 Total(UInt32 Direction::*field, Boolean in) const;

    LinkTrafficStats itsCurrStats{};
    LinkTrafficStats itsPrevStats{};
    XDateTime itsTimeStatsUpdated;
    Boolean itsHasIfGroup = false;
    Boolean itsHas64BitCounters = false;
};
