// The event log windows: the kinds of event lines, the placard's figures,
// the rows of either order, the Outages log's "Today"; then windows over
// real logs in a temporary folder: lines appear as they are written and
// are followed only with auto-scroll, copied rows, a log without its file,
// the stored places of the windows, and the window's picture.
#include "CEventLogWindowNew.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CApplication.h"
#include "CCheckBox.h"
#include "CClipboard.h"
#include "CEventLogArray.h"
#include "CEventLogFile.h"
#include "CEventLogFileList.h"
#include "CEventLogPlacard.h"
#include "CEventLogTable.h"
#include "CEventLogTableFormatter.h"
#include "CEventLogWindowList.h"
#include "CSwitchboard.h"
#include "CTableSelection.h"
#include "CWindow.h"
#include "TestSupport.h"
#include "XDateClock.h"
#include "XDateTime.h"
#include "UEventLogWindowPrefs.h"
#include "XCanvasWindow.h"
#include "XMemory.h"
#include "XQtGraphics.h"
#include "XQtPort.h"
#include "support/FakePrefs.h"
#include "support/FloatingAlerts.h"
#include "support/Goldens.h"
#include "support/QtTestInput.h"

namespace {

using Formatter = CEventLogTableFormatter;

// An event line as the logs write it: time stamp, two blanks, the kind,
// two blanks, the text.
std::string EventLine(const char* kind, const std::string& text) { return std::string("12/16 18:50:00  ") + kind + "  " + text; }

TEST(EventLogLines, EachKindHasItsTypeAndColour) {
    const std::string starting = EventLine("****", "Starting Topowatcher 9.1 (build 7)");
    const std::string quitting = EventLine("****", "Quitting Topowatcher 9.1 (build 7)");
    struct Case {
        const char* name;
        std::string line;
        Formatter::LineType type;
    } cases[] = {
        {"22 characters of a down line", EventLine("DOWN", ""), Formatter::kPlainLine},
        {"23 characters of a down line", EventLine("DOWN", "x"), Formatter::kDownLine},
        {"error", EventLine("ERR!", "router 1: no reply"), Formatter::kDownLine},
        {"up", EventLine("UP  ", "router 1"), Formatter::kUpLine},
        {"web", EventLine("http", "GET /"), Formatter::kServerLine},
        {"remote", EventLine("tqrm", "connected"), Formatter::kServerLine},
        {"telnet", EventLine("tlnt", "connected"), Formatter::kServerLine},
        {"other stars", EventLine("****", "Log closed"), Formatter::kServerLine},
        {"starting", starting, Formatter::kStartingLine},
        {"quitting", quitting, Formatter::kQuittingLine},
        // The start text whole but the line only 44 characters long.
        {"starting at 44", EventLine("****", "Starting Topowatcher 9"), Formatter::kServerLine},
        {"re-opening at 34", EventLine("****", "Re-opening"), Formatter::kServerLine},
        {"re-opening", EventLine("****", "Re-opening x"), Formatter::kReopeningLine},
        {"alarm", EventLine("alrm", "cpu"), Formatter::kAlarmLine},
        {"warning", EventLine("warn", "cpu"), Formatter::kWarningLine},
        {"okay", EventLine("okay", "cpu"), Formatter::kOkayLine},
        {"debug", EventLine("dbug", "x"), Formatter::kDebugLine},
        {"unknown kind", EventLine("what", "x"), Formatter::kPlainLine},
        {"a long line by its start", EventLine("DOWN", std::string(400, 'x')), Formatter::kDownLine},
    };
    ASSERT_EQ(EventLine("DOWN", "").size(), 22u);
    ASSERT_EQ(EventLine("****", "Starting Topowatcher 9").size(), 44u);
    for (const Case& c : cases)
        EXPECT_EQ(Formatter::DetermineLineType(c.line.data(), SInt32(c.line.size())), c.type) << c.name;

    struct Colour {
        Formatter::LineType type;
        RGBColor rgb;
    } colours[] = {{Formatter::kPlainLine, {0, 0, 0}},         {Formatter::kServerLine, {32768, 32768, 32768}},
                   {Formatter::kDownLine, {65535, 0, 0}},      {Formatter::kUpLine, {0, 38400, 0}},
                   {Formatter::kStartingLine, {0, 0, 0}},      {Formatter::kAlarmLine, {64000, 32000, 0}},
                   {Formatter::kWarningLine, {41984, 41984, 0}}, {Formatter::kOkayLine, {0, 38400, 0}},
                   {Formatter::kDebugLine, {0, 0, 0}}};
    for (const Colour& c : colours) {
        const RGBColor got = Formatter::LineColor(c.type);
        EXPECT_TRUE(got.red == c.rgb.red && got.green == c.rgb.green && got.blue == c.rgb.blue) << c.type;
    }
}

TEST(EventLogLines, PlacardFiguresAndRowsOfEitherOrder) {
    struct Size {
        SInt32 bytes;
        const char* text;
    } sizes[] = {{1536 * 1024, "1.5M"}, {1023 * 1024, "1023K"}, {1024 * 1024 - 1, "1023K"},
                 {1024 * 1024, "1.0M"}, {500, "0K"},            {0, "0K"}};
    for (const Size& s : sizes) EXPECT_EQ(CEventLogPlacard::SizeText(s.bytes), s.text) << s.bytes;
    EXPECT_EQ(CEventLogPlacard::LinesText(12), "12 lines");

    // Five lines: rows from 0, lines from 1, newest first in reverse.
    const SInt32 rows[] = {0, 1, 4};
    const SInt32 normal[] = {1, 2, 5}, reverse[] = {5, 4, 1};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(CEventLogTable::RowToLine(rows[i], 5, FALSE), normal[i]);
        EXPECT_EQ(CEventLogTable::RowToLine(rows[i], 5, TRUE), reverse[i]);
    }
}

// A start line drawn by the formatter: its first 22 characters as the
// plain line has them, the 21 of the start text bold (other pixels), black,
// and a gray rule along the top of its cell except on line 1; at the log
// window's size (9) as at the Outages window's (12).
TEST(EventLogLines, AStartLineIsBoldInItsStartTextWithARuleAbove) {
    qttest::Source();
    const std::string line = EventLine("****", "Starting Topowatcher 9.1 (build 7)");
    const SInt16 width = 400, height = 20;
    for (const SInt16 size : {SInt16(9), SInt16(12)}) {
        SCOPED_TRACE(size);
        auto draw = [&](XGraphics* surface, SInt32 lineNumber, Boolean formatted) {
            XGraphics* saved = gXGraphics;
            gXGraphics = surface;
            const Rect all = {0, 0, height, width};
            gXGraphics->EraseRect(&all);
            gXGraphics->FontFamily(4);
            gXGraphics->FontSize(size);
            const Point pen = {14, 3};
            if (formatted) {
                auto* formatter = New<Formatter>(&Formatter::IEventLogTableFormatter);
                const char* pieces[2] = {line.data(), nullptr};
                const SInt32 lengths[2] = {SInt32(line.size()), 0};
                const Rect cell = {1, 0, 18, width};
                formatter->DrawCell(lineNumber, pen, &cell, pieces, lengths, FALSE);
                formatter->Dispose();
            } else {
                gXGraphics->MoveTo(pen.h, pen.v);
                gXGraphics->DrawText(line.data(), 0, SInt16(line.size()));
            }
            gXGraphics = saved;
        };
        XGraphics plain(width, height), first(width, height), later(width, height);
        draw(&plain, 1, FALSE);
        draw(&first, 1, TRUE);
        draw(&later, 2, TRUE);
        XQtPort* plainPort = XQtGraphics::PortOf(&plain);
        XQtPort* firstPort = XQtGraphics::PortOf(&first);
        XQtPort* laterPort = XQtGraphics::PortOf(&later);
        plain.FontFamily(4);
        plain.FontSize(size);
        const SInt16 boldFrom =
            SInt16(3 + plain.GetTextWidth(reinterpret_cast<const unsigned char*>(line.data()), 0, 22));
        EXPECT_EQ(guitest::CountDifferentPixels(*plainPort, *firstPort, Rect{2, 0, height, SInt16(boldFrom - 1)}), 0)
            << "the time stamp and kind are plain";
        EXPECT_GT(guitest::CountDifferentPixels(*plainPort, *firstPort, Rect{2, boldFrom, height, width}), 20)
            << "the start text is bold";
        int gray = 0, nonBlack = 0;
        for (SInt16 h = 0; h < width; ++h) {
            RGBColor c;
            laterPort->GetCPixel(h, 1, &c);
            gray += c.red == c.green && c.green == c.blue && c.red > 0x4000 && c.red < 0xC000;
            for (SInt16 v = 2; v < height; ++v) {
                firstPort->GetCPixel(h, v, &c);
                nonBlack += c.red != c.green || c.green != c.blue;
            }
        }
        EXPECT_GT(gray, width / 2) << "a rule above a start that is not the first line";
        EXPECT_EQ(guitest::CountDifferentPixels(*firstPort, *laterPort, Rect{2, 0, height, width}), 0);
        EXPECT_EQ(nonBlack, 0) << "a start line is black";
        RGBColor top;
        firstPort->GetCPixel(SInt16(width / 2), 1, &top);
        EXPECT_EQ(top.red, 0xFFFF) << "no rule above line 1";
    }
}

// The Outages log writes its own rows; the window's "Today" must be the
// date those rows carry for today.
TEST(EventLogLines, AnOutagesRowOfTodayIsFoundByItsDate) {
    const std::string today = COutageLogTableFormatter::TodayText();
    auto* formatter = New<COutageLogFileFormatter>(&COutageLogFileFormatter::IEventLogFileFormatter);
    char stamp[32];
    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    strftime(stamp, sizeof stamp, "%m/%d %H:%M:%S", &local);
    const std::string up = std::string(stamp) + "  UP    router 1::  (Was down for 3 minutes)";
    const char* out = nullptr;
    SInt32 outLength = 0;
    formatter->FormatLogLine(CEventLogFile::kUpKind, up.data(), SInt32(up.size()), &out, &outLength);
    std::string row(out, size_t(outLength));
    formatter->Dispose();
    ASSERT_FALSE(row.empty());
    ASSERT_EQ(row.back(), '\n') << row;
    row.pop_back();
    const std::vector<std::string> fields = COutageLogTableFormatter::SplitFields(row);
    ASSERT_EQ(fields.size(), 6u) << row;
    EXPECT_EQ(fields[0], today);
    EXPECT_EQ(fields[2], "router 1");
    EXPECT_EQ(COutageLogTableFormatter::FirstTodayField(fields, today), 0);

    // An outage that began today but ended on another day is bold from
    // its down date; no date of today, nothing.
    EXPECT_EQ(COutageLogTableFormatter::FirstTodayField({"01/01/99", "a", "b", "c", today, "d"}, today), 4);
    EXPECT_EQ(COutageLogTableFormatter::FirstTodayField({"01/01/99", today, "b"}, today), -1);
    // At most six fields, each at most 255 characters.
    const std::vector<std::string> many = COutageLogTableFormatter::SplitFields("a\tb\tc\td\te\tf\tg\th" + std::string(300, 'x'));
    ASSERT_EQ(many.size(), 6u);
    EXPECT_EQ(many[5], "f");
    EXPECT_EQ(COutageLogTableFormatter::SplitFields(std::string(300, 'y'))[0].size(), 255u);
}

// ---------------------------------------------------------------------------
// Windows over real logs

// The memory store holds blocks as well.
using BlockPrefs = tqtest::MemoryPrefs;

class EventLogWindows : public testing::Test {
protected:
    void SetUp() override { CEventLogFile::SetLogFolderOverride(dir.File("logs").c_str()); }
    void TearDown() override {
        for (CEventLogWindowNew* window : windows) window->Dispose();
        for (CEventLogFile* log : logs) log->Dispose();
        CEventLogWindowList::DisposeEventWindowList();
        if (gEventLogList) CEventLogFileList::DisposeEventLogList();
        CEventLogFile::ForgetLogFolder();
        CEventLogFile::SetLogFolderOverride(nullptr);
    }

    CEventLogFile* MakeLog(const unsigned char* name, UInt32 flags, Boolean logging = TRUE) {
        auto* log = New<CEventLogFile>(
            [](CEventLogFile* l, const unsigned char* n, UInt32 f) { l->IEventLogFile(n, f); }, name, flags);
        logs.push_back(log);
        if (logging) log->StartLogging();
        return log;
    }
    CEventLogWindowNew* MakeWindow(CEventLogFile* log) {
        auto* window = New<CEventLogWindowNew>(&CEventLogWindowNew::IEventLogWindowNew,
                                               static_cast<CDirectorOwner*>(gApplication), log);
        windows.push_back(window);
        return window;
    }
    // As the log list hands a line to the log, with its line feed.
    static void Write(CEventLogFile* log, const std::string& line) {
        const std::string ended = line + "\n";
        log->Append(ended.data(), SInt32(ended.size()));
        log->Flush();
    }
    // The rows the table shows now, top and bottom, by the frame.
    static std::pair<SInt32, SInt32> ShownRows(CEventLogTable* table) {
        LongPt position;
        table->GetPosition(&position);
        SInt16 hSpan = 0, vSpan = 0;
        table->GetFrameSpan(&hSpan, &vSpan);
        return {table->FindRow(position.v), table->FindRow(position.v + vSpan - 1)};
    }

    tqtest::TempDir dir;
    guitest::NoticeApplication app;
    BlockPrefs prefs;
    std::vector<CEventLogFile*> logs;
    std::vector<CEventLogWindowNew*> windows;
};

TEST_F(EventLogWindows, NewLinesAppearAndAreFollowedOnlyWithAutoScroll) {
    CEventLogFile* log = MakeLog("Event Log"_p, CEventLogFile::kDefaultKind);
    for (int i = 1; i <= 40; ++i) Write(log, EventLine("DOWN", "router " + std::to_string(i)));
    CEventLogWindowNew* window = MakeWindow(log);
    CEventLogTable* table = window->GetLogTable();
    ASSERT_EQ(table->GetRowCount(), 40);
    EXPECT_EQ(window->GetPlacard()->GetLineCount(), 40);
    EXPECT_EQ(window->GetPlacard()->GetByteCount(), log->GetEventLogArray()->GetByteCount());
    // Opened at its last row, its size snapped to whole rows above the
    // least one (200 wide, five rows and the scroll bar high).
    EXPECT_EQ(ShownRows(table).second, 39);
    const SInt16 row = table->GetDefaultRowHeight();
    LongRect frame;
    window->GetWindow()->GetInterior(&frame);
    const SInt32 width = frame.right - frame.left, height = frame.bottom - frame.top;
    EXPECT_EQ((width - 200) % row, 0) << width;
    EXPECT_EQ((height - (5 * row + 15)) % row, 0) << height;

    Write(log, EventLine("UP  ", "router 41"));
    EXPECT_EQ(table->GetRowCount(), 41);
    EXPECT_EQ(ShownRows(table).second, 40) << "auto-scroll shows the new line";
    EXPECT_EQ(window->GetPlacard()->GetLineCount(), 41);

    // Auto-scroll off: the view stays where it is.
    window->GetAutoScrollBox()->SetValue(0);
    window->DoCommand(CEventLogWindowNew::cmdAutoScroll);
    EXPECT_FALSE(table->IsAutoScroll());
    LongPt top = {0, 0};
    table->ScrollTo(&top, FALSE);
    Write(log, EventLine("UP  ", "router 42"));
    EXPECT_EQ(table->GetRowCount(), 42);
    EXPECT_EQ(ShownRows(table).first, 0);

    // Reverse order with auto-scroll: the newest line is the top row and
    // the view stays at the top.
    window->GetAutoScrollBox()->SetValue(1);
    window->DoCommand(CEventLogWindowNew::cmdAutoScroll);
    window->DoCommand(CEventLogWindowNew::cmdSortOrder);
    ASSERT_TRUE(table->IsReverseOrder());
    Write(log, EventLine("DOWN", "router 43"));
    EXPECT_EQ(table->GetRowCount(), 43);
    EXPECT_EQ(ShownRows(table).first, 0);
    const LongPt first = {0, 0}, last = {42, 0};
    EXPECT_EQ(table->CellToLineNumber(&first), 43);
    EXPECT_EQ(table->CellToLineNumber(&last), 1);
    Str255 text;
    table->GetCellText(&first, 255, text);
    EXPECT_EQ(tqtest::P(text), EventLine("DOWN", "router 43"));
}

TEST_F(EventLogWindows, CopyingTwoRowsGivesBothLinesEachEndedByACarriageReturn) {
    CEventLogFile* log = MakeLog("Event Log"_p, CEventLogFile::kDefaultKind);
    for (const char* line : {"line1", "line2", "line3"}) Write(log, line);
    CEventLogTable* table = MakeWindow(log)->GetLogTable();
    const LongRect two = {0, 0, 2, 1};
    table->SelectRect(&two, FALSE, FALSE);
    table->DoCommand(CApplication::cmdCopy);
    Handle copied = nullptr;
    ASSERT_TRUE(gClipboard->GetData(FourCC("TEXT"), &copied));
    EXPECT_EQ(std::string(*copied, size_t(XGetHandleSize(copied))), "line1\rline2\r");
    XDisposeHandle(copied);

    // In reverse order the table's order is the newest first.
    table->SetReverseOrder(TRUE);
    table->SelectRect(&two, FALSE, FALSE);
    Handle reversed = table->CopySelection();
    EXPECT_EQ(std::string(*reversed, size_t(XGetHandleSize(reversed))), "line3\rline2\r");
    XDisposeHandle(reversed);
}

TEST_F(EventLogWindows, ALogWithoutItsFileSaysSoAndShowsNothing) {
    CEventLogFile* log = MakeLog("Gone"_p, CEventLogFile::kDefaultKind, FALSE);
    CEventLogWindowNew* window = MakeWindow(log);
    Str255 title;
    window->GetWindow()->GetTitle(title);
    EXPECT_EQ(tqtest::P(title), "Gone (CAN'T OPEN FILE)");
    EXPECT_EQ(window->GetLogTable()->GetRowCount(), 0);
    EXPECT_EQ(window->GetPlacard()->GetLineCount(), 0);

    // Once it has a file, the window takes its lines.
    log->StartLogging();
    Write(log, EventLine("UP  ", "back"));
    log->BroadcastChange(CEventLogFile::kLogFileChanged, nullptr);
    window->GetWindow()->GetTitle(title);
    EXPECT_EQ(tqtest::P(title), "Gone");
    EXPECT_EQ(window->GetLogTable()->GetRowCount(), 1);
}

// A log window open as its log starts a new day's file at midnight: the
// window shows the new file's lines (the reopening line and the day's
// first), its placard their count; the old day's list, gone with its file,
// is let go of untouched (the placard called on it once it was freed).
TEST_F(EventLogWindows, AWindowFollowsItsLogIntoANewDaysFile) {
    static UInt32 now = 0;
    const XDateClock saved = XSetDateClock([] { return now; });
    XDateTimeRecord evening = {2025, 1, 1, 23, 59, 50, 0}, night = {2025, 1, 2, 0, 0, 30, 0};
    now = XDateTime(&evening).GetSeconds();
    CEventLogFile* log = MakeLog("Event Log"_p, CEventLogFile::kDefaultKind);
    Write(log, EventLine("DOWN", "router 1"));
    Write(log, EventLine("DOWN", "router 2"));
    CEventLogWindowNew* window = MakeWindow(log);
    ASSERT_EQ(window->GetLogTable()->GetRowCount(), 2);
    ASSERT_EQ(window->GetPlacard()->GetLineCount(), 2);
    now = XDateTime(&night).GetSeconds();
    Write(log, EventLine("UP  ", "router 1"));
    EXPECT_EQ(window->GetLogTable()->GetRowCount(), 2);
    EXPECT_EQ(window->GetPlacard()->GetLineCount(), 2);
    XSetDateClock(saved);
}

// The standard logs' windows: the stored block places the Outages window
// and shows it, skips a log that does not exist and a record cut short;
// at quit the open window is stored open, byte for byte.
TEST_F(EventLogWindows, TheWindowsTakeAndStoreTheirPlaces) {
    CEventLogFileList::InitEventLogList();
    ASSERT_TRUE(gEventLogList);
    const Rect place = {120, 90, 320, 590};
    std::vector<REventLogWindowPref> stored(3);
    std::copy_n("\x05" "Nowhe", 6, stored[0].name);
    stored[0].place = place;
    stored[0].open = TRUE;
    std::copy_n("\x07" "Outages", 8, stored[1].name);
    stored[1].place = place;
    stored[1].open = TRUE;
    std::copy_n("\x09" "Event Log", 10, stored[2].name);
    stored[2].place = place;
    stored[2].open = TRUE;
    std::string block = UEventLogWindowPrefs::Write(stored);
    block.resize(block.size() - 3);  // the Event Log record cut short
    prefs.itsBlocks[UEventLogWindowPrefs::kPrefEventLogWindows] = block;

    CEventLogWindowList::InitEventWindowList(gApplication);
    ASSERT_TRUE(gEventWindowList);
    ASSERT_EQ(gEventWindowList->GetNumItems(), 3);
    Str255 name;
    gEventWindowList->GetWindow(1)->GetName(name);
    EXPECT_EQ(tqtest::P(name), "Event Log");
    CEventLogWindowNew* outages = gEventWindowList->FindLogWindow("OUTAGES"_p);
    ASSERT_TRUE(outages);
    EXPECT_EQ(gEventWindowList->GetWindow(2), outages);
    EXPECT_TRUE(outages->IsVisible());
    EXPECT_FALSE(gEventWindowList->GetWindow(1)->IsVisible());
    Rect content;
    outages->GetWindow()->GetContentRect(&content);
    EXPECT_EQ(content.top, place.top);
    EXPECT_EQ(content.left, place.left);

    // The Debug window by the debug switch; the first by its menu item.
    gEventWindowList->ShowDebugWindow();
    EXPECT_TRUE(gEventWindowList->GetWindow(3)->IsDebugLogWindow());
    EXPECT_TRUE(gEventWindowList->GetWindow(3)->IsVisible());
    gEventWindowList->HideDebugWindow();
    EXPECT_FALSE(gEventWindowList->GetWindow(3)->IsVisible());

    // Quitting: each window remembers whether it was open, and is hidden.
    for (SInt32 n = 1; n <= 3; ++n) EXPECT_TRUE(gEventWindowList->GetWindow(n)->Close(TRUE));
    EXPECT_FALSE(outages->IsVisible());
    gEventWindowList->SavePrefSettings();
    const std::string saved = prefs.itsBlocks[UEventLogWindowPrefs::kPrefEventLogWindows];
    const std::vector<REventLogWindowPref> read = UEventLogWindowPrefs::Read(saved.data(), SInt32(saved.size()));
    ASSERT_EQ(read.size(), 3u);
    std::vector<REventLogWindowPref> expected(3);
    for (int i = 0; i < 3; ++i) {
        gEventWindowList->GetWindow(i + 1)->GetName(expected[i].name);
        gEventWindowList->GetWindow(i + 1)->GetWindow()->GetContentRect(&expected[i].place);
        expected[i].open = i == 1;
    }
    EXPECT_EQ(saved, UEventLogWindowPrefs::Write(expected));
    EXPECT_EQ(saved.substr(0, 4), std::string("\0\0\0\3", 4));

    // A log renamed retitles its window.
    CEventLogFile* events = gEventLogList->FindEventLog("Event Log"_p, FALSE);
    ASSERT_TRUE(events);
    events->SetName("Events"_p);
    gEventLogList->UpdateEventLog(events, TRUE);
    Str255 title;
    gEventWindowList->FindLogWindow(events)->GetWindow()->GetTitle(title);
    EXPECT_EQ(tqtest::P(title), "Events");
}

// One line of every kind in a window, as the golden picture holds it
// (TQ_UPDATE_GOLDENS=1 writes it anew).
TEST_F(EventLogWindows, AWindowOfEveryKindOfLineMatchesItsGolden) {
    CEventLogFile* log = MakeLog("Event Log"_p, CEventLogFile::kDefaultKind);
    for (const std::string& line :
         {EventLine("****", "Starting Topowatcher 9.1 (build 7) on host"), EventLine("DOWN", "router 1 is down"),
          EventLine("ERR!", "router 2: no reply"), EventLine("UP  ", "router 1 is up"),
          EventLine("http", "GET /index.html"), EventLine("alrm", "cpu 95%"), EventLine("warn", "cpu 80%"),
          EventLine("okay", "cpu 10%"), EventLine("dbug", "a debug line"), EventLine("****", "Re-opening the log"),
          EventLine("****", "Quitting Topowatcher 9.1 (build 7) on host"),
          EventLine("****", "Starting Topowatcher 9.1 (build 7) again")})
        Write(log, line);
    CEventLogWindowNew* window = MakeWindow(log);
    const Rect place = {100, 100, 330, 560};
    window->GetWindow()->SetContentRect(&place);
    window->GetWindow()->Select();
    auto* canvas = static_cast<XCanvasWindow*>(window->GetWindow()->GetWindowPtr());
    ASSERT_TRUE(qttest::WaitExposed(canvas));
    {
        SKIdleAllowed idle;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (canvas->IsUpdatePending() && std::chrono::steady_clock::now() < until) gSwitchboard->ProcessEvent();
    }
    ASSERT_FALSE(canvas->IsUpdatePending());
    ASSERT_TRUE(canvas->SaveImage(dir.File("window.png")));
    const std::unique_ptr<XQtPort> drawn(XQtPort::NewFromFile(dir.File("window.png").c_str()));
    ASSERT_TRUE(drawn);
    // Red of the down lines and green of the up line are on the picture
    // whatever the golden holds.
    int red = 0, green = 0;
    for (SInt16 v = 0; v < drawn->GetHeight(); ++v)
        for (SInt16 h = 0; h < drawn->GetWidth(); ++h) {
            RGBColor c;
            drawn->GetCPixel(h, v, &c);
            red += c.red > 0xC000 && c.green < 0x4000 && c.blue < 0x4000;
            green += c.red < 0x4000 && c.green > 0x7000 && c.blue < 0x4000;
        }
    EXPECT_GT(red, 20);
    EXPECT_GT(green, 10);
    TQ_EXPECT_NEAR_GOLDEN(dir.File("window.png"), *drawn, "event_log_window.png", 50);
}

// A log far longer than the window, followed to its end: the rows shown
// are drawn, before and after the window grows, and the pane never turns
// black.
TEST_F(EventLogWindows, ALongLogFollowedToItsEndShowsItsLastLines) {
    CEventLogFile* log = MakeLog("Event Log"_p, CEventLogFile::kDefaultKind);
    for (int i = 1; i <= 300; ++i) Write(log, EventLine("dbug", "line " + std::to_string(i) + " of the log"));
    CEventLogWindowNew* window = MakeWindow(log);
    CEventLogTable* table = window->GetLogTable();
    ASSERT_TRUE(table->IsAutoScroll());
    Rect place = {100, 100, 330, 560};
    window->GetWindow()->SetContentRect(&place);
    window->GetWindow()->Select();
    auto* canvas = static_cast<XCanvasWindow*>(window->GetWindow()->GetWindowPtr());
    ASSERT_TRUE(qttest::WaitExposed(canvas));
    // The table's rows on the picture: how many have ink, how many are
    // black through.
    auto rows = [&](const char* name) {
        {
            SKIdleAllowed idle;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            while (canvas->IsUpdatePending() && std::chrono::steady_clock::now() < until)
                gSwitchboard->ProcessEvent();
        }
        EXPECT_FALSE(canvas->IsUpdatePending());
        EXPECT_TRUE(canvas->SaveImage(dir.File(name)));
        const std::unique_ptr<XQtPort> drawn(XQtPort::NewFromFile(dir.File(name).c_str()));
        LongRect frame;
        table->GetAperture(&frame);
        Rect shown;
        table->FrameToWindR(&frame, &shown);
        int inked = 0, black = 0;
        for (SInt16 v = shown.top; drawn && v < shown.bottom; ++v) {
            int dark = 0, width = 0;
            for (SInt16 h = shown.left; h < shown.right; ++h, ++width) {
                RGBColor c;
                drawn->GetCPixel(h, v, &c);
                dark += c.red + c.green + c.blue < 3 * 0x6000;
            }
            inked += dark > 0;
            black += width > 0 && dark == width;
        }
        return std::pair<int, int>{inked, black};
    };
    const auto [inked, black] = rows("long.png");
    EXPECT_GT(inked, 4 * table->GetDefaultRowHeight() / 2) << "the rows shown have their text";
    EXPECT_EQ(black, 0);

    // Taller and wider: the rows that come into view are drawn too.
    place.bottom = 560;
    place.right = 760;
    window->GetWindow()->SetContentRect(&place);
    const auto [inkedTaller, blackTaller] = rows("taller.png");
    EXPECT_GT(inkedTaller, inked);
    EXPECT_EQ(blackTaller, 0);
}

}  // namespace
