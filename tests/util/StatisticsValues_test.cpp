// Percentages, rates, durations and outage lists.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "COutageList.h"
#include "RPercent.h"
#include "RRatePerSec.h"
#include "RTimeTicks.h"
#include "TestSupport.h"

namespace {

using tqtest::P;

std::string PercentText(const RPercent& p) {
    Str255 s;
    p.ToString(s);
    return P(s);
}

std::string FixedText(const RPercent& p) {
    Str255 s;
    p.ToFixedString(s);
    return P(s);
}

// Without a prefix the plain text results; a prefix is set in front of the number, as the tables
// below show.
std::string RateText(UInt32 value, const unsigned char* prefix = nullptr) {
    Str255 s;
    RRatePerSec::ValueToString(value, s, prefix);
    return P(s);
}

// The lines of data/stats.txt (made by data/make_stats.py) of one kind,
// split at the tabs, without the kind.
std::vector<std::vector<std::string>> OracleCases(char kind) {
    std::ifstream in(TQ_TEST_DATA_DIR "/stats.txt");
    EXPECT_TRUE(in.good());
    std::vector<std::vector<std::string>> cases;
    std::string line;
    while (std::getline(in, line)) {
        // Blank lines and the lines of other kinds are passed over; the first character alone
        // decides.
        if (line.empty() || line[0] != kind) continue;
        std::vector<std::string> fields;
        // Drops the kind letter and the separator after it, so a matching line needs at least two
        // characters. Splitting at tabs only keeps the leading blanks of padded texts such as "
        // 33.3".
        std::stringstream ss(line.substr(2));
        for (std::string f; std::getline(ss, f, '\t');) fields.push_back(f);
        cases.push_back(fields);
    }
    // Without this, an unreadable file would give no cases and the loops over them would pass
    // without testing anything.
    EXPECT_GT(cases.size(), 40u) << kind;
    return cases;
}

UInt32 U32(const std::string& s) { return UInt32(std::stoull(s)); }
// strtod also reads hexadecimal floating text, which carries a double without rounding: 0x1.8p+1
// is 3.0.
double HexValue(const std::string& s) { return std::strtod(s.c_str(), nullptr); }

TEST(RPercent, TextsOfTheRoundingEdges) {
    // The arguments are part, total, multiplier and divisor. The value is kept in hundredths of a
    // percent and rounded again for each text: 99.96 stays 99 and 96 but prints as 100. The text
    // form fills four characters, with two decimals for 0.50, one for 33.3 and none from 100 on;
    // the fixed form fills five and always has one decimal. A zero part, total or multiplier gives
    // 0.
    struct Case {
        RPercent value;
        UInt16 whole, hundredths;
        const char* text;
        const char* fixed;
    } cases[] = {
        {RPercent(1, 3, 1, 1), 33, 33, "33.3", " 33.3"},
        {RPercent(2, 3, 1, 1), 66, 67, "66.7", " 66.7"},
        {RPercent(1, 1, 1, 1), 100, 0, " 100", "100.0"},
        {RPercent(1, 200, 1, 1), 0, 50, "0.50", "  0.5"},
        {RPercent(9996, 100000, 1, 1), 10, 0, "10.0", " 10.0"},  // 9.996 %
        {RPercent(9996, 10000, 1, 1), 99, 96, " 100", "100.0"},  // 99.96 % through the tenths
        {RPercent(1005, 1000, 1, 1), 100, 50, " 101", "100.5"},  // 100.5 % rounds the whole
        {RPercent(), 0, 0, " 0.0", "  0.0"},
        {RPercent(0, 7, 1, 1), 0, 0, " 0.0", "  0.0"},
        {RPercent(7, 0, 1, 1), 0, 0, " 0.0", "  0.0"},
        {RPercent(7, 9, 0, 1), 0, 0, " 0.0", "  0.0"},
        {RPercent(1, 8, 8, 2), 50, 0, "50.0", " 50.0"},  // 1/8 x 8 x 100 / 2
        {RPercent(RPercentFloat(1, 4)), 25, 0, "25.0", " 25.0"},
        {RPercent(RPercentFloat(0, 4)), 0, 0, " 0.0", "  0.0"},
        {RPercent(RPercentFloat(4, 0)), 0, 0, " 0.0", "  0.0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.GetWhole(), c.whole) << c.text;
        EXPECT_EQ(c.value.GetHundredths(), c.hundredths) << c.text;
        EXPECT_EQ(PercentText(c.value), c.text);
        EXPECT_EQ(FixedText(c.value), c.fixed) << c.text;
    }
    // A zero total counts as no percentage, but a zero divisor is an error of the caller.
    EXPECT_ASSERTION(RPercent(1, 2, 1, 0), "divisor != 0");
}

TEST(RPercent, AgreesWithThePythonOracle) {
    // The first four fields are the constructor's arguments, the next two the whole and the
    // hundredths, the last two the texts.
    for (const auto& f : OracleCases('P')) {
        RPercent p(U32(f[0]), U32(f[1]), U32(f[2]), U32(f[3]));
        SCOPED_TRACE(f[0] + "/" + f[1] + " x" + f[2] + " /" + f[3]);
        EXPECT_EQ(p.GetWhole(), U32(f[4]));
        EXPECT_EQ(p.GetHundredths(), U32(f[5]));
        EXPECT_EQ(PercentText(p), f[6]);
        EXPECT_EQ(FixedText(p), f[7]);
    }
}

TEST(RPercent, AsStringSharesOneBuffer) {
    char* a = RPercent(1, 3, 1, 1).AsString();
    EXPECT_STREQ(a, "33.3");
    char* b = RPercent(1, 1, 1, 1).AsString();
    // This compares the pointers, not the texts. After the second call a reads " 100" as well, so
    // a caller who needs both texts must copy the first.
    EXPECT_EQ(a, b);
    EXPECT_STREQ(a, " 100");
}

TEST(RRatePerSec, ValuesAndTexts) {
    EXPECT_FALSE(RRatePerSec(100, 0.0).IsAvailable());
    // The std::string makes this a comparison of characters; two char pointers would be compared
    // by address.
    EXPECT_EQ(RRatePerSec(100, 0.0).AsString(nullptr), std::string("   n/a"));
    EXPECT_EQ(RRatePerSec(100, -2.0).GetValue(), RRatePerSec::kNotAvailable);
    // M stands for 1048576 here: 3000000 / 1048576 is 2.861.
    EXPECT_EQ(RRatePerSec(3000000, 1.0).AsString(nullptr), std::string("2.86 M"));
    EXPECT_EQ(RRatePerSec(600, 6.0).GetValue(), 100u);
    EXPECT_EQ(RRatePerSec(1000, 3.0).GetValue(), 333u);  // truncated
    // Division first: 0x10000000 x 8 does not fit 32 bits.
    EXPECT_EQ(RRatePerSec(0x10000000, 2.0, 8).GetValue(), 0x40000000u);
    // Just below the limit: 0x0FFFFFFE x 8 is 0x7FFFFFF0, which still fits 32 bits, and half of
    // that is 0x3FFFFFF8.
    EXPECT_EQ(RRatePerSec(0x0FFFFFFE, 2.0, 8).GetValue(), 0x3FFFFFF8u);
    EXPECT_ASSERTION(RRatePerSec(0x10000000, 2.0, 16), "multiplier < 16");
    // A rate beyond 32 bits never reads as "not available".
    EXPECT_EQ(RRatePerSec(0xFFFFFFFF, 0.25).GetValue(), 0xFFFFFFFEu);

    // The plain texts are six characters wide. Up to 999999 the number is written out; from
    // 1000000 on it is counted in units of 1048576, so 1000000 becomes 0.95 M. The last case is
    // 4095.99 units and shows 4095, cut and not rounded. The prefix follows the padding of a plain
    // number, but stands before the blank of " 100 M".
    struct Case {
        UInt32 value;
        const char* plain;
        const char* prefixed;
    } cases[] = {
        {RRatePerSec::kNotAvailable, "   n/a", "   <b>n/a"},
        {0, "     0", "     <b>0"},
        {42, "    42", "    <b>42"},
        {999999, "999999", "<b>999999"},
        {1000000, "0.95 M", "<b>0.95 M"},
        {10485760, "10.0 M", "<b>10.0 M"},
        {104857600, " 100 M", "<b> 100 M"},
        {0xFFFFFFFE, "4095 M", "<b>4095 M"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RateText(c.value), c.plain);
        EXPECT_EQ(RateText(c.value, "<b>"_p), c.prefixed);
    }
    // The interval is given in seconds for this class too: 600 events in 60 seconds are 600 a
    // minute.
    RRatePerMin perMin(600, 60.0);
    EXPECT_EQ(perMin.GetValue(), 600u);
    EXPECT_EQ(perMin.AsString("<i>"_p), std::string("   <i>600"));
    EXPECT_FALSE(RRatePerMin(5, 0.0).IsAvailable());
}

TEST(RRatePerSec, SixtyFourBitCounters) {
    bool tooBig = true;
    UInt64 count = 0x200000000ull;  // 2^33 over 2 seconds: 2^32, one too many bits
    RRatePerSec r(&count, 2.0, 1, &tooBig);
    EXPECT_TRUE(tooBig);
    // Only the lower 32 bits of the rate are kept, and those of 2^32 are all zero, so the value
    // means little without the flag.
    EXPECT_EQ(r.GetValue(), 0u);
    count = 0x2FFFFFFFEull;
    RRatePerSec r2(&count, 2.0, 1, &tooBig);
    EXPECT_TRUE(tooBig);
    EXPECT_EQ(r2.GetValue(), 0x7FFFFFFFu);  // the lower 32 bits of 0x17FFFFFFF
    count = 1000;
    RRatePerSec r3(&count, 10.0, 8, &tooBig);
    // The call before left the flag true, so this shows that the constructor also clears it. The
    // rate is 1000 / 10 x 8 = 800.
    EXPECT_FALSE(tooBig);
    EXPECT_EQ(r3.GetValue(), 800u);
    RRatePerSec r4(&count, 0.0, 8, &tooBig);
    // Without an interval there is no rate at all, which is reported as not available and not as
    // too big.
    EXPECT_FALSE(tooBig);
    EXPECT_FALSE(r4.IsAvailable());
    EXPECT_ASSERTION(RRatePerSec(nullptr, 1.0, 1, &tooBig), "val");
    EXPECT_ASSERTION(RRatePerSec(&count, 1.0, 1, nullptr), "tooBig");
}

TEST(RRatePerSec, AgreesWithThePythonOracle) {
    for (const auto& f : OracleCases('R')) {
        SCOPED_TRACE(f[0] + " / " + f[1] + " x" + f[2]);
        RRatePerSec r(U32(f[0]), HexValue(f[1]), U32(f[2]));
        EXPECT_EQ(r.GetValue(), U32(f[3]));
        EXPECT_EQ(RateText(r.GetValue()), f[4]);
        EXPECT_EQ(RateText(r.GetValue(), "<b>"_p), f[5]);
        // The multiplier defaults to 1, so these cases must give the same value through the
        // shorter constructor.
        if (U32(f[2]) == 1) {
            EXPECT_EQ(RRatePerSec(U32(f[0]), HexValue(f[1])).GetValue(), U32(f[3]));
        }
    }
    for (const auto& f : OracleCases('Q')) {
        SCOPED_TRACE(f[0] + " / " + f[1] + " x" + f[2]);
        // Kept in 64 bits, because U32 would cut the large counts these cases are about.
        UInt64 count = std::stoull(f[0]);
        bool tooBig = false;
        RRatePerSec r(&count, HexValue(f[1]), U32(f[2]), &tooBig);
        EXPECT_EQ(r.GetValue(), U32(f[3]));
        EXPECT_EQ(tooBig, f[4] == "1");
    }
    for (const auto& f : OracleCases('M')) {
        SCOPED_TRACE(f[0] + " / " + f[1]);
        EXPECT_EQ(RRatePerMin(U32(f[0]), HexValue(f[1])).GetValue(), U32(f[2]));
    }
}

TEST(RTimeTicks, ElapsedTimeTextsAndDifferences) {
    // The units limit how many parts of the time are named: 6000 hundredths are 60 seconds, "1
    // minute, 0 seconds" with two units and "1 minute" with one. 9360000 hundredths are 26 hours,
    // hence a day and two hours. Zero reads as not available.
    struct Case {
        UInt32 hundredths;
        SInt16 units;
        const char* text;
    } cases[] = {
        {0, 2, "n/a"},
        {5, 2, "0.05 seconds"},
        {1205, 2, "12.05 seconds"},
        {5999, 2, "59.99 seconds"},
        {6000, 2, "1 minute, 0 seconds"},
        {6000, 1, "1 minute"},
        {9360000, 2, "1 day, 2 hours"},
    };
    for (const Case& c : cases) {
        Str255 s;
        RTimeTicks(c.hundredths).GetElapsedTimeString(s, c.units);
        EXPECT_EQ(P(s), c.text) << c.hundredths;
    }
    RTimeTicks a(1000), b(250);
    EXPECT_EQ(a.DifferenceInHunds(b), 750u);
    // The order of the operands does not matter; the unsigned result does not wrap below zero.
    EXPECT_EQ(b.DifferenceInHunds(a), 750u);
    // 750 hundredths are 7.5 seconds, cut to 7.
    EXPECT_EQ(b.DifferenceInSeconds(a), 7u);
}

TEST(COutageList, KeepsOutagesEndedAfterItsStartLatestDownFirst) {
    // The list starts at second 1000 and keeps an outage only if it ended later, so 1001 is in and
    // 1000 is out. When the outage began plays no part: the one from 300 stays.
    COutageList* list = New<COutageList>(&COutageList::IOutageList, XDateTime(1000));
    CRouter* r1 = reinterpret_cast<CRouter*>(0x10);  // never dereferenced
    CRouter* r2 = reinterpret_cast<CRouter*>(0x20);
    list->Sort();  // empty
    list->AddOutage(XDateTime(100), XDateTime(900), r1);   // ended before the start
    list->AddOutage(XDateTime(200), XDateTime(1000), r1);  // ended at the start
    list->AddOutage(XDateTime(300), XDateTime(1001), r2);
    list->AddOutage(XDateTime(1500), XDateTime(1600), r1);
    list->AddOutage(XDateTime(700), XDateTime(2000), r2);
    ASSERT_EQ(list->GetNumItems(), 3);
    list->Sort();
    UInt32 downs[] = {1500, 700, 300};
    CRouter* routers[] = {r1, r2, r2};
    for (SInt32 i = 1; i <= 3; ++i) {
        OutageListItem item;
        // Items are numbered from 1, the expected arrays from 0.
        list->GetArrayItem(&item, i);
        EXPECT_EQ(item.down.GetSeconds(), downs[i - 1]);
        EXPECT_EQ(item.router, routers[i - 1]);
    }
    CObject::ForgetCObject(&list);
}

}  // namespace
