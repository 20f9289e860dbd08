/*
 * Checks a weekly on/off schedule of 168 hours held as a 21-byte bitmap: how hours map to bits,
 * how the XML form is written and read, whether the schedule is on at a given local time, and what
 * it makes of an old region handle. The helpers build a schedule, clear it, write it to a string
 * and feed it attributes through a real XML parser. The daylight-saving test swaps the date clock
 * and the TZ variable, which the whole process shares, and puts both back at its end.
 */
#include "CWeeklySchedule.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <sstream>

#include "CHandleStream.h"
#include "RXMLParser.h"
#include "TestSupport.h"
#include "XDateClock.h"
#include "XMemory.h"

using tqtest::P;

namespace {

CWeeklySchedule* NewSchedule() {
    return New<CWeeklySchedule>([](CWeeklySchedule* s) { s->IWeeklySchedule(); });
}

// A new schedule starts with every hour on, so tests that set single hours clear it first. The 42
// hex digits make 21 bytes, or 168 bits: 7 days of 24 hours.
void AllOff(CWeeklySchedule* s) {
    const std::string zeros(42, '0');
    s->ReadHex(reinterpret_cast<const unsigned char*>(zeros.data()), SInt32(zeros.size()));
}

std::string XML(CWeeklySchedule* s) {
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 256);
    s->SaveXML(out);
    Handle h = out->GetStreamHandle();
    // The length comes from the handle's size, not from a closing NUL, and the text is copied
    // before the stream is disposed.
    std::string text(*h, size_t(XGetHandleSize(h)));
    out->Dispose();
    return text;
}

// Feeds one element's attributes to LoadXML.
class AttrFeeder : public RXMLParser::ContentHandler {
public:
    explicit AttrFeeder(CWeeklySchedule* s) : itsSchedule(s) {}
    void StartElement(const unsigned char*, RXMLAttrList* attrs) override { itsSchedule->LoadXML(attrs); }
    void EndElement(const unsigned char*) override {}
    void Characters(char*, SInt32) override {}
    CWeeklySchedule* itsSchedule;
};

// Taking the text by value gives Parse a buffer of its own that is not const, even when the caller
// passes a literal.
void Load(CWeeklySchedule* s, std::string xml) {
    AttrFeeder feeder(s);
    RXMLParser parser(&feeder, kXMLParseDocStrictInit);
    parser.Parse(xml.data(), SInt32(xml.size()));
}

TEST(CWeeklySchedule, BitsOfTheWeekAndTheirXML) {
    CWeeklySchedule* s = NewSchedule();
    EXPECT_EQ(XML(s), "<weeklyschedule active='true' bitmap='" + std::string(42, 'F') + "'/>");
    AllOff(s);
    // The bit number is hour * 7 + day, with the low bit first in each byte. Saturday 23h is 23 *
    // 7 + 6 = 167, which is bit 7 of byte 20, hence 0x80 there.
    s->SetScheduleHour(0, 0, TRUE);  // Sunday 00h
    EXPECT_EQ(s->GetBitMap()[0], 0x01);
    s->SetScheduleHour(23, 6, TRUE);  // Saturday 23h: bit 167
    EXPECT_EQ(s->GetBitMap()[20], 0x80);
    s->SetScheduleHour(1, 0, TRUE);  // Sunday 01h: bit 7
    EXPECT_EQ(s->GetBitMap()[0], 0x81);
    EXPECT_EQ(XML(s), "<weeklyschedule active='true' bitmap='81" + std::string(38, '0') + "80'/>");
    s->Dispose();
}

TEST(CWeeklySchedule, ReadingAttributes) {
    struct Case {
        const char* xml;
        // A missing attribute leaves the schedule alive. The value is case-sensitive: "t" counts
        // as true, "True" and an empty value as false.
        bool active;
        std::string firstBytes;  // hex of bytes 0..5
        UInt8 last;
    } cases[] = {
        {"<w active='True'/>", false, "ffffffffffff", 0xFF},
        {"<w active='t'/>", true, "ffffffffffff", 0xFF},
        {"<w active=''/>", false, "ffffffffffff", 0xFF},
        // Ten digits replace five bytes; the rest stays on.
        {"<w bitmap='0102030405'/>", true, "0102030405ff", 0xFF},
        // A lone last digit is the high half; non-digits are skipped.
        {"<w bitmap='01-02 x3'/>", true, "010230ffffff", 0xFF},
        // Digits past the 21st byte are ignored.
        {"<w bitmap='000000000000000000000000000000000000000000ABCD'/>", true, "000000000000", 0x00},
    };
    for (const Case& c : cases) {
        CWeeklySchedule* s = NewSchedule();
        Load(s, c.xml);
        EXPECT_EQ(bool(s->GetAlive()), c.active) << c.xml;
        EXPECT_EQ(tqtest::Hex(std::string(reinterpret_cast<const char*>(s->GetBitMap()), 6)), c.firstBytes) << c.xml;
        EXPECT_EQ(s->GetBitMap()[20], c.last) << c.xml;
        s->Dispose();
    }
}

// The clock is a plain function that cannot capture anything, so the time it reports has to sit in
// a global.
UInt32 gNow = 0;
UInt32 Clock() { return gNow; }

// The local weekday (0 Sunday) and hour of each time in Berlin, from
// Python's zoneinfo.
std::vector<std::pair<int, int>> BerlinHours(const std::vector<UInt32>& times) {
    std::string list;
    for (UInt32 t : times) list += std::to_string(t) + ",";
    // Python counts weekdays from Monday as 0, so (weekday + 1) % 7 turns its Sunday, 6, into 0.
    // The comma after the last time is legal in a Python list.
    std::string out = tqtest::RunOracle(
        "python3 -c \"from zoneinfo import ZoneInfo\nfrom datetime import datetime\nfor t in [" + list +
        "]:\n d = datetime.fromtimestamp(t, ZoneInfo('Europe/Berlin'))\n print((d.weekday() + 1) % 7, d.hour)\"");
    std::vector<std::pair<int, int>> hours;
    std::istringstream in(out);
    int day, hour;
    while (in >> day >> hour) hours.push_back({day, hour});
    return hours;
}

TEST(CWeeklySchedule, FollowsTheLocalHourAcrossDaylightSavingChanges) {
    const char* oldTZ = getenv("TZ");
    // The value is copied because setenv may overwrite or free the text that getenv points to.
    std::string saved = oldTZ ? oldTZ : "";
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    XDateClock previous = XSetDateClock(Clock);

    // Only Sunday 02h and Sunday 03h are on.
    CWeeklySchedule* s = NewSchedule();
    AllOff(s);
    s->SetScheduleHour(2, 0, TRUE);
    s->SetScheduleHour(3, 0, TRUE);
    // Half-hours around the spring and autumn changes of 2026.
    std::vector<UInt32> times;
    // The spring steps run 01:00, 01:30 and then 03:00 local time, so two of the eight are on. The
    // autumn steps start at 01:30 and pass 02:00 and 02:30 twice before 03:00 and 03:30, so six
    // are on.
    for (UInt32 base : {1774742400u, 1792884600u})
        for (int i = 0; i < 8; ++i) times.push_back(base + UInt32(i) * 1800);
    std::vector<std::pair<int, int>> expected = BerlinHours(times);
    ASSERT_EQ(expected.size(), times.size());
    // Counting the expected hits keeps the loop from passing on times that are all off.
    int on = 0;
    for (size_t i = 0; i < times.size(); ++i) {
        gNow = times[i];
        bool wanted = expected[i].first == 0 && (expected[i].second == 2 || expected[i].second == 3);
        on += wanted;
        EXPECT_EQ(bool(s->IsActiveNow()), wanted) << times[i];
    }
    EXPECT_GT(on, 4) << "the autumn's 02h comes twice";
    s->SetAlive(FALSE);
    EXPECT_FALSE(s->IsActiveNow()) << "an inactive schedule is never on";
    s->Dispose();

    XSetDateClock(previous);
    // A TZ that was not set is removed again, since an empty TZ is not the same as none.
    if (oldTZ)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(CWeeklySchedule, AnOldRegionReadsAsEveryHour) {
    // Capturing starts before the schedule is built, so that a message written during its start-up
    // is caught.
    tqtest::CapturingDebug debug;
    Handle region = XNewHandle(SInt32(10));
    CWeeklySchedule* s = New<CWeeklySchedule>([](CWeeklySchedule* w, Handle r) { w->IWeeklySchedule(r); }, region);
    for (SInt32 i = 0; i < CWeeklySchedule::kBytes; ++i) EXPECT_EQ(s->GetBitMap()[i], 0xFF);
    EXPECT_NE(debug.itsText.find("every hour on"), std::string::npos);
    s->Dispose();
}

}  // namespace
