// The statistics of one device: reply and loss counts, the up, down and
// unknown status with the seconds spent in each, the reported uptime and
// the ten most recent outages (newest first; a pair whose down time is 0
// is empty). Embedded by value in every device; all times are dates
// (XDateTime) except the uptime's recording tick.
//
// A status change adds the time spent in the old status to its total;
// only a change from DOWN to UP saves an outage. Nothing here fails.
#pragma once

#include "RPercent.h"
#include "XDateTime.h"

enum : SInt16 { kNodeUp = 1, kNodeDown = 2, kNodeUnknown = 3 };

class RNodeStats {
public:
    enum : SInt16 { kMaxOutages = 10 };

    // Everything 0, then ResetStats.
    RNodeStats();

    // A new start: UNKNOWN from now, every counter, total and outage 0.
    void ResetStats();
    // The user's reset: counters and totals from now; the status, the
    // round-trip and uptime fields and the outages stay.
    void ResetPktStats();

    void SetStatusUP();
    void SetStatusDOWN();
    void SetStatusUNKNOWN();
    void CountResponse();
    void CountLostResponse();
    void CountStatusLevelChange() { itsTimeLastStatusChange = XDateTime(XDateTime::kNow); }
    void UpdateRoundTripTime(UInt32 ms) { itsRoundTripTime = ms; }
    // The discrepancy in seconds between the time gone by since the last
    // report and the uptime it claims (0 within tolerance); records the
    // report.
    UInt16 ValidateSysUpTime(UInt32 hundredths);

    UInt32 GetRecentLossCount() const { return itsRecentLosses & 0x7FFFFFFF; }
    UInt32 GetTotalSecondsDown() const;
    UInt32 GetTotalSecondsUp() const;
    UInt32 GetTotalSecondsUnknown() const;
    RPercent GetPercentLoss() const;
    RPercent GetAvailability() const;
    RPercent GetMonitorability() const;
    SInt16 GetRecentOutageCount() const;
    // n from 1 (the newest); false, with both dates 0, beyond the last.
    Boolean GetNthRecentOutage(SInt16 n, XDateTime* down, XDateTime* up) const;
    // "UP", "DOWN", "Unknown", else empty.
    static void GetNameOfStatus(SInt16 status, unsigned char* out);

    XDateTime itsTimeStartMonitor;
    XDateTime itsTimeLastChanged;
    UInt32 itsRoundTripTime = 0;
    UInt32 itsPktsSent = 0;
    UInt32 itsPktsReceived = 0;
    UInt32 itsPktsLost = 0;
    // Low 31 bits: losses in the current or last run; top bit: a reply came
    // after that run.
    UInt32 itsRecentLosses = 0;
    XDateTime itsTimeFirstRecentLoss;
    UInt32 itsSecondsDown = 0;
    UInt32 itsSecondsUp = 0;
    UInt32 itsSecondsUnknown = 0;
    XDateTime itsTimeLastDown;
    XDateTime itsTimeLastUp;
    XDateTime itsTimeLastUnknown;
    UInt32 itsSysUpTime = 0;
    UInt32 itsSysUpTimeTick = 0;
    XDateTime itsTimeLastReboot;
    XDateTime itsTimeLastStatusChange;
    SInt16 itsStatus = kNodeUnknown;
    SInt16 itsPrevStatus = kNodeUnknown;
    XDateTime itsOutages[kMaxOutages][2];

private:
    void ChangeStatus(SInt16 status);
    UInt32 TotalSince(UInt32 seconds, SInt16 status, XDateTime since) const;
};
