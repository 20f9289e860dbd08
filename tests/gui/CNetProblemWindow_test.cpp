// The "Device List" window over map windows with devices, under a real
// event-line dispatcher: its preferences byte for byte, the arrow keys,
// the disclosure triangles, sorting, the edit commands through recording
// choosers, Get Info stopped by Escape, and its place kept over a quit.
#include "CNetProblemWindow.h"

#include <gtest/gtest.h>


#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CInternetDispatcher.h"
#include "CNetProblem.h"
#include "CNetProblemList.h"
#include "CNetProblemTable.h"
#include "CRouter.h"
#include "CRouterDefaults.h"
#include "CRouterInfoDialog.h"
#include "CTableLabel.h"
#include "CTableSelection.h"
#include "XByteOrder.h"
#include "UString.h"
#include "XEventSource.h"
#include "XGraphics.h"
#include "XQtPort.h"
#include "NullMapDoc.h"
#include "RTQDoc.h"
#include "support/MapWithDevices.h"

namespace {

using tqtest::MakeP;
using tqtest::P;
using Names = std::vector<std::string>;
using Rows = std::set<SInt32>;

std::string RectBytes(const Rect& r) {
    std::string bytes(8, '\0');
    auto* b = reinterpret_cast<UInt8*>(bytes.data());
    PutBE16(b, UInt16(r.top));
    PutBE16(b + 2, UInt16(r.left));
    PutBE16(b + 4, UInt16(r.bottom));
    PutBE16(b + 6, UInt16(r.right));
    return bytes;
}

std::string EdgeBytes(const std::vector<SInt16>& edges, UInt8 rest) {
    std::string bytes(20, char(rest));
    for (size_t n = 0; n < edges.size(); ++n) PutBE16(reinterpret_cast<UInt8*>(bytes.data()) + 2 * n, UInt16(edges[n]));
    return bytes;
}

bool SameRect(const Rect& a, const Rect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

// What the edit dialogs were shown, and what they answer.
struct Chosen {
    std::string community;
    SInt16 timeout = 0;
    std::string comment;
    int shown = 0;
    bool confirm = true;
    std::string newCommunity = "night";
    SInt16 newTimeout = 42;
};
Chosen gChosen;

Boolean RecordCommunity(unsigned char* community) {
    ++gChosen.shown;
    gChosen.community = P(community);
    UString::CopyPString(MakeP(gChosen.newCommunity).data(), community);
    return gChosen.confirm;
}

Boolean RecordTimeout(SInt16* seconds) {
    ++gChosen.shown;
    gChosen.timeout = *seconds;
    *seconds = gChosen.newTimeout;
    return gChosen.confirm;
}

class ProblemWindow : public guitest::MapWithDevices {
protected:
    void SetUp() override {
        MapWithDevices::SetUp();
        itsDispatcher = New<CInternetDispatcher>(&CInternetDispatcher::IInternetDispatcher);
        gInternetDispatcher = itsDispatcher;
        gChosen = Chosen();
    }
    void TearDown() override {
        CNetProblemTable::SetCommunityChooser(nullptr);
        CNetProblemTable::SetTimeoutChooser(nullptr);
        CNetProblemWindow::DisposeNetProblemWindow();
        MapWithDevices::TearDown();
        gInternetDispatcher = nullptr;
        CObject::ForgetCObject(&itsDispatcher);
    }

    // The window as the application's start makes it.
    CNetProblemWindow* Make() {
        CNetProblemWindow::InitNetProblemWindow(app);
        table = gNetProblemWindow->GetTable();
        return gNetProblemWindow;
    }
    XCanvasWindow* ListCanvas() const {
        return static_cast<XCanvasWindow*>(gNetProblemWindow->GetWindow()->GetWindowPtr());
    }
    // Shown in front, its table taking the keys.
    void Front() {
        gNetProblemWindow->ShowWindow();
        ASSERT_TRUE(qttest::WaitExposed(ListCanvas()));
        ASSERT_TRUE(WaitFor([this] { return gGopher == table; }));
    }
    Names Shown() const {
        Names names;
        for (SInt32 row = 0; row < table->GetRowCount(); ++row) names.push_back(Cell(row, CNetProblem::kColumnName));
        return names;
    }
    std::string Cell(SInt32 row, SInt16 col) const {
        Str255 text;
        LongPt cell = {row, col};
        table->GetCellText(&cell, 0x7FFF, text);
        return P(text);
    }
    // The rows selected; each must be selected whole.
    Rows Selected() const {
        Rows rows;
        for (SInt32 row = 0; row < table->GetRowCount(); ++row) {
            LongPt first = {row, 0}, last = {row, table->GetColCount() - 1};
            if (table->IsSelected(&first)) rows.insert(row);
            EXPECT_EQ(table->IsSelected(&first), table->IsSelected(&last)) << "row " << row;
        }
        return rows;
    }
    void SelectRows(const Rows& rows) {
        table->DeselectAll(TRUE);
        for (SInt32 row : rows) {
            LongPt cell = {row, 2};
            table->SelectCell(&cell, TRUE, TRUE);
        }
    }
    // What reached the window taken from the queue by the program's loop.
    static void Settle() { EXPECT_TRUE(WaitFor([] { return bool(GetEventSource()->Queue().IsEmpty()); })); }
    void Key(SInt32 qtKey, UInt32 modifiers = 0) {
        qttest::KeyClick(ListCanvas(), qtKey, modifiers);
        Settle();
    }
    // The centre of a cell in the window.
    Point CellPoint(SInt32 row, SInt32 col) const {
        LongPt cell = {row, col};
        LongRect frame;
        table->GetCellRect(&cell, &frame);
        Rect r;
        table->FrameToWindR(&frame, &r);
        return Point{SInt16(r.top + 8), SInt16((r.left + r.right) / 2)};
    }
    CRouter* Device(const std::string& name) const {
        for (CVertexPane* v : devices) {
            CRouter* device = v->GetRouter();
            Str255 text;
            device->GetNickName(text);
            if (P(text) == name) return device;
        }
        ADD_FAILURE() << "no device " << name;
        return nullptr;
    }
    static void Down(CRouter* device) {
        device->SetStatusDOWN();
        device->InformStatusDown();
    }
    SInt32 Row(const std::string& name) const {
        const Names names = Shown();
        for (size_t n = 0; n < names.size(); ++n)
            if (names[n] == name) return SInt32(n);
        return -1;
    }

    tqtest::MemoryPrefs& store = prefs;
    CNetProblemTable* table = nullptr;
    CInternetDispatcher* itsDispatcher = nullptr;
};

// Preferences 1003 to 1006 are read as stored (the rectangle, the sort
// command, the column edges, the open flag) and written back byte for
// byte: the unused six bytes of 1005 as zeros, a sort by the second
// "Time" column as 11004. A damaged rectangle and a short edge block
// leave the window's own place and the template's edges beyond it.
TEST_F(ProblemWindow, PreferencesAreReadAndWrittenByteForByte) {
    const Rect place = {120, 140, 400, 700};
    const std::vector<SInt16> edges = {60, 170, 300, 350, 420, 540, 600};
    store.itsBlocks[CNetProblemWindow::kPrefWindowRect] = RectBytes(place);
    store.itsBlocks[CNetProblemTable::kPrefColumnStarts] = EdgeBytes(edges, 0xEE);
    store.SetPrefLong(CNetProblemTable::kPrefSortCommand, 11002);
    store.SetPrefBoolean(CNetProblemWindow::kPrefWasOpen, TRUE);
    Make();
    Open({"c", "a", "b"});

    EXPECT_TRUE(gNetProblemWindow->IsVisible());
    Rect content;
    gNetProblemWindow->GetWindow()->GetContentRect(&content);
    EXPECT_TRUE(SameRect(content, place)) << content.top << "," << content.left << "," << content.bottom << ","
                                          << content.right;
    for (SInt16 col = 2; col <= 8; ++col) EXPECT_EQ(table->GetColStart(col), edges[size_t(col - 2)]) << col;
    EXPECT_EQ(table->GetSortCommand(), 11002);
    EXPECT_EQ(Shown(), (Names{"a", "b", "c"}));
    EXPECT_EQ(table->GetColumnLabel(2)->GetTextFace(), underline);
    EXPECT_EQ(table->GetColumnLabel(1)->GetTextFace(), 0);

    // The later "Time": both its labels underlined, saved as the "Date".
    table->DoCommand(11005);
    EXPECT_EQ(table->GetColumnLabel(4)->GetTextFace(), underline);
    EXPECT_EQ(table->GetColumnLabel(5)->GetTextFace(), underline);
    EXPECT_EQ(table->GetColumnLabel(2)->GetTextFace(), 0);
    EXPECT_TRUE(gNetProblemWindow->Close(TRUE));
    EXPECT_FALSE(gNetProblemWindow->IsVisible());
    gNetProblemWindow->SavePrefSettings();
    EXPECT_EQ(store.GetPrefLong(CNetProblemTable::kPrefSortCommand), 11004);
    EXPECT_EQ(store.itsBlocks[CNetProblemTable::kPrefColumnStarts], EdgeBytes(edges, 0));
    EXPECT_EQ(store.itsBlocks[CNetProblemWindow::kPrefWindowRect], RectBytes(place));
    EXPECT_TRUE(store.GetPrefBoolean(CNetProblemWindow::kPrefWasOpen));

    // Damaged values.
    CNetProblemWindow::DisposeNetProblemWindow();
    store.itsBlocks[CNetProblemWindow::kPrefWindowRect] = RectBytes(Rect{300, 10, 200, 400});
    store.itsBlocks[CNetProblemTable::kPrefColumnStarts] = std::string("\x00\x5A", 2);
    store.SetPrefLong(CNetProblemTable::kPrefSortCommand, 12345);
    store.SetPrefBoolean(CNetProblemWindow::kPrefWasOpen, FALSE);
    Make();
    EXPECT_FALSE(gNetProblemWindow->IsVisible());
    gNetProblemWindow->GetWindow()->GetContentRect(&content);
    EXPECT_TRUE(SameRect(content, Rect{45, 5, 274, 557})) << "the window's template";
    EXPECT_EQ(table->GetColStart(2), 90);
    EXPECT_EQ(table->GetColStart(3) - table->GetColStart(2), 80) << "the template's width of Name";
    EXPECT_EQ(table->GetSortCommand(), 0);
    Open({"y", "x", "z"});
    EXPECT_EQ(Shown(), (Names{"y", "x", "z"})) << "no order: the map's own";
}

// Down with nothing selected takes the first row, whatever the arrow;
// up at the first row and down at the last change nothing; Shift extends
// by one row; selection is always of whole rows.
TEST_F(ProblemWindow, ArrowKeysMoveAndExtendTheSelectionWithinTheRows) {
    Make();
    Open({"a", "b", "c"});
    Front();
    ASSERT_EQ(table->GetRowCount(), 3);
    EXPECT_EQ(Selected(), Rows{});

    Key(qttest::kKeyUp);
    EXPECT_EQ(Selected(), Rows{0}) << "an empty selection starts at the first row";
    Key(qttest::kKeyUp);
    EXPECT_EQ(Selected(), Rows{0}) << "nothing above the first row";
    Key(qttest::kKeyDown, qttest::kShift);
    EXPECT_EQ(Selected(), (Rows{0, 1}));
    Key(qttest::kKeyDown);
    EXPECT_EQ(Selected(), Rows{2}) << "below the last selected row, alone";
    Key(qttest::kKeyDown);
    EXPECT_EQ(Selected(), Rows{2}) << "nothing below the last row";
    Key(qttest::kKeyUp, qttest::kShift);
    EXPECT_EQ(Selected(), (Rows{1, 2}));
}

// A press on a row's triangle released in column 0 of that row opens it
// to 37 pixels, again closes it; released in another column it changes
// nothing. An opened row stays open with its entry through a re-sort.
TEST_F(ProblemWindow, TheTriangleOpensAndClosesItsRowAndTheRowKeepsItThroughSorts) {
    Make();
    Open({"a", "b", "c"});
    table->DoCommand(11002);
    Front();
    const SInt16 plain = table->GetDefaultRowHeight();
    ASSERT_EQ(Shown(), (Names{"a", "b", "c"}));

    Point p = CellPoint(2, 0);
    qttest::Click(ListCanvas(), qttest::kLeft, 0, p.h, p.v);
    ASSERT_TRUE(WaitFor([&] { return table->GetRowHeight(2) == CNetProblemTable::kExpandedRowHeight; }));
    EXPECT_TRUE(table->IsRowExpanded(3));
    EXPECT_EQ(table->GetRowHeight(1), plain);
    EXPECT_EQ(Selected(), Rows{}) << "the triangle selects nothing";

    // Released over the name: it stays open.
    p = CellPoint(2, 0);
    const Point away = CellPoint(2, 3);
    qttest::PressMoveRelease(ListCanvas(), p.h, p.v, away.h, away.v);
    Settle();
    EXPECT_TRUE(table->IsRowExpanded(3));

    // "c" goes down: sorted by status it rises to the top, still open.
    table->DoCommand(11001);
    Down(Device("c"));
    ASSERT_EQ(Row("c"), 0);
    EXPECT_EQ(table->GetRowHeight(0), CNetProblemTable::kExpandedRowHeight);
    EXPECT_EQ(table->GetRowHeight(1), plain);
    EXPECT_EQ(table->GetRowHeight(2), plain);
    EXPECT_EQ(Cell(0, CNetProblem::kColumnStatus), "Down");

    p = CellPoint(0, 0);
    qttest::Click(ListCanvas(), qttest::kLeft, 0, p.h, p.v);
    ASSERT_TRUE(WaitFor([&] { return table->GetRowHeight(0) == plain; }));
    EXPECT_FALSE(table->IsRowExpanded(1));
}

// The community and time-out dialogs start from the only selected
// device's values, and with several rows from the default community and
// 3 seconds; what they answer reaches every selected device and marks
// its map changed. Cancelled, nothing changes. Without a chooser the
// commands are disabled.
TEST_F(ProblemWindow, CommunityAndTimeoutStartFromOneDeviceOrTheDefaults) {
    Make();
    Open({"a", "b", "c"});
    table->DoCommand(11002);
    Device("a")->SetCommunity("private"_p);
    Device("a")->SetTimeout(7);
    Front();

    SelectRows({0});
    EXPECT_TRUE(Enabled(CNetProblemTable::cmdGetInfo));
    EXPECT_TRUE(Enabled(CNetProblemTable::cmdUnacknowledge));
    EXPECT_FALSE(Enabled(CNetProblemTable::cmdSetInfo)) << "no dialog yet";
    EXPECT_FALSE(Enabled(CNetProblemTable::cmdAcknowledge));
    CNetProblemTable::SetCommunityChooser(RecordCommunity);
    CNetProblemTable::SetTimeoutChooser(RecordTimeout);
    EXPECT_TRUE(Enabled(CNetProblemTable::cmdSetInfo));

    Str255 fallback;
    CRouterDefaults::GetDefaultCommunity(fallback);
    struct Case {
        Rows rows;
        bool confirm;
        std::string community;
        SInt16 timeout;
    };
    const Case cases[] = {
        {{0}, false, "private", 7},
        {{0}, true, "private", 7},
        {{0, 2}, true, P(fallback), 3},
    };
    for (const Case& c : cases) {
        doc->SetChanged(FALSE);
        gChosen.confirm = c.confirm;
        gChosen.newCommunity = "night" + std::to_string(c.rows.size());
        SelectRows(c.rows);
        table->DoCommand(CNetProblemTable::cmdSetCommunity);
        table->DoCommand(CNetProblemTable::cmdSetTimeout);
        EXPECT_EQ(gChosen.community, c.community);
        EXPECT_EQ(gChosen.timeout, c.timeout);
        EXPECT_EQ(bool(doc->GetChanged()), c.confirm);
        for (SInt32 row = 0; row < 3; ++row) {
            CRouter* device = Device(Cell(row, CNetProblem::kColumnName));
            Str255 community;
            device->GetCommunity(community);
            const bool chosen = c.confirm && c.rows.count(row) > 0;
            if (chosen) {
                EXPECT_EQ(P(community), gChosen.newCommunity) << row;
                EXPECT_EQ(device->GetTimeout(), gChosen.newTimeout) << row;
            } else {
                EXPECT_NE(P(community), gChosen.newCommunity) << row;
            }
        }
        Device("a")->SetCommunity("private"_p);
        Device("a")->SetTimeout(7);
    }

    table->DeselectAll(TRUE);
    EXPECT_FALSE(Enabled(CNetProblemTable::cmdSetInfo));
    EXPECT_FALSE(Enabled(CNetProblemTable::cmdGetInfo));
    EXPECT_FALSE(Enabled(CNetProblemTable::cmdUnacknowledge));
}

// Get Info opens each selected device's window until Escape is pressed:
// with Escape waiting, only the first opens. A double click's command
// brings the first selected device's map to the front and selects it.
TEST_F(ProblemWindow, GetInfoStopsAtEscapeAndTheJumpSelectsTheDevice) {
    Make();
    Open({"a", "b", "c"});
    table->DoCommand(11002);
    Front();

    SelectRows({0, 1, 2});
    qttest::PostKeyPress(ListCanvas(), qttest::kKeyEscape, 0);
    table->DoCommand(CNetProblemTable::cmdGetInfo);
    EXPECT_NE(doc->FindRouterInfo(Device("a")), nullptr);
    EXPECT_EQ(doc->FindRouterInfo(Device("b")), nullptr);
    EXPECT_EQ(doc->FindRouterInfo(Device("c")), nullptr);

    gNetProblemWindow->ShowWindow();
    SelectRows({1});
    table->DoCommand(CNetProblemTable::cmdJumpToProblem);
    ASSERT_TRUE(WaitFor([&] { return devices[1]->IsSelected(); }));
    EXPECT_FALSE(devices[0]->IsSelected());
    EXPECT_FALSE(devices[2]->IsSelected());
}

// Quitting with the window open keeps its place and size and shows it
// at the next start; closed before quitting, it starts closed.
TEST_F(ProblemWindow, TheWindowReopensAtItsSavedPlace) {
    Make();
    Front();
    const Rect place = {150, 200, 380, 760};
    gNetProblemWindow->GetWindow()->SetContentRect(&place);
    ASSERT_TRUE(gNetProblemWindow->Close(TRUE));
    gNetProblemWindow->SavePrefSettings();
    CNetProblemWindow::DisposeNetProblemWindow();

    Make();
    EXPECT_TRUE(gNetProblemWindow->IsVisible());
    Rect content;
    gNetProblemWindow->GetWindow()->GetContentRect(&content);
    EXPECT_TRUE(SameRect(content, place));

    gNetProblemWindow->CloseWind(gNetProblemWindow->GetWindow());
    ASSERT_TRUE(gNetProblemWindow->Close(TRUE));
    gNetProblemWindow->SavePrefSettings();
    CNetProblemWindow::DisposeNetProblemWindow();
    Make();
    EXPECT_FALSE(gNetProblemWindow->IsVisible());
}

}  // namespace

namespace {

// A click on the "Name" title sorts by name and leaves the title drawn
// underlined, not hilited: a row of ink under its letters across its width,
// and a white ground (the sort redraws the window while the click still
// hilites the title).
TEST_F(ProblemWindow, AClickedTitleIsDrawnUnderlinedAndNotHilited) {
    Make();
    Open({"b", "a"});
    Front();
    CTableLabel* name = table->GetColumnLabel(2);
    LongRect frame;
    Rect r;
    name->GetFrame(&frame);
    name->FrameToWindR(&frame, &r);
    qttest::Click(ListCanvas(), qttest::kLeft, 0, SInt16((r.left + r.right) / 2), SInt16((r.top + r.bottom) / 2));
    ASSERT_TRUE(WaitFor([&] { return name->GetTextFace() == underline && !ListCanvas()->IsUpdatePending(); }));
    EXPECT_EQ(Shown(), (Names{"a", "b"}));
    tqtest::TempDir dir;
    ASSERT_TRUE(ListCanvas()->SaveImage(dir.File("list.png")));
    const std::unique_ptr<XQtPort> drawn(XQtPort::NewFromFile(dir.File("list.png").c_str()));
    ASSERT_TRUE(drawn);
    int ink = 0, fullRows = 0;
    for (SInt16 v = r.top; v < r.bottom; ++v) {
        int row = 0;
        for (SInt16 h = r.left; h < r.right; ++h) {
            RGBColor c;
            drawn->GetCPixel(h, v, &c);
            row += c.red < 0x8000 && c.green < 0x8000 && c.blue < 0x8000;
        }
        ink += row;
        fullRows += row >= (r.right - r.left) * 8 / 10;
    }
    EXPECT_LT(ink, (r.right - r.left) * (r.bottom - r.top) / 2) << "hilited";
    EXPECT_EQ(fullRows, 1) << "the underline";
}

}  // namespace

namespace {

// A map model of its own, without a window: its devices come in whole
// when the dispatcher announces it.
class ModelDoc : public tqtest::NullMapDoc {
public:
    void IModelDoc() {
        IDirectorOwner(nullptr);
        itsInternet = New<CInternet>(&CInternet::IInternet, RTQDoc(this));
    }
    void Dispose() override {
        CObject::ForgetCObject(&itsInternet);
        CDirectorOwner::Dispose();
    }
    CInternet* GetInternet() override { return itsInternet; }
    CInternet* itsInternet = nullptr;

protected:
    ~ModelDoc() override = default;
};

// More devices than a 16-bit row number counts: the list takes the map
// whole, sorts by name and by status, a device past row 32,767 that goes
// down rises to the top, and the list scrolls to its last row and draws
// it there.
TEST_F(ProblemWindow, ARowPastThirtyTwoThousandSortsMovesAndIsDrawnAtTheEnd) {
    constexpr SInt32 kDevices = 33000;
    Make();
    Front();
    auto* model = New<ModelDoc>(&ModelDoc::IModelDoc);
    std::vector<CRouter*> added;
    for (SInt32 n = 0; n < kDevices; ++n) {
        SKNodeAddr addr;
        SInt16 error = 0;
        const std::string address = "10.3." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1);
        ASSERT_TRUE(addr->SpecifyAddress(MakeP(address).data(), &error));
        char name[16];
        snprintf(name, sizeof name, "D%05d", int(n));
        added.push_back(model->itsInternet->AddRouter(RProbeTypeID(kPing), addr, nullptr, 0));
        added.back()->SetUserDefinedName(MakeP(name).data());
    }
    struct Closing {
        ModelDoc* doc;
        ~Closing() { doc->Dispose(); }
    } closing{model};
    const UInt32 assertions = XPlatform::gAssertionCount;
    itsDispatcher->DependUponInternet(model->itsInternet);
    ASSERT_EQ(table->GetRowCount(), kDevices);

    table->DoCommand(11002);
    EXPECT_EQ(Cell(kDevices - 1, CNetProblem::kColumnName), "D32999");
    EXPECT_EQ(table->GetProblemList()->NthProblem(kDevices)->GetIndexInList(), kDevices);

    table->DoCommand(11001);
    CRouter* last = added.back();
    const SInt32 before = table->GetProblemList()->FindProblem(last)->GetIndexInList();
    ASSERT_GT(before, 32767);
    Down(last);
    EXPECT_EQ(Cell(0, CNetProblem::kColumnName), "D32999");
    EXPECT_EQ(table->GetProblemList()->FindProblem(last)->GetIndexInList(), 1);

    // The end of the list (its bottom right), in view and drawn.
    table->ScrollToEnd();
    ASSERT_TRUE(WaitFor([&] { return !ListCanvas()->IsUpdatePending(); }));
    LongPt cell = {kDevices - 1, CNetProblem::kColumnAddress};
    LongRect rowFrame, aperture;
    table->GetCellRect(&cell, &rowFrame);
    table->GetAperture(&aperture);
    EXPECT_GT(rowFrame.top, 32767) << "past 16-bit pixels too";
    EXPECT_GE(rowFrame.top, aperture.top);
    EXPECT_LE(rowFrame.bottom, aperture.bottom);
    EXPECT_EQ(Cell(kDevices - 1, CNetProblem::kColumnName), "D32998");
    EXPECT_EQ(Cell(kDevices - 1, CNetProblem::kColumnAddress), "10.3.131.249");
    Rect shown;
    table->FrameToWindR(&rowFrame, &shown);
    const qttest::ImageCopy image = qttest::CopyImage(ListCanvas());
    int ink = 0;
    for (int v = std::max(0, int(shown.top)); v < std::min(image.height, int(shown.bottom)); ++v)
        for (int h = std::max(0, int(shown.left)); h < std::min(image.width, int(shown.right)); ++h)
            ink += image.Gray(h, v) < 0x80;
    EXPECT_GT(ink, 20) << "the last row's address is drawn";
    EXPECT_EQ(XPlatform::gAssertionCount, assertions);
}

}  // namespace

namespace {

// Sorted by status, each device that goes down or comes back moves to its
// place by scrolling the rows between; what the window then shows is what
// a redraw of the whole list shows, row borders included, with the list
// at its top and scrolled down.
TEST_F(ProblemWindow, AfterEachMoveTheWindowShowsWhatAWholeRedrawShows) {
    Make();
    Open({"Host1", "Host2", "Host3", "Host4", "Host5", "Rtr1", "Rtr2", "Rtr3"});
    Front();
    table->DoCommand(11001);
    auto settled = [&] { return WaitFor([&] { return !ListCanvas()->IsUpdatePending(); }); };
    auto image = [&] { return qttest::CopyImage(ListCanvas()); };
    // The first line of the window where the two pictures differ; -1 for
    // none.
    auto staleLine = [&] {
        EXPECT_TRUE(settled());
        const qttest::ImageCopy shown = image();
        table->Refresh();
        gNetProblemWindow->GetWindow()->Update();
        const qttest::ImageCopy whole = image();
        for (int v = 0; v < shown.height; ++v)
            for (int h = 0; h < shown.width; ++h)
                if (shown.At(h, v) != whole.At(h, v)) return v;
        return -1;
    };
    struct Step {
        const char* device;
        bool down;
        bool scrolled;
    };
    const Step steps[] = {
        {"Rtr2", true, false},  {"Host3", true, false}, {"Rtr2", false, false},
        {"Rtr3", true, true},   {"Host1", true, true},  {"Host3", false, true},
    };
    ASSERT_EQ(staleLine(), -1);
    bool scrolled = false;
    for (const Step& step : steps) {
        if (step.scrolled && !scrolled) {
            scrolled = true;
            gNetProblemWindow->GetWindow()->ChangeSize(400, 110, FALSE);
            ASSERT_TRUE(settled());
            LongPt down = {40, 0};
            table->ScrollTo(&down, TRUE);
            ASSERT_EQ(staleLine(), -1);
        }
        CRouter* device = Device(step.device);
        if (step.down) {
            Down(device);
        } else {
            device->SetStatusUP();
            device->InformStatusUp();
        }
        std::string order;
        for (const std::string& name : Shown()) order += name + " ";
        EXPECT_EQ(staleLine(), -1) << step.device << (step.down ? " down" : " up") << ": " << order;
    }
}

}  // namespace
