// The calendar arithmetic and the text forms of dates and times that do not
// depend on the platform's clock.
#include <climits>

#include "XDateTime.h"
#include "XPlatform.h"

namespace {

// Turns a stored count of seconds into short English texts and does calendar sums on broken-down
// dates. A text method usually fills a local XDateTimeRecord through GetDateTimeRecord, or its UTC
// twin, and formats the fields with Set, which replaces the target, or Append, which extends it.
// Changes run the other way: RoundDate and SetMonthDayYear prepare a record and hand it to
// SetDateTimeRecord, which carries fields beyond their range. Texts are Pascal strings with their
// length in the first byte, so a target needs room for 256 bytes.
const char* const kDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
// Indexed by month - 1. The names are fixed rather than taken from strftime, which follows the
// locale, because the RFC 822 and GMT forms require the English ones.
const char* const kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// February stands at its common-year length; DaysInMonth adds the leap day.
const int kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

struct ElapsedUnit {
    UInt32 seconds;
    const unsigned char* name;
};
// The order matters to ElapsedSecondsToString: largest first, so each unit divides what the one
// before left over, and the one-second unit last, so nothing remains.
const ElapsedUnit kElapsedUnits[] = {
    {86400, "day"_p}, {3600, "hour"_p}, {60, "minute"_p}, {1, "second"_p}};

template <typename... Args>
void Append(unsigned char* text, const char* format, const Args&... args) {
    UPrintf::Format(UPrintf::AppendToPString, text, format, args...);
}

template <typename... Args>
void Set(unsigned char* text, const char* format, const Args&... args) {
    // A zero length byte makes the text empty, so Append writes from its start. An argument must
    // therefore not point into `text` itself.
    text[0] = 0;
    Append(text, format, args...);
}

}  // namespace

// Century years are leap only when divisible by 400: 2000 is, 1900 is not, while 2004 passes on
// the plain rule of four.
Boolean IsLeapYear(int year) {
    if (year % 100 != 0) return year % 4 == 0;
    return year % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table; callers carry it into the next year before
// they ask.
int DaysInMonth(int mon, int year) {
    XAssert(mon >= 1 && mon <= 12);
    int days = kDaysInMonth[mon - 1];
    if (mon == 2 && IsLeapYear(year)) ++days;
    return days;
}

// ---------------------------------------------------------------------------
// XDateTimeRecord

void XDateTimeRecord::GetString_MD(unsigned char* text) const {
    if (XDateTime::IsMonthBeforeDay())
        Set(text, "%d/%d", month, day);
    else
        Set(text, "%d/%d", day, month);
}

void XDateTimeRecord::GetString_DayMD(unsigned char* text) const {
    // A record filled by hand must have its weekday set as well: a zero left there would index
    // before the first name.
    XAssert(dayOfWeek >= 1 && dayOfWeek <= 7);
    if (XDateTime::IsMonthBeforeDay())
        Set(text, "%s %d/%d", kDayNames[dayOfWeek - 1], month, day);
    else
        Set(text, "%s %d/%d", kDayNames[dayOfWeek - 1], day, month);
}

void XDateTimeRecord::GetString_HMM(unsigned char* text) const { Set(text, "%d:%2.2d", hour, minute); }

// Moves the weekday along with the date, so a record with consistent fields stays so without a
// trip through the system calendar.
void XDateTimeRecord::SetDayBefore() {
    dayOfWeek = dayOfWeek <= 1 ? 7 : dayOfWeek - 1;
    if (day > 1) {
        --day;
        return;
    }
    if (month <= 1) {
        month = 12;
        --year;
    } else {
        --month;
    }
    // Looked up after the month and year have moved, since the new day is the last of the earlier
    // month: 1 March 2004 becomes 29 February 2004, and 1 January becomes 31 December of the year
    // before.
    day = DaysInMonth(month, year);
}

void XDateTimeRecord::SetDayAfter() {
    dayOfWeek = dayOfWeek >= 7 ? 1 : dayOfWeek + 1;
    // The test is for equality, so the day must lie within its month on entry; a larger one would
    // just be counted up.
    if (day == DaysInMonth(month, year)) {
        day = 1;
        if (month >= 12) {
            month = 1;
            ++year;
        } else {
            ++month;
        }
    } else {
        ++day;
    }
}

// ---------------------------------------------------------------------------
// XDateTime: arithmetic

void XDateTime::SetMonthDayYear(SInt16 month, SInt16 day, SInt16 year) {
    // The zeroed time fields make the result local midnight. The weekday also stays zero, which
    // does no harm because mktime ignores it.
    XDateTimeRecord rec = {};
    rec.year = year;
    rec.month = month;
    rec.day = day;
    SetDateTimeRecord(&rec);
}

// Counts full periods of 24 hours in either direction, not calendar dates: from 23:00 to 01:00 the
// next day gives 0.
UInt32 XDateTime::DifferenceInDays(XDateTime other) const { return DifferenceInSeconds(other) / 86400; }

// Positive when this value is the later one. Both values must be set, and a lead must stay below
// 2^31 seconds (about 68 years) to pass the assertion.
SInt32 XDateTime::DifferenceInSecondsSigned(XDateTime dt) const {
    XAssert(IsValid());
    XAssert(dt.IsValid());
    if (itsUnixTime >= dt.itsUnixTime) {
        SInt32 val = static_cast<SInt32>(itsUnixTime - dt.itsUnixTime);
        XAssert(val >= 0);
        return val;
    }
    UInt32 behind = dt.itsUnixTime - itsUnixTime;
    // A lag this large cannot be negated within 32 signed bits, so it is held at the lowest value.
    if (behind >= 0x80000000u) return INT32_MIN;
    return -static_cast<SInt32>(behind);
}

// Works on local calendar fields, so hours and days begin where the local clock says. Rounding up
// goes to the next boundary even from an exact one: with a period of 900, both 14:30 and 14:37
// become 14:45.
void XDateTime::RoundDate(UInt32 period, RoundDirection direction) {
    XDateTimeRecord rec;
    GetDateTimeRecord(&rec);
    const bool up = direction == kRoundUp;
    rec.second = 0;
    if (period <= 60) {
        if (up) rec.minute += 1;
    } else if (period <= 1800) {
        // The period is widened to the next step that divides an hour evenly; 400 seconds, for
        // example, works in steps of 10 minutes.
        int step = period <= 300 ? 5 : period <= 600 ? 10 : period <= 900 ? 15 : 30;
        rec.minute -= rec.minute % step;
        if (up) rec.minute += step;
    } else if (period <= 3600) {
        rec.minute = 0;
        if (up) rec.hour += 1;
    } else {
        rec.minute = 0;
        rec.hour = 0;
        if (up) rec.day += 1;
    }
    // Converting back carries a minute of 60, an hour of 24 or a day past
    // the month's end into the next unit.
    SetDateTimeRecord(&rec);
}

// Cuts off smaller units instead of rounding: 93784 seconds is "1 day, 2 hours" with two parts and
// "1 day, 2 hours, 3 minutes, 4 seconds" with four. Zero gives "0 seconds", because the last unit
// is not skipped, and a maxParts of 0 leaves the text empty.
void XDateTime::ElapsedSecondsToString(UInt32 seconds, unsigned char* text, int maxParts) {
    text[0] = 0;
    UInt32 remaining = seconds;
    int parts = 0;
    const size_t unitCount = sizeof kElapsedUnits / sizeof kElapsedUnits[0];
    for (size_t i = 0; i < unitCount; ++i) {
        const ElapsedUnit& unit = kElapsedUnits[i];
        UInt32 n = remaining / unit.seconds;
        remaining -= n * unit.seconds;
        // Once a unit is written every smaller one follows.
        if (n == 0 && text[0] == 0 && i + 1 < unitCount) continue;
        // Units written as zero count towards the limit too, so 3600 seconds with two parts gives
        // "1 hour, 0 minutes".
        if (++parts > maxParts) return;
        if (text[0] != 0) Append(text, ", ");
        Append(text, "%lu %#s", n, unit.name);
        if (n != 1) Append(text, "s");
    }
}

// ---------------------------------------------------------------------------
// XDateTime: text forms

void XDateTime::GetString_IUAbrevDate_IUAbrevTime(unsigned char* text) const {
    GetString_IUAbrevDate(text);
    Str255 time;
    GetString_IUTime(time);
    // The length byte doubles as the index of the last character; an empty text has none. A date
    // that already ends in punctuation gets just a space, so no second comma follows it.
    unsigned char last = text[0] > 0 ? text[text[0]] : 0;
    if (last == ',' || last == '.' || last == ';')
        Append(text, " %#s", time);
    else
        Append(text, ", %#s", time);
}

void XDateTime::GetString_MMDDYY(unsigned char* text) const {
    XDateTimeRecord rec;
    GetDateTimeRecord(&rec);
    if (IsMonthBeforeDay())
        Set(text, "%d/%d/%2.2d", rec.month, rec.day, rec.year);
    else
        Set(text, "%d/%d/%2.2d", rec.day, rec.month, rec.year);
}

void XDateTime::GetString_MD(unsigned char* text) const {
    XDateTimeRecord rec;
    GetDateTimeRecord(&rec);
    rec.GetString_MD(text);
}

void XDateTime::GetString_DayMD(unsigned char* text) const {
    XDateTimeRecord rec;
    GetDateTimeRecord(&rec);
    rec.GetString_DayMD(text);
}

void XDateTime::GetString_MonthDD(unsigned char* text) const {
    XDateTimeRecord dateRec;
    GetDateTimeRecord(&dateRec);
    XAssert(dateRec.month >= 1 && dateRec.month <= 12);
    if (IsMonthBeforeDay())
        Set(text, "%s %2.2d", kMonthNames[dateRec.month - 1], dateRec.day);
    else
        Set(text, "%2.2d %s", dateRec.day, kMonthNames[dateRec.month - 1]);
}

void XDateTime::GetString_DayMonthDD(unsigned char* text) const {
    XDateTimeRecord dateRec;
    GetDateTimeRecord(&dateRec);
    XAssert(dateRec.month >= 1 && dateRec.month <= 12);
    const char* dayName = kDayNames[dateRec.dayOfWeek - 1];
    if (IsMonthBeforeDay())
        Set(text, "%s, %s %2.2d", dayName, kMonthNames[dateRec.month - 1], dateRec.day);
    else
        Set(text, "%s, %2.2d %s", dayName, dateRec.day, kMonthNames[dateRec.month - 1]);
}

void XDateTime::GetString_MMDD(unsigned char* text) const {
    XDateTimeRecord rec;
    GetDateTimeRecord(&rec);
    if (IsMonthBeforeDay())
        Set(text, "%2.2d/%2.2d", rec.month, rec.day);
    else
        Set(text, "%2.2d/%2.2d", rec.day, rec.month);
}

void XDateTime::GetString_HMM(unsigned char* text) const {
    XDateTimeRecord rec;
    GetDateTimeRecord(&rec);
    rec.GetString_HMM(text);
}

void XDateTime::GetString_HHMM(unsigned char* text) const {
    XDateTimeRecord rec;
    GetDateTimeRecord(&rec);
    Set(text, "%2.2d:%2.2d", rec.hour, rec.minute);
}

void XDateTime::GetString_HHMMSS(unsigned char* text) const {
    XDateTimeRecord rec;
    GetDateTimeRecord(&rec);
    Set(text, "%2.2d:%2.2d:%2.2d", rec.hour, rec.minute, rec.second);
}

void XDateTime::GetString_MonthDD_HHMMSS(unsigned char* text) const {
    // The time needs a buffer of its own, since GetString_HHMMSS replaces its target and would
    // wipe out the date already in `text`.
    Str255 time;
    GetString_MonthDD(text);
    GetString_HHMMSS(time);
    Append(text, ", %#s", time);
}

void XDateTime::GetString_MMDD_HHMMSS(unsigned char* text) const {
    Str255 time;
    GetString_MMDD(text);
    GetString_HHMMSS(time);
    Append(text, " %#s", time);
}

void XDateTime::GetString_YYYYMMDD(unsigned char* text) const {
    XDateTimeRecord rec;
    GetDateTimeRecord(&rec);
    Set(text, "%4.4d%2.2d%2.2d", rec.year, rec.month, rec.day);
}

void XDateTime::GetString_YYYYMMDDHHMM(unsigned char* text) const {
    XDateTimeRecord rec;
    GetDateTimeRecord(&rec);
    Set(text, "%ld%2.2d%2.2d%2.2d%2.2d", rec.year, rec.month, rec.day, rec.hour, rec.minute);
}

// The year is reduced to its last two digits, so 2003 and 1903 read alike. Being local time, the
// text also repeats for times an hour apart when daylight saving ends.
void XDateTime::GetString_YYMMDDHHMM(unsigned char* text) const {
    XDateTimeRecord rec;
    GetDateTimeRecord(&rec);
    Set(text, "%2.2ld%2.2d%2.2d%2.2d%2.2d", rec.year % 100, rec.month, rec.day, rec.hour, rec.minute);
}

// UTC has no daylight-saving change, so unlike the local form this one does not repeat an hour in
// autumn.
void XDateTime::GetString_YYMMDDHHMM_UTC(unsigned char* text) const {
    XDateTimeRecord rec;
    GetDateTimeRecordUTC(&rec);
    Set(text, "%2.2ld%2.2d%2.2d%2.2d%2.2d", rec.year % 100, rec.month, rec.day, rec.hour, rec.minute);
}

void XDateTime::GetString_RFC822(unsigned char* text) const {
    XDateTimeRecord rawDate;
    GetDateTimeRecord(&rawDate);
    XAssert(rawDate.dayOfWeek >= 1 && rawDate.dayOfWeek <= 7);
    XAssert(rawDate.month >= 1 && rawDate.month <= 12);
    // The offset in force at this value, not today's: a winter date written
    // in summer keeps its winter offset.
    SInt32 zone = GetUTCDifferenceAt();
    // The sign is split off first because division would otherwise leave it on both the hours and
    // the minutes. An offset of -12600 seconds becomes '-' with 12600, then 3 hours and 1800 / 60
    // = 30 minutes: "-0330".
    char sign = zone < 0 ? '-' : '+';
    SInt32 magnitude = zone < 0 ? -zone : zone;
    Set(text, "%s, %d %s %d %2.2d:%2.2d:%2.2d %c%2.2ld%2.2ld", kDayNames[rawDate.dayOfWeek - 1], rawDate.day,
        kMonthNames[rawDate.month - 1], rawDate.year, rawDate.hour, rawDate.minute, rawDate.second, sign,
        magnitude / 3600, (magnitude % 3600) / 60);
}

void XDateTime::GetString_GMT(unsigned char* text) const {
    XDateTimeRecord rawDate;
    GetDateTimeRecordUTC(&rawDate);
    XAssert(rawDate.dayOfWeek >= 1 && rawDate.dayOfWeek <= 7);
    XAssert(rawDate.month >= 1 && rawDate.month <= 12);
    Set(text, "%s, %d %s %d %2.2d:%2.2d:%2.2d GMT", kDayNames[rawDate.dayOfWeek - 1], rawDate.day,
        kMonthNames[rawDate.month - 1], rawDate.year, rawDate.hour, rawDate.minute, rawDate.second);
}
