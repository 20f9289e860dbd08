// The About box: one window, its three views by their links as the
// inspector's item lines show them, the statistics view refreshed by new
// samples alone, the text's anchors, the charts its statistics open, and
// the credits roll.
#include "CAboutBoxDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "CApplication.h"
#include "CChartWindowDirector.h"
#include "CGenericHelpText.h"
#include "CMachineStatistics.h"
#include "CStripChartData.h"
#include "CStripChartPane.h"
#include "CWindow.h"
#include "LongRect.h"
#include "TestSupport.h"
#include "UInspectorViews.h"
#include "XCanvasWindow.h"
#include "XDateTime.h"
#include "support/DialogKit.h"
#include "support/QtTestInput.h"
#include "support/SettingsFolder.h"

namespace {

// The application, keeping the commands that reach it.
class AboutBoxApp : public CApplication {
public:
    void DoCommand(SInt32 command) override { commands.push_back(command); }
    std::vector<SInt32> commands;

protected:
    ~AboutBoxApp() override = default;
};

// Qt's code of the Alt key (Option).
constexpr SInt32 kAboutBoxAltKey = 0x01000023;

UInt64 gAboutBoxNanoseconds = 1;
UInt64 AboutBoxClock() { return gAboutBoxNanoseconds; }
void AboutBoxAdvance(UInt32 ticks) { gAboutBoxNanoseconds += UInt64(ticks) * 1000000000ull / 60 + 1; }

class AboutBox : public testing::Test {
protected:
    void SetUp() override {
        qttest::Source();
        app = New<AboutBoxApp>(&AboutBoxApp::IApplication, FourCC("TQab"));
        savedStats = gMachineStats;
        gMachineStats = New<CMachineStatistics>(&CMachineStatistics::IMachineStatistics);
    }
    void TearDown() override {
        if (CAboutBoxDialog* box = CAboutBoxDialog::GetAboutBox()) box->Dispose();
        CObject::ForgetCObject(&gMachineStats);
        gMachineStats = savedStats;
        CObject::ForgetCObject(&app);
        CView::ForceNextPrepare();
    }
    // The item lines of the box's window, "<item> <kind> ... <text>"
    // without the window number.
    std::vector<std::string> ItemLines(CAboutBoxDialog* box) {
        std::string text;
        UInspectorViews::AppendLines(&text);
        const std::string prefix =
            "item " + std::to_string(static_cast<XCanvasWindow*>(box->GetWindow()->GetWindowPtr())->GetNumber()) + " ";
        std::vector<std::string> lines;
        for (const std::string& line : tqtest::SplitLines(text))
            if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(prefix.size()));
        return lines;
    }
    // Clicks the anchor over the first occurrence of the words.
    static void ClickAnchor(CGenericHelpText* text, const std::string& words) {
        const size_t at = text->GetInspectedText().find(words);
        ASSERT_NE(at, std::string::npos) << words << " in " << text->GetInspectedText();
        text->ResolveAnchor(SInt32(at));
    }
    // The bold stretches of a text, joined by "|".
    static std::string Bold(CGenericHelpText* text) {
        const std::string shown = text->GetInspectedText();
        std::string bold;
        bool inBold = false;
        for (size_t i = 0; i < shown.size(); ++i) {
            XTextStyle style;
            text->GetCharStyle(SInt32(i), &style);
            const bool b = (style.face & 1) != 0;
            if (b && !inBold && !bold.empty()) bold += "|";
            if (b) bold += shown[i];
            inBold = b;
        }
        return bold;
    }

    AboutBoxApp* app = nullptr;
    CMachineStatistics* savedStats = nullptr;
};

}  // namespace

// Asked for twice, the box is one window. Each link of the line shows its
// view: the text, the line with that view's name in bold and the others
// as links, and a window as high as the text's top plus its height plus
// 10; the inspector lists the two texts as items 1 and 3.
TEST_F(AboutBox, OneWindowShowsEachViewByItsLink) {
    CAboutBoxDialog::ShowAboutBox();
    CAboutBoxDialog* box = CAboutBoxDialog::GetAboutBox();
    ASSERT_NE(box, nullptr);
    CAboutBoxDialog::ShowAboutBox();
    EXPECT_EQ(CAboutBoxDialog::GetAboutBox(), box);
    ASSERT_TRUE(box->GetWindow()->IsVisible());
    Str255 title;
    box->GetWindow()->GetTitle(title);
    EXPECT_EQ(tqtest::P(title), "About Topowatcher");

    CGenericHelpText* about = box->GetAboutText();
    CGenericHelpText* links = box->GetLinkText();
    struct Case {
        const char* link;  // NULL: as opened
        SInt16 view;
        const char* textStart;
        const char* bold;  // of the link line
    } cases[] = {
        {nullptr, CAboutBoxDialog::kAboutView, "About Topowatcher\r", "About"},
        {"Credits", CAboutBoxDialog::kCreditsView, "Credits\r", "Credits"},
        {"Stats", CAboutBoxDialog::kStatsView, "System & Network Configuration\r", "Stats"},
        {"About", CAboutBoxDialog::kAboutView, "About Topowatcher\r", "About"},
    };
    for (const Case& c : cases) {
        if (c.link) ClickAnchor(links, c.link);
        EXPECT_EQ(box->GetView(), c.view) << (c.link ? c.link : "-");
        EXPECT_EQ(about->GetInspectedText().rfind(c.textStart, 0), 0u) << about->GetInspectedText();
        EXPECT_EQ(links->GetInspectedText(), "About   Credits   Stats");
        EXPECT_EQ(Bold(links), c.bold);
        LongRect frame, interior;
        about->GetFrame(&frame);
        Rect top;
        about->FrameToWindR(&frame, &top);
        box->GetWindow()->GetInterior(&interior);
        SInt16 width = 0, height = 0;
        about->CalculateSize(&width, &height);
        EXPECT_EQ(interior.bottom - interior.top, top.top + height + 10) << c.textStart;

        const std::vector<std::string> items = ItemLines(box);
        ASSERT_GE(items.size(), 3u);
        EXPECT_EQ(items[0].substr(0, 2), "1 ");
        EXPECT_NE(items[0].find(std::string(c.textStart).substr(0, 7)), std::string::npos) << items[0];
        EXPECT_EQ(items.back().substr(0, 2), "3 ");
        EXPECT_NE(items.back().find("About   Credits   Stats"), std::string::npos) << items.back();
    }
}

// A new sample redraws the statistics view, and no other view: the
// other views keep what they show. With Option held the text is plain.
TEST_F(AboutBox, OnlyTheStatisticsViewFollowsNewSamples) {
    CAboutBoxDialog::ShowAboutBox();
    CAboutBoxDialog* box = CAboutBoxDialog::GetAboutBox();
    ASSERT_NE(box, nullptr);
    CGenericHelpText* about = box->GetAboutText();
    for (const char* link : {"About", "Credits", "Stats"}) {
        if (std::string(link) != "About") ClickAnchor(box->GetLinkText(), link);
        about->SetTextPtr("x", 1);
        gMachineStats->BroadcastChange(CAboutBoxDialog::kMachineStatsSampled, nullptr);
        const bool stats = std::string(link) == "Stats";
        EXPECT_EQ(about->GetInspectedText() == "x", !stats) << link;
        if (stats) {
            EXPECT_EQ(about->GetInspectedText().rfind("System & Network Configuration", 0), 0u);
        }
    }
    // With Option held the statistics show plain, without bold titles.
    ASSERT_NE(Bold(about), "");
    EXPECT_TRUE(about->CharInAnchor(SInt32(about->GetInspectedText().find("Sample"))));
    XCanvasWindow* canvas = static_cast<XCanvasWindow*>(box->GetWindow()->GetWindowPtr());
    qttest::KeyPress(canvas, kAboutBoxAltKey, qttest::kAlt);
    gMachineStats->BroadcastChange(CAboutBoxDialog::kMachineStatsSampled, nullptr);
    qttest::KeyRelease(canvas, kAboutBoxAltKey, 0);
    EXPECT_EQ(about->GetInspectedText().rfind("System & Network Configuration", 0), 0u);
    EXPECT_EQ(Bold(about), "");
    const size_t sample = about->GetInspectedText().find("Sample");
    ASSERT_NE(sample, std::string::npos);
    EXPECT_FALSE(about->CharInAnchor(SInt32(sample))) << "no links in the plain text";
    // Hidden, it is not drawn.
    box->GetWindow()->Hide();
    about->SetTextPtr("x", 1);
    gMachineStats->BroadcastChange(CAboutBoxDialog::kMachineStatsSampled, nullptr);
    EXPECT_EQ(about->GetInspectedText(), "x");
}

// In the statistics text, "Sample" sends 2015 up the chain of command; the
// link line's anchors change nothing else.
TEST_F(AboutBox, TheSampleAnchorAsksTheApplicationForASample) {
    CAboutBoxDialog::ShowAboutBox();
    CAboutBoxDialog* box = CAboutBoxDialog::GetAboutBox();
    ASSERT_NE(box, nullptr);
    ClickAnchor(box->GetLinkText(), "Stats");
    ClickAnchor(box->GetAboutText(), "Sample");
    EXPECT_EQ(app->commands, std::vector<SInt32>{CAboutBoxDialog::cmdSampleProcess});
}

// The chart windows shown, front or not, with their data sets' codes.
std::vector<CChartWindowDirector*> ChartWindows() {
    std::vector<CChartWindowDirector*> charts;
    for (XCanvasWindow* w : XCanvasWindow::AllWindows()) {
        if (w->GetKind() != CWindow::kFrameworkWindowKind || !w->IsVisible() || !w->GetRefCon()) continue;
        if (auto* d = dynamic_cast<CChartWindowDirector*>(static_cast<CWindow*>(w->GetRefCon())->GetDirector()))
            charts.push_back(d);
    }
    return charts;
}

// A statistic's figure clicked in the statistics view opens a chart window
// of that statistic, one more for each click, each its own chart of no
// map; the charts stay when the box closes, and a chart's close
// box closes it without a question.
TEST_F(AboutBox, AStatisticClickedOpensItsChartWindow) {
    // The data sets keep their files in the settings folder.
    tqtest::SettingsFolder settings;
    CAboutBoxDialog::ShowAboutBox();
    CAboutBoxDialog* box = CAboutBoxDialog::GetAboutBox();
    ASSERT_NE(box, nullptr);
    ClickAnchor(box->GetLinkText(), "Stats");
    EXPECT_TRUE(ChartWindows().empty());
    struct Case {
        const char* label;  // the figure's anchor follows it
        OSType code;
    } cases[] = {{"CPU:  ", FourCC("MCpu")}, {"(", FourCC("MCps")}, {"CPU:  ", FourCC("MCpu")}};
    std::vector<CChartWindowDirector*> opened;
    for (const Case& c : cases) {
        CGenericHelpText* about = box->GetAboutText();
        const std::string shown = about->GetInspectedText();
        const size_t cpu = shown.find("CPU:  ");
        ASSERT_NE(cpu, std::string::npos) << shown;
        const size_t at = shown.find(c.label, cpu) + strlen(c.label);
        ASSERT_TRUE(about->CharInAnchor(SInt32(at))) << shown.substr(at, 20);
        about->ResolveAnchor(SInt32(at));
        std::vector<CChartWindowDirector*> now = ChartWindows();
        ASSERT_EQ(now.size(), opened.size() + 1) << c.label;
        CChartWindowDirector* fresh = nullptr;
        for (CChartWindowDirector* d : now)
            if (std::find(opened.begin(), opened.end(), d) == opened.end()) fresh = d;
        ASSERT_NE(fresh, nullptr);
        opened.push_back(fresh);
        EXPECT_EQ(fresh->GetDocument(), nullptr);
        EXPECT_TRUE(fresh->GetWindow()->IsVisible());
        Str255 title;
        fresh->GetWindow()->GetTitle(title);
        EXPECT_EQ(tqtest::P(title).rfind("Untitled Chart ", 0), 0u) << tqtest::P(title);
        CStripChartPane* chart = fresh->GetChartPane();
        ASSERT_NE(chart, nullptr);
        ASSERT_EQ(chart->GetDataSetCount(), 1);
        EXPECT_EQ(chart->GetNthDataSet(1), gMachineStats->GetChartDataSet(c.code));
    }
    // The box goes; its charts stay.
    box->Close(FALSE);
    EXPECT_EQ(CAboutBoxDialog::GetAboutBox(), nullptr);
    EXPECT_EQ(ChartWindows().size(), opened.size());
    // The close box asks nothing of a chart of no map.
    guitest::AlertHook alerts;
    for (CChartWindowDirector* d : opened) d->CloseWind(d->GetWindow());
    EXPECT_TRUE(alerts.alerts.empty());
    EXPECT_TRUE(ChartWindows().empty());
}

// The box has no buttons: Return, Enter, Escape and Command-period close
// it, as they end a dialog that has them; another key leaves it open. The
// keys reach the current target, as the event loop hands them on.
TEST_F(AboutBox, ReturnEnterEscapeAndCommandPeriodCloseIt) {
    struct Key {
        const char* what;
        char ch;
        UInt8 code;
        UInt16 modifiers;
        bool closes;
    } keys[] = {
        {"a letter", 'a', 0x00, 0, false},
        {"Return", 13, 0x24, 0, true},
        {"Enter", 3, 0x4C, 0, true},
        {"Escape", 27, 0x35, 0, true},
        {"Command-period", '.', 0x2F, cmdKey, true},
    };
    for (const Key& key : keys) {
        SCOPED_TRACE(key.what);
        CAboutBoxDialog::ShowAboutBox();
        ASSERT_NE(CAboutBoxDialog::GetAboutBox(), nullptr);
        ASSERT_NE(gGopher, nullptr);
        EventRecord event = {};
        event.what = keyDown;
        event.message = UInt32(UInt8(key.ch)) | (UInt32(key.code) << 8);
        event.modifiers = key.modifiers;
        gGopher->DoKeyDown(key.ch, key.code, &event);
        EXPECT_EQ(CAboutBoxDialog::GetAboutBox() == nullptr, key.closes);
        if (CAboutBoxDialog* box = CAboutBoxDialog::GetAboutBox()) box->Close(FALSE);
    }
}

// The credits roll a pixel every 4 ticks while the box is the target (the
// wait shortened to a tick), go back to their top once scrolled past the
// text's height and stop there; showing a view stops a roll.
TEST_F(AboutBox, TheCreditsRollUpAndComeBackToTheirTop) {
    const XTickClock previous = XSetTickClock(AboutBoxClock);
    CAboutBoxDialog::ShowAboutBox();
    CAboutBoxDialog* box = CAboutBoxDialog::GetAboutBox();
    ASSERT_NE(box, nullptr);
    ClickAnchor(box->GetLinkText(), "Credits");
    CGenericHelpText* about = box->GetAboutText();
    SInt16 width = 0, height = 0;
    about->CalculateSize(&width, &height);
    LongPt home;
    about->GetHomePosition(&home);

    box->DoCommand(CAboutBoxDialog::cmdRollCredits);
    EXPECT_TRUE(box->IsRolling());
    SInt32 sleep = 1000;
    AboutBoxAdvance(1);
    box->Dawdle(&sleep);
    EXPECT_EQ(sleep, 1);
    LongPt at;
    about->GetPosition(&at);
    EXPECT_EQ(at.v, home.v + 1);
    // Not yet 4 ticks: no step.
    AboutBoxAdvance(2);
    box->Dawdle(&sleep);
    about->GetPosition(&at);
    EXPECT_EQ(at.v, home.v + 1);
    SInt32 steps = 1;
    while (box->IsRolling() && steps < 10000) {
        AboutBoxAdvance(4);
        box->Dawdle(&sleep);
        ++steps;
    }
    about->GetPosition(&at);
    EXPECT_EQ(at.v, home.v);
    EXPECT_EQ(steps, height - home.v + 2) << "one pixel a step past the height, then home";

    box->DoCommand(CAboutBoxDialog::cmdRollCredits);
    ClickAnchor(box->GetLinkText(), "About");
    EXPECT_FALSE(box->IsRolling());
    XSetTickClock(previous);
}
