/*
 * Checks date text, calendar arithmetic, a 60-per-second tick count and microsecond clocks against
 * answers found another way: date(1), worked tables, time() and steady_clock. Tests that depend on
 * local time hold a ScopedTZ, which changes the TZ variable of the whole process, so they must not
 * run beside other threads that use local time. Table rows name a method pointer or a record, and
 * small helpers turn the results into plain strings to compare. The tick tests share one fake
 * clock, which is installed before the first tick read because that read fixes where the count
 * starts.
 */
#include "XDateTime.h"

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

using tqtest::CapturingDebug;
using tqtest::P;

// Runs the test under a fixed time zone and puts the previous one back.
class ScopedTZ {
public:
    explicit ScopedTZ(const std::string& zone) {
        const char* old = getenv("TZ");
        itsHadOld = old != nullptr;
        // The text is copied before setenv, because the pointer from getenv need not stay valid
        // once the variable changes.
        if (old) itsOld = old;
        setenv("TZ", zone.c_str(), 1);
        // The C library keeps the parsed zone in its own state. localtime_r is not required to
        // look at TZ again, so tzset makes the change take effect.
        tzset();
    }
    // Scopes may nest: each one puts back the zone it found, and C++ destroys them in reverse
    // order, so the outermost restores the state from before the test.
    ~ScopedTZ() {
        // A variable that was not set is removed again instead of being given a value, since an
        // unset TZ selects the system's default zone.
        if (itsHadOld)
            setenv("TZ", itsOld.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool itsHadOld;
    std::string itsOld;
};

// One readable zone file stands for the whole database; the other named zones are not probed.
bool HaveZoneInfo() { return access("/usr/share/zoneinfo/Europe/Berlin", R_OK) == 0; }

// A macro because GTEST_SKIP returns from the function it stands in: inside a helper it would
// leave only the helper, and the test would go on.
#define REQUIRE_ZONEINFO() \
    if (!HaveZoneInfo()) GTEST_SKIP() << "time-zone data missing (Debian package tzdata)"

// Gives for example "2003-03-07 09:05:00 dow6". With a four-digit year and two-digit fields the
// date and time take exactly 19 characters, which LocalText relies on.
std::string RecordText(const XDateTimeRecord& r) {
    char buf[64];
    snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d dow%d", r.year, r.month, r.day, r.hour, r.minute,
             r.second, r.dayOfWeek);
    return buf;
}

// Drops the weekday by keeping 10 + 1 + 8 = 19 characters, so the expected strings need none. The
// result depends on the zone in force at the call.
std::string LocalText(XDateTime dt) {
    XDateTimeRecord r;
    dt.GetDateTimeRecord(&r);
    return RecordText(r).substr(0, 19);
}

// Fields are passed on unchecked, so the tables can hold days such as 32 or -27. The default
// weekday 0 lies outside the valid 1 to 7; rows that leave it out use the record only to build an
// XDateTime.
XDateTimeRecord Rec(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int dow = 0) {
    XDateTimeRecord r;
    r.year = SInt16(y);
    r.month = SInt16(mo);
    r.day = SInt16(d);
    r.hour = SInt16(h);
    r.minute = SInt16(mi);
    r.second = SInt16(s);
    r.dayOfWeek = SInt16(dow);
    return r;
}

// Lets a table row name a const member function that writes its text into the caller's buffer.
typedef void (XDateTime::*TextForm)(unsigned char*) const;

// The buffer starts filled with 0xEE, so a byte that a form leaves unwritten shows up as wrong
// text instead of passing as a zero.
std::string Text(XDateTime dt, TextForm form) {
    Str255 text;
    memset(text, 0xEE, sizeof text);
    (dt.*form)(text);
    return P(text);
}

// ---------------------------------------------------------------------------
// Text forms against date(1)

// Instants around the daylight-saving changes of 2003 in Berlin and New
// York, a leap day, the epoch, both sides of 2038, the last days of the
// count, morning and midnight times for the 12-hour forms.
const UInt32 kInstants[] = {
    1047042309,  // 2003-03-07 13:05:09 UTC
    1046768523,  // 2003-03-04 09:02:03 UTC
    1057017630,  // 2003-07-01 00:00:30 UTC
    1048985999, 1048986000,  // Berlin: last second of CET, first of CEST
    1067128200, 1067129999, 1067130000, 1067131800,  // Berlin: 02:30 CEST, 02:59:59 CEST, 02:00 CET, 02:30 CET
    1049612399, 1049612400, 1067147999, 1067148000,  // New York's two changes
    951782400,   // 2000-02-29 00:00:00 UTC
    0,           // the epoch (an invalid value still prints its date)
    2147483647, 2147483648u,  // the last second a signed count can hold, and the next
    4107542399u, 4107542400u,  // 2100-02-28 23:59:59 and 2100-03-01 00:00:00 UTC
    0xFFFFFFFEu,
};

// Covers no offset, daylight saving east and west of Greenwich, half-hour offsets on both sides
// (+5:30 and -3:30), and a plain rule string that needs no zone file.
const char* const kZones[] = {"UTC", "Europe/Berlin", "America/New_York", "Asia/Kolkata", "America/St_Johns",
                              "EST5"};

// Pairs a method with the date(1) format that must print the same text.
struct FormColumn {
    TextForm form;
    const char* dateFormat;
};

// The formats settle what the method names leave open: "%-m" and "%-d" print no leading zero, so
// GetString_MMDDYY gives 3/7/2003 with a four-digit year, while GetString_MMDD gives 03/07.
const FormColumn kLocalColumns[] = {
    {&XDateTime::GetString_RFC822, "%a, %-d %b %Y %H:%M:%S %z"},
    {&XDateTime::GetString_YYYYMMDDHHMM, "%Y%m%d%H%M"},
    {&XDateTime::GetString_YYMMDDHHMM, "%y%m%d%H%M"},
    {&XDateTime::GetString_YYYYMMDD, "%Y%m%d"},
    {&XDateTime::GetString_MMDDYY, "%-m/%-d/%Y"},
    {&XDateTime::GetString_MD, "%-m/%-d"},
    {&XDateTime::GetString_DayMD, "%a %-m/%-d"},
    {&XDateTime::GetString_MonthDD, "%b %d"},
    {&XDateTime::GetString_DayMonthDD, "%a, %b %d"},
    {&XDateTime::GetString_MMDD, "%m/%d"},
    {&XDateTime::GetString_HMM, "%-H:%M"},
    {&XDateTime::GetString_HHMM, "%H:%M"},
    {&XDateTime::GetString_HHMMSS, "%H:%M:%S"},
    {&XDateTime::GetString_MonthDD_HHMMSS, "%b %d, %H:%M:%S"},
    {&XDateTime::GetString_MMDD_HHMMSS, "%m/%d %H:%M:%S"},
    {&XDateTime::GetString_IUDate, "%A, %B %d, %Y"},
    {&XDateTime::GetString_IUAbrevDate, "%a, %b %d, %Y"},
    {&XDateTime::GetString_IUTime, "%I:%M:%S %p"},
    {&XDateTime::GetString_IUAbrevTime, "%I:%M %p"},
    {&XDateTime::GetString_IUAbrevDate_IUAbrevTime, "%a, %b %d, %Y, %I:%M:%S %p"},
};

// Kept apart from the local columns because date needs -u for these, which applies to a whole run.
const FormColumn kUTCColumns[] = {
    {&XDateTime::GetString_GMT, "%a, %-d %b %Y %H:%M:%S GMT"},
    {&XDateTime::GetString_YYMMDDHHMM_UTC, "%y%m%d%H%M"},
};

// One line of date(1) output per instant.
std::vector<std::string> DateLines(const std::string& zone, bool utc, const std::string& format) {
    // The doubled backslash leaves \n for the shell's printf to expand. "@" followed by a number
    // is date's notation for seconds since the epoch, so each instant becomes one input line.
    std::string input;
    for (UInt32 t : kInstants) input += tqtest::Cat("@", std::to_string(t), "\\n");
    // With "-f -" a single date process answers all instants of a zone, in order. LC_ALL=C fixes
    // the English names of days and months, and TZ is given in the command itself.
    std::string out = tqtest::RunOracle("printf '" + input + "' | LC_ALL=C TZ='" + zone + "' date " +
                                        (utc ? "-u " : "") + "-f - '+" + format + "'");
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Builds one format such as "%m/%d|%H:%M", so one output line carries every column. The bars are
// harmless to the shell because DateLines puts the format in single quotes.
std::string Joined(const FormColumn* columns, size_t count) {
    std::string format;
    for (size_t i = 0; i < count; ++i) format += std::string(i ? "|" : "") + columns[i].dateFormat;
    return format;
}

// For each zone, date(1) prints one line per instant; the same line is then assembled from our
// methods and compared as a whole. A mismatch therefore shows all columns, and the message names
// the zone and instant.
TEST(XDateTimeText, EveryFormMatchesDateForATableOfInstantsAndZones) {
    REQUIRE_ZONEINFO();
    const size_t nLocal = sizeof kLocalColumns / sizeof kLocalColumns[0];
    const size_t nUTC = sizeof kUTCColumns / sizeof kUTCColumns[0];
    const size_t nInstants = sizeof kInstants / sizeof kInstants[0];
    for (const char* zone : kZones) {
        ScopedTZ tz(zone);
        // The extra fields at the end are plain numbers for checking GetDateTimeRecord, after the
        // text columns.
        std::vector<std::string> local = DateLines(zone, false, Joined(kLocalColumns, nLocal) + "|%Y %-m %-d %-H %-M %-S %w");
        std::vector<std::string> utc = DateLines(zone, true, Joined(kUTCColumns, nUTC));
        // These must stop the test on a mismatch, since the loop below indexes both vectors up to
        // nInstants.
        ASSERT_EQ(local.size(), nInstants);
        ASSERT_EQ(utc.size(), nInstants);
        for (size_t i = 0; i < nInstants; ++i) {
            XDateTime dt(kInstants[i]);
            std::string ours;
            for (size_t c = 0; c < nLocal; ++c) ours += tqtest::Cat(c ? "|" : "", Text(dt, kLocalColumns[c].form));
            XDateTimeRecord r;
            dt.GetDateTimeRecord(&r);
            // dayOfWeek counts from 1 for Sunday but date's %w from 0, hence the minus one: a
            // Friday is 6 in the record and 5 in the output.
            ours += "|" + std::to_string(r.year) + " " + std::to_string(r.month) + " " + std::to_string(r.day) + " " +
                    std::to_string(r.hour) + " " + std::to_string(r.minute) + " " + std::to_string(r.second) + " " +
                    std::to_string(r.dayOfWeek - 1);
            EXPECT_EQ(ours, local[i]) << zone << " @" << kInstants[i];

            std::string oursUTC;
            for (size_t c = 0; c < nUTC; ++c) oursUTC += tqtest::Cat(c ? "|" : "", Text(dt, kUTCColumns[c].form));
            EXPECT_EQ(oursUTC, utc[i]) << zone << " @" << kInstants[i];
        }
    }
}

// Holds every form to text written out by hand, without date(1). The instant is 13:05:09 UTC, so
// Berlin's winter offset of one hour gives 14:05:09, and only the two UTC forms keep the 13.
TEST(XDateTimeText, FridaySeventhOfMarch2003InBerlin) {
    REQUIRE_ZONEINFO();
    ScopedTZ tz("Europe/Berlin");
    XDateTime dt(1047042309);
    const struct {
        TextForm form;
        const char* expected;
    } cases[] = {
        {&XDateTime::GetString_MMDDYY, "3/7/2003"},
        {&XDateTime::GetString_MD, "3/7"},
        {&XDateTime::GetString_DayMD, "Fri 3/7"},
        {&XDateTime::GetString_MonthDD, "Mar 07"},
        {&XDateTime::GetString_DayMonthDD, "Fri, Mar 07"},
        {&XDateTime::GetString_MMDD, "03/07"},
        {&XDateTime::GetString_HMM, "14:05"},
        {&XDateTime::GetString_HHMM, "14:05"},
        {&XDateTime::GetString_HHMMSS, "14:05:09"},
        {&XDateTime::GetString_MonthDD_HHMMSS, "Mar 07, 14:05:09"},
        {&XDateTime::GetString_MMDD_HHMMSS, "03/07 14:05:09"},
        {&XDateTime::GetString_YYYYMMDD, "20030307"},
        {&XDateTime::GetString_YYYYMMDDHHMM, "200303071405"},
        {&XDateTime::GetString_YYMMDDHHMM, "0303071405"},
        {&XDateTime::GetString_YYMMDDHHMM_UTC, "0303071305"},
        {&XDateTime::GetString_RFC822, "Fri, 7 Mar 2003 14:05:09 +0100"},
        {&XDateTime::GetString_GMT, "Fri, 7 Mar 2003 13:05:09 GMT"},
        {&XDateTime::GetString_IUDate, "Friday, March 07, 2003"},
        {&XDateTime::GetString_IUAbrevDate, "Fri, Mar 07, 2003"},
        {&XDateTime::GetString_IUTime, "02:05:09 PM"},
        {&XDateTime::GetString_IUAbrevTime, "02:05 PM"},
        {&XDateTime::GetString_IUAbrevDate_IUAbrevTime, "Fri, Mar 07, 2003, 02:05:09 PM"},
    };
    for (const auto& c : cases) EXPECT_EQ(Text(dt, c.form), c.expected);

    // A summer date keeps its own offset, whatever the offset is today.
    EXPECT_EQ(Text(XDateTime(1057017630), &XDateTime::GetString_RFC822), "Tue, 1 Jul 2003 02:00:30 +0200");
    // In a POSIX rule string a positive number means west of Greenwich, so EST5 is UTC-5 and
    // 13:05:09 becomes 08:05:09. The same XDateTime prints differently because the zone is applied
    // when the text is made.
    ScopedTZ east("EST5");
    EXPECT_EQ(Text(dt, &XDateTime::GetString_RFC822), "Fri, 7 Mar 2003 08:05:09 -0500");
    ScopedTZ utc("UTC");
    EXPECT_EQ(Text(dt, &XDateTime::GetString_RFC822), "Fri, 7 Mar 2003 13:05:09 +0000");
    EXPECT_EQ(Text(XDateTime(0), &XDateTime::GetString_GMT), "Thu, 1 Jan 1970 00:00:00 GMT");
}

// These forms read the record's fields alone, so no zone is set. Weekday 6 is Friday.
TEST(XDateTimeText, RecordFormsAndTheirAssertions) {
    XDateTimeRecord r = Rec(2003, 3, 7, 9, 5, 0, 6);
    Str255 text;
    r.GetString_MD(text);
    EXPECT_EQ(P(text), "3/7");
    r.GetString_DayMD(text);
    EXPECT_EQ(P(text), "Fri 3/7");
    r.GetString_HMM(text);
    EXPECT_EQ(P(text), "9:05");
    // 0 and 8 are the nearest values outside the range; both must be caught before they could
    // select a day name.
    r.dayOfWeek = 0;
    EXPECT_ASSERTION(r.GetString_DayMD(text), "dayOfWeek >= 1 && dayOfWeek <= 7");
    r.dayOfWeek = 8;
    EXPECT_ASSERTION(r.GetString_DayMD(text), "dayOfWeek >= 1 && dayOfWeek <= 7");
}

// The count of parts limits how many units are printed, starting at the largest that is not zero;
// later units are printed even when zero. The rest is cut off, not rounded: 61 seconds in one part
// is "1 minute". The largest count is 49710 days (4294944000 s) plus 23295 s, which is 6 h 28 min
// 15 s. No parts gives no text.
TEST(XDateTimeText, ElapsedSeconds) {
    const struct {
        UInt32 seconds;
        int parts;
        const char* expected;
    } cases[] = {
        {93600, 2, "1 day, 2 hours"},
        {90061, 4, "1 day, 1 hour, 1 minute, 1 second"},
        {90061, 2, "1 day, 1 hour"},
        {3600, 3, "1 hour, 0 minutes, 0 seconds"},
        {0, 4, "0 seconds"},
        {59, 1, "59 seconds"},
        {61, 1, "1 minute"},
        {180000, 4, "2 days, 2 hours, 0 minutes, 0 seconds"},
        {0xFFFFFFFF, 4, "49710 days, 6 hours, 28 minutes, 15 seconds"},
        {100, 0, ""},
        {0, 0, ""},
    };
    for (const auto& c : cases) {
        Str255 text;
        memset(text, 0xEE, sizeof text);
        XDateTime::ElapsedSecondsToString(c.seconds, text, c.parts);
        EXPECT_EQ(P(text), c.expected) << c.seconds << " in " << c.parts;
    }
}

// ---------------------------------------------------------------------------
// Calendar arithmetic

TEST(XDateTimeCalendar, LeapYearsAndMonthLengths) {
    // Century years are leap only when 400 divides them, so 2000 and 2400 are and 1900 and 2100
    // are not.
    const struct {
        int year;
        bool leap;
    } years[] = {{1900, false}, {2000, true}, {2003, false}, {2004, true}, {2100, false}, {2400, true}};
    for (const auto& y : years) {
        EXPECT_EQ(bool(IsLeapYear(y.year)), y.leap) << y.year;
        EXPECT_EQ(DaysInMonth(2, y.year), y.leap ? 29 : 28) << y.year;
    }
    const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int m = 1; m <= 12; ++m) EXPECT_EQ(DaysInMonth(m, 2003), lengths[m - 1]) << m;
    // The months just outside 1 to 12 must assert.
    EXPECT_ASSERTION(DaysInMonth(0, 2003), "mon >= 1 && mon <= 12");
    EXPECT_ASSERTION(DaysInMonth(13, 2003), "mon >= 1 && mon <= 12");
}

// A step changes the date and weekday and leaves the time of day alone. The weekday wraps between
// 7 and 1, as from Saturday 2005-12-31 to Sunday 2006-01-01. The 1900 rows lie before the epoch,
// so stepping has to work on the fields and not through a count of seconds.
TEST(XDateTimeCalendar, DaySteps) {
    const struct {
        XDateTimeRecord from;
        bool after;
        const char* expected;
    } cases[] = {
        {Rec(2000, 2, 28, 13, 14, 15, 2), true, "2000-02-29 13:14:15 dow3"},
        {Rec(1900, 2, 28, 0, 0, 0, 4), true, "1900-03-01 00:00:00 dow5"},
        {Rec(2003, 12, 31, 23, 59, 59, 4), true, "2004-01-01 23:59:59 dow5"},
        {Rec(2005, 12, 31, 1, 2, 3, 7), true, "2006-01-01 01:02:03 dow1"},
        {Rec(2003, 3, 7, 1, 2, 3, 6), true, "2003-03-08 01:02:03 dow7"},
        {Rec(2006, 1, 1, 1, 2, 3, 1), false, "2005-12-31 01:02:03 dow7"},
        {Rec(2000, 3, 1, 0, 0, 0, 4), false, "2000-02-29 00:00:00 dow3"},
        {Rec(1900, 3, 1, 0, 0, 0, 5), false, "1900-02-28 00:00:00 dow4"},
        {Rec(2003, 5, 1, 0, 0, 0, 5), false, "2003-04-30 00:00:00 dow4"},
        {Rec(2003, 3, 8, 0, 0, 0, 7), false, "2003-03-07 00:00:00 dow6"},
    };
    for (const auto& c : cases) {
        XDateTimeRecord r = c.from;
        if (c.after)
            r.SetDayAfter();
        else
            r.SetDayBefore();
        EXPECT_EQ(RecordText(r), c.expected) << RecordText(c.from) << (c.after ? " after" : " before");
    }
}

TEST(XDateTimeCalendar, SettingFromARecordRoundTripsAndCarries) {
    REQUIRE_ZONEINFO();
    for (const char* zone : kZones) {
        ScopedTZ tz(zone);
        for (UInt32 t : kInstants) {
            XDateTimeRecord r;
            XDateTime(t).GetDateTimeRecord(&r);
            // Records are compared and not seconds, because one local time can name two instants:
            // in Berlin 1067128200 and 1067131800 both read 02:30, an hour apart.
            XDateTime back(&r);
            XDateTimeRecord again;
            back.GetDateTimeRecord(&again);
            // In the repeated hour of autumn either instant is right.
            EXPECT_EQ(RecordText(again), RecordText(r)) << zone << " @" << t;
        }
    }

    ScopedTZ tz("Europe/Berlin");
    // Month comes first, then day, then year. Midnight CET is 23:00 UTC of the day before.
    EXPECT_EQ(XDateTime(3, 7, 2003).GetSeconds(), 1046991600u);  // midnight CET
    XDateTime dt;
    dt.SetMonthDayYear(7, 1, 2003);
    EXPECT_EQ(dt.GetSeconds(), 1057010400u);  // midnight CEST
    // Fields outside their range carry into the next larger one. Day 0 of March is the last day of
    // February, and day -27 lies 27 days before that, 1 February. 30 February 2000 is one day past
    // the 29th, so 1 March.
    const struct {
        XDateTimeRecord rec;
        const char* expected;
    } carries[] = {
        {Rec(2003, 3, 7, 14, 60, 0), "2003-03-07 15:00:00"},
        {Rec(2003, 12, 31, 24, 0, 0), "2004-01-01 00:00:00"},
        {Rec(2003, 1, 32, 0, 0, 0), "2003-02-01 00:00:00"},
        {Rec(2000, 2, 30, 0, 0, 0), "2000-03-01 00:00:00"},
        {Rec(2003, 3, 0, 0, 0, 0), "2003-02-28 00:00:00"},
        {Rec(2003, 3, -27, 12, 0, 0), "2003-02-01 12:00:00"},
    };
    for (const auto& c : carries) EXPECT_EQ(LocalText(XDateTime(&c.rec)), c.expected) << RecordText(c.rec);

    // No count exists before 1970 or after early 2106: the value is invalid.
    XDateTimeRecord before = Rec(1969, 12, 31, 0, 0, 0);
    XDateTimeRecord after = Rec(2107, 1, 1, 0, 0, 0);
    EXPECT_FALSE(XDateTime(&before).IsValid());
    EXPECT_FALSE(XDateTime(&after).IsValid());
}

// Periods between the supported steps go up to the next one: 0 acts as 60, 61 as 300, 301 as 600,
// 601 as 900, 901 as 1800, 1801 as 3600, and anything longer as a day. Boundaries are those of the
// local clock. Rounding up always moves on, even from a boundary: 14:05:00 with 300 gives
// 14:10:00, not 14:05:00.
TEST(XDateTimeCalendar, Rounding) {
    REQUIRE_ZONEINFO();
    ScopedTZ tz("Europe/Berlin");
    const XDateTime::RoundDirection down = XDateTime::kRoundDown, up = XDateTime::kRoundUp;
    const struct {
        XDateTimeRecord from;
        UInt32 period;
        XDateTime::RoundDirection direction;
        const char* expected;
    } cases[] = {
        {Rec(2003, 3, 7, 14, 5, 0), 300, up, "2003-03-07 14:10:00"},
        {Rec(2003, 3, 7, 14, 9, 59), 300, down, "2003-03-07 14:05:00"},
        {Rec(2003, 3, 7, 23, 30, 0), 7200, up, "2003-03-08 00:00:00"},
        {Rec(2003, 3, 7, 14, 5, 9), 60, down, "2003-03-07 14:05:00"},
        {Rec(2003, 3, 7, 14, 5, 9), 60, up, "2003-03-07 14:06:00"},
        {Rec(2003, 3, 7, 14, 5, 0), 60, up, "2003-03-07 14:06:00"},
        {Rec(2003, 3, 7, 14, 5, 9), 0, up, "2003-03-07 14:06:00"},
        {Rec(2003, 3, 7, 14, 7, 9), 61, down, "2003-03-07 14:05:00"},
        {Rec(2003, 3, 7, 14, 7, 9), 301, down, "2003-03-07 14:00:00"},
        {Rec(2003, 3, 7, 14, 7, 9), 600, up, "2003-03-07 14:10:00"},
        {Rec(2003, 3, 7, 14, 16, 0), 601, up, "2003-03-07 14:30:00"},
        {Rec(2003, 3, 7, 14, 16, 0), 900, down, "2003-03-07 14:15:00"},
        {Rec(2003, 3, 7, 14, 47, 9), 901, down, "2003-03-07 14:30:00"},
        {Rec(2003, 3, 7, 14, 47, 9), 1800, up, "2003-03-07 15:00:00"},
        {Rec(2003, 3, 7, 14, 47, 9), 1801, down, "2003-03-07 14:00:00"},
        {Rec(2003, 3, 7, 14, 0, 0), 3600, up, "2003-03-07 15:00:00"},
        {Rec(2003, 3, 7, 14, 47, 9), 3601, down, "2003-03-07 00:00:00"},
        {Rec(2003, 12, 31, 23, 59, 59), 60, up, "2004-01-01 00:00:00"},
        {Rec(2003, 12, 31, 23, 47, 0), 900, up, "2004-01-01 00:00:00"},
        {Rec(2000, 2, 28, 12, 0, 0), 86400, up, "2000-02-29 00:00:00"},
        {Rec(2100, 2, 28, 12, 0, 0), 86400, up, "2100-03-01 00:00:00"},
        {Rec(2003, 3, 30, 12, 0, 0), 86400, down, "2003-03-30 00:00:00"},
    };
    for (const auto& c : cases) {
        XDateTime dt(&c.from);
        dt.RoundDate(c.period, c.direction);
        EXPECT_EQ(LocalText(dt), c.expected)
            << RecordText(c.from) << " period " << c.period << (c.direction == up ? " up" : " down");
    }

    // The day the clocks go forward has 23 hours: noon is 11 hours after
    // midnight, and the next midnight 12 hours after noon.
    XDateTimeRecord noon = Rec(2003, 3, 30, 12, 0, 0);
    // Taking 12 times 3600 seconds off noon would land at 23:00 on the 29th, so the rounding must
    // go by calendar fields.
    XDateTime midday(&noon), midnight(&noon), nextMidnight(&noon);
    midnight.RoundDate(86400, down);
    nextMidnight.RoundDate(86400, up);
    EXPECT_EQ(midday.DifferenceInSeconds(midnight), 11u * 3600);
    EXPECT_EQ(nextMidnight.DifferenceInSeconds(midday), 12u * 3600);
}

// The signed difference bottoms out at INT32_MIN: 1 minus 0xFFFFFFFE would be -4294967293, which
// does not fit. 0x80000000 minus 1 is the largest positive result.
TEST(XDateTimeCalendar, DifferencesAndComparison) {
    const struct {
        UInt32 a, b;
        SInt32 signedDiff;
    } cases[] = {
        {100, 50, 50},
        {50, 100, -50},
        {0x80000000u, 1, 0x7FFFFFFF},
        {1, 0x80000000u, -0x7FFFFFFF},
        {1, 0x80000001u, INT32_MIN},
        {1, 0xFFFFFFFEu, INT32_MIN},
        {0xFFFFFFFEu, 0xFFFFFFF0u, 14},
    };
    for (const auto& c : cases) {
        XDateTime a(c.a), b(c.b);
        EXPECT_EQ(a.DifferenceInSecondsSigned(b), c.signedDiff) << c.a << " - " << c.b;
        EXPECT_EQ(a.DifferenceInSeconds(b), c.a > c.b ? c.a - c.b : c.b - c.a);
        // No row has equal values, so the expected result is -1 or 1 here; the next line covers
        // equality.
        EXPECT_EQ(XDateTime::Compare(a, b), c.a < c.b ? -1 : 1);
        EXPECT_EQ(XDateTime::Compare(a, a), 0);
    }
    // On the positive side there is no such limit value: the difference 0x80000000 is one more
    // than a signed count holds and asserts. A zero date on either side asserts too.
    EXPECT_ASSERTION(XDateTime(0x80000001u).DifferenceInSecondsSigned(XDateTime(1)), "val >= 0");
    EXPECT_ASSERTION(XDateTime(0).DifferenceInSecondsSigned(XDateTime(5)), "IsValid()");
    EXPECT_ASSERTION(XDateTime(5).DifferenceInSecondsSigned(XDateTime(0)), "dt.IsValid()");

    // The two instants are one second short of three days apart. Whole days are counted, so the
    // answer is 2, and it is the same in either order.
    EXPECT_EQ(XDateTime(1047042309).DifferenceInDays(XDateTime(1047042309 - 2 * 86400 - 86399)), 2u);
    EXPECT_EQ(XDateTime(1047042309 - 2 * 86400 - 86399).DifferenceInDays(XDateTime(1047042309)), 2u);
}

// The clock is read before and after, so the value taken between must lie within the two readings
// however slowly the test runs.
TEST(XDateTimeCalendar, NowAndSecondsSince) {
    UInt32 before = XDateTime::GetUnixDateTime();
    XDateTime now(XDateTime::kNow);
    UInt32 after = XDateTime::GetUnixDateTime();
    EXPECT_GE(now.GetSeconds(), before);
    EXPECT_LE(now.GetSeconds(), after);
    EXPECT_NEAR(double(before), double(time(nullptr)), 1.0);
    EXPECT_FALSE(XDateTime(0).IsValid());
    EXPECT_FALSE(XDateTime().IsValid());

    // The upper bound leaves room for the clock to move on after the first reading.
    UInt32 since = XDateTime(before - 100).GetSecondsSince();
    EXPECT_GE(since, 100u);
    EXPECT_LE(since, 102u);
    // An instant still to come gives 0, not a wrapped unsigned difference.
    EXPECT_EQ(XDateTime(before + 1000).GetSecondsSince(), 0u);
}

TEST(XDateTimeCalendar, UTCDifferenceIsTodaysOffsetAndIsLogged) {
    REQUIRE_ZONEINFO();
    // The offset is the one in force now, so the table uses only zones without daylight saving;
    // Berlin's answer would change with the season. 19800 is 5.5 times 3600.
    const struct {
        const char* zone;
        SInt32 offset;
    } cases[] = {{"UTC", 0}, {"EST5", -18000}, {"Asia/Kolkata", 19800}};
    for (const auto& c : cases) {
        ScopedTZ tz(c.zone);
        // A fresh capture for each zone, so the text compared below holds just the one line.
        CapturingDebug debug;
        EXPECT_EQ(XDateTime::GetUTCDifference(), c.offset) << c.zone;
        EXPECT_EQ(debug.itsText, "XDateTime::GetUTCDifference = " + std::to_string(c.offset) + "\r");
    }
}

// ---------------------------------------------------------------------------
// Ticks

std::atomic<UInt64> gFakeNanoseconds{0};
// XSetTickClock is given a plain function, so the time it returns has to live in a global that the
// fixture can move.
UInt64 FakeClock() { return gFakeNanoseconds.load(); }

// Gives each test a clock that stands still until moved. A test must read the tick count once
// before it calls MoveToTick: that read makes itsBase tick 0, and without it the count would start
// at the moved time and the expected numbers would not hold.
class TickTest : public testing::Test {
protected:
    void SetUp() override {
        gFakeNanoseconds = 1000000000000ull;  // any start will do
        itsBase = gFakeNanoseconds;
        XSetTickClock(FakeClock);
    }
    // Puts the system's clock back, or later tests would wait on a clock that stands still.
    void TearDown() override { XSetTickClock(nullptr); }

    // Moves the fake clock to the first nanosecond of tick `tick` (counted
    // without the wrap) since the first read.
    void MoveToTick(UInt64 tick) {
        // Whole seconds and the remaining ticks are converted apart, because ten years of ticks
        // times 1000000000 would overflow 64 bits. Adding 59 rounds the division up: tick 1 begins
        // at nanosecond 16666667, as 16666666 times 60 is still below a full second.
        gFakeNanoseconds = itsBase + tick / 60 * 1000000000ull + (tick % 60 * 1000000000ull + 59) / 60;
    }

    UInt64 itsBase = 0;
};

TEST_F(TickTest, SixtyTicksASecondFromTheFirstRead) {
    EXPECT_EQ(XTickCount(), 0u);
    EXPECT_FALSE(RTickCount::IsPast(0));  // the current tick is not yet past
    gFakeNanoseconds += 10000000000ull;
    EXPECT_EQ(RTickCount::GetCurrentTickCount(), 600u);
    gFakeNanoseconds += 16666666;  // a hair short of one tick
    EXPECT_EQ(XTickCount(), 600u);
    gFakeNanoseconds += 1;
    EXPECT_EQ(XTickCount(), 601u);
    EXPECT_EQ(MyMachTime(), 601u);
    // Ten years in: exact, no overflow in the arithmetic.
    MoveToTick(UInt64(10) * 365 * 86400 * 60);
    // 18921600000 ticks exceed 32 bits, so the value wraps four times and leaves 1741730816.
    EXPECT_EQ(MyMachTime(), UInt32(UInt64(10) * 365 * 86400 * 60));
}

TEST_F(TickTest, DeadlinesAreStrictAcrossTheWrap) {
    CapturingDebug debug;
    EXPECT_EQ(XTickCount(), 0u);
    MoveToTick(0x70000000);
    EXPECT_EQ(XTickCount(), 0x70000000u);
    MoveToTick(0xE0000000);
    EXPECT_EQ(XTickCount(), 0xE0000000u);
    // Counted through the wrap, 0 lies 0x20000000 ticks ahead, and a plain signed difference would
    // call it still to come.
    EXPECT_TRUE(RTickCount::IsPast(0));  // "due at once", even this far in
    EXPECT_TRUE(RTickCount::IsPast(0x70000000));
    EXPECT_FALSE(RTickCount::IsPast(0xE0000001));

    MoveToTick(0xFFFFFFFE);
    UInt32 now = XTickCount();
    ASSERT_EQ(now, 0xFFFFFFFEu);
    UInt32 deadline = now + 5;  // wraps to 3
    EXPECT_EQ(deadline, 3u);
    // The deadline is the smaller number but lies five ticks ahead, so a plain unsigned comparison
    // would wrongly call it past.
    EXPECT_FALSE(RTickCount::IsPast(deadline));
    EXPECT_FALSE(RTickCount::IsPast(now));
    EXPECT_TRUE(RTickCount::IsPast(now - 1));

    MoveToTick(0x100000000ull + 3);
    EXPECT_EQ(XTickCount(), 3u);
    // At tick 3 the deadline is equal to the count and so not yet past; it is one tick later.
    EXPECT_FALSE(RTickCount::IsPast(deadline));
    EXPECT_TRUE(RTickCount::IsPast(0xFFFFFFFE));
    EXPECT_TRUE(RTickCount::IsPast(0xFFFFFFFF));
    MoveToTick(0x100000000ull + 4);
    EXPECT_TRUE(RTickCount::IsPast(deadline));
    EXPECT_FALSE(RTickCount::IsPast(5));
    // Going through the wrap is forward: nothing was reported.
    EXPECT_EQ(debug.itsText, "");
}

TEST_F(TickTest, NeverGoesBackwards) {
    CapturingDebug debug;
    // Only the effect matters: this read fixes the start of the count.
    XTickCount();
    MoveToTick(600);
    EXPECT_EQ(XTickCount(), 600u);
    MoveToTick(300);
    // The clock has gone back 300 ticks, yet the caller still gets the last value, 600, and the
    // step back is logged. Once the clock is ahead again the count follows it.
    EXPECT_EQ(XTickCount(), 600u);
    EXPECT_EQ(debug.itsText, "XTickCount: current=300 < last=600\r");
    MoveToTick(660);
    EXPECT_EQ(XTickCount(), 660u);

    // A clock below its own start is broken.
    gFakeNanoseconds = itsBase - 1;
    EXPECT_ASSERTION(XTickCount(), "machtime >= abs_start");
}

// The times the calling thread gave the processor up by itself (a sleep,
// a wait), as the kernel counts them; being preempted is not counted.
long VoluntarySwitches() {
    // RUSAGE_THREAD limits the count to the calling thread, so sleeps of other threads do not
    // disturb the comparison.
    struct rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

// The tick count starts at its first read after the clock is set and
// follows the system's monotonic time at 60 a second: each reading lies
// within what steady_clock read before and after, however long the test
// waits between them on a busy machine.
TEST(Ticks, RealClockAndDelays) {
    using Clock = std::chrono::steady_clock;
    // Kept as a double, so fractions of a tick survive for the bounds below.
    auto ticksBetween = [](Clock::time_point from, Clock::time_point to) {
        return std::chrono::duration<double>(to - from).count() * 60;
    };
    // The order of the readings matters. The count starts somewhere between beforeSet and
    // afterFirst, so the span from afterFirst to beforeLater is at most the time counted, and the
    // span from beforeSet to afterLater at least that. The one tick of slack covers the cut to
    // whole ticks.
    const auto beforeSet = Clock::now();
    XSetTickClock(nullptr);
    const UInt32 first = XTickCount();
    const auto afterFirst = Clock::now();
    EXPECT_LE(double(first), ticksBetween(beforeSet, afterFirst) + 1);
    XDelay(60);
    const auto beforeLater = Clock::now();
    const UInt32 later = XTickCount();
    const auto afterLater = Clock::now();
    EXPECT_GE(ticksBetween(afterFirst, beforeLater), 60.0) << "XDelay(60) sleeps a second at least";
    EXPECT_GE(later - first, 60u);
    EXPECT_GE(double(later), ticksBetween(afterFirst, beforeLater) - 1);
    EXPECT_LE(double(later), ticksBetween(beforeSet, afterLater) + 1);

    // No delay does not sleep at all; a yield sleeps a millisecond.
    long switches = VoluntarySwitches();
    XDelay(0);
    // Equality works even on a busy machine because preemption is not in this count; a single
    // sleep would raise it.
    EXPECT_EQ(VoluntarySwitches(), switches);
    const auto beforeYield = Clock::now();
    switches = VoluntarySwitches();
    EXPECT_FALSE(XYieldProcessor());
    EXPECT_GT(VoluntarySwitches(), switches);
    EXPECT_GE(std::chrono::duration<double>(Clock::now() - beforeYield).count(), 0.001);
}

// ---------------------------------------------------------------------------
// Fine clocks

TEST(FineClocks, TimeStampArithmeticIsUnsigned32Bit) {
    XTimeStamp later{10, 500}, earlier{5, 900};
    // The seconds give 5000000 and the microseconds 500 - 900 = -400, so the difference borrows
    // correctly through unsigned arithmetic. Milliseconds are cut, not rounded.
    EXPECT_EQ(later.MicrosecondsSince(earlier), 4999600u);
    EXPECT_EQ(later.MillisecondsSince(earlier), 4999u);
    // 4295 seconds no longer fit: the count wraps.
    XTimeStamp farLater{4300, 0}, base{5, 0};
    // 4295000000 less 2^32 is 32704. The milliseconds come from that wrapped value, hence 32 and
    // not 4295000.
    EXPECT_EQ(farLater.MicrosecondsSince(base), 32704u);
    EXPECT_EQ(farLater.MillisecondsSince(base), 32u);

    // A stamp is invalid only when both fields are zero.
    EXPECT_FALSE((XTimeStamp{0, 0}.IsValid()));
    EXPECT_TRUE((XTimeStamp{0, 1}.IsValid()));
    EXPECT_TRUE((XTimeStamp{1, 0}.IsValid()));
    later.SetInvalid();
    EXPECT_FALSE(later.IsValid());

    XTimeStamp now;
    now.SetCurrentTime();
    EXPECT_NEAR(double(now.seconds), double(time(nullptr)), 1.0);
    EXPECT_LT(now.microseconds, 1000000u);
}

TEST(FineClocks, TimerAndMicrosecondCounter) {
    RTimer timer;
    // A timer that was not started reads zero.
    EXPECT_EQ(timer.GetElapsedMilliseconds(), 0u);
    UInt64 before = RMicroseconds::GetCurrentMicroseconds();
    timer.Start();
    // Six ticks are 100 milliseconds. The upper bound of five seconds is wide so that a loaded
    // machine does not fail the test.
    XDelay(6);
    UInt32 running = timer.GetElapsedMilliseconds();
    EXPECT_GE(running, 100u);
    EXPECT_LT(running, 5000u);
    EXPECT_GE(RMicroseconds::GetCurrentMicroseconds() - before, 100000u);
    timer.Stop();
    UInt32 stopped = timer.GetElapsedMilliseconds();
    EXPECT_GE(stopped, running);
    // Time passes again after Stop, to show that the elapsed value stays frozen.
    XDelay(3);
    EXPECT_EQ(timer.GetElapsedMilliseconds(), stopped);
}

}  // namespace
