// Calendar times, tick counts and fine clocks.
//
// An XDateTime is an unsigned count of seconds since 1970-01-01 00:00:00
// UTC (good until 2106). 0 means "not set"; built from 0xFFFFFFFF it takes
// the current time. Calendar fields are always local time, converted for
// each value, so a date on the other side of a daylight-saving change shows
// its own offset.
//
// Deadlines are counted in ticks (sixtieths of a second) from a monotonic
// clock. The 32-bit tick count wraps after about 2.27 years; compare
// deadlines with RTickCount::IsPast, never with a plain "<".
#pragma once

#include "XTypes.h"

Boolean IsLeapYear(int year);
int DaysInMonth(int month, int year);

// Broken-down local (or UTC) calendar time.
struct XDateTimeRecord {
    SInt16 year;       // full year, e.g. 2003
    SInt16 month;      // 1 = January
    SInt16 day;        // 1..31
    SInt16 hour;       // 0..23
    SInt16 minute;     // 0..59
    SInt16 second;     // 0..59
    SInt16 dayOfWeek;  // 1 = Sunday ... 7 = Saturday

    // Each text form replaces `text` (a Str255) with its result.
    void GetString_MD(unsigned char* text) const;
    void GetString_DayMD(unsigned char* text) const;
    void GetString_HMM(unsigned char* text) const;

    // One calendar day back or forward; the time of day is untouched.
    void SetDayBefore();
    void SetDayAfter();
};

class XDateTime {
public:
    enum RoundDirection { kRoundDown = 0, kRoundUp = 1 };
    static constexpr UInt32 kNow = 0xFFFFFFFF;

    XDateTime() : itsUnixTime(0) {}
    explicit XDateTime(UInt32 seconds) : itsUnixTime(seconds == kNow ? GetUnixDateTime() : seconds) {}
    // Keeps XDateTime(0) and other literals from meaning a record pointer.
    explicit XDateTime(int seconds) : XDateTime(static_cast<UInt32>(seconds)) {}
    explicit XDateTime(const XDateTimeRecord* rec) : itsUnixTime(0) { SetDateTimeRecord(rec); }
    XDateTime(SInt16 month, SInt16 day, SInt16 year) : itsUnixTime(0) { SetMonthDayYear(month, day, year); }

    // The stored count, as written to files and read back with XDateTime(n).
    UInt32 GetSeconds() const { return itsUnixTime; }
    Boolean IsValid() const { return itsUnixTime != 0; }

    static UInt32 GetUnixDateTime();

    void GetDateTimeRecord(XDateTimeRecord* rec) const;
    void GetDateTimeRecordUTC(XDateTimeRecord* rec) const;
    // Fields beyond their range carry into the next larger unit (minute 60,
    // day 32 ...). A record the system cannot convert, or one outside the
    // range of the count, leaves the value invalid (0).
    void SetDateTimeRecord(const XDateTimeRecord* rec);
    void SetMonthDayYear(SInt16 month, SInt16 day, SInt16 year);

    UInt32 GetSecondsSince() const;
    UInt32 DifferenceInSeconds(XDateTime other) const;
    SInt32 DifferenceInSecondsSigned(XDateTime dt) const;
    UInt32 DifferenceInDays(XDateTime other) const;
    static SInt32 Compare(XDateTime a, XDateTime b);

    // Seconds by which local time is ahead of UTC now (negative west of
    // Greenwich), daylight saving included.
    static SInt32 GetUTCDifference();
    static Boolean IsMonthBeforeDay();

    void RoundDate(UInt32 period, RoundDirection direction);

    // "1 day, 2 hours": at most maxParts units, largest first.
    static void ElapsedSecondsToString(UInt32 seconds, unsigned char* text, int maxParts);

    // Text forms; each replaces `text` (a Str255) with its result.
    void GetString_IUDate(unsigned char* text) const;
    void GetString_IUAbrevDate(unsigned char* text) const;
    void GetString_IUTime(unsigned char* text) const;
    void GetString_IUAbrevTime(unsigned char* text) const;
    void GetString_IUAbrevDate_IUAbrevTime(unsigned char* text) const;

    void GetString_MMDDYY(unsigned char* text) const;
    void GetString_MD(unsigned char* text) const;
    void GetString_DayMD(unsigned char* text) const;
    void GetString_MonthDD(unsigned char* text) const;
    void GetString_DayMonthDD(unsigned char* text) const;
    void GetString_MMDD(unsigned char* text) const;
    void GetString_HMM(unsigned char* text) const;
    void GetString_HHMM(unsigned char* text) const;
    void GetString_HHMMSS(unsigned char* text) const;
    void GetString_MonthDD_HHMMSS(unsigned char* text) const;
    void GetString_MMDD_HHMMSS(unsigned char* text) const;
    void GetString_YYYYMMDD(unsigned char* text) const;
    void GetString_YYYYMMDDHHMM(unsigned char* text) const;
    void GetString_YYMMDDHHMM(unsigned char* text) const;
    void GetString_YYMMDDHHMM_UTC(unsigned char* text) const;
    void GetString_RFC822(unsigned char* text) const;
    void GetString_GMT(unsigned char* text) const;

private:
    // Seconds by which local time is ahead of UTC at this value.
    SInt32 GetUTCDifferenceAt() const;

    UInt32 itsUnixTime;
};

// ---------------------------------------------------------------------------
// Ticks

// The source of the tick count: nanoseconds from a clock that never goes
// back (CLOCK_MONOTONIC unless replaced).
typedef UInt64 (*XTickClock)();
UInt64 XMonotonicNanoseconds();
// Replaces the clock (nullptr: the monotonic clock again) and starts the
// tick count afresh at 0 on the next read. Returns the previous clock.
// Meant for tests.
XTickClock XSetTickClock(XTickClock clock);

// Ticks since the first call, from the clock alone.
UInt32 MyMachTime();
// The tick count; it never goes back, apart from the wrap after 2^32 ticks.
UInt32 XTickCount();
// Nanoseconds of the tick clock from now until the tick count reaches
// `tick` (0 when it has); a tick behind the count by up to 2^31 ticks has
// been reached.
UInt64 XNanosecondsUntilTick(UInt32 tick);
void MyMicroSleep(UInt64 microseconds);
void XDelay(UInt32 ticks);
// Gives the processor away for about a millisecond; there are no events to
// report, so the result is always false.
Boolean XYieldProcessor();

class RTickCount {
public:
    static UInt32 GetCurrentTickCount() { return XTickCount(); }
    // True once the tick count has gone beyond `tick`; a deadline equal to
    // the current tick is not yet past. Correct across the wrap for
    // deadlines within about 414 days; a deadline of 0 ("never set") is
    // always past.
    static Boolean IsPast(UInt32 tick);
};

// Seconds and microseconds of the time of day, or of a received packet.
// Both words 0 is invalid.
struct XTimeStamp {
    UInt32 seconds = 0;
    UInt32 microseconds = 0;

    Boolean IsValid() const { return seconds != 0 || microseconds != 0; }
    void SetInvalid() { seconds = microseconds = 0; }
    // The time of day now (gettimeofday).
    void SetCurrentTime();
    // Unsigned 32-bit arithmetic: wraps after 4294 seconds.
    UInt32 MicrosecondsSince(const XTimeStamp& earlier) const;
    UInt32 MillisecondsSince(const XTimeStamp& earlier) const;
};

class RMicroseconds {
public:
    // A monotonic microsecond counter.
    static UInt64 GetCurrentMicroseconds();
};

// Measures elapsed time in milliseconds; keeps the total while stopped.
class RTimer {
public:
    void Start();
    void Stop();
    UInt32 GetElapsedMilliseconds() const;

private:
    XTimeStamp itsStart;
    UInt32 itsElapsed = 0;
};
