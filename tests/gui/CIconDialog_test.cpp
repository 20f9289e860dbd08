// The icon chooser: its grid's layout by width over a set of 11 icons,
// clicks on the empty cells of the last row, the double click that
// chooses; then the dialog through its static entry: the set pop-up, an
// invalid icon opening on the last one chosen (also after a Cancel), the
// colour shown under the icons, and the window's size kept for the next
// time.
#include "CIconDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CIconDatabase.h"
#include "CIconGrid.h"
#include "CPopUpControl.h"
#include "CWindow.h"
#include "CDesktop.h"
#include "TestSupport.h"
#include "XMemory.h"
#include "support/CommandLog.h"
#include "support/DialogKit.h"
#include "support/PaneWindow.h"

namespace {

const unsigned char kIconSet[] = "\x08Test Set";
constexpr SInt16 kSetIcons = 11;

// The program's built-in icons and a set of 11 of our own, each a black
// square of a different size of 'ICN#' bits.
class IconStore {
public:
    IconStore() {
        itsPrevious = gIconDatabase;
        gIconDatabase = New<CIconDatabase>(&CIconDatabase::IIconDatabase);
        for (SInt16 n = 1; n <= kSetIcons; ++n) {
            std::string bits(256, '\0');
            for (int row = 0; row < n + 4 && row < 32; ++row) bits.replace(size_t(row * 4), 2, "\xFF\xFF");
            bits.replace(128, 128, std::string(128, '\xFF'));
            Handle data = XNewHandle(bits.data(), SInt32(bits.size()));
            gIconDatabase->AddOriginalIcon(kIconSet, SInt16(2000 + n), data);
        }
        gIconDatabase->SortIcons();
        gIconDatabase->AssignIconIDs();
    }
    ~IconStore() {
        CObject::ForgetCObject(&gIconDatabase);
        gIconDatabase = itsPrevious;
    }
    IconStore(const IconStore&) = delete;
    IconStore& operator=(const IconStore&) = delete;
    static RIconID Nth(SInt32 n, const unsigned char* set) { return RIconID(gIconDatabase->GetNthIconID(n, set)); }

private:
    CIconDatabase* itsPrevious = nullptr;
};

struct GridWindow : guitest::CommandLogHolder, guitest::PaneWindow {
    GridWindow() : PaneWindow(460, 300) {
        const RGBColor green = {0, 0xFFFF, 0};
        grid = New<CIconGrid>([&](CIconGrid* g) { g->IIconGrid(CIconGrid::kTemplateID, top, log, &green); });
        grid->SetFileName(kIconSet);
    }
    void Widen(SInt16 width) {
        SInt16 w = 0, h = 0;
        grid->GetLengths(&w, &h);
        const Rect delta = {0, 0, 0, SInt16(width - w)};
        grid->ChangeSize(&delta, FALSE);
    }
    // A click at the centre of an item's cell (window coordinates from the
    // grid's drawing ones), at a tick.
    void ClickItem(SInt16 item, UInt32 when) {
        Rect box;
        grid->FindItemBox(item, &box);
        SInt32 dh = 0, dv = 0;
        grid->GetOrigin(&dh, &dv);
        gLastMouseUp.when = when - 1;
        const Point p = {SInt16((box.top + box.bottom) / 2 - dv), SInt16((box.left + box.right) / 2 - dh)};
        EventRecord e = {mouseDown, 0, when, p, 0};
        top->DispatchClick(&e);
    }
    IconStore store;
    CIconGrid* grid = nullptr;
};

CDialogDirector* FrontIconDialog() {
    CWindow* window = gDesktop ? gDesktop->GetTopWindow() : nullptr;
    return window ? dynamic_cast<CIconDialog*>(window->GetSupervisor()) : nullptr;
}

}  // namespace

// Columns follow the width (64 pixels each), rows the icons.
TEST(IconGrid, ColumnsFollowTheWidthAndRowsTheIcons) {
    GridWindow w;
    struct Row {
        SInt16 width;
        SInt16 columns;
        SInt16 rows;
    };
    const Row rows[] = {{320, 5, 3}, {400, 6, 2}, {383, 5, 3}, {64, 1, 11}, {704, 11, 1}, {768, 12, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.width);
        w.Widen(row.width);
        EXPECT_EQ(w.grid->GetColumns(), row.columns);
        EXPECT_EQ(w.grid->GetRows(), row.rows);
    }
    EXPECT_EQ(w.grid->GetIconCount(), kSetIcons);
}

// The cells are white; an icon's white bits show the grid's colour.
TEST(IconGrid, IconsShowOverTheGridsColour) {
    GridWindow w;
    w.Widen(320);
    w.Whiten();
    Rect all = {0, 0, 300, 460};
    w.top->DrawAll(&all);
    // Item 1's 32 x 32 icon sits at (16, 16) of its cell: black in its
    // first five rows' left half, white (the colour) elsewhere.
    EXPECT_EQ(w.Shade(4, 4), guitest::PaneWindow::kWhiteShade) << "the cell's corner";
    EXPECT_EQ(w.Shade(20, 18), 0) << "a black bit";
    RGBColor c;
    w.canvas.GetPort()->SetOrigin(0, 0);
    XQtGraphics::PortOf(w.canvas.GetPort())->GetCPixel(40, 40, &c);
    EXPECT_EQ(c.red, 0);
    EXPECT_EQ(c.green, 0xFFFF) << "a white bit shows the colour";
    EXPECT_EQ(c.blue, 0);
}

// With 11 icons in 5 columns the last row holds one: its four empty cells
// choose nothing, and a selection outside the set is ignored; a second
// click on the chosen icon within the double-click time is OK.
TEST(IconGrid, EmptyCellsChooseNothingAndADoubleClickIsOK) {
    GridWindow w;
    w.Widen(320);
    const UInt32 savedTime = CView::cDoubleClickTime;
    CView::cDoubleClickTime = 30;
    w.ClickItem(3, 1000);
    EXPECT_EQ(w.grid->GetSelection(), 3);
    EXPECT_EQ(w.grid->GetIconID(), IconStore::Nth(3, kIconSet));
    for (SInt16 empty = 12; empty <= 15; ++empty) {
        w.ClickItem(empty, UInt32(1100 + 100 * empty));
        EXPECT_EQ(w.grid->GetSelection(), 3) << empty;
    }
    w.grid->ChangeSelection(12);
    w.grid->ChangeSelection(0);
    EXPECT_EQ(w.grid->GetSelection(), 3);
    w.log->commands.clear();
    w.ClickItem(11, 5000);
    w.ClickItem(11, 5010);
    CView::cDoubleClickTime = savedTime;
    EXPECT_EQ(w.grid->GetSelection(), 11);
    ASSERT_FALSE(w.log->commands.empty());
    EXPECT_EQ(w.log->commands.back(), CIconGrid::cmdChoose);
}

// Selecting an icon shows its set; an icon of the built-in set selects
// its place there.
TEST(IconGrid, AnIconBringsItsSet) {
    GridWindow w;
    const RIconID builtIn = IconStore::Nth(2, reinterpret_cast<const unsigned char*>(""));
    ASSERT_TRUE(builtIn.IsValid());
    w.grid->SetIconID(builtIn);
    Str255 set;
    w.grid->GetFileName(set);
    EXPECT_EQ(set[0], 0);
    EXPECT_EQ(w.grid->GetSelection(), 2);
    w.grid->SetIconID(IconStore::Nth(7, kIconSet));
    w.grid->GetFileName(set);
    EXPECT_EQ(tqtest::P(set), "Test Set");
    EXPECT_EQ(w.grid->GetSelection(), 7);
    EXPECT_EQ(w.grid->GetIconCount(), kSetIcons);
}

class IconChooser : public testing::Test {
protected:
    void SetUp() override {
        qttest::Source();
        CIconDialog::cPreviousIconID = RIconID(0);
        CIconDialog::cPreferredPos = Rect{0, 0, 0, 0};
    }
    void TearDown() override {
        CObject::ForgetCObject(&app);
        CIconDialog::cPreviousIconID = RIconID(0);
        CIconDialog::cPreferredPos = Rect{0, 0, 0, 0};
        CView::ForceNextPrepare();
    }
    // Each run in an application of its own.
    void Run(std::function<void()> open, std::vector<guitest::DialogScript::Action> actions) {
        CObject::ForgetCObject(&app);
        app = New<CApplication>(&CApplication::IApplication, FourCC("TQic"));
        guitest::DialogScript script(FrontIconDialog);
        script.Run(app, std::move(open), std::move(actions));
    }
    static CIconDialog* Dialog() { return dynamic_cast<CIconDialog*>(FrontIconDialog()); }
    IconStore store;
    CApplication* app = nullptr;
};

// The pop-up lists the built-in icons, a separator and each set; the set
// of the icon given is chosen and its icon selected; another set chosen
// shows its icons; OK answers the icon selected, which is remembered.
TEST_F(IconChooser, ThePopupChoosesTheSetAndOKAnswersTheSelectedIcon) {
    RIconID icon = IconStore::Nth(4, kIconSet);
    RGBColor colour = {0xFFFF, 0, 0};
    Boolean result = FALSE;
    std::vector<std::string> items;
    SInt16 shownItem = 0, shownSelection = 0;
    SInt32 builtInCount = 0;
    RGBColor gridColour = {0, 0, 0};
    Run([&] { result = CIconDialog::ChooseIcon(&icon, &colour); },
        {[&] {
             auto* popup = dynamic_cast<CPopUpControl*>(Dialog()->FindViewByID(CIconDialog::kSetItem));
             for (SInt16 n = 1; n <= popup->GetNumItems(); ++n) {
                 Str255 text;
                 popup->GetPopupItem(n, text);
                 items.push_back(tqtest::P(text));
             }
             shownItem = popup->GetSelection();
             shownSelection = Dialog()->GetIconGrid()->GetSelection();
             Dialog()->GetIconGrid()->GetColor(&gridColour);
             popup->SetSelection(CIconDialog::kBuiltInItem);
             Dialog()->DoCommand(CIconDialog::cmdIconSet);
             builtInCount = Dialog()->GetIconGrid()->GetIconCount();
             Dialog()->GetIconGrid()->ChangeSelection(1);
         },
         [] { Dialog()->DoCommand(CIconDialog::cmdOK); }});
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items[0], "Built-in Icons");
    EXPECT_EQ(items.back(), "Test Set");
    EXPECT_EQ(items[size_t(shownItem - 1)], "Test Set");
    EXPECT_EQ(shownSelection, 4);
    EXPECT_EQ(gridColour.red, 0xFFFF);
    EXPECT_EQ(builtInCount, gIconDatabase->GetIconCount(reinterpret_cast<const unsigned char*>("")));
    EXPECT_TRUE(result);
    const RIconID firstBuiltIn = IconStore::Nth(1, reinterpret_cast<const unsigned char*>(""));
    EXPECT_EQ(icon, firstBuiltIn);
    EXPECT_EQ(CIconDialog::cPreviousIconID, firstBuiltIn);
}

// An invalid icon opens on the last one chosen; a Cancel answers FALSE,
// keeps that icon as the remembered one, and the window's size and place
// are where the next one opens; never smaller than 300 x 150.
TEST_F(IconChooser, AnInvalidIconOpensOnTheLastOneAndCancelKeepsIt) {
    CIconDialog::cPreviousIconID = IconStore::Nth(9, kIconSet);
    CIconDialog::cPreferredPos = Rect{100, 120, 160, 300};  // 180 x 60: too small
    RIconID icon;
    Boolean result = TRUE;
    SInt16 selected = 0;
    Rect opened = {0, 0, 0, 0}, closed = {0, 0, 0, 0};
    Run([&] { result = CIconDialog::ChooseIcon(&icon, nullptr); },
        {[&] {
             selected = Dialog()->GetIconGrid()->GetSelection();
             Dialog()->GetWindow()->GetContentRect(&opened);
             Dialog()->GetWindow()->ChangeSize(420, 260, FALSE);
             Dialog()->GetWindow()->GetContentRect(&closed);
         },
         [] { Dialog()->DoCommand(CIconDialog::cmdCancel); }});
    EXPECT_FALSE(result);
    EXPECT_EQ(selected, 9);
    EXPECT_EQ(icon, IconStore::Nth(9, kIconSet));
    EXPECT_EQ(CIconDialog::cPreviousIconID, IconStore::Nth(9, kIconSet));
    EXPECT_EQ(opened.right - opened.left, CIconDialog::kMinWidth);
    EXPECT_EQ(opened.bottom - opened.top, CIconDialog::kMinHeight);
    EXPECT_EQ(CIconDialog::cPreferredPos.right - CIconDialog::cPreferredPos.left, 420);
    EXPECT_EQ(CIconDialog::cPreferredPos.bottom - CIconDialog::cPreferredPos.top, 260);
    EXPECT_EQ(CIconDialog::cPreferredPos.top, closed.top);
}
