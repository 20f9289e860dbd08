// String tables: a row a string, chosen by its text, one row at a time,
// and rows that show their string's icon with the text moved right.
#include "CStringTable.h"

#include <gtest/gtest.h>

#include "CStringArray.h"
#include "TestSupport.h"
#include "XQtGraphics.h"
#include "XQtPort.h"
#include "support/CommandLog.h"
#include "support/PaneWindow.h"
#include "support/Tables.h"

namespace {

struct StringWindow : guitest::CommandLogHolder, guitest::PaneWindow {
    StringWindow() : PaneWindow(200, 100) {
        table = New<CStringTable>(&CStringTable::IStringTable, static_cast<CView*>(top),
                                  static_cast<CBureaucrat*>(log), SInt16(1), SInt16(12));
        auto* strings = New<CStringArray>(&CStringArray::IStringArray);
        for (const char* s : {"Alpha", "beta", "Gamma"}) strings->AddString(tqtest::MakeP(s).data());
        strings->SetIconID(1, 9003);  // the pop-up arrow, shipped with the framework
        table->SetArray(strings, TRUE);
    }
    // Draws the table on a white surface; the leftmost dark pixel of the
    // first row, or -1.
    SInt16 FirstDarkInRowZero(bool inIcon = false) {
        XGraphics* port = canvas.GetPort();
        port->SetOrigin(0, 0);
        Rect all = {0, 0, 100, 200};
        port->ClipRect(&all);
        const RGBColor white = {0xFFFF, 0xFFFF, 0xFFFF};
        port->RGBBackColor(&white);
        port->EraseRect(&all);
        CView::ForceNextPrepare();
        table->DrawAll(&all);
        const XQtPort* pixels = XQtGraphics::PortOf(port);
        LongPt cell = {0, 0};
        LongRect r;
        table->GetCellRect(&cell, &r);
        Rect w;
        table->FrameToWindR(&r, &w);
        const SInt16 from = SInt16(w.left + (inIcon ? 3 : 0)), to = SInt16(inIcon ? w.left + 19 : w.right);
        for (SInt16 h = from; h < to; ++h)
            for (SInt16 v = w.top; v < w.bottom; ++v) {
                RGBColor c;
                pixels->GetCPixel(h, v, &c);
                if (c.red + c.green + c.blue < 3 * 0x8000) return h;
            }
        return -1;
    }
    CStringTable* table;
};

}  // namespace

TEST(StringTable, RowsAreChosenByTheirTextOneAtATime) {
    StringWindow w;
    EXPECT_EQ(w.table->GetRowCount(), 3);
    EXPECT_EQ(w.table->GetSelectionFlags(), CTable::kSelectOne);
    Str255 text;
    EXPECT_FALSE(w.table->GetSelectedString(text));
    EXPECT_EQ(tqtest::P(text), "");
    w.table->SetSelectedString(tqtest::MakeP("GAMMA").data());
    EXPECT_TRUE(w.table->GetSelectedString(text));
    EXPECT_EQ(tqtest::P(text), "Gamma");
    w.table->SetSelectedString(tqtest::MakeP("BETA").data());
    EXPECT_EQ(guitest::SelectedCells(w.table), (guitest::CellSet{{1, 0}}));
    w.table->SetSelectedString(tqtest::MakeP("delta").data());  // no such row: nothing changes
    EXPECT_EQ(guitest::SelectedCells(w.table), (guitest::CellSet{{1, 0}}));
}

TEST(StringTable, WithIconsTheTextMovesRightByNineteenPixels) {
    StringWindow w;
    const SInt16 plain = w.FirstDarkInRowZero();
    ASSERT_GE(plain, 0);
    // Icons on: the text moves right whether the row has an icon or not,
    // and the icon's box is blank without one...
    w.table->SetDrawIcons(TRUE);
    w.table->GetStringArray()->SetIconID(1, 0);
    EXPECT_EQ(w.FirstDarkInRowZero(), plain + CStringTable::kIconIndent);
    EXPECT_EQ(w.FirstDarkInRowZero(true), -1);
    // ...and shows it with one.
    w.table->GetStringArray()->SetIconID(1, 9003);
    EXPECT_GE(w.FirstDarkInRowZero(true), 0);
}
