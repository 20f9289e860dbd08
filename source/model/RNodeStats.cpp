/*
 * Keeps a device's status clock, its reply and loss counts, its outages and the check of its
 * reported uptime. Finished spans of time sit in three totals, one per status; the span still
 * running is added by TotalSince whenever a total is read, and ChangeStatus folds it in before it
 * switches. The percentages are formed from those totals on demand, so reading them alters
 * nothing.
 */
#include "RNodeStats.h"

#include <cmath>

#include "UString.h"
#include "XPlatform.h"

namespace {

constexpr UInt32 kRecentReplyBit = 0x80000000;

XDateTime Now() { return XDateTime(XDateTime::kNow); }

// Seconds from `from` to now; 0 when the clock stands before it.
UInt32 SecondsSince(XDateTime from) {
    // An empty date gives 0 rather than the whole span since the start of the calendar.
    if (!from.IsValid()) return 0;
    SInt32 d = Now().DifferenceInSecondsSigned(from);
    return d < 0 ? 0 : UInt32(d);
}

}  // namespace

RNodeStats::RNodeStats() { ResetStats(); }

void RNodeStats::ResetStats() {
    XDateTime now = Now();
    itsTimeStartMonitor = itsTimeLastChanged = itsTimeLastUnknown = itsTimeLastStatusChange = now;
    itsStatus = itsPrevStatus = kNodeUnknown;
    itsRoundTripTime = 0;
    itsPktsSent = itsPktsReceived = itsPktsLost = itsRecentLosses = 0;
    itsTimeFirstRecentLoss = XDateTime();
    itsSecondsDown = itsSecondsUp = itsSecondsUnknown = 0;
    itsTimeLastDown = itsTimeLastUp = XDateTime();
    itsSysUpTime = itsSysUpTimeTick = 0;
    itsTimeLastReboot = XDateTime();
    for (auto& outage : itsOutages) outage[0] = outage[1] = XDateTime();
}

void RNodeStats::ResetPktStats() {
    XDateTime now = Now();
    // The status survives this reset while the up and down dates are emptied below, so
    // itsTimeStartMonitor must be set here: it is the start TotalSince falls back on.
    itsTimeStartMonitor = itsTimeLastChanged = itsTimeLastUnknown = now;
    itsPktsSent = itsPktsReceived = itsPktsLost = itsRecentLosses = 0;
    itsTimeFirstRecentLoss = XDateTime();
    itsSecondsDown = itsSecondsUp = itsSecondsUnknown = 0;
    itsTimeLastDown = itsTimeLastUp = XDateTime();
}

// ---------------------------------------------------------------------------
// Status

void RNodeStats::ChangeStatus(SInt16 status) {
    XDateTime now = Now();
    // After the user's reset the status's own start is 0: it counts from
    // the reset.
    switch (itsStatus) {
        case kNodeUp:
            itsSecondsUp = TotalSince(itsSecondsUp, kNodeUp, itsTimeLastUp);
            break;
        case kNodeDown:
            itsSecondsDown = TotalSince(itsSecondsDown, kNodeDown, itsTimeLastDown);
            break;
        case kNodeUnknown:
            itsSecondsUnknown = TotalSince(itsSecondsUnknown, kNodeUnknown, itsTimeLastUnknown);
            break;
        default:
            break;
    }
    // Must follow the switch above, because TotalSince adds the running span only while itsStatus
    // still names the old status. With 500 seconds up so far and the last UP 60 seconds ago,
    // itsSecondsUp becomes 560 here.
    itsPrevStatus = itsStatus;
    itsStatus = status;
    if (status == kNodeUp) itsTimeLastUp = now;
    if (status == kNodeDown) itsTimeLastDown = now;
    if (status == kNodeUnknown) itsTimeLastUnknown = now;
}

void RNodeStats::SetStatusUP() {
    if (itsStatus == kNodeUp) return;
    Boolean wasDown = itsStatus == kNodeDown;
    XDateTime down = itsTimeLastDown;
    ChangeStatus(kNodeUp);
    if (!wasDown) return;
    // Shifts from the oldest pair towards the newest so that no pair is overwritten before it is
    // copied; the tenth drops out.
    for (SInt16 i = kMaxOutages - 1; i > 0; i--) {
        itsOutages[i][0] = itsOutages[i - 1][0];
        itsOutages[i][1] = itsOutages[i - 1][1];
    }
    itsOutages[0][0] = down;
    itsOutages[0][1] = itsTimeLastUp;
}

void RNodeStats::SetStatusDOWN() {
    if (itsStatus != kNodeDown) ChangeStatus(kNodeDown);
}

void RNodeStats::SetStatusUNKNOWN() {
    if (itsStatus != kNodeUnknown) ChangeStatus(kNodeUnknown);
}

void RNodeStats::GetNameOfStatus(SInt16 status, unsigned char* out) {
    const char* name = status == kNodeUp ? "UP" : status == kNodeDown ? "DOWN" : status == kNodeUnknown ? "Unknown" : "";
    UString::CopyCStringToP(name, out, 255);
}

// ---------------------------------------------------------------------------
// Counting

void RNodeStats::CountResponse() {
    itsPktsReceived += 1;
    // Only the top bit is set, so the length of the ended run stays readable. Three losses and a
    // reply give 0x80000003; the next loss clears that to 0 and counts to 1.
    itsRecentLosses |= kRecentReplyBit;
    itsTimeLastChanged = Now();
}

void RNodeStats::CountLostResponse() {
    itsPktsLost += 1;
    // A reply ended the last run of losses: this loss starts a new one.
    if (itsRecentLosses & kRecentReplyBit) itsRecentLosses = 0;
    itsRecentLosses += 1;
    if (itsRecentLosses == 1) itsTimeFirstRecentLoss = Now();
    itsTimeLastChanged = Now();
}

// ---------------------------------------------------------------------------
// Totals and percentages

UInt32 RNodeStats::TotalSince(UInt32 seconds, SInt16 status, XDateTime since) const {
    // A status that is not current has no running span, so its stored total is already complete.
    if (itsStatus != status) return seconds;
    return seconds + SecondsSince(since.IsValid() ? since : itsTimeStartMonitor);
}

UInt32 RNodeStats::GetTotalSecondsDown() const { return TotalSince(itsSecondsDown, kNodeDown, itsTimeLastDown); }
UInt32 RNodeStats::GetTotalSecondsUp() const { return TotalSince(itsSecondsUp, kNodeUp, itsTimeLastUp); }
UInt32 RNodeStats::GetTotalSecondsUnknown() const {
    return TotalSince(itsSecondsUnknown, kNodeUnknown, itsTimeLastUnknown);
}

RPercent RNodeStats::GetPercentLoss() const { return RPercent(itsPktsLost, itsPktsSent, 1, 1); }

RPercent RNodeStats::GetAvailability() const {
    UInt32 up = GetTotalSecondsUp();
    // Unknown time is left out of the base: 90 seconds up, 10 down and 100 unknown give 90 of 100
    // here, while GetMonitorability gives 100 of 200.
    return RPercent(up, up + GetTotalSecondsDown(), 1, 1);
}

RPercent RNodeStats::GetMonitorability() const {
    UInt32 known = GetTotalSecondsUp() + GetTotalSecondsDown();
    return RPercent(known, known + GetTotalSecondsUnknown(), 1, 1);
}

SInt16 RNodeStats::GetRecentOutageCount() const {
    SInt16 n = 0;
    while (n < kMaxOutages && itsOutages[n][0].IsValid()) n++;
    return n;
}

Boolean RNodeStats::GetNthRecentOutage(SInt16 n, XDateTime* down, XDateTime* up) const {
    Boolean found = n >= 1 && n <= GetRecentOutageCount();
    *down = found ? itsOutages[n - 1][0] : XDateTime();
    *up = found ? itsOutages[n - 1][1] : XDateTime();
    return found;
}

// ---------------------------------------------------------------------------
// Uptime

UInt16 RNodeStats::ValidateSysUpTime(UInt32 newUptime) {
    UInt16 result = 0;
    UInt32 tick = XTickCount();
    // A comparison needs an earlier report and its tick. After ResetStats both are 0, so the first
    // report is only recorded and the result is 0.
    if (newUptime != 0 && itsSysUpTime != 0 && itsSysUpTimeTick != 0) {
        // Ticks count 60 to the second; the unsigned difference stays right when the tick counter
        // wraps once.
        double elapsed = double(tick - itsSysUpTimeTick) / 60.0;
        double reported =
            (newUptime >= itsSysUpTime ? double(newUptime - itsSysUpTime) : double(itsSysUpTime - newUptime)) / 100.0;
        // The tolerance is lopsided. With 300 seconds elapsed, a reported advance may fall short
        // by less than 300 / 30 + 1 = 11 seconds, but may run ahead by less than 3.
        auto outside = [](double a, double b) { return a >= b ? a - b >= a / 30.0 + 1.0 : b - a >= 3.0; };
        if (outside(elapsed, reported)) {
            double difference = std::fabs(elapsed - reported);
            // Truncated to its low 16 bits, as the result is 16 bits wide.
            result = UInt16(UInt64(difference) & 0xFFFF);
            gDebug->Printf("sysUpTime difference: %g\r", difference);
            // A device counting tenths advances by 600 in 60 seconds, which reads as 6; times ten
            // it fits. This only adds a log line, and the result stays 54.
            if (!outside(elapsed, reported * 10.0)) gDebug->Printf("sysUpTime counted in .1 units.\r");
        }
    }
    // Recorded after the comparison, which needs the previous pair.
    itsSysUpTimeTick = tick;
    itsSysUpTime = newUptime;
    UInt32 now = Now().GetSeconds();
    UInt32 up = newUptime / 100;
    // The test keeps the unsigned subtraction from going below 0; an uptime reaching back to or
    // beyond the clock's zero gives an empty date.
    itsTimeLastReboot = up < now ? XDateTime(now - up) : XDateTime();
    return result;
}
