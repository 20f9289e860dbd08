// The summary pane over a real map model: its counts after the model's
// change codes, its node list's order (case and accents aside) and the
// menus made from it, a menu choice handed to the map view's hook, and
// its buttons' layout read from the inspector's view lines.
#include "CSummaryPane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "CEditText.h"
#include "CInternet.h"
#include "CList.h"
#include "CRouter.h"
#include "UInspectorViews.h"
#include "USort.h"
#include "XMenus.h"
#include "support/FixedTextMetrics.h"
#include "support/MapFixture.h"
#include "support/PaneWindow.h"
#include "support/QtTestInput.h"

namespace {

using tqtest::MakeP;
using tqtest::MapDevice;
using tqtest::P;

// The map view's part: the devices it was asked to scroll to.
class ScrollLog : public CBureaucrat, public CSummaryPane::DeviceScroller {
public:
    void ScrollToDevice(CRouter* device) override { scrolled.push_back(device); }
    std::vector<CRouter*> scrolled;

protected:
    ~ScrollLog() override = default;
};

struct Counts {
    SInt32 devices, down, alarms, warnings;
    bool operator==(const Counts&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Counts& c) {
    return o << "{" << c.devices << ", " << c.down << ", " << c.alarms << ", " << c.warnings << "}";
}

struct Item {
    std::string text;
    UInt8 mark;
    bool operator==(const Item&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Item& i) { return o << "\"" << i.text << "\"/" << int(i.mark); }
using Items = std::vector<Item>;

class SummaryPaneTest : public tqtest::MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        MakeMap();
        log = New<ScrollLog>(&CBureaucrat::IBureaucrat, static_cast<CBureaucrat*>(nullptr));
    }
    void TearDown() override {
        // The test's window took the pane with it.
        MapFixture::TearDown();
        CObject::ForgetCObject(&log);
    }
    CSummaryPane* MakePane(guitest::PaneWindow& w) {
        pane = New<CSummaryPane>([&](CSummaryPane* p) { p->ISummaryPane(w.top, log); });
        return pane;
    }
    // A device of the map with that nickname.
    MapDevice* Dev(const char* address, const char* name) {
        MapDevice* d = Add(address);
        d->SetUserDefinedName(MakeP(name).data());
        return d;
    }
    // A threshold level reached, as a device's judgement tells its map.
    void Level(MapDevice* d, ThresholdLevel level, const char* reason = "") {
        ThreshChangeRecord rec{level, 1, d->GetThreshLevel(), 0, d};
        d->itsReason = reason;
        d->SetThreshLevel(level);
        itsMap->ComponentChange(0x3009, &rec);
    }
    Counts Shown() {
        return {pane->GetButton(CSummaryPane::kDevicesButton)->GetNumber(),
                pane->GetButton(CSummaryPane::kDownButton)->GetNumber(),
                pane->GetButton(CSummaryPane::kAlarmsButton)->GetNumber(),
                pane->GetButton(CSummaryPane::kWarningsButton)->GetNumber()};
    }
    // A button's frame in the window.
    static Rect InWindow(CPane* button) {
        LongRect frame;
        button->GetFrame(&frame);
        Rect r;
        button->FrameToWindR(&frame, &r);
        return r;
    }
    Items Menu(SInt16 button) {
        XMenu menu;
        pane->GetButton(button)->UpdateMenuItems(&menu);
        Items items;
        for (const XMenuItem& i : menu.items) items.push_back({i.text, i.mark});
        return items;
    }

    ScrollLog* log = nullptr;
    CSummaryPane* pane = nullptr;
};

}  // namespace

// Devices and down are counted when the pane takes the model; alarms and
// warnings only from the first status or threshold change. A device
// going away is counted out while the model still holds it; a device
// added while the map was silent shows with the synchronisation.
TEST_F(SummaryPaneTest, TheCountsFollowTheModelsChangeCodes) {
    guitest::PaneWindow w(600, 60);
    MapDevice* a = Dev("10.0.0.1", "a");
    MapDevice* b = Dev("10.0.0.2", "b");
    MapDevice* c = Dev("10.0.0.3", "c");
    a->TimerExpired();
    b->SetThreshLevel(kThresholdWarning);
    MakePane(w);
    EXPECT_EQ(Shown(), (Counts{0, 0, 0, 0}));
    pane->DependUpon(itsMap);
    EXPECT_EQ(Shown(), (Counts{3, 1, 0, 0}));

    MapDevice* d = nullptr;
    struct Step {
        const char* what;
        std::function<void()> act;
        Counts shown;
    } steps[] = {
        {"0x2000 added", [&] { d = Dev("10.0.0.4", "d"); }, {4, 1, 0, 0}},
        {"0x2009 up, recounting the warning", [&] { a->Receive(nullptr); }, {4, 0, 0, 1}},
        {"0x200B alarm", [&] { Level(c, kThresholdAlarm); }, {4, 0, 1, 1}},
        {"0x2008 down", [&] { d->TimerExpired(); }, {4, 1, 1, 1}},
        {"0x2003 a down device goes", [&] { d->Dispose(); }, {3, 0, 1, 1}},
        {"0x2003 an alarming device goes", [&] { c->Dispose(); }, {2, 0, 0, 1}},
        {"0x200B okay", [&] { Level(b, kThresholdOkay); }, {2, 0, 0, 0}},
        {"added silently",
         [&] {
             itsMap->SetBroadcastOn(FALSE);
             Dev("10.0.0.5", "e")->TimerExpired();
             itsMap->SetBroadcastOn(TRUE);
         },
         {2, 0, 0, 0}},
        {"0x2010 synchronised", [&] { itsMap->SynchronizeInternet(); }, {3, 1, 0, 0}},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(Shown(), s.shown) << s.what;
    }
    EXPECT_EQ(Menu(CSummaryPane::kDevicesButton), (Items{{"a", 0}, {"b", 0}, {"e", 0}}));
}

// The list is by nickname with case and accents aside ("\x83" is E acute
// in Mac Roman); a new device goes after the names equal to its own, a
// renamed one moves, a replaced one's successor takes its place. The
// category menus show only their devices, alarms and warnings with their
// reasons, an acknowledged device marked.
TEST_F(SummaryPaneTest, TheMenusListTheDevicesByNameCaseAndAccentsAside) {
    guitest::PaneWindow w(600, 60);
    MapDevice* zeta = Dev("10.0.0.1", "zeta");
    Dev("10.0.0.2", "Zulu");
    MapDevice* eden = Dev("10.0.0.3", "Eden");
    Dev("10.0.0.4", "\x83" "cole");
    MapDevice* beta = Dev("10.0.0.5", "beta");
    MapDevice* alpha = Dev("10.0.0.6", "Alpha");
    MakePane(w);
    pane->DependUpon(itsMap);
    auto names = [&] {
        std::vector<std::string> out;
        for (const Item& i : Menu(CSummaryPane::kDevicesButton)) out.push_back(i.text);
        return out;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(names(), (Names{"Alpha", "beta", "\x83" "cole", "Eden", "zeta", "Zulu"}));

    Dev("10.0.0.7", "ALPHA");
    Dev("10.0.0.8", "alpha");
    EXPECT_EQ(names(), (Names{"Alpha", "ALPHA", "alpha", "beta", "\x83" "cole", "Eden", "zeta", "Zulu"}));
    zeta->SetUserDefinedName(MakeP("Delta").data());
    EXPECT_EQ(names(), (Names{"Alpha", "ALPHA", "alpha", "beta", "Delta", "\x83" "cole", "Eden", "Zulu"}));
    CRouter* successor = itsMap->CopyRouter(RProbeTypeID(kSNMP), beta);
    ASSERT_NE(successor, nullptr);
    ASSERT_NE(successor, static_cast<CRouter*>(beta));
    EXPECT_EQ(pane->GetNodeList()->FindIndex(successor), 4);
    EXPECT_EQ(pane->GetNodeList()->GetNumItems(), 8);

    alpha->TimerExpired();
    Level(eden, kThresholdAlarm, "CPU 97%");
    eden->Acknowledge(MakeP("on it").data());
    ASSERT_TRUE(eden->IsAcknowledged());
    Level(static_cast<MapDevice*>(successor), kThresholdWarning, "Interface errors 12/min");
    EXPECT_EQ(Menu(CSummaryPane::kDownButton), (Items{{"Alpha", 0}}));
    EXPECT_EQ(Menu(CSummaryPane::kAlarmsButton), (Items{{"Eden: CPU 97%", CSummaryPane::kAckMark}}));
    EXPECT_EQ(Menu(CSummaryPane::kWarningsButton), (Items{{"beta: Interface errors 12/min", 0}}));
    // A device that is not the map's own is not listed.
    EXPECT_EQ(pane->GetNodeList()->FindIndex(beta), 0);

    // The map going empties the list: no menu reads its devices.
    CObject::ForgetCObject(&itsMap);
    EXPECT_EQ(Menu(CSummaryPane::kDevicesButton), (Items{{"None", 0}}));
    EXPECT_ASSERTION(pane->GetInternet(), "itsInternet");
}

// The order of names, case and accents aside, byte by byte without a sign
// ("\x83" is E acute, "\x96" n tilde, "\xA5" a bullet in Mac Roman; a
// shorter name first where it starts the other). A map's list is the
// devices' heap sort by that order, ties in the places the sort leaves
// them; a device added goes after the names equal to its own.
TEST_F(SummaryPaneTest, TheListOrdersNamesAsTheirComparisonDoesTiesIncluded) {
    guitest::PaneWindow w(600, 60);
    const struct {
        const char *a, *b;
        int order;  // of a against b
    } pairs[] = {
        {"alpha", "ALPHA", 0},         {"\x83" "cole", "ecole", 0}, {"\x83" "cole", "Eden", -1},
        {"Ma\x96" "ana", "manana", 0}, {"abc", "abcd", -1},           {"a\xA5", "aZ", 1},
        {"a\xA5", "a\x80", 1},        {"Zulu", "\x87" "pre", 1},    {"Router 10", "Router 9", -1},
        {"x-ray", "x ray", 1},         {"", "a", -1},
    };
    std::vector<MapDevice*> made;
    int n = 0;
    auto add = [&](const char* name) {
        char address[32];
        snprintf(address, sizeof address, "10.0.%d.%d", n / 200, n % 200 + 1);
        ++n;
        MapDevice* d = Add(address);
        d->SetUserDefinedName(MakeP(name).data());
        made.push_back(d);
        return d;
    };
    for (const auto& p : pairs) {
        MapDevice* a = add(p.a);
        MapDevice* b = add(p.b);
        const SInt32 c = CSummaryPane::CompareNames(a, b);
        EXPECT_EQ(c < 0 ? -1 : c > 0, p.order) << "\"" << p.a << "\" against \"" << p.b << "\"";
        EXPECT_EQ(-CSummaryPane::CompareNames(b, a), c) << p.a << " / " << p.b;
    }
    // The list made when the pane takes the map: the heap sort of the
    // map's devices by the comparison.
    MakePane(w);
    pane->DependUpon(itsMap);
    std::vector<CRouter*> sorted;
    itsMap->DoForRouters1([](CObject* d, void* v) { static_cast<std::vector<CRouter*>*>(v)->push_back(static_cast<CRouter*>(d)); },
                          &sorted);
    ASSERT_EQ(sorted.size(), made.size());
    USort::HeapSort(sorted.data(), SInt32(sorted.size()), SInt32(sizeof(CRouter*)), [](const void* a, const void* b) {
        return CSummaryPane::CompareNames(*static_cast<CRouter* const*>(a), *static_cast<CRouter* const*>(b));
    });
    auto listed = [&] {
        std::vector<CRouter*> out;
        for (SInt32 i = 1; i <= pane->GetNodeList()->GetNumItems(); ++i)
            out.push_back(static_cast<CRouter*>(pane->GetNodeList()->NthItem(i)));
        return out;
    };
    EXPECT_EQ(listed(), sorted);
    // Devices added one by one: each after the last name that is not
    // greater than its own.
    for (const char* name : {"ALPHA", "alpha", "\x83" "COLE", "a\xA5", "", "zz", "Abc"}) {
        CRouter* d = add(name);
        auto at = sorted.begin();
        while (at != sorted.end() && CSummaryPane::CompareNames(*at, d) <= 0) ++at;
        sorted.insert(at, d);
        EXPECT_EQ(listed(), sorted) << "after adding \"" << name << "\"";
    }
}

// Choosing the n-th item of a menu hands the n-th device of its category,
// in name order, to the map view's hook, whatever lies between them;
// "None" of an empty category hands nothing.
TEST_F(SummaryPaneTest, AChosenItemScrollsToTheNthDeviceOfItsCategory) {
    guitest::PaneWindow w(600, 60);
    w.canvas.Show();
    ASSERT_TRUE(qttest::WaitExposed(&w.canvas));
    // Made out of name order; alarms on a, c and e, a warning on d.
    MapDevice* f = Dev("10.0.0.6", "f");
    MapDevice* e = Dev("10.0.0.5", "e");
    MapDevice* c = Dev("10.0.0.3", "c");
    MapDevice* a = Dev("10.0.0.1", "a");
    MapDevice* d = Dev("10.0.0.4", "d");
    MapDevice* b = Dev("10.0.0.2", "b");
    (void)f;
    MakePane(w);
    pane->DependUpon(itsMap);
    Level(e, kThresholdAlarm, "late");
    Level(a, kThresholdAlarm, "lost");
    Level(c, kThresholdAlarm, "slow");
    Level(d, kThresholdWarning, "busy");

    struct Case {
        SInt16 button;
        int item;
        std::vector<std::string> shown;
        std::vector<CRouter*> scrolled;
    } cases[] = {
        {CSummaryPane::kAlarmsButton, 3, {"a: lost", "c: slow", "e: late"}, {e}},
        {CSummaryPane::kAlarmsButton, 1, {"a: lost", "c: slow", "e: late"}, {a}},
        {CSummaryPane::kDevicesButton, 2, {"a", "b", "c", "d", "e", "f"}, {b}},
        {CSummaryPane::kWarningsButton, 1, {"d: busy"}, {d}},
        {CSummaryPane::kDownButton, 1, {"None"}, {}},
    };
    for (const Case& k : cases) {
        log->scrolled.clear();
        CDevicePopupButton* button = pane->GetButton(k.button);
        std::vector<SInt32> keys(size_t(k.item), qttest::kKeyDown);
        keys.push_back(qttest::kKeyReturn);
        qttest::AnswerNextMenuByKeys(keys);
        const Point icon = button->GetIconPos();
        button->DoClick(Point{SInt16(icon.v + 8), SInt16(icon.h + 8)}, 0, 0);
        EXPECT_EQ(qttest::AnsweredMenuItems(), k.shown) << k.button << "/" << k.item;
        EXPECT_EQ(log->scrolled, k.scrolled) << k.button << "/" << k.item;
    }
}

// A menu numbers its items in 16 bits: a map of more devices lists the
// first 32,767 in name order, so that each item still names its device.
TEST_F(SummaryPaneTest, AMenuOfMoreDevicesThanItemsCanNumberListsTheFirst) {
    guitest::PaneWindow w(600, 60);
    for (int n = 1; n <= 33000; ++n) {
        char address[32], name[16];
        snprintf(address, sizeof address, "10.%d.%d.%d", n >> 16, (n >> 8) & 255, n & 255);
        snprintf(name, sizeof name, "d%05d", n);
        Dev(address, name);
    }
    MakePane(w);
    pane->DependUpon(itsMap);
    const Items items = Menu(CSummaryPane::kDevicesButton);
    ASSERT_EQ(items.size(), size_t(CDevicePopupButton::kMaxMenuItems));
    EXPECT_EQ(items.front().text, "d00001");
    EXPECT_EQ(items.back().text, "d32767");
}

// The buttons' frames as the inspector lists them, in the fixed 7-pixel
// font: " Devices" 101 wide, " Down" 80, " Alarms" 94, " Warnings" 108,
// each 45 with only its number; the minimum width is 383 + 16 + 23 = 422.
// The pane fills the window less a pixel at each side and is 25 high.
TEST_F(SummaryPaneTest, TheButtonsSpreadOverTheWidthAndShrinkBelowTheMinimum) {
    FixedTextMetrics metrics;
    XTextMetrics* saved = CEditText::SetTextMetrics(&metrics);
    struct Case {
        SInt16 windowWidth;
        std::vector<SInt32> lefts, widths;
    } cases[] = {
        // Room 571 for 395: spread by 571 / 395.
        {600, {11, 167, 288, 430}, {101, 80, 94, 108}},
        // Exactly the minimum: no spreading.
        {424, {11, 116, 200, 298}, {101, 80, 94, 108}},
        // One pixel less: only the numbers, spread by 394 / 192.
        {423, {11, 122, 222, 323}, {45, 45, 45, 45}},
    };
    for (const Case& k : cases) {
        guitest::PaneWindow w(k.windowWidth, 60);
        MakePane(w);
        EXPECT_EQ(pane->GetMinWidth(), 422);
        // Made narrow, then the window takes its width.
        const Rect narrower = {0, 0, 0, SInt16(300 - k.windowWidth)};
        w.top->ChangeSize(&narrower, FALSE);
        const Rect wider = {0, 0, 0, SInt16(k.windowWidth - 300)};
        w.top->ChangeSize(&wider, FALSE);
        std::string text;
        UInspectorViews::AppendTree(1, w.top, &text);
        std::istringstream lines(text);
        std::string line;
        std::vector<SInt32> lefts, widths;
        int top = 0, left = 0, bottom = 0, right = 0;
        char cls[64];
        while (std::getline(lines, line)) {
            ASSERT_EQ(sscanf(line.c_str(), "view 1 %*d %63s %d %d %d %d", cls, &top, &left, &bottom, &right), 5)
                << line;
            if (std::string(cls) == "CSummaryPane") {
                EXPECT_EQ(std::vector<int>({top, left, bottom, right}),
                          std::vector<int>({1, 1, 26, k.windowWidth - 1}))
                    << k.windowWidth;
            } else {
                EXPECT_EQ(std::string(cls), "CDevicePopupButton");
                EXPECT_EQ(top, 3) << line;
                EXPECT_EQ(bottom - top, 21) << line;
                lefts.push_back(left);
                widths.push_back(right - left);
            }
        }
        EXPECT_EQ(lefts, k.lefts) << k.windowWidth;
        EXPECT_EQ(widths, k.widths) << k.windowWidth;
        pane->Dispose();
        pane = nullptr;
    }
    CEditText::SetTextMetrics(saved);
}

// A count of five digits widens its button by two digits, so the whole
// number shows, and the buttons after it move over; back to three digits,
// the buttons stand as before.
TEST_F(SummaryPaneTest, AFiveDigitCountWidensItsButtonAndMovesTheOthers) {
    FixedTextMetrics metrics;
    XTextMetrics* saved = CEditText::SetTextMetrics(&metrics);
    guitest::PaneWindow w(600, 60);
    MakePane(w);
    auto buttons = [&] {
        std::string text;
        UInspectorViews::AppendTree(1, w.top, &text);
        std::istringstream lines(text);
        std::vector<std::pair<int, int>> spans;  // left, right
        for (std::string line; std::getline(lines, line);) {
            int top = 0, left = 0, bottom = 0, right = 0;
            char cls[64];
            if (sscanf(line.c_str(), "view 1 %*d %63s %d %d %d %d", cls, &top, &left, &bottom, &right) == 5 &&
                std::string(cls) == "CDevicePopupButton")
                spans.push_back({left, right});
        }
        return spans;
    };
    const auto before = buttons();
    ASSERT_EQ(before.size(), 4u);
    pane->SetRouterCount(30000);
    const auto wide = buttons();
    ASSERT_EQ(wide.size(), 4u);
    EXPECT_EQ(wide[0].second - wide[0].first, before[0].second - before[0].first + 2 * 7);
    for (size_t i = 1; i < wide.size(); ++i) {
        EXPECT_GT(wide[i].first, wide[i - 1].second) << i;
        EXPECT_EQ(wide[i].second - wide[i].first, before[i].second - before[i].first) << i;
    }
    pane->SetRouterCount(11);
    EXPECT_EQ(buttons(), before);
    pane->Dispose();
    pane = nullptr;
    CEditText::SetTextMetrics(saved);
}

// The pane draws a header background over its frame, the window below it
// staying as it was, and its buttons their icons.
TEST_F(SummaryPaneTest, ItDrawsAHeaderBehindItsButtons) {
    guitest::PaneWindow w(600, 60);
    MakePane(w);
    w.Whiten();
    Rect all = {0, 0, 60, 600};
    w.top->DrawAll(&all);
    // Between the second and the third button, and below the pane.
    const Rect second = InWindow(pane->GetButton(CSummaryPane::kDownButton));
    const Rect third = InWindow(pane->GetButton(CSummaryPane::kAlarmsButton));
    ASSERT_GT(third.left - second.right, 2);
    const SInt16 gap = SInt16(second.right + 1), mid = 12;
    EXPECT_LT(w.Shade(gap, mid), guitest::PaneWindow::kWhiteShade) << "the header";
    EXPECT_EQ(w.Shade(gap, 40), guitest::PaneWindow::kWhiteShade) << "below";
    // The down, alarms and warnings buttons show icons of their own (the
    // devices button's is the map's unknown-device icon, which the
    // program's build makes).
    std::vector<std::vector<int>> icons;
    for (SInt16 n = CSummaryPane::kDownButton; n <= CSummaryPane::kWarningsButton; ++n) {
        const Rect f = InWindow(pane->GetButton(n));
        std::vector<int> dark;
        for (SInt32 v = f.top + 2; v < f.top + 18; ++v)
            for (SInt32 h = f.right - 18; h < f.right - 2; ++h)
                dark.push_back(w.Shade(SInt16(h), SInt16(v)) < guitest::PaneWindow::kWhiteShade / 2);
        EXPECT_GT(std::count(dark.begin(), dark.end(), 1), 20) << "button " << n;
        for (const auto& other : icons) EXPECT_NE(dark, other) << "button " << n;
        icons.push_back(dark);
    }
}
