// Chart data sets on their paged files: break markers, the order of
// points, broadcasts, ranges of the point requests, the value and line
// texts, the invariant check, and the file names and folders of device,
// link and machine series.
#include "CStripChartData.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CStripChartDataFile.h"
#include "CStripChartDataList.h"
#include "TestSupport.h"
#include "support/ChartMapFixture.h"
#include "support/ChartPoints.h"
#include "support/MapFixture.h"
#include "support/SettingsFolder.h"
#include "support/StreamText.h"
#include "support/TestMapDoc.h"

namespace {

using tqtest::ChartPoints;
using tqtest::P;
using Point = CStripChartData::DataPoint;
// The lowest SInt32, -2147483648, stored as a point's value to mark where a new opening of the
// file begins.
constexpr SInt32 kBreak = CStripChartData::kBreakValue;

// Keeps one set on one file in a temporary folder, with a recorder of its broadcasts. A test can
// write raw bytes to the path before Open to start from a prepared file, or call Open again to
// close and reopen the same series.
class ChartFile : public testing::Test {
protected:
    // The recorder goes first, so it is no longer listening when the set announces its end.
    void TearDown() override {
        CObject::ForgetCObject(&itsWatch);
        CObject::ForgetCObject(&itsSet);
    }
    // Disposing the previous set writes its buffered points to the file, so this must happen
    // before the new set reads it. The recorder is new each time and its codes count from this
    // opening only. Both pointers may be null, as on the first call.
    CStripChartData* Open(SInt16 places = 0) {
        CObject::ForgetCObject(&itsWatch);
        CObject::ForgetCObject(&itsSet);
        const XFile file(Path().c_str());
        itsSet = New<CStripChartData>(&CStripChartData::IStripChartData, FourCC("Aval"), &file);
        itsSet->SetDecimalPlaces(places);
        itsWatch = New<tqtest::ChangeRecorder>(&tqtest::ChangeRecorder::IChangeRecorder);
        itsWatch->DependUpon(itsSet);
        return itsSet;
    }
    std::string Path() const { return itsDir.File("set"); }
    // Raw file bytes made of big-endian points.
    static std::string Bytes(const std::vector<Point>& points) {
        std::string bytes;
        for (const Point& p : points) {
            // A point takes eight bytes, the unsigned time and then the signed value, so three
            // points make a 24-byte file.
            UInt8 b[8];
            CStripChartData::EncodePoint(p, b);
            bytes.append(reinterpret_cast<const char*>(b), 8);
        }
        return bytes;
    }
    void Add(UInt32 time, SInt32 value) { itsSet->AddDataPoint(XDateTime(time), value); }

    tqtest::TempDir itsDir;
    CStripChartData* itsSet = nullptr;
    tqtest::ChangeRecorder* itsWatch = nullptr;
};

TEST_F(ChartFile, EachOpeningPutsOneBreakBeforeItsFirstPointAndRefusesEarlierTimes) {
    Open();
    EXPECT_FALSE(itsSet->GetStartingTime().IsValid());
    EXPECT_EQ(itsSet->GetDataCount(), 0);
    tqtest::CapturingDebug debug;
    Add(2000, 7);
    Add(2000, 8);  // an equal time is taken
    Add(1999, -9);
    EXPECT_EQ(debug.itsText, "CStripChartData::AddDataPoint failed because time is out of order: time=1999, value=-9\r");
    EXPECT_EQ(itsSet->GetStartingTime().GetSeconds(), 2000u);
    // One 0x8000 for each point taken. Neither the break marker nor the refused point sends a
    // message of its own.
    EXPECT_EQ(itsWatch->Codes(), (std::vector<SInt32>{0x8000, 0x8000}));
    EXPECT_EQ(tqtest::ReadFileBytes(Path()).size(), 0u) << "the points wait in the write buffer";

    Open();
    EXPECT_EQ(tqtest::ReadFileBytes(Path()), Bytes({{2000, kBreak}, {2000, 7}, {2000, 8}}));
    EXPECT_EQ(itsSet->GetStartingTime().GetSeconds(), 2000u);
    EXPECT_EQ(itsSet->GetEndingTime().GetSeconds(), 2000u);
    // A refused point leaves the break pending: the next taken one has it.
    Add(1500, 1);
    // The marker takes the time of the point it precedes, so 3000 appears twice in the series.
    Add(3000, 9);
    Add(3001, 10);
    EXPECT_EQ(ChartPoints(itsSet),
              (std::vector<Point>{{2000, kBreak}, {2000, 7}, {2000, 8}, {3000, kBreak}, {3000, 9}, {3001, 10}}));
    // This is the time of the last point but one, here the 9 at 3000.
    EXPECT_EQ(itsSet->GetPrevEndingTime().GetSeconds(), 3000u);
    EXPECT_EQ(itsSet->GetEndingTime().GetSeconds(), 3001u);

    // Disposed by hand while the recorder still listens, to catch the closing 0x8001; the pointer
    // is cleared so that TearDown does not dispose the set again.
    itsSet->Dispose();
    itsSet = nullptr;
    EXPECT_EQ(itsWatch->Codes(), (std::vector<SInt32>{0x8000, 0x8000, 0x8001}));
}

TEST_F(ChartFile, TimesCompareUnsigned) {
    // Past 2038 the top bit is set; those times still come after earlier ones.
    Open();
    // Read as signed, 0x80000010 would be negative and the second point refused. Unsigned, it is
    // the latest time, and 0x7FFFFFFF after it is the one refused.
    Add(0x7FFFFFF0, 1);
    Add(0x80000010, 2);
    Add(0x7FFFFFFF, 3);
    EXPECT_EQ(ChartPoints(itsSet), (std::vector<Point>{{0x7FFFFFF0, kBreak}, {0x7FFFFFF0, 1}, {0x80000010, 2}}));
    // The index is that of the first point not earlier than the time asked for. The marker and the
    // first value lie before 0x80000000, so the answer is 3.
    EXPECT_EQ(itsSet->FindTimeIndex(XDateTime(UInt32(0x80000000))), 3);
}

TEST_F(ChartFile, PointRequestsOutsideTheSeriesAnswerNothing) {
    std::vector<Point> points;
    // Point i has time 1000 + i and value i, so any answer can be checked from its index. The
    // bytes are written directly, hence no break marker shifts the numbering.
    for (UInt32 i = 1; i <= 2500; ++i) points.push_back({1000 + i, SInt32(i)});
    tqtest::WriteFileBytes(Path(), Bytes(points));
    Open();
    ASSERT_EQ(itsSet->GetDataCount(), 2500);
    Point p{0, 0};
    EXPECT_TRUE(itsSet->GetOneDataPoint(2500, &p));
    EXPECT_EQ(p, (Point{3500, 2500}));
    struct Range {
        // Indexes start at 1 and the end is exclusive, so it may be one past the last point, 2501.
        // A request may span at most 1024 points: 1 to 1025 is taken, 1 to 1026 is refused.
        SInt32 start, end;
        bool taken;
    } ranges[] = {{1, 1025, true}, {1000, 2024, true}, {2000, 2501, true}, {2500, 2501, true},
                  {0, 10, false},  {5, 5, false},      {6, 5, false},     {2000, 2502, false},
                  {1, 1026, false}, {-3, 2, false},    {2501, 2502, false}};
    for (const Range& r : ranges) {
        // A range can come back as two runs of points, which are joined in order before comparing.
        // After a refusal only the counts are looked at.
        const Point* pieces[2];
        SInt32 counts[2];
        EXPECT_EQ(itsSet->GetDataPoints(r.start, r.end, pieces, counts), r.taken) << r.start << "," << r.end;
        if (!r.taken) {
            EXPECT_EQ(counts[0] + counts[1], 0);
            continue;
        }
        std::vector<Point> got(pieces[0], pieces[0] + counts[0]);
        got.insert(got.end(), pieces[1], pieces[1] + counts[1]);
        EXPECT_EQ(got, std::vector<Point>(points.begin() + (r.start - 1), points.begin() + (r.end - 1)));
    }
    for (SInt32 n : {0, -1, 2501}) EXPECT_FALSE(itsSet->GetOneDataPoint(n, &p)) << n;
}

TEST_F(ChartFile, AReopenedFileKnowsItsEndsAndAnEmptyOneFindsIndexOne) {
    Open();
    // With no points the answer is one past the end, index 1, whatever time is asked for.
    EXPECT_EQ(itsSet->FindTimeIndex(XDateTime(UInt32(5))), 1);
    EXPECT_EQ(itsSet->GetMaximumValue(XDateTime(UInt32(5))), 0);
    // A damaged file ends earlier than it starts: the last point not
    // earlier than the first is the end.
    tqtest::WriteFileBytes(Path(), Bytes({{100, 1}, {150, 2}, {160, 3}, {90, 4}, {80, 5}}));
    Open();
    EXPECT_EQ(itsSet->GetStartingTime().GetSeconds(), 100u);
    // 80 and 90 at the end are earlier than the start at 100, so the search goes back to 160.
    EXPECT_EQ(itsSet->GetEndingTime().GetSeconds(), 160u);
    tqtest::CapturingDebug debug;
    // 159 is later than the last stored time, 80, but earlier than the end found, so it is refused
    // and no break marker is written either.
    Add(159, 1);
    EXPECT_EQ(itsSet->GetDataCount(), 5) << "earlier than the end found";
}

// The remembered maximum stands while both its range and the asked one
// start more than 1000 points before the end.
TEST_F(ChartFile, AMaximumOverMoreThan1000PointsKeepsTheRememberedOne) {
    Open();
    // Times run from 101 to 3100. The peak of 500000 stands at time 110, near the start, and the
    // marker brings the count to 3001.
    for (UInt32 i = 1; i <= 3000; ++i) Add(100 + i, i == 10 ? 500000 : SInt32(i));
    ASSERT_EQ(itsSet->GetDataCount(), 3001);
    // Nothing has been asked yet, so this request scans despite its length. It replaces the 500000
    // remembered while adding with the maximum from point 1400 on.
    EXPECT_EQ(itsSet->GetMaximumValue(XDateTime(UInt32(1500))), 3000);  // scanned from point 1400
    // The later of the two starts is 1400, which leaves 1602 points to the end. That is over 1000,
    // so the remembered 3000 is returned.
    EXPECT_EQ(itsSet->GetMaximumValue(XDateTime(UInt32(101))), 3000) << "stale: the 500000 is not seen";
    EXPECT_EQ(itsSet->GetMaximumValue(XDateTime(UInt32(1000))), 3000);
    Add(4000, 7000);
    EXPECT_EQ(itsSet->GetMaximumValue(XDateTime(UInt32(101))), 7000) << "the new point raised the remembered one";
    // Within 1000 points of the end it is scanned afresh.
    EXPECT_EQ(itsSet->GetMaximumValue(XDateTime(UInt32(3050))), 7000);
    // The request before moved the remembered start to point 2950, only 53 points from the end.
    // The later of the two starts is now within 1000, so this one scans the whole series and finds
    // the peak.
    EXPECT_EQ(itsSet->GetMaximumValue(XDateTime(UInt32(101))), 500000);
}

// Values are stored as whole numbers scaled by the decimal places, so 9995 with two places is
// 99.95. The awkward cases are fractions below one, which need a leading zero and must keep their
// sign (-5 with one place is -0.5), and the break value, whose magnitude does not fit an SInt32.
TEST_F(ChartFile, ValuesPrintWithTheirDecimalPlaces) {
    struct Case {
        SInt16 places;
        SInt32 value;
        const char* text;
    } cases[] = {{0, 42, "42"},      {0, -7, "-7"},       {1, 15, "1.5"},     {1, 0, "0.0"},
                 {1, -15, "-1.5"},   {1, -5, "-0.5"},     {2, 9995, "99.95"}, {2, 1205, "12.05"},
                 {2, 7, "0.07"},     {2, -1205, "-12.05"}, {2, kBreak, "-21474836.48"}};
    Open();
    for (const Case& c : cases) {
        itsSet->SetDecimalPlaces(c.places);
        Str255 text;
        itsSet->ValueToString({1000, c.value}, text);
        EXPECT_EQ(P(text), c.text) << c.places << " " << c.value;
    }
}

TEST_F(ChartFile, SavedTextHasALinePerPointAndTheCheckNamesTheFirstDamage) {
    // The saved text shows local time, so the zone is fixed for the expected strings to hold on
    // every machine; tzset makes the C library take the new setting.
    setenv("TZ", "UTC", 1);
    tzset();
    tqtest::WriteFileBytes(Path(), Bytes({{1700000000, kBreak}, {1700000000, 1234}, {1700003661, 5}}));
    Open(2);
    // Each line is date, time and value parted by tabs and ended by a carriage return. Break
    // markers are written like other points. The last time is 3661 seconds after the first: one
    // hour, one minute and one second.
    EXPECT_EQ(tqtest::Printed([this](CStream* s) { itsSet->SaveAsText(s); }), "11/14\t22:13:20\t-21474836.48\r11/14\t22:13:20\t12.34\r11/14\t23:14:21\t0.05\r");
    EXPECT_TRUE(itsSet->DoInvariantCheck());

    // Eleven bytes are no whole number of points. In the second case the zero time is also out of
    // order, but it is reported as zero, so that test comes first.
    struct Case {
        std::string bytes;
        const char* line;
    } cases[] = {
        {Bytes({{5, 1}}) + "xyz", "Chart data is not a multiple of data point size.\r"},
        {Bytes({{5, 1}, {0, 2}}), "Chart data has zero timestamp\r"},
        {Bytes({{5, 1}, {6, 2}, {4, 3}}), "Chart data is out of time sequence\r"},
    };
    for (const Case& c : cases) {
        tqtest::WriteFileBytes(Path(), c.bytes);
        Open();
        // Capturing starts after Open, so the text compared holds only what the check itself
        // prints.
        tqtest::CapturingDebug debug;
        EXPECT_FALSE(itsSet->DoInvariantCheck());
        EXPECT_EQ(debug.itsText, c.line);
    }
}

// ---------------------------------------------------------------------------
// Files and folders of device, link and machine series

class ChartFolders : public tqtest::ChartMapFixture {
protected:
    static std::string Path(const XFile& file) {
        XString path(256);
        file.GetFullPath(&path);
        return path.GetCStr();
    }
    // Gives the permission bits alone, or 0 when the path does not exist, so a check of the mode
    // also proves that the file or folder was made. A link is followed to its target.
    static unsigned Mode(const std::string& path) {
        struct stat st {};
        return stat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0u;
    }
};

TEST_F(ChartFolders, SeriesLiveInTheMapsFolderUnderChartData) {
    XFile file;
    // Asking for the file's name already creates the folders on the way to it; their modes are
    // checked below before any point is written.
    ASSERT_TRUE(CStripChartDataFile::GetRouterChartFile(itsDevice, FourCC("BiRt"), &file));
    EXPECT_EQ(itsDevice->GetUniqueID(), 0x1A2Bu);
    // The file name is R, the device's ID in lower-case hex, and the code. The folder is g and the
    // map's graph ID in hex.
    EXPECT_EQ(Path(file), itsSettings.Item("Chart Data/gbeef01/R1a2b-BiRt"));
    // No group shares the settings here: the daemon's user alone.
    EXPECT_EQ(Mode(itsSettings.Item("Chart Data")), 0700u);
    EXPECT_EQ(Mode(itsSettings.Item("Chart Data/gbeef01")), 0700u);

    auto* set = New<CStripChartData>(&CStripChartData::IStripChartData, FourCC("BiRt"), &file);
    set->AddDataPoint(XDateTime(UInt32(1000)), 1);
    // Disposing writes the buffered points, so the file's mode and size can be checked only after
    // this.
    set->Dispose();
    EXPECT_EQ(Mode(Path(file)), 0600u);
    // The break marker and one point, eight bytes each.
    EXPECT_EQ(tqtest::ReadFileBytes(Path(file)).size(), 16u);

    ASSERT_TRUE(CStripChartDataFile::GetMachineChartFile(FourCC("MCpu"), &file));
    EXPECT_EQ(Path(file), itsSettings.Item("Chart Data/runtime.stats/MCpu"));
    EXPECT_EQ(Mode(itsSettings.Item("Chart Data/runtime.stats")), 0700u);
}

// Chart file names are known in advance: a link to another file or a FIFO
// planted at one is refused and left as it is, the device gets no set for
// that code and goes on with the others; a link planted as a map's chart
// folder is refused too.
TEST_F(ChartFolders, ALinkOrFifoPlantedAsAChartFileIsRefused) {
    std::string target = itsSettings.Item("root-only");
    tqtest::WriteFileBytes(target, "secret");
    chmod(target.c_str(), 0600);
    XFile folder;
    // Creates the map's chart folder, so that the link and the FIFO can be put in it before any
    // set is asked for.
    ASSERT_TRUE(CStripChartDataFile::GetDocumentDataFolder(itsMap, &folder));
    std::string charts = Path(folder);
    ASSERT_EQ(symlink(target.c_str(), (charts + "/R1a2b-BiRt").c_str()), 0);
    ASSERT_EQ(mkfifo((charts + "/R1a2b-PgRt").c_str(), 0666), 0);
    {
        tqtest::CapturingDebug debug;
        EXPECT_EQ(itsDevice->GetChartDataSet(FourCC("BiRt")), nullptr);
        EXPECT_EQ(itsDevice->GetChartDataSet(FourCC("PgRt")), nullptr);
        EXPECT_NE(debug.itsText.find("File " + charts + "/R1a2b-BiRt: a link"), std::string::npos) << debug.itsText;
        EXPECT_NE(debug.itsText.find("File " + charts + "/R1a2b-PgRt: not a plain file"), std::string::npos);
    }
    EXPECT_NE(itsDevice->GetChartDataSet(FourCC("PkLs")), nullptr);
    // Had the link been followed, points would have been written to the target or its mode
    // changed; content and mode must both be as before.
    EXPECT_EQ(tqtest::ReadFileBytes(target), "secret");
    EXPECT_EQ(Mode(target), 0600u);

    std::string elsewhere = itsSettings.Item("elsewhere");
    // The mode differs from the 0700 given to chart folders, so a change made through the link
    // would show.
    mkdir(elsewhere.c_str(), 0755);
    std::string mapFolder = itsSettings.Item("Chart Data/g1");
    ASSERT_EQ(symlink(elsewhere.c_str(), mapFolder.c_str()), 0);
    // With the graph ID 1 the map's folder is now g1, the name where the link stands.
    itsDoc->itsGraph->SetUniqueGraphID(1);
    tqtest::CapturingDebug debug;
    EXPECT_FALSE(CStripChartDataFile::GetDocumentDataFolder(itsMap, &folder));
    EXPECT_NE(debug.itsText.find("Folder " + mapFolder + ": a link"), std::string::npos) << debug.itsText;
    EXPECT_EQ(Mode(elsewhere), 0755u);
}

TEST_F(ChartFolders, CodesThatWouldChangeAPathAndMapsWithoutADocumentNameNoFile) {
    tqtest::CapturingDebug debug;
    XFile file;
    // A zero byte, a slash, dots, control characters and bytes above ASCII are refused. The last
    // literal is split because a hex escape would otherwise swallow the letters after it.
    for (OSType code : {FourCC("a/bc"), OSType(0x41000042), FourCC(".abc"), FourCC("ab.."), FourCC("Ut\x1Fl"),
                        FourCC("Ut\x7Fl"), FourCC("\xA1" "abc")}) {
        EXPECT_FALSE(CStripChartDataFile::GetRouterChartFile(itsDevice, code, &file)) << std::hex << code;
        EXPECT_FALSE(CStripChartDataFile::GetMachineChartFile(code, &file)) << std::hex << code;
    }
    for (OSType code : {FourCC("BiRt"), FourCC("c 1~"), FourCC("s%_!")})
        EXPECT_TRUE(CStripChartDataFile::GetRouterChartFile(itsDevice, code, &file)) << std::hex << code;
    // Seven codes refused by two functions give 14 lines; the accepted codes print none.
    EXPECT_EQ(std::count(debug.itsText.begin(), debug.itsText.end(), '\r'), 14);

    // The clipboard's map.
    CInternet* loose = New<CInternet>(&CInternet::IInternet, RTQDoc());
    debug.itsText.clear();
    EXPECT_FALSE(CStripChartDataFile::GetDocumentDataFolder(loose, &file));
    EXPECT_EQ(std::count(debug.itsText.begin(), debug.itsText.end(), '\r'), 1);
    // No document owns this map, so the test disposes it.
    loose->Dispose();
}

// Uses no settings fixture, so there is no folder to put chart data in; the request must fail with
// a message.
TEST(ChartFoldersWithoutSettings, NoPreferencesNoChartFolder) {
    tqtest::CapturingDebug debug;
    XFile folder;
    EXPECT_FALSE(CStripChartDataFile::GetChartDataFolder(&folder));
    EXPECT_EQ(debug.itsText, "CStripChartDataFile: no settings folder for chart data.\r");
}

TEST(ChartDataList, FindsTheFirstSetOfACodeAndDisposesItsSets) {
    tqtest::TempDir dir;
    auto* list = New<CStripChartDataList>(&CStripChartDataList::IStripChartDataList);
    const XFile a(dir.File("a").c_str()), b(dir.File("b").c_str());
    auto* first = New<CStripChartData>(&CStripChartData::IStripChartData, FourCC("Aval"), &a);
    auto* second = New<CStripChartData>(&CStripChartData::IStripChartData, FourCC("BiRt"), &b);
    list->Append(first);
    list->Append(second);
    EXPECT_EQ(list->FindDataSet(FourCC("BiRt")), second);
    EXPECT_EQ(list->FindDataSet(FourCC("PkLs")), nullptr);
    // One recorder listens to both sets, so disposing the list must bring it two 0x8001 messages,
    // one from each set the list owned. The recorder is not in the list and is disposed separately
    // at the end.
    auto* watch = New<tqtest::ChangeRecorder>(&tqtest::ChangeRecorder::IChangeRecorder);
    watch->DependUpon(first);
    watch->DependUpon(second);
    list->Dispose();
    EXPECT_EQ(watch->Codes(), (std::vector<SInt32>{0x8001, 0x8001}));
    watch->Dispose();
}

}  // namespace
