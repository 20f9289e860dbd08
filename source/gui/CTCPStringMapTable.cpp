// The parameter table of the probe parameter dialog.
#include "CTCPStringMapTable.h"

#include <algorithm>

#include "CBureaucrat.h"
#include "CEditText.h"
#include "CPopUpMenu.h"
#include "CTCPStringMap.h"
#include "CTCPStringMapTableDragger.h"
#include "CWindow.h"
#include "RCursor.h"
#include "UCarbon.h"
#include "UStringGUI.h"
#include "UTableText.h"
#include "XGraphics.h"
#include "XPlatform.h"
#include "TCLSystem.h"
#include "XPointRect.h"

namespace {

constexpr SInt16 kStringMapCellMargin = 3;
// The cell editor's thin frame (all four sides) and its margins.
constexpr SInt32 kCellEditorBorder = 15;
constexpr RGBColor kStringMapGrayLine = {0xCCCC, 0xCCCC, 0xCCCC};
constexpr SInt16 kStringMapItalic = 2;
constexpr unsigned char kStringMapNone[] = "\004None";
constexpr unsigned char kOpenQuote = 0xD2, kCloseQuote = 0xD3;  // “ and ” in Mac Roman
// The choice arrow: 8 wide and 4 high, 11 pixels left of the cell's
// right edge and 6 below its top.
constexpr SInt16 kArrowWidth = 8, kArrowRight = 11, kArrowTop = 6;

}  // namespace

void CTCPStringMapTable::ITCPStringMapTable(CView* enclosure, CBureaucrat* supervisor, CTCPStringMap* map) {
    XAssertText(map, "map");
    IArrayPane(enclosure, supervisor, 20, 20, 0, 0, sizingElastic, sizingElastic);
    FitToEnclosure(TRUE, TRUE);
    SetSelectionFlags(kSelectOne);
    // The table has a single column. Name and value share one cell and are told apart only by the
    // divider's position.
    if (GetColCount() == 0) AddCol(1, -1);
    itsMap = map;
    DependUpon(map);
    // Comes last because it reads itsMap to make the first rows.
    UpdateTCPStringMap();
}

void CTCPStringMapTable::Dispose() {
    // The field is one of the table's subviews and goes with it.
    itsEditText = nullptr;
    itsMap = nullptr;
    CArrayPane::Dispose();
}

// To be called while the map still exists. Afterwards the table behaves as one without pairs:
// GetPair answers FALSE, clicks open nothing and a saved edit is dropped.
void CTCPStringMapTable::ForgetStringMap() {
    if (!itsMap) return;
    CancelDependency(itsMap);
    itsMap = nullptr;
}

void CTCPStringMapTable::CreateTextEnvironment() {
    CArrayPane::CreateTextEnvironment();
    UTableText::SetTextSize(itsEnvironment, kTextSize);
}

// Takes a pair number counted from 1, while cells count rows from 0, so callers pass the row plus
// 1. The three strings are emptied first, so a number out of range leaves them empty rather than
// unset. A TRUE answer means the name carried a list of choices, now split off into choices.
Boolean CTCPStringMapTable::GetPair(SInt32 n, unsigned char* name, unsigned char* value, unsigned char* choices) {
    name[0] = value[0] = choices[0] = 0;
    if (!itsMap || n < 1 || n > itsMap->GetNumItems()) return FALSE;
    itsMap->NthItem(n, name, value);
    return CTCPStringMap::StripValueList(name, choices);
}

// ---------------------------------------------------------------------------
// Rows

void CTCPStringMapTable::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    // The second test keeps a null provider from matching once the map has been forgotten.
    if (provider == itsMap && itsMap) {
        if (reason == CTCPStringMap::kListChanged) {
            UpdateTCPStringMap();
            return;
        }
        if (reason == CTCPStringMap::kValueChanged) {
            // The map sends the pair's number counted from 1: 3 redraws row 2. A missing or
            // unmatched number redraws the whole table.
            const SInt32 n = info ? *static_cast<const SInt32*>(info) : 0;
            const LongPt cell = {n - 1, 0};
            if (n >= 1 && n <= GetRowCount())
                RefreshCell(&cell);
            else
                Refresh();
            return;
        }
    }
    CArrayPane::ProviderChanged(provider, reason, info);
}

void CTCPStringMapTable::UpdateTCPStringMap() {
    // An open edit is closed first, because the row it sits on may be deleted below.
    SaveEditChanges();
    const SInt32 pairs = itsMap ? itsMap->GetNumItems() : 0;
    const SInt32 rows = GetRowCount();
    // Only the number of rows is adjusted, at the end of the table, since cells read their text
    // from the map when drawn. With 2 rows and 5 pairs, 3 rows are added after row 1; with 5 rows
    // and 2 pairs, 3 are deleted from row 2 on.
    if (rows < pairs)
        AddRow(pairs - rows, rows - 1);
    else if (rows > pairs)
        DeleteRow(rows - pairs, pairs);
    Refresh();
}

// ---------------------------------------------------------------------------
// Drawing

void CTCPStringMapTable::Draw(Rect* area) {
    CArrayPane::Draw(area);
    if (!gXGraphics) return;
    LongRect frame;
    GetFrame(&frame);
    Rect drawn;
    FrameToQDR(&frame, &drawn);
    if (!itsMap || itsMap->GetNumItems() == 0) {
        // The font style is put back after drawing, so the italics do not carry over into later
        // text.
        const SInt16 style = gXGraphics->GetFontStyle();
        gXGraphics->FontStyle(kStringMapItalic);
        gXGraphics->MoveTo(SInt16(drawn.left + textOrigin.h), SInt16(drawn.top + textOrigin.v));
        gXGraphics->DrawString(kStringMapNone);
        gXGraphics->FontStyle(style);
        return;
    }
    // A LongPt holds the vertical coordinate first. The divider is kept in frame coordinates and
    // must be converted before drawing; only the horizontal result is used.
    const LongPt top = {frame.top, GetVerticalDividerPos()};
    Point at;
    FrameToQD(&top, &at);
    RGBColor ink;
    gXGraphics->GetForeColor(&ink);
    gXGraphics->RGBForeColor(&kStringMapGrayLine);
    gXGraphics->MoveTo(at.h, drawn.top);
    // The pen paints below and to the right of its position, so bottom - 1 is the last row of
    // pixels inside the frame.
    gXGraphics->LineTo(at.h, SInt16(drawn.bottom - 1));
    gXGraphics->RGBForeColor(&ink);
}

void CTCPStringMapTable::DrawCell(const LongPt* cell, const Rect* rect) {
    if (!gXGraphics) return;
    Str255 name, value, choices;
    const Boolean hasChoices = GetPair(cell->v + 1, name, value, choices);
    const LongPt dividerFrame = {0, GetVerticalDividerPos()};
    Point divider;
    FrameToQD(&dividerFrame, &divider);
    const SInt16 baseline = SInt16(rect->top + textOrigin.v);

    // The name may run up to 3 pixels short of the divider. With the cell's left at 0, the divider
    // at 100 and a text origin of 4, it gets 100 - 0 - 4 - 3 = 93 pixels.
    UStringGUI::ChopStringToFit(name, SInt16(divider.h - rect->left - textOrigin.h - kStringMapCellMargin));
    gXGraphics->MoveTo(SInt16(rect->left + textOrigin.h), baseline);
    gXGraphics->DrawString(name);

    Str255 quoted;
    // The two quotes must fit in a Str255 as well. A value of 255 bytes is cut to 253, which makes
    // the length 255 and puts the closing quote in the last byte.
    const UInt8 length = UInt8(std::min<SInt32>(value[0], 253));
    quoted[0] = UInt8(length + 2);
    quoted[1] = kOpenQuote;
    std::copy_n(value + 1, length, quoted + 2);
    quoted[length + 2] = kCloseQuote;
    // A row with choices keeps 13 pixels free at the right for the arrow, others 3: in a cell
    // ending at 200 the value stops at 187 or at 197.
    const SInt16 valueRight = SInt16(rect->right - (hasChoices ? kArrowRight + 2 : kStringMapCellMargin));
    UStringGUI::ChopStringToFit(quoted, SInt16(valueRight - divider.h - textOrigin.h));
    gXGraphics->MoveTo(SInt16(divider.h + textOrigin.h), baseline);
    gXGraphics->DrawString(quoted);

    if (hasChoices) DrawChoiceArrow(rect);

    RGBColor ink;
    gXGraphics->GetForeColor(&ink);
    gXGraphics->RGBForeColor(&kStringMapGrayLine);
    gXGraphics->MoveTo(rect->left, SInt16(rect->bottom - 1));
    gXGraphics->LineTo(SInt16(rect->right - 1), SInt16(rect->bottom - 1));
    gXGraphics->RGBForeColor(&ink);
}

// A small triangle pointing down: rows of 8, 6, 4 and 2 pixels.
void CTCPStringMapTable::DrawChoiceArrow(const Rect* cell) {
    const SInt16 left = SInt16(cell->right - kArrowRight), top = SInt16(cell->top + kArrowTop);
    for (SInt16 row = 0; row < kArrowWidth / 2; ++row) {
        gXGraphics->MoveTo(SInt16(left + row), SInt16(top + row));
        // The line includes both its ends: row 0 runs from left to left + 7, which is 8 pixels,
        // and row 3 from left + 3 to left + 4, which is 2.
        gXGraphics->LineTo(SInt16(left + kArrowWidth - 1 - row), SInt16(top + row));
    }
}

// ---------------------------------------------------------------------------
// The divider

SInt16 CTCPStringMapTable::GetVerticalDividerPos() {
    // 0 stands for a divider not yet placed. It is then worked out as the middle of the frame at
    // each call, so it follows a resize: a frame from 0 to 300 gives 150. Once set, the position
    // stays fixed.
    if (itsDividerPos != 0) return itsDividerPos;
    LongRect frame;
    GetFrame(&frame);
    return SInt16((frame.left + frame.right) / 2);
}

void CTCPStringMapTable::SetVerticalDividerPos(SInt16 pos) { itsDividerPos = pos; }

Boolean CTCPStringMapTable::PointInVerticalDivider(const LongPt* point) {
    const SInt32 distance = point->h - GetVerticalDividerPos();
    // Five pixels count as the divider: with it at 150, those from 148 to 152.
    return distance > -3 && distance < 3;
}

void CTCPStringMapTable::GetDividerLimits(LongRect* limits) {
    GetFrame(limits);
    limits->left += kDividerInset;
    limits->right -= kDividerInset;
    limits->top += 1;
    limits->bottom -= 1;
}

void CTCPStringMapTable::DragVerticalDivider(const LongPt* start) {
    RCursor::SetCursorID(kSplitCursorID);
    LongRect limits;
    GetDividerLimits(&limits);
    LongPt from = *start;
    // The start is pulled inside the limits, so a drag cannot begin from a point the divider may
    // not reach.
    TCLPinInRect(&limits, &from);
    auto* task = New<CTCPStringMapTableDragger>(&CTCPStringMapTableDragger::ITCPStringMapTableDragger, this);
    try {
        TrackMouse(task, &from, &limits);
    } catch (...) {
        // The task is made here and disposed of here, whether tracking ends normally or throws.
        task->Dispose();
        throw;
    }
    task->Dispose();
}

void CTCPStringMapTable::AdjustCursor(Point where, RgnHandle) {
    LongPt frame;
    // The divider test works in frame coordinates, so the window point is converted first.
    WindToFrame(where, &frame);
    RCursor::SetCursorID(PointInVerticalDivider(&frame) ? SInt16(kSplitCursorID) : SInt16(kTableCursorID));
}

// ---------------------------------------------------------------------------
// Clicks

void CTCPStringMapTable::DoClick(Point hitPt, SInt16 modifiers, UInt32 when) {
    // What was typed is kept before the click does anything else.
    SaveEditChanges();
    LongPt where;
    QDToFrame(hitPt, &where);
    // Tested before the value menu because the two overlap: the 2 pixels right of the divider
    // belong to the value side too.
    if (PointInVerticalDivider(&where)) {
        DragVerticalDivider(&where);
        return;
    }
    // Only a first click opens the menu here. Further clicks, and those the menu code turns down,
    // go on to CArrayPane.
    if (gClicks < 2 && HandleClickInPopupValueList(&where)) return;
    CArrayPane::DoClick(hitPt, modifiers, when);
}

void CTCPStringMapTable::DoDblClick(const LongPt* cell, SInt16, UInt32) {
    // A cell can be asked for that has no pair, for instance when the list is empty; it is
    // ignored.
    if (!itsMap || cell->v < 0 || cell->v >= itsMap->GetNumItems()) return;
    Str255 name, value, choices;
    if (GetPair(cell->v + 1, name, value, choices)) {
        // The list as a click in the row's value would open it.
        LongRect rect;
        GetCellRect(cell, &rect);
        // The menu code accepts only points to the right of the divider, hence the 1 added: a
        // divider at 150 gives 151.
        const LongPt inValue = {rect.top, std::max<SInt32>(GetVerticalDividerPos() + 1, rect.left)};
        HandleClickInPopupValueList(&inValue);
        return;
    }
    MakeCellEditable(cell);
}

// Answers TRUE once the menu has been shown, even if nothing was chosen, so that DoClick does not
// treat the click as a selection too. FALSE means the point is not on a value with choices.
Boolean CTCPStringMapTable::HandleClickInPopupValueList(const LongPt* point) {
    if (!itsMap) return FALSE;
    const SInt32 row = FindRow(point->v);
    if (row < 0 || row >= itsMap->GetNumItems()) return FALSE;
    if (point->h <= GetVerticalDividerPos()) return FALSE;
    Str255 name, value, choices;
    if (!GetPair(row + 1, name, value, choices)) return FALSE;

    DeselectAll(TRUE);
    auto* popup = New<CPopUpMenu>(&CPopUpMenu::IPopUpMenu, SInt16(kChoiceMenuID));
    SInt16 chosen = 0;
    Str255 chosenText = {0};
    try {
        MenuHandle menu = popup->GetMenuHandle();
        menu->items.clear();
        // The choices are separated by returns.
        SInt32 start = 1;
        // Runs one step past the end so that the last choice, which has no return after it, is
        // added too. For "a", return, "bc" the length is 4: "a" is added at i = 2 and "bc" at i =
        // 5. The bound is tested before the byte is read.
        for (SInt32 i = 1; i <= choices[0] + 1; ++i) {
            if (i <= choices[0] && choices[i] != '\r') continue;
            Str255 choice;
            choice[0] = UInt8(i - start);
            std::copy_n(choices + start, choice[0], choice + 1);
            UCarbon::AppendMenuItemText(menu, choice);
            start = i + 1;
        }
        popup->SetPopupFontAndSize(kTextFont, kTextSize);
        popup->SetMenuItemSelected(SInt16(0));
        // Only a value that is itself among the choices gets a check mark; any other leaves the
        // menu without one.
        if (popup->SetMenuItemSelected(value)) {
            SInt16 current = CPopUpMenu::FindItemText(menu, value, 1);
            popup->SetMenuItemChecked(current, TRUE);
        }
        LongRect rect;
        const LongPt cell = {row, 0};
        GetCellRect(&cell, &rect);
        // An empty rectangle, used to carry a single point, the divider at the top of the row, to
        // screen coordinates.
        const LongRect at = {rect.top, GetVerticalDividerPos(), rect.top, GetVerticalDividerPos()};
        Rect global;
        FrameToGlobalR(&at, &global);
        chosen = popup->PopUpSelect(Point{global.top, global.left}, 0);
        if (chosen > 0 && size_t(chosen) <= menu->items.size()) {
            // The text is copied out now, because the items are cleared and the menu disposed of
            // before it is used.
            const std::string& text = menu->items[size_t(chosen - 1)].text;
            chosenText[0] = UInt8(std::min<size_t>(text.size(), 255));
            std::copy_n(text.data(), chosenText[0], chosenText + 1);
        }
        menu->items.clear();
    } catch (...) {
        popup->GetMenuHandle()->items.clear();
        popup->Dispose();
        throw;
    }
    popup->Dispose();
    // Set only after the menu is gone, so a throw from the map leaves no menu behind. A dismissed
    // menu gives 0 and changes nothing.
    if (chosen > 0) itsMap->SetNthValue(row + 1, chosenText);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Editing a value in place

void CTCPStringMapTable::MakeCellEditable(const LongPt* cell) {
    // One edit at a time: an earlier one must have been closed with SaveEditChanges, as DoClick
    // does.
    XAssertText(itsEditText == nullptr, "itsEditText == NULL");
    if (!itsMap || cell->v < 0 || cell->v >= itsMap->GetNumItems()) return;
    DeselectAll(TRUE);
    // The divider stays where it is shown while the field is over it.
    itsDividerPos = GetVerticalDividerPos();
    LongRect rect;
    GetCellRect(cell, &rect);
    // The field starts 2 pixels right of the divider, so the line stays visible. With the divider
    // at 150 and the cell's right edge at 300, left is 152 and the width 300 - 152 - 3 = 145. The
    // lower bounds of 10 and 4 keep a usable field in a very small cell.
    const SInt32 left = itsDividerPos + 2;
    const SInt16 width = SInt16(std::max<SInt32>(rect.right - left - 3, 10));
    const SInt16 height = SInt16(std::max<SInt32>(rect.bottom - rect.top - 2, 4));
    Str255 name, value;
    itsMap->NthItem(cell->v + 1, name, value);
    CEditText* field = New<CEditText>([&](CEditText* t) {
        t->IEditText(this, this, width, height, left, rect.top + 1, sizingFollowLeft, sizingFollowTop, -1);
    });
    itsEditText = field;
    // Kept as a copy of the cell, since the edit is saved long after this call has returned.
    itsEditCell = *cell;
    field->SetFontNumber(kTextFont);
    field->SetFontSize(kTextSize);
    field->SetWantsClicks(TRUE);
    CPaneBorder* border = New<CPaneBorder>(&CPaneBorder::IPaneBorder, kCellEditorBorder);
    const Rect margin = {-1, -1, 1, 1};
    border->SetMargin(&margin);
    field->SetBorder(border);
    field->SetTextPtr(value + 1, value[0]);
    field->BecomeGopher(TRUE);
    // With the whole value selected, the first key typed replaces it.
    field->SelectAll(TRUE);
    field->Refresh();
}

void CTCPStringMapTable::SaveCellEdits() {
    XAssertText(itsEditText, "itsEditText");
    CEditText* field = itsEditText;
    // Gone from the table before the map hears of the value, so the
    // table's own following of the change finds no open edit.
    itsEditText = nullptr;
    Str255 value;
    field->GetTextString(value);
    // The table takes the keyboard back before the field is disposed of; otherwise gGopher would
    // still point at the field.
    if (gGopher == field) BecomeGopher(TRUE);
    field->Dispose();
    LongRect rect;
    GetCellRect(&itsEditCell, &rect);
    // Grown by a pixel on each side, to match the margin of the field's border, so that its frame
    // is redrawn away too.
    rect.top -= 1;
    rect.left -= 1;
    rect.bottom += 1;
    rect.right += 1;
    RefreshLongRect(&rect);
    // The row is checked again because the map may have become shorter, or been forgotten, since
    // the edit opened. The typed value is then dropped.
    if (itsMap && itsEditCell.v >= 0 && itsEditCell.v < itsMap->GetNumItems())
        itsMap->SetNthValue(itsEditCell.v + 1, value);
}

// Does nothing without an open edit, so callers need not ask first. It runs before clicks, before
// rows are matched to the map, and before the dialog reads or replaces the map's data.
void CTCPStringMapTable::SaveEditChanges() {
    if (itsEditText) SaveCellEdits();
}
