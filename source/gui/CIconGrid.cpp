// The icon chooser's grid.
#include "CIconGrid.h"

#include <algorithm>

#include "CGenericApp.h"
#include "CIconDatabase.h"
#include "CScrollPane.h"
#include "RViewTemplate.h"
#include "SKHandleLock.h"
#include "UGraphics.h"
#include "UResource.h"
#include "UString.h"
#include "XGraphics.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {

// Shows the icons of one set as cells of a grid selector, numbered from 1, and lets one be
// selected. SetFileName fixes the set and its icon count; LayOut turns that count and the frame's
// width into rows and columns, and runs again when the frame is resized. GetNthIcon maps an item
// number to its icon for both drawing and the final answer. Drawing changes the shared back
// colour, so it goes through a guard object that restores it.
constexpr RGBColor kIconGridWhite = {0xFFFF, 0xFFFF, 0xFFFF};

// Puts the back colour back however the drawing ends.
class IconGridBackColor {
public:
    explicit IconGridBackColor(const RGBColor& color) {
        if (!gXGraphics) return;
        gXGraphics->GetBackColor(&itsPrevious);
        gXGraphics->RGBBackColor(&color);
        itsSet = TRUE;
    }
    // itsSet is tested because without graphics at construction no colour was saved, and there is
    // nothing to put back.
    ~IconGridBackColor() {
        if (itsSet && gXGraphics) gXGraphics->RGBBackColor(&itsPrevious);
    }
    // A copy would restore the saved colour a second time, at the end of its own life.
    IconGridBackColor(const IconGridBackColor&) = delete;
    IconGridBackColor& operator=(const IconGridBackColor&) = delete;

private:
    RGBColor itsPrevious = {0, 0, 0};
    Boolean itsSet = FALSE;
};

}  // namespace

void CIconGrid::RegisterClass() {
    CGenericApp::RegisterClass("CIconGrid", []() -> CObject* { return new CIconGrid; });
}

void CIconGrid::IIconGrid(SInt16 templateID, CView* enclosure, CBureaucrat* supervisor, const RGBColor* color) {
    Handle h = UResource::GetMutableResource(kTemplateType, templateID);  // -192 when missing
    // viewData reads through the bare pointer *h, so the handle stays locked until IViewTemp has
    // finished with it.
    SKHandleLock lock(h);
    const RViewTemplate viewData(*h, XGetHandleSize(h));
    if (color) itsColor = *color;
    IViewTemp(enclosure, supervisor, viewData);
}

void CIconGrid::IViewTemp(CView* enclosure, CBureaucrat* supervisor, const RViewTemplate& viewData) {
    viewData.Require(kPaneTemplateLength);
    // At least one cell each way, which keeps columns at 1 or more and the division for the rows
    // valid.
    const SInt16 width = std::max<SInt16>(viewData.GetShort(6), kCellSize);
    const SInt16 height = std::max<SInt16>(viewData.GetShort(8), kCellSize);
    itsFileName[0] = 0;
    itsIconCount = gIconDatabase ? gIconDatabase->GetIconCount(itsFileName) : 0;
    const SInt16 columns = SInt16(width / kCellSize);
    const SInt16 rows = SInt16(std::max<SInt32>(1, (itsIconCount + columns - 1) / columns));
    IGridSelector(enclosure, supervisor, viewData.GetShort(10), viewData.GetShort(12),
                  SizingOption(viewData.GetShort(14)), SizingOption(viewData.GetShort(16)), 0, 0, rows, columns,
                  kCellSize, kCellSize);
    SetGridOn(FALSE);
    // The frame takes the template's size; the cells follow it.
    Rect delta = {0, 0, SInt16(height - this->height), SInt16(width - this->width)};
    ChangeSize(&delta, FALSE);
    SetWantsClicks(TRUE);
}

// ---------------------------------------------------------------------------
// The set shown

void CIconGrid::LayOut() {
    // Rows are rounded up: 11 icons in 5 columns give (11 + 4) / 5 = 3. Both factors are kept at 1
    // or more, so an empty set still has one row.
    const SInt16 columns = SInt16(std::max(1, width / kCellSize));
    const SInt32 rows = std::max<SInt32>(1, (itsIconCount + columns - 1) / columns);
    // The cap keeps rows times columns within an SInt16: with 5 columns at most 6553 rows, or
    // 32765 cells.
    SetRowsAndColumns(SInt16(std::min<SInt32>(rows, 0x7FFF / columns)), columns);
    // The grid may have more cells than icons, 15 for 11 icons in 5 columns, so itemCount is set
    // from the icons.
    itemCount = SInt16(std::min<SInt32>(itsIconCount, 0x7FFF));
}

void CIconGrid::GetFileName(unsigned char* set) const { UString::CopyPString(itsFileName, set); }

void CIconGrid::SetFileName(const unsigned char* set) {
    UString::CopyPString(set, itsFileName);
    itsIconCount = gIconDatabase ? gIconDatabase->GetIconCount(itsFileName) : 0;
    // An item number means something only within its set, so the old selection is dropped before
    // the new set is laid out and drawn.
    selection = 0;
    LayOut();
    const LongPt first = {1, 1};
    ScrollTo(&first, FALSE);
    if (itsScrollPane) itsScrollPane->AdjustScrollMax();
    Refresh();
}

RIconID CIconGrid::GetNthIcon(SInt16 item) const {
    // Selection 0 ends here as well, so GetIconID returns a default RIconID when nothing is
    // selected.
    if (!gIconDatabase || item < 1 || item > itsIconCount) return RIconID();
    return RIconID(gIconDatabase->GetNthIconID(item, itsFileName));
}

RIconID CIconGrid::GetIconID() const { return GetNthIcon(selection); }

void CIconGrid::SetIconID(RIconID icon) {
    Str255 set = {0};
    if (icon.IsValid()) icon.GetFileName(set);
    // Must come before ChangeSelection: it clears the selection and loads the count against which
    // the new item is checked.
    SetFileName(set);
    if (gIconDatabase && icon.IsValid())
        ChangeSelection(SInt16(gIconDatabase->LookupIconIndex(icon.GetNumber(), itsFileName)));
}

// ---------------------------------------------------------------------------
// Drawing

void CIconGrid::Draw(Rect* area) {
    {
        // The inner block restores the previous back colour before itsColor is set, so the second
        // guard saves that colour and not white.
        const IconGridBackColor white(kIconGridWhite);
        UGraphics::EraseRect(area);
    }
    const IconGridBackColor colour(itsColor);
    CGridSelector::Draw(area);
}

void CIconGrid::Scroll(SInt32 dh, SInt32 dv, Boolean redraw) {
    if (!redraw || !ReallyVisible()) {
        CGridSelector::Scroll(dh, dv, redraw);
        return;
    }
    // What the scroll uncovers is erased in white.
    Prepare();
    const IconGridBackColor white(kIconGridWhite);
    CGridSelector::Scroll(dh, dv, redraw);
}

void CIconGrid::DrawItem(SInt16 item, const Rect* box) {
    const RIconID icon = GetNthIcon(item);
    if (!icon.IsValid()) return;
    SInt16 w = 0, h = 0;
    icon.CalcSize(&w, &h);
    // Half the spare room goes on each side: a 32 pixel icon in a 40 pixel cell would start 4
    // pixels in.
    const Point where = {SInt16(box->top + (kCellSize - h) / 2), SInt16(box->left + (kCellSize - w) / 2)};
    icon.DrawIcon(where, w, h, FALSE);
}

void CIconGrid::DrawIcon(SInt16 item, Boolean selected) {
    const RIconID icon = GetNthIcon(item);
    if (!icon.IsValid()) return;
    Rect box;
    FindItemBox(item, &box);
    SInt16 w = 0, h = 0;
    icon.CalcSize(&w, &h);
    const Point where = {SInt16(box.top + (kCellSize - h) / 2), SInt16(box.left + (kCellSize - w) / 2)};
    icon.DrawIcon(where, w, h, selected);
}

// States 1 and 0 draw the same frame in XOR, the first putting it up and the second taking it
// away, so the calls for an item have to alternate. Other states are ignored.
void CIconGrid::HiliteItem(SInt16 item, SInt16 state) {
    if (item <= 0 || state < 0 || state > 1) return;
    Prepare();
    if (!gXGraphics) return;
    const IconGridBackColor colour(itsColor);
    DrawIcon(item, state == 1);
    Rect box;
    FindItemBox(item, &box);
    Rect frame = {SInt16(box.top + kFrameInset), SInt16(box.left + kFrameInset), SInt16(box.bottom - kFrameInset),
                  SInt16(box.right - kFrameInset)};
    gXGraphics->PenSize(kFrameSize, kFrameSize);
    gXGraphics->PenMode(patXor);
    UGraphics::FrameRect(&frame);
    // Without this the XOR mode and the thick pen would carry over into later drawing.
    gXGraphics->PenNormal();
}

// ---------------------------------------------------------------------------
// Choosing

void CIconGrid::ChangeSelection(SInt16 item) {
    // An item outside the set leaves the present selection as it is.
    if (item < 1 || item > itsIconCount) return;
    CGridSelector::ChangeSelection(item);
    ScrollToSelection();
}

SInt16 CIconGrid::FindItem(Point point) {
    const SInt16 item = CGridSelector::FindItem(point);
    // The empty cells after the last icon count as no item: with 11 icons in 5 columns, cells 12
    // to 15 give 0.
    return item > itsIconCount ? 0 : item;
}

void CIconGrid::ScrollToSelection() {
    if (selection < 1 || columns < 1) return;
    // Rows count from 1, as scroll positions do: item 11 in 5 columns is in row 10 / 5 + 1 = 3.
    const SInt32 row = (selection - 1) / columns + 1;
    LongPt position;
    GetPosition(&position);
    const SInt32 visibleRows = std::max(1, height / kCellSize);
    if (row >= position.v && row < position.v + visibleRows) return;
    // The row goes to the top, but no further than fills the frame: with 10 rows and 4 visible the
    // last top row is 7, so row 9 scrolls to 7 and shows 7 to 10.
    const LongPt to = {std::min<SInt32>(row, std::max<SInt32>(1, rows - visibleRows + 1)), position.h};
    ScrollTo(&to, TRUE);
}

void CIconGrid::DoDoubleClick() {
    if (itsSupervisor) itsSupervisor->DoCommand(cmdChoose);
}

void CIconGrid::ResizeFrame(const Rect* delta) {
    // The base class handles the new size first, since LayOut takes its columns from the width.
    // The selected item keeps its number, though its row may change.
    CGridSelector::ResizeFrame(delta);
    // Before the grid is made (the selector's own sizing) there is nothing
    // to lay out.
    if (cellWidth > 0) LayOut();
}
