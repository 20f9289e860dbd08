// Event lines and the map dispatcher: the lines written for device
// changes and by other subsystems (time stamps checked against Python's
// time.strftime in a pinned time zone), and the map changes passed on to
// the dispatcher's dependents.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "CInternetDispatcher.h"
#include "XString.h"
#include "support/LoggedMapFixture.h"

namespace {

using tqtest::MakeP;
using tqtest::MapDevice;

using tqtest::LineRecorder;

// Each test reports changes to the map, or calls the dispatcher directly, and then compares the
// lines gathered in itsLog, or the changes a dependent heard, with what it expects. The tests move
// the clock by hand through itsTicks, and a Python run in the same time zone gives the expected
// stamp for the same tick. The zone is process-wide state, so it is set before the base fixture
// starts and put back after the base fixture has ended.
class CInternetDispatcherTest : public tqtest::LoggedMapFixture {
protected:
    void SetUp() override {
        const char* tz = getenv("TZ");
        // The text is copied because the setenv below may invalidate the pointer that getenv
        // returned.
        itsOldTZ = tz ? tz : "";
        // Unset and empty are kept apart: an empty TZ means UTC, an unset one the system's own
        // zone.
        itsHadTZ = tz != nullptr;
        // A zone with daylight saving and an offset that is no whole hour
        // would show most mistakes; this one has both in its history.
        setenv("TZ", kZone, 1);
        // The C library takes up the changed variable here, before the base fixture creates
        // anything that might format a time.
        tzset();
        LoggedMapFixture::SetUp();
    }
    void TearDown() override {
        // The base fixture goes first, so that whatever it still does on the way out happens in
        // the pinned zone.
        LoggedMapFixture::TearDown();
        if (itsHadTZ)
            setenv("TZ", itsOldTZ.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // The oracle's time stamps of the fixture's date at each tick, from
    // one run of Python.
    static std::vector<std::string> Stamps(const std::vector<UInt32>& ticks) {
        std::string seconds;
        // A tick is a sixtieth of a second and the division drops the remainder: tick 3600 becomes
        // kDate0 + 60. Python accepts the comma left after the last number.
        for (UInt32 t : ticks) seconds += std::to_string(kDate0 + t / 60) + ",";
        // One process formats all the times, so a test with several stamps is cheaper through
        // Stamps than through repeated calls of Stamp.
        std::string out = tqtest::RunOracle(std::string("TZ=") + kZone +
                                            " python3 -c 'import time\nfor t in [" + seconds +
                                            "]: print(time.strftime(\"%m/%d %H:%M:%S\", time.localtime(t)))'");
        std::vector<std::string> stamps;
        // Only text closed by a line feed counts as a stamp.
        for (size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1)
            stamps.push_back(out.substr(at, end - at));
        EXPECT_EQ(stamps.size(), ticks.size());
        // If Python fails, the line above reports it and the list is padded with empty strings, so
        // the callers' at[n] stays in range.
        stamps.resize(ticks.size());
        return stamps;
    }
    static std::string Stamp(UInt32 tick) { return Stamps({tick})[0]; }
    const std::vector<std::string>& Lines() const { return itsLog->itsLines; }

    static constexpr const char* kZone = "America/St_Johns";
    std::string itsOldTZ;
    bool itsHadTZ = false;
};

TEST_F(CInternetDispatcherTest, StatusLinesTellHowLongTheLastStateLasted) {
    MapDevice* d = Add("10.0.0.1");
    // The kind comes from the device's state and not from the code: the device is still unknown,
    // so the line says **** although a "down" change is reported.
    itsMap->ComponentChange(0x3001, d);  // down, never up before
    itsTicks.Set(60 * 60);
    d->SetStatusDOWN();
    itsMap->ComponentChange(0x3001, d);
    // The device went down at 60 s and comes up at 370 s: 310 s, written as 5 minutes, 10 seconds.
    // The next change at 400 s gives the 30 seconds of being up.
    itsTicks.Set(60 * 370);  // 310 s later
    d->SetStatusUP();
    itsMap->ComponentChange(0x3002, d);
    itsTicks.Set(60 * 400);
    d->SetStatusDOWN();
    itsMap->ComponentChange(0x3001, d);
    d->SetStatusUNKNOWN();
    itsMap->ComponentChange(0x3003, d);  // unknown: no line
    itsMap->ComponentChange(0x3002, d);  // still unknown: the line has no kind

    // Six changes give five lines, and the last two lines share one stamp because the clock stays
    // at 400 s.
    std::vector<std::string> at = Stamps({0, 3600, 60 * 370, 60 * 400});
    std::vector<std::string> want = {
        at[0] + "  ****  10.0.0.1::  ",
        at[1] + "  DOWN  10.0.0.1::  ",
        at[2] + "  UP    10.0.0.1::  (Was down for 5 minutes, 10 seconds)",
        at[3] + "  DOWN  10.0.0.1::  (Was up for 30 seconds)",
        at[3] + "  ****  10.0.0.1::  ",
    };
    EXPECT_EQ(Lines(), want);
    // The stamp "mm/dd hh:mm:ss" has 14 characters, so positions 14 and 15 are the blanks before
    // the kind.
    for (const std::string& line : Lines()) EXPECT_EQ(line.substr(14, 2), "  ") << line;
}

TEST_F(CInternetDispatcherTest, ThresholdAcknowledgementAndTrapLines) {
    MapDevice* d = Add("10.0.0.2");
    // The return inside the name is dropped from the line, which would otherwise break in two.
    d->SetUserDefinedName(MakeP("core\rswitch").data());
    d->itsReason = "Interface errors 12/min";
    // The same record goes with all three threshold changes, yet the lines read warn, alrm and
    // okay: the kind follows the device's present level.
    ThreshChangeRecord rec{kThresholdWarning, 3, kThresholdOkay, 0, d};
    d->SetThreshLevel(kThresholdWarning);
    itsMap->ComponentChange(0x3009, &rec);
    d->SetThreshLevel(kThresholdAlarm);
    itsMap->ComponentChange(0x3009, &rec);
    d->itsReason = "";
    d->SetThreshLevel(kThresholdOkay);
    itsMap->ComponentChange(0x3009, &rec);
    // This call alone brings about the ACK line. The %s must come out as typed, which shows that
    // the text is not used as a format.
    d->Acknowledge(MakeP("on it %s").data());  // the device tells its map
    itsMap->ComponentChange(0x300C, d);
    d->SetLastTrapMessage(MakeP("linkDown ifIndex=3").data());
    itsMap->ComponentChange(0x3013, d);
    itsMap->ComponentChange(0x3006, d);  // a name change writes nothing

    std::string s = Stamp(0);
    std::vector<std::string> want = {
        s + "  warn  coreswitch::  Interface errors 12/min",
        s + "  alrm  coreswitch::  Interface errors 12/min",
        s + "  okay  coreswitch::  ",
        s + "  ACK   coreswitch::  on it %s",
        s + "  UNAC  coreswitch::  ",
        s + "  TRAP  coreswitch::  linkDown ifIndex=3",
    };
    EXPECT_EQ(Lines(), want);
}

TEST_F(CInternetDispatcherTest, LongNamesAreCutTo64Characters) {
    MapDevice* d = Add("10.0.0.3");
    std::string name(80, 'n');
    // A running alphabet shows where the cut falls; 80 equal letters would only show how many were
    // kept.
    for (size_t i = 0; i < name.size(); i++) name[i] = char('a' + i % 26);
    d->SetUserDefinedName(MakeP(name).data());
    itsMap->ComponentChange(0x3002, d);
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_EQ(Lines()[0], Stamp(0) + "  ****  " + name.substr(0, 64) + "::  ");
}

TEST_F(CInternetDispatcherTest, CustomLinesHaveNoDeviceName) {
    itsTicks.Set(60 * 86400 * 200);  // another season
    // %#s takes a Pascal string and %s a C string. Format signs inside an argument are copied and
    // not expanded.
    itsDispatcher->CustomLogPrintf("http"_p, "%#s asked for %s", MakeP("10.1.2.3").data(), "/%n%s");
    itsDispatcher->CustomLogPrintf(nullptr, "plain");
    itsDispatcher->CustomLogPrintf("dbug"_p, "%s", std::string(300, 'x').c_str());
    // The second tick stands for kDate0 + 12345 seconds, the date handed to BuildCustomLogMessage
    // below, which uses that date and not the clock.
    std::vector<std::string> at = Stamps({60 * 86400 * 200, 60 * 12345});
    std::string s = at[0];
    ASSERT_EQ(Lines().size(), 3u);
    EXPECT_EQ(Lines()[0], s + "  http  10.1.2.3 asked for /%n%s");
    EXPECT_EQ(Lines()[1], s + "  ****  plain");
    EXPECT_EQ(Lines()[2], s + "  dbug  " + std::string(255, 'x')) << "the message is cut at 255";

    XString xs(SInt32(256));
    XDateTime when(kDate0 + 12345);
    itsDispatcher->BuildCustomLogMessage(&xs, "link"_p, MakeP("up").data(), &when);
    EXPECT_EQ(std::string(xs.GetCStr(), xs.GetLength()), at[1] + "  link  up");
}

TEST_F(CInternetDispatcherTest, DependentsHearEveryMapChangeAsAPair) {
    struct Seen {
        SInt32 code;
        CInternet* map;
        void* info;
    };
    // A local class cannot reach the automatic variables of its function, so the list is static,
    // and it is cleared because it outlives a repeated run.
    static std::vector<Seen> seen;
    seen.clear();
    class PairReader : public CCollaborator {
    public:
        void ProviderChanged(CCollaborator*, SInt32 code, void* info) override {
            // Log messages are left out before the cast, which holds only for the changes that
            // carry a pair.
            if (code == CInternetDispatcher::kLogMessage) return;
            auto* pair = static_cast<RInternetInfo*>(info);
            seen.push_back({code, pair->map, pair->info});
        }
    };
    auto* reader = New<PairReader>(&PairReader::ICollaborator);
    reader->DependUpon(itsDispatcher);
    CInternet* second = New<CInternet>(&CInternet::IInternet, RTQDoc());
    itsDispatcher->DependUponInternet(second);
    MapDevice* d = Add("10.0.0.4");
    itsMap->ComponentChange(0x3003, d);

    // The first change tells of the second map and has no info; the other two come from adding the
    // device and from its unknown state.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].code, 0x1000);
    EXPECT_EQ(seen[0].map, second);
    EXPECT_EQ(seen[0].info, nullptr);
    EXPECT_EQ(seen[1].code, 0x2000);
    EXPECT_EQ(seen[1].map, itsMap);
    EXPECT_EQ(seen[1].info, d);
    EXPECT_EQ(seen[2].code, 0x200A);
    EXPECT_TRUE(Lines().empty()) << "added and unknown write no line";

    // Walks over every map, in the order they were added.
    std::vector<CObject*> walked;
    // The walk takes a plain function, so the lambda captures nothing and gets its vector through
    // the untyped argument.
    itsDispatcher->DoForAllRouters1([](CObject* o, void* v) { static_cast<std::vector<CObject*>*>(v)->push_back(o); },
                                    &walked);
    EXPECT_EQ(walked, (std::vector<CObject*>{d}));
    EXPECT_EQ(itsDispatcher->FindAnyRouter([](CObject*, void*) -> Boolean { return TRUE; }, nullptr), d);

    // Maps have to come in through DependUponInternet; the general call is refused with an
    // assertion.
    EXPECT_ASSERTION(itsDispatcher->DependUpon(second), "_IMPOSSIBLE_");
    CObject::ForgetCObject(&second);
    CObject::ForgetCObject(&reader);
}

}  // namespace
