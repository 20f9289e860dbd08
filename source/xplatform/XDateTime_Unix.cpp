// The clock, the calendar conversions, the system's date and time texts,
// ticks and sleeps on Unix.
#include <sys/time.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "XDateClock.h"
#include "XDateTime.h"
#include "XPlatform.h"

namespace {

// Connects the date class to the C library's calendar and supplies tick counts, sleeps and
// elapsed-time measurement. Dates pass through localtime_r, gmtime_r and mktime, with years and
// months shifted between the library's origins and the record's. "Now" comes from a replaceable
// date clock, while ticks come from a separate replaceable nanosecond clock. The tick functions
// share a start reading, fixed on first use, and XTickCount also keeps the last tick it returned
// so that threads do not see the count step back.
void FillRecord(const struct tm& tmv, XDateTimeRecord* rec) {
    rec->year = static_cast<SInt16>(tmv.tm_year + 1900);
    rec->month = static_cast<SInt16>(tmv.tm_mon + 1);
    rec->day = static_cast<SInt16>(tmv.tm_mday);
    rec->hour = static_cast<SInt16>(tmv.tm_hour);
    rec->minute = static_cast<SInt16>(tmv.tm_min);
    rec->second = static_cast<SInt16>(tmv.tm_sec);
    rec->dayOfWeek = static_cast<SInt16>(tmv.tm_wday + 1);
}

// The local calendar of `seconds` through strftime, cut to 255 bytes.
void LocalStrftime(UInt32 seconds, const char* format, unsigned char* text) {
    time_t t = seconds;
    struct tm tmBuf;
    struct tm* localRec = localtime_r(&t, &tmBuf);
    XAssert(localRec);
    char buffer[256];
    // strftime returns 0 when the result does not fit, leaving the buffer's contents unspecified;
    // the zero length then yields an empty text.
    size_t len = strftime(buffer, sizeof buffer, format, localRec);
    if (len > 255) len = 255;
    memcpy(text + 1, buffer, len);
    text[0] = static_cast<unsigned char>(len);
}

void MyDateString(UInt32 seconds, bool abbreviated, unsigned char* text) {
    LocalStrftime(seconds, abbreviated ? "%a, %b %d, %Y" : "%A, %B %d, %Y", text);
}

// A twelve-hour clock, so five past midnight reads "12:05 AM" in the C locale.
void MyTimeString(UInt32 seconds, bool withSeconds, unsigned char* text) {
    LocalStrftime(seconds, withSeconds ? "%I:%M:%S %p" : "%I:%M %p", text);
}

}  // namespace

// ---------------------------------------------------------------------------
// XDateTime

namespace {
// A plain pointer without synchronisation, so it must be replaced while no other thread is asking
// for the time.
XDateClock gDateClock = nullptr;
}

XDateClock XSetDateClock(XDateClock clock) {
    XDateClock previous = gDateClock;
    gDateClock = clock;
    return previous;
}

UInt32 XDateTime::GetUnixDateTime() { return gDateClock ? gDateClock() : static_cast<UInt32>(time(nullptr)); }

// An unset value is not rejected: 0 converts to the local time of the 1970 epoch, so callers that
// care must test IsValid first.
void XDateTime::GetDateTimeRecord(XDateTimeRecord* rec) const {
    time_t t = itsUnixTime;
    struct tm tmBuf;
    struct tm* localRec = localtime_r(&t, &tmBuf);
    XAssert(localRec);
    FillRecord(*localRec, rec);
}

void XDateTime::GetDateTimeRecordUTC(XDateTimeRecord* rec) const {
    time_t t = itsUnixTime;
    struct tm tmBuf;
    struct tm* gmtRec = gmtime_r(&t, &tmBuf);
    XAssert(gmtRec);
    FillRecord(*gmtRec, rec);
}

void XDateTime::SetDateTimeRecord(const XDateTimeRecord* rec) {
    struct tm tmv;
    memset(&tmv, 0, sizeof tmv);
    tmv.tm_sec = rec->second;
    tmv.tm_min = rec->minute;
    tmv.tm_hour = rec->hour;
    tmv.tm_mday = rec->day;
    tmv.tm_mon = rec->month - 1;
    tmv.tm_year = rec->year - 1900;
    tmv.tm_wday = rec->dayOfWeek - 1;
    tmv.tm_isdst = -1;  // the system knows whether daylight saving applies
    // mktime carries fields beyond their range and works out the weekday itself. Its failure
    // value, -1, falls under the t <= 0 test below. The upper test needs a time_t wider than 32
    // bits, as kNow would otherwise turn into -1 and exclude valid dates.
    time_t t = mktime(&tmv);
    // Before 1970, past 2106 or unconvertible: no valid count exists. The
    // all-ones count is kept out too, as it would read back as "now".
    if (t <= 0 || t >= static_cast<time_t>(kNow))
        itsUnixTime = 0;
    else
        itsUnixTime = static_cast<UInt32>(t);
}

// A value in the future gives 0 instead of a huge unsigned difference. An unset value gives the
// whole time since 1970.
UInt32 XDateTime::GetSecondsSince() const {
    UInt32 now = GetUnixDateTime();
    return now > itsUnixTime ? now - itsUnixTime : 0;
}

UInt32 XDateTime::DifferenceInSeconds(XDateTime other) const {
    return itsUnixTime >= other.itsUnixTime ? itsUnixTime - other.itsUnixTime : other.itsUnixTime - itsUnixTime;
}

// Compares instead of subtracting, since a difference beyond 2^31 seconds would change sign in the
// result.
SInt32 XDateTime::Compare(XDateTime a, XDateTime b) {
    if (a.itsUnixTime < b.itsUnixTime) return -1;
    if (a.itsUnixTime > b.itsUnixTime) return 1;
    return 0;
}

SInt32 XDateTime::GetUTCDifference() {
    SInt32 difference = XDateTime(kNow).GetUTCDifferenceAt();
    if (gDebug) gDebug->Printf("XDateTime::GetUTCDifference = %ld\r", difference);
    return difference;
}

// tm_gmtoff already includes daylight saving at that moment and is positive east of Greenwich:
// five hours behind UTC gives -18000.
SInt32 XDateTime::GetUTCDifferenceAt() const {
    time_t t = itsUnixTime;
    struct tm tmBuf;
    struct tm* localRec = localtime_r(&t, &tmBuf);
    XAssert(localRec);
    return static_cast<SInt32>(localRec->tm_gmtoff);
}

// The order is fixed here and not taken from the locale.
Boolean XDateTime::IsMonthBeforeDay() { return TRUE; }

void XDateTime::GetString_IUDate(unsigned char* text) const { MyDateString(itsUnixTime, false, text); }

void XDateTime::GetString_IUAbrevDate(unsigned char* text) const { MyDateString(itsUnixTime, true, text); }

void XDateTime::GetString_IUTime(unsigned char* text) const { MyTimeString(itsUnixTime, true, text); }

void XDateTime::GetString_IUAbrevTime(unsigned char* text) const { MyTimeString(itsUnixTime, false, text); }

// ---------------------------------------------------------------------------
// Ticks

namespace {

constexpr UInt64 kNanosecondsPerSecond = 1000000000;
// All ones rather than 0, because a replaced clock may well start at 0.
constexpr UInt64 kTickStartUnset = ~UInt64(0);

std::atomic<XTickClock> sTickClock{XMonotonicNanoseconds};
std::atomic<UInt64> sTickStart{kTickStartUnset};
std::atomic<UInt32> sLastTick{0};

}  // namespace

UInt64 XMonotonicNanoseconds() {
    struct timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) XImpossible();
    return UInt64(ts.tv_sec) * kNanosecondsPerSecond + UInt64(ts.tv_nsec);
}

// Both resets are needed: an old start could lie above the new clock's readings, and an old last
// tick would hold XTickCount at its former value. The three stores are separate steps, so no other
// thread should be reading ticks meanwhile.
XTickClock XSetTickClock(XTickClock clock) {
    XTickClock previous = sTickClock.exchange(clock ? clock : XMonotonicNanoseconds);
    sTickStart.store(kTickStartUnset);
    sLastTick.store(0);
    return previous;
}

UInt32 MyMachTime() {
    XTickClock clock = sTickClock.load();
    UInt64 abs_start = sTickStart.load();
    if (abs_start == kTickStartUnset) {
        UInt64 first = clock();
        // Whoever sets the start first wins; the others take theirs.
        if (sTickStart.compare_exchange_strong(abs_start, first)) abs_start = first;
    }
    // Read after the start is known, so a monotonic clock cannot be below it.
    UInt64 machtime = clock();
    XAssert(machtime >= abs_start);
    // Whole seconds and the rest are converted apart, since multiplying all the nanoseconds by 60
    // would overflow after about 9.7 years. For 1.5 seconds this gives 60 + 30 = 90 ticks.
    UInt64 elapsed = machtime - abs_start;
    // Exact, and free of overflow for centuries.
    UInt64 ticks = elapsed / kNanosecondsPerSecond * 60 + elapsed % kNanosecondsPerSecond * 60 / kNanosecondsPerSecond;
    return static_cast<UInt32>(ticks);
}

// Follows the clock itself and not the last tick handed out. The count is kept in 64 bits, so a
// target beyond the 32-bit wrap still has a proper place in time.
UInt64 XNanosecondsUntilTick(UInt32 tick) {
    (void)MyMachTime();  // sets the start on a first read
    UInt64 elapsed = sTickClock.load()() - sTickStart.load();
    UInt64 current = elapsed / kNanosecondsPerSecond * 60 + elapsed % kNanosecondsPerSecond * 60 / kNanosecondsPerSecond;
    // The signed difference finds the nearer direction across the wrap: tick 5 seen from
    // 0xFFFFFFFE is 7 ahead. A tick 2^31 or more ahead therefore counts as reached.
    SInt32 ahead = SInt32(tick - UInt32(current));
    if (ahead <= 0) return 0;
    // The division below rounds up, because rounding down could wake the caller a nanosecond
    // before the count changes. Tick 1 falls at 16666667 ns, not 16666666.
    UInt64 target = current + UInt64(ahead);
    // The first nanosecond at which the count shows `target`.
    UInt64 at = target / 60 * kNanosecondsPerSecond + (target % 60 * kNanosecondsPerSecond + 59) / 60;
    return at > elapsed ? at - elapsed : 0;
}

// A thread whose clock reading is older than one already published returns the published tick
// instead.
UInt32 XTickCount() {
    UInt32 current = MyMachTime();
    UInt32 last = sLastTick.load();
    for (;;) {
        // Compared modulo 2^32, so the wrap after 2.27 years is forward.
        if (static_cast<SInt32>(current - last) < 0) {
            if (gDebug) gDebug->Printf("XTickCount: current=%lu < last=%lu\r", current, last);
            return last;
        }
        // On failure the exchange loads the newer value into `last`, so the loop compares again
        // before it tries to publish; a spurious failure merely repeats the step.
        if (sLastTick.compare_exchange_weak(last, current)) return current;
    }
}

void MyMicroSleep(UInt64 microseconds) {
    struct timespec request;
    // nanosleep requires the nanosecond part to stay below one second, hence the split: 2500000
    // microseconds become 2 s and 500000000 ns.
    request.tv_sec = static_cast<time_t>(microseconds / 1000000);
    request.tv_nsec = static_cast<long>(microseconds % 1000000 * 1000);
    struct timespec remaining;
    // A signal handler may interrupt the sleep; the rest is still slept.
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR) request = remaining;
}

void XDelay(UInt32 ticks) {
    if (ticks == 0) return;
    // Widened before multiplying, as 32 bits would overflow beyond 4294 ticks. The division rounds
    // down, so one tick asks for 16666 microseconds.
    MyMicroSleep(UInt64(ticks) * 1000000 / 60);
}

Boolean XYieldProcessor() {
    MyMicroSleep(1000);
    return FALSE;
}

Boolean RTickCount::IsPast(UInt32 tick) {
    UInt32 now = XTickCount();
    // 0 is what callers use for "due at once"; a deadline computed across
    // the wrap may land on it too, and is then at most one tick early.
    if (tick == 0) return now != 0;
    // Correct across the wrap: with a deadline of 0xFFFFFFF0 and a count of 5 the difference is
    // 21, hence past.
    return static_cast<SInt32>(now - tick) > 0;
}

// ---------------------------------------------------------------------------
// Fine clocks

void XTimeStamp::SetCurrentTime() {
    struct timeval tv;
    if (gettimeofday(&tv, nullptr) != 0) XImpossible();
    seconds = static_cast<UInt32>(tv.tv_sec);
    microseconds = static_cast<UInt32>(tv.tv_usec);
}

UInt32 XTimeStamp::MicrosecondsSince(const XTimeStamp& earlier) const {
    // The microsecond part may wrap below zero, and the sum puts it right modulo 2^32: from 10 s
    // 900000 to 11 s 100000 is 1000000 - 800000 = 200000.
    return (seconds - earlier.seconds) * 1000000u + (microseconds - earlier.microseconds);
}

UInt32 XTimeStamp::MillisecondsSince(const XTimeStamp& earlier) const { return MicrosecondsSince(earlier) / 1000; }

UInt64 RMicroseconds::GetCurrentMicroseconds() { return XMonotonicNanoseconds() / 1000; }

// Starting again discards the earlier total; time does not add up over several runs.
void RTimer::Start() {
    itsElapsed = 0;
    itsStart.SetCurrentTime();
}

void RTimer::Stop() {
    if (!itsStart.IsValid()) return;
    // Must come before the start is invalidated, because a valid start is what marks the timer as
    // running and what the elapsed time is measured from.
    itsElapsed = GetElapsedMilliseconds();
    itsStart.SetInvalid();
}

UInt32 RTimer::GetElapsedMilliseconds() const {
    // A stopped timer reports its kept total, and one never started reports 0.
    if (!itsStart.IsValid()) return itsElapsed;
    XTimeStamp now;
    now.SetCurrentTime();
    return now.MillisecondsSince(itsStart);
}
