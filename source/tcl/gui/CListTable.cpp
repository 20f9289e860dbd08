// List tables: the table under a strip of column titles, fed by table data
// or an array, with copying as text, moving rows and dragging column edges.
#include "CListTable.h"

#include <algorithm>
#include <string>

#include "CArray.h"
#include "CArrayPane.h"
#include "CClipboard.h"
#include "CMenuBartender.h"
#include "CPanorama.h"
#include "CRunArray.h"
#include "CScrollPane.h"
#include "CTableData.h"
#include "CTableLabel.h"
#include "CTableSelection.h"
#include "CTextEnvirons.h"
#include "CWindow.h"
#include "RCursor.h"
#include "RViewTemplate.h"
#include "SKSetBackColor.h"
#include "UCarbon.h"
#include "UColor.h"
#include "UString.h"
#include "UStringGUI.h"
#include "XGraphics.h"
#include "XMemory.h"

// ---------------------------------------------------------------------------
// The strip of titles: a panorama that erases what it shows (its titles
// draw only their text), keeps to the scroll pane's left edge and width
// however its enclosure moves it, and tells its list when it goes.

class CListTableTitles : public CPanorama {
public:
    // The list is stored after the base set-up, so a move during that set-up does not call back
    // into a list that is still being built.
    void IListTableTitles(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt32 hEncl,
                          SInt32 vEncl, CListTable* list) {
        IPanorama(enclosure, supervisor, width, height, hEncl, vEncl, sizingSticky, sizingSticky);
        itsList = list;
        wantsClicks = TRUE;
    }
    void Draw(Rect* area) override {
        if (!gXGraphics) return;
        // EraseRect fills with the background colour, so white has to be set first.
        SKSetBackColor white(&UColor::kWhite);
        gXGraphics->EraseRect(area);
    }
    void Offset(SInt32 dh, SInt32 dv, Boolean redraw) override {
        CPanorama::Offset(dh, dv, redraw);
        // FollowScrollPane corrects the place through MoveBy, which goes straight to the inherited
        // Offset; calling this override from there would recurse.
        if (itsList) itsList->FollowScrollPane(redraw);
    }
    void Dispose() override {
        // Clears the list's pointer to the strip, so that the list does not dispose of it a second
        // time.
        if (itsList) itsList->ForgetTitles();
        itsList = nullptr;
        CPanorama::Dispose();
    }
    // Cuts the link from the list's side: CListTable::Dispose calls it so that the strip does not
    // call back while being disposed of.
    void Detach() { itsList = nullptr; }
    // The move that puts the strip in its place, without following again.
    void MoveBy(SInt32 dh, SInt32 dv, Boolean redraw) { CPanorama::Offset(dh, dv, redraw); }

protected:
    ~CListTableTitles() override = default;

private:
    CListTable* itsList = nullptr;
};

// ---------------------------------------------------------------------------
// Creation

void CListTable::IViewTemp(CView* enclosure, CBureaucrat* supervisor, const RViewTemplate& viewData) {
    Layout layout;
    layout.Read(viewData);
    IListTable(enclosure, supervisor, layout);
}

// Builds from the outside in: scroll pane, table inside it, strip of titles above it, then
// columns. The order matters, since the strip takes its place and width from the finished scroll
// pane, and the titles need both the strip and the column positions.
void CListTable::IListTable(CView* enclosure, CBureaucrat* supervisor, const Layout& layout) {
    itsData = nullptr;
    colSpacing = 3;
    itsTitles = nullptr;
    // Any id from 0 up is a cursor for AdjustCursor, so -1 stands for none.
    itsCursorID = -1;
    fontNumber = layout.fontNumber;
    fontSize = layout.fontSize;
    // The font fields must be set before this, and the height is needed below to move the scroll
    // pane and to size the strip.
    ComputeTitleHeight();

    // A width or height of -1 asks for the enclosure's own; the pane is then made 1 pixel in that
    // direction and fitted afterwards.
    const Boolean fitH = layout.width == -1, fitV = layout.height == -1;
    auto* scroll = New<CScrollPane>([&](CScrollPane* pane) {
        pane->IScrollPane(enclosure, supervisor, std::max<SInt16>(layout.width, 1),
                          std::max<SInt16>(layout.height, 1), layout.hEncl, layout.vEncl, layout.hSizing,
                          layout.vSizing, TRUE, TRUE, TRUE);
    });
    scroll->FitToEnclosure(fitH, fitV);
    // The pane moves down to make room for the titles' strip (a move, so
    // its place in the enclosure, where the strip is put, follows it);
    // fitted to the enclosure's height, it also gives up that much height
    // rather than reach below the enclosure.
    scroll->Offset(0, titleHeight, FALSE);
    if (fitV) {
        // The rectangle holds changes to the edges, not a place: with a title height of 16 the
        // bottom edge comes up by 16, matching the move down by 16.
        Rect shorter = {0, 0, SInt16(-titleHeight), 0};
        scroll->ChangeSize(&shorter, FALSE);
    }

    // The 1 x 1 size is a start value; the next line fits the table to the scroll pane.
    ITable(scroll, supervisor, 1, 1, 0, 0, sizingElastic, sizingElastic);
    FitToEnclosure(TRUE, TRUE);
    scroll->InstallPanorama(this);

    SInt16 scrollWidth, scrollHeight;
    scroll->GetLengths(&scrollWidth, &scrollHeight);
    // The strip lies in the same enclosure as the scroll pane, directly above it, so scrolling the
    // rows does not carry the titles away. Its supervisor is the list.
    itsTitles = New<CListTableTitles>(&CListTableTitles::IListTableTitles, enclosure, static_cast<CBureaucrat*>(this),
                                      scrollWidth, titleHeight, scroll->GetHEncl(),
                                      scroll->GetVEncl() - titleHeight, this);

    SetDefaults(20, 0);
    // Column 0 is the gutter, so three template columns make four table columns and data columns
    // count from 1.
    AddCol(SInt32(layout.columns.size()) + 1, -1);
    // The inherited method is called because the override also moves titles, and none exist yet.
    CTable::SetColWidth(0, kGutterWidth);
    SetUpColumns(layout);

    SetBorder(New<CPaneBorder>(&CPaneBorder::IPaneBorder, SInt32(2)));
    auto* border = New<CPaneBorder>(&CPaneBorder::IPaneBorder, SInt32(2));
    Rect margin = {0, -1, 0, 0};
    border->SetMargin(&margin);
    scroll->SetBorder(border);
    IListTableX();
}

// Uses fontNumber and fontSize, which IListTable fills in before it calls ITable.
void CListTable::CreateTextEnvironment() {
    auto* environment = New<CTextEnvirons>(&CTextEnvirons::ITextEnvirons);
    TextEnvRec rec = {CTextEnvirons::kSetAll, fontNumber, fontSize, 0, 1};
    environment->SetTextInfo(&rec);
    AppendEnvironment(environment);
}

void CListTable::Dispose() {
    if (itsTitles) {
        auto* titles = static_cast<CListTableTitles*>(itsTitles);
        // The pointer is cleared and the strip detached before it is disposed of. Calls that
        // arrive during the rest of the teardown then find no titles, and the strip does not
        // report back.
        itsTitles = nullptr;
        titles->Detach();
        titles->Dispose();
    }
    CTable::Dispose();
}

void CListTable::ForgetTitles() { itsTitles = nullptr; }

// ---------------------------------------------------------------------------
// Columns and titles

CTableLabel* CListTable::AllocTableLabel() {
    // The non-throwing new gives null when memory runs out, and the next line turns that into the
    // program's own error.
    auto* label = new (std::nothrow) CTableLabel;
    XThrowIfNULL(label);
    return label;
}

// Places a title 2 pixels right of its column's start, so the widths of the columns before it must
// already be set. The list is the label's supervisor, which is where the title's command goes.
CTableLabel* CListTable::MakeTitle(SInt32 col, const unsigned char* title, SInt32 command) {
    CTableLabel* label = AllocTableLabel();
    try {
        label->ILabelPane(itsTitles, this, GetColStart(col) + 2, kTitleTop);
        // The titles scroll with their strip (a sticky pane would stay put).
        label->SetSizing(sizingFollowLeft, sizingFollowTop);
        label->SetTextFont(fontNumber, FALSE);
        label->SetTextSize(fontSize, FALSE);
        label->SetLabel(title, FALSE);
        label->SetCommand(command);
        label->SetTableInfo(this, SInt16(col));
    } catch (...) {
        // The caller has not received the label yet, so a failure part way must be cleaned up here
        // before the error goes on.
        if (CObject::IsCObject(label)) label->Dispose();
        throw;
    }
    return label;
}

void CListTable::SetUpColumns(const Layout& layout) {
    SInt32 col = 1;
    for (const ColumnTemplate& column : layout.columns) {
        // The width is set before the next title is made, because that title's place adds up the
        // widths to its left. With widths of 50 and 80, column 3 starts 130 pixels after the
        // gutter.
        CTable::SetColWidth(col, column.width);
        MakeTitle(col, column.title, column.command);
        ++col;
    }
    FitTitleBounds();
}

void CListTable::AddColumn(SInt16 theWidth, const unsigned char* title, SInt32 command) {
    XAssertText(itsTitles, "itsTitles");
    // The new column goes after the last one: with columns 0 to 3 the index passed is 3, and the
    // new column becomes 4.
    AddCol(1, GetColCount() - 1);
    const SInt32 col = GetColCount() - 1;
    CTableLabel* label = MakeTitle(col, title, command);
    // The title is made first because its width sets a lower limit. A title 60 wide with a spacing
    // of 3 turns a requested 40 into 63.
    CTable::SetColWidth(col, std::max<SInt16>(theWidth, SInt16(label->GetWidth() + colSpacing)));
    FitTitleBounds();
}

SInt16 CListTable::GetColumnLabelCount() {
    XAssertText(itsTitles, "itsTitles");
    return SInt16(itsTitles->GetSubviews().size());
}

CTableLabel* CListTable::GetColumnLabel(SInt16 n) {
    XAssertText(itsTitles, "itsTitles");
    const std::vector<CView*>& labelList = itsTitles->GetSubviews();
    // Titles are counted from 1 in the order they were made, which is the column order. Column 0,
    // the gutter, therefore gets null, as does a number past the end.
    if (n < 1 || size_t(n) > labelList.size()) return nullptr;
    return dynamic_cast<CTableLabel*>(labelList[size_t(n - 1)]);
}

SInt16 CListTable::GetMinColWidth(SInt32 col) {
    CTableLabel* label = itsTitles ? GetColumnLabel(SInt16(col)) : nullptr;
    // A column without a title can shrink to the spacing alone.
    return SInt16((label ? label->GetWidth() : 0) + colSpacing);
}

void CListTable::SetInterColSpace(SInt16 space) {
    XAssertText(space >= 0, "colSpacing >= 0");
    colSpacing = space;
}

void CListTable::SetColWidth(SInt32 col, SInt16 theWidth) {
    const SInt16 old = GetColWidth(col);
    if (old < 0 || old == theWidth) return;
    // Titles to the right move by the difference: going from 50 to 70 shifts them by 20. The old
    // width has to be read before the table takes the new one.
    OffsetTitles(col, theWidth - old);
    CTable::SetColWidth(col, theWidth);
}

void CListTable::SetColStart(SInt32 col, SInt32 h) {
    // A column's start is moved by resizing the column before it. Column 1 is refused because that
    // would resize the gutter.
    XAssertText(col > 1, "colNum > 1");
    const SInt32 wanted = h - GetColStart(col - 1);
    // If the previous column starts at 40, a wanted start of 100 gives it width 60. With a minimum
    // of 63 it becomes 63, and this column starts at 103. The upper limit keeps the width within
    // 16 bits.
    SetColWidth(col - 1, SInt16(std::clamp<SInt32>(wanted, GetMinColWidth(col - 1), 0x7FFF)));
}

void CListTable::OffsetTitles(SInt32 col, SInt32 delta) {
    if (!itsTitles || delta == 0) return;
    // Runs over a copy of the list, so a change to the strip's subviews during a move cannot upset
    // the loop.
    for (CView* view : std::vector<CView*>(itsTitles->GetSubviews())) {
        auto* label = dynamic_cast<CTableLabel*>(view);
        XAssertText(label, "INSTANCEOF(label, CTableLabel)");
        // The resized column's own title stays, since its left edge does not move.
        if (label->GetColNum() > col) label->Offset(delta, 0, TRUE);
    }
}

void CListTable::FitTitleBounds() {
    if (!itsTitles) return;
    // Taking the table's right bound gives the strip the same horizontal extent as the columns, so
    // both can scroll equally far.
    LongRect bounds = {0, 0, titleHeight, itsBounds.right};
    itsTitles->SetBounds(&bounds);
}

// ---------------------------------------------------------------------------
// The provider

void CListTable::MatchRowCount(SInt32 count) {
    // Only the number of rows is brought into line. Which rows are added or removed does not
    // matter for text, as cells are looked up by position.
    const SInt32 rows = GetRowCount();
    if (count < rows)
        DeleteRow(rows - count, 0);
    else if (count > rows)
        AddRow(count - rows, 0);
}

void CListTable::SetTableData(CTableData* data) {
    XAssertText(itsData == nullptr, "itsData == NULL");
    // The gutter has no data behind it, so four table columns need a provider with three.
    XAssertText(GetColCount() - 1 == data->GetNumColumns(), "GetColCount() - 1 == table->GetNumColumns()");
    DependUpon(data);
    MatchRowCount(data->GetNumRows());
    // Set last: until then GetCellText uses the inherited text, and ProviderChanged does not treat
    // notices from this provider as row changes of the table data.
    itsData = data;
}

void CListTable::SetArray(CArray* array) {
    // An array is accepted only while the list depends on nothing else.
    XAssertText(GetProviderCount() == 0, "GetProviderCount() == 0");
    DependUpon(array);
    MatchRowCount(array->GetNumItems());
}

// Translates the provider's row notices, which count from 1, into table rows, which count from 0.
// Notices not dealt with here go on to the inherited method.
void CListTable::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    const SInt32* at = static_cast<const SInt32*>(info);
    if (itsData && provider == itsData) {
        if (reason == CTableData::kRowInserted) {
            // AddRow takes the row to insert after. New data row 5 is table row 4 and goes after
            // row 3, hence minus 2; data row 1 gives -1, before all rows.
            AddRow(1, at[0] - 2);
            return;
        }
        if (reason == CTableData::kRowDeleted) {
            DeleteRow(1, at[0] - 1);
            return;
        }
    } else if (dynamic_cast<CArray*>(provider)) {
        if (reason == kArrayItemMoved) {
            // MoveRow asserts that the two places differ, so a move onto itself is dropped here.
            if (at[0] != at[1]) MoveRow(at[0] - 1, at[1] - 1);
            return;
        }
        if (CArrayPane::FollowArrayRows(this, reason, at)) return;
    }
    CTable::ProviderChanged(provider, reason, info);
}

// ---------------------------------------------------------------------------
// Cells

void CListTable::GetCellText(const LongPt* cell, SInt16 availableWidth, unsigned char* text) {
    if (!itsData) {
        CTable::GetCellText(cell, availableWidth, text);
        return;
    }
    text[0] = 0;
    // The gutter and columns beyond the data stay empty.
    if (cell->h < 1 || cell->h > itsData->GetNumColumns()) return;
    // Data rows count from 1, so table row 0 is data row 1. The column needs no shift because the
    // gutter takes up number 0.
    itsData->GetElemText(cell->v + 1, cell->h, text);
    // A width of 0x7FFF asks for the whole text; copying uses it so that the clipboard does not
    // get shortened cells.
    if (availableWidth < 0x7FFF && gXGraphics) UStringGUI::ChopStringToFit(text, availableWidth);
}

void CListTable::DrawCell(const LongPt* cell, const Rect* rect) {
    if (cell->h == 0) return;
    CTable::DrawCell(cell, rect);
}

namespace {

// The gutter goes with column 1, both ways.
LongRect CListTableWithGutter(const LongRect* cells) {
    // Right edges are exclusive. The gutter alone, 0 to 1, grows to 0 to 2; a range starting at
    // column 1 is widened to start at 0; a range such as 2 to 4 is left as it is.
    LongRect r = *cells;
    if (r.left == 0 && r.right == 1) r.right = 2;
    if (r.left == 1) r.left = 0;
    return r;
}

}  // namespace

void CListTable::SelectRect(const LongRect* cells, Boolean extend, Boolean redraw) {
    LongRect r = CListTableWithGutter(cells);
    CTable::SelectRect(&r, extend, redraw);
}

void CListTable::DeselectRect(const LongRect* cells, Boolean redraw) {
    LongRect r = CListTableWithGutter(cells);
    CTable::DeselectRect(&r, redraw);
}

// Gives the selection without its gutter cells. The subtraction works on the caller's copy, so
// itsSelection keeps the gutter.
void CListTable::GetInspectedCells(CTableSelection* cells) {
    cells->Copy(itsSelection);
    LongRect gutter = {-0x40000000, 0, 0x40000000, 1};
    cells->SubtractRect(&gutter);
}

// ---------------------------------------------------------------------------
// Commands and copying

void CListTable::UpdateMenus() {
    CTable::UpdateMenus();
    // Added after the inherited menus are set up, and tied to a selection because copying takes
    // its text from there.
    if (gBartender && IsAnythingSelected()) gBartender->EnableCmd(cmdCopy);
}

void CListTable::DoCommand(SInt32 theCommand) {
    if (theCommand == cmdCopy) {
        DoEditCommand(theCommand);
        return;
    }
    CTable::DoCommand(theCommand);
}

void CListTable::DoEditCommand(SInt32 editCommand) {
    XAssertText(editCommand == cmdCopy, "editCommand == cmdCopy");
    // The handle belongs to this method, so it is released both after the hand-over and when
    // PutData throws.
    Handle text = CopySelection();
    try {
        if (gClipboard) gClipboard->PutData(FourCC("TEXT"), text, TRUE);
    } catch (...) {
        XForgetHandle(&text);
        throw;
    }
    XForgetHandle(&text);
}

namespace {

Handle CListTableTextHandle(const std::string& text) {
    // The handle holds exactly the text's bytes, with no closing zero; its size is the only mark
    // of the end.
    Handle h = XNewHandle(text.data(), SInt32(text.size()));
    if (!h) XThrow(kErrMemFull);
    return h;
}

}  // namespace

void CListTable::AppendColumnHeaders(std::string* text) {
    for (SInt32 col = 1; col < GetColCount(); ++col) {
        CTableLabel* colLabel = itsTitles ? GetColumnLabel(SInt16(col)) : nullptr;
        XAssertText(colLabel, "colLabel");
        if (col > 1) *text += '\t';
        // The first byte is the length and the characters follow it, so the copy starts one byte
        // in.
        text->append(reinterpret_cast<const char*>(colLabel->GetLabelText() + 1), colLabel->GetLabelText()[0]);
    }
}

void CListTable::AppendCellText(const LongPt* cell, std::string* text) {
    Str255 cellText = {0};
    GetCellText(cell, 0x7FFF, cellText);
    text->append(reinterpret_cast<const char*>(cellText + 1), cellText[0]);
}

Handle CListTable::CopyColumnHeaders() {
    std::string text;
    AppendColumnHeaders(&text);
    return CListTableTextHandle(text);
}

// Joins the selected cells with tabs within a row and returns between rows. Cells (2,1), (2,3) and
// (5,1) holding a, b and c give a, tab, b, return, c: skipped rows and columns leave no gap.
Handle CListTable::CopySelection() {
    std::string text;
    SInt32 lastRow = -1;
    itsSelection->ForEachCell([&](const LongPt& cell) {
        if (cell.h == 0) return TRUE;  // the gutter shows nothing
        // The separator goes before a cell, so neither the start nor the end of the text has a
        // stray one. A lastRow of -1 marks the first cell.
        if (lastRow >= 0) text += cell.v == lastRow ? '\t' : '\r';
        lastRow = cell.v;
        AppendCellText(&cell, &text);
        return TRUE;
    });
    return CListTableTextHandle(text);
}

Handle CListTable::CopyEverything() {
    std::string text;
    AppendColumnHeaders(&text);
    for (SInt32 row = 0; row < GetRowCount(); ++row) {
        for (SInt32 col = 1; col < GetColCount(); ++col) {
            // The return comes before a row's first cell, so it also parts the first row from the
            // titles, and the text ends without one.
            text += col == 1 ? '\r' : '\t';
            LongPt cell = {row, col};
            AppendCellText(&cell, &text);
        }
    }
    return CListTableTextHandle(text);
}

// ---------------------------------------------------------------------------
// Moving rows

void CListTable::SetRowHeightQuick(SInt32 row, SInt16 theHeight) {
    XAssertText(itsRows, "itsRows");
    // Writes straight into the stored heights, which count from 1; nothing here adjusts the bounds
    // or redraws.
    itsRows->SetValue(row + 1, theHeight);
}

void CListTable::MoveRowHeights(SInt32 from, SInt32 to) {
    XAssertText(itsRows, "itsRows");
    if (from == to) return;
    // Taken out and put back in: the runs change where the row left and
    // where it lands, not along every row between.
    const SInt32 moved = itsRows->GetValue(from + 1);
    // With heights 10, 20, 30 and row 0 moving to 2, the removal leaves 20, 30 and the insertion
    // at place 3 gives 20, 30, 10. Inserting after the removal is what makes the target index
    // right in both directions.
    itsRows->DeleteValue(from + 1);
    itsRows->InsertValue(to + 1, moved, 1);
}

// Lets the selection follow the rows. Moving row 1 to 3 shifts row 1's selected cells down by 2
// and those of rows 2 and 3 up by 1.
void CListTable::MoveSelection(SInt32 from, SInt32 to) {
    const SInt32 right = 0x40000000;
    const SInt32 first = std::min(from, to), last = std::max(from, to);
    auto* moved = New<CTableSelection>(&CTableSelection::ITableSelection);
    auto* between = New<CTableSelection>(&CTableSelection::ITableSelection);
    LongRect movedRow = {from, -right, from + 1, right};
    LongRect betweenRows = from > to ? LongRect{to, -right, from, right} : LongRect{from + 1, -right, to + 1, right};
    LongRect span = {first, -right, last + 1, right};
    moved->Copy(itsSelection);
    moved->IntersectRect(&movedRow);
    moved->Offset(0, to - from);
    between->Copy(itsSelection);
    between->IntersectRect(&betweenRows);
    between->Offset(0, from > to ? 1 : -1);
    // Both parts were copied out above, because this clears the whole span before they are added
    // back at their new places.
    itsSelection->SubtractRect(&span);
    itsSelection->Add(moved);
    itsSelection->Add(between);
    CObject::ForgetCObject(&moved);
    CObject::ForgetCObject(&between);
    // Sent once, after the selection is complete again.
    BroadcastChange(kTableSelectionChanged, nullptr);
}

// Moves a row on screen and in the stored heights and selection. The picture is scrolled first,
// while the heights still describe what is shown; the bookkeeping follows, and then the changed
// cells are redrawn.
void CListTable::MoveRow(SInt32 from, SInt32 to) {
    XAssertText(from != to, "origIndex != newIndex");
    // Read before MoveRowHeights runs, after which this index belongs to another row.
    const SInt16 movedHeight = GetRowHeight(from);
    // The rows between shift by the moved row's height: down when it
    // moves up, up when it moves down.
    const SInt32 first = from > to ? to : from + 1, last = from > to ? from - 1 : to;
    // Moving a row of height 20 from 5 to 2 pushes rows 2 to 4 down by 20; moving it from 2 to 5
    // pulls rows 3 to 5 up by 20.
    const SInt16 dv = SInt16(from > to ? movedHeight : -movedHeight);
    Prepare();
    if (itsWindow && ReallyVisible() && first <= last) {
        // The area scrolled takes in the moved row's old place as well:
        // the rows between land there, and pixels scrolled out of the
        // area would be lost, leaving the old row drawn twice.
        LongRect cells = {std::min(from, to), 0, std::max(from, to) + 1, GetColCount()}, pixels, shown;
        // Limited to the part inside the aperture; when none of it shows, there is nothing to
        // scroll.
        if (CellsToPixels(&cells, &pixels) && SectLongRect(&pixels, &itsAperture, &shown)) {
            Rect window;
            FrameToWindR(&shown, &window);
            // The uncovered strip waits to be drawn; it is where the moved
            // row lands.
            itsWindow->ScrollRect(&window, 0, dv);
        }
    }
    MoveRowHeights(from, to);
    MoveSelection(from, to);
    LongRect landed = {to, 0, to + 1, GetColCount()};
    // Comes after the heights have moved, so the rectangle is that of the row at its new place.
    RefreshCellRect(&landed);
    if (to == 0 || from == 0) {
        // The borders of the first two rows change with the top row,
        // whether a row comes to the top or leaves it.
        LongRect top = {0, 0, std::min<SInt32>(2, GetRowCount()), GetColCount()};
        RefreshCellRect(&top);
    }
    if (itsWindow) itsWindow->Update();
}

void CListTable::ScrollToRow(SInt32 row) {
    // A row that does not exist is ignored rather than reported.
    if (row < 0 || row >= GetRowCount()) return;
    LongPt cell = {row, 0};
    LongRect rect;
    GetCellRect(&cell, &rect);
    SInt16 hSpan, vSpan;
    GetFrameSpan(&hSpan, &vSpan);
    LongPt position = itsPosition;
    // Scrolls no further than needed. With a span of 100 at position 0, a row from 180 to 200
    // gives position 100, its bottom at the lower edge; a row above the view goes to the upper
    // edge.
    if (rect.bottom > itsPosition.v + vSpan)
        position.v = rect.bottom - vSpan;
    else if (rect.top < itsPosition.v)
        position.v = rect.top;
    if (position.v != itsPosition.v) ScrollTo(&position, TRUE);
}

// ---------------------------------------------------------------------------
// Dragging a column's left edge

std::vector<LongRect> CListTable::CreateDragOutline(SInt32 col) {
    XAssertText(itsTitles, "itsTitles");
    std::vector<LongRect> outline;
    for (CView* view : itsTitles->GetSubviews()) {
        auto* label = dynamic_cast<CTableLabel*>(view);
        // Takes the title of the dragged column and those to its right, the ones that will move
        // when the edge is dropped.
        if (!label || label->GetColNum() < col) continue;
        LongRect frame, inTitles;
        Rect window;
        label->GetFrame(&frame);
        // The frame goes through window coordinates into the strip's own, the system DrawOutline
        // expects.
        label->FrameToWindR(&frame, &window);
        itsTitles->WindToFrameR(&window, &inTitles);
        // A negative inset enlarges the frame by one pixel on each side.
        InsetLongRect(&inTitles, -1, -1);
        outline.push_back(inTitles);
    }
    return outline;
}

void CListTable::DrawOutline(const std::vector<LongRect>* outline, SInt32 dh) {
    XAssertText(outline, "outline");
    if (!gXGraphics || !itsTitles) return;
    Pattern gray;
    gXGraphics->GetGrayPat(&gray);
    gXGraphics->PenNormal();
    gXGraphics->PenPat(&gray);
    // In this mode a second drawing at the same place removes the first, so the drag needs no
    // saved background. Calls must therefore come in pairs with the same offset.
    gXGraphics->PenMode(patXor);
    for (LongRect r : *outline) {
        OffsetLongRect(&r, dh, 0);
        Rect qd;
        itsTitles->FrameToQDR(&r, &qd);
        gXGraphics->FrameRect(&qd);
    }
    // Puts the pen back, so that later drawing in this port is not done in gray with the
    // exclusive-or mode.
    gXGraphics->PenNormal();
    UCarbon::QDFlushPortBuffer(gXGraphics, nullptr);
}

void CListTable::DragColStart(SInt32 col, Point where) {
    // Column 1 cannot be dragged, since its left edge is the end of the gutter.
    if (col < 2 || col >= GetColCount()) return;
    Prepare();
    LongPt click;
    WindToFrame(where, &click);
    const std::vector<LongRect> outline = CreateDragOutline(col);
    // Keeps the distance between the mouse and the edge. With the column at 100 and a click at 103
    // it is 3, so a release at 90 puts the edge at 87 and not at 90.
    const SInt32 grab = click.h - GetColStart(col);
    // The furthest left the mouse counts: with the previous column at 40, a minimum width of 33
    // and a grab of 3 this is 76, which leaves the edge at 73.
    const SInt32 leftmost = GetColStart(col - 1) + GetMinColWidth(col - 1) + grab;
    SInt32 shownAt = std::max(click.h, leftmost);
    itsTitles->Prepare();
    DrawOutline(&outline, shownAt - click.h);
    Point mouse = where;
    Boolean held = itsWindow != nullptr;
    while (held) {
        // The position from the call that reports the release is still used below, so the last
        // movement is not lost.
        held = itsWindow->TrackMouseLocation(&mouse);
        LongPt at;
        WindToFrame(mouse, &at);
        const SInt32 h = std::max(at.h, leftmost);
        // An unmoved outline is left alone, which avoids flicker.
        if (h == shownAt) continue;
        itsTitles->Prepare();
        // Removes the outline at its old place before the next line draws it at the new one.
        DrawOutline(&outline, shownAt - click.h);
        DrawOutline(&outline, h - click.h);
        shownAt = h;
    }
    itsTitles->Prepare();
    // The last outline must go before SetColStart moves the titles, or its pixels would be left
    // over the changed picture.
    DrawOutline(&outline, shownAt - click.h);
    SetColStart(col, shownAt - grab);
}

// ---------------------------------------------------------------------------
// Geometry the titles follow

void CListTable::AdjustBounds() {
    // Runs first because FitTitleBounds reads the right bound it brings up to date.
    CTable::AdjustBounds();
    FitTitleBounds();
    BroadcastChange(kListBoundsChanged, nullptr);
}

void CListTable::Scroll(SInt32 dh, SInt32 dv, Boolean redraw) {
    CTable::Scroll(dh, dv, redraw);
    // The titles follow sideways scrolling alone; vertical scrolling leaves them above the rows.
    if (itsTitles && dh != 0) itsTitles->Scroll(dh, 0, redraw);
}

void CListTable::ChangeSize(const Rect* delta, Boolean redraw) {
    CTable::ChangeSize(delta, redraw);
    FollowScrollPane(redraw);
}

void CListTable::Offset(SInt32 dh, SInt32 dv, Boolean redraw) {
    CTable::Offset(dh, dv, redraw);
    FollowScrollPane(redraw);
}

void CListTable::FollowScrollPane(Boolean redraw) {
    auto* titles = static_cast<CListTableTitles*>(itsTitles);
    // Both can be missing while the list is being built, as ITable runs before the strip exists.
    if (!titles || !itsScrollPane) return;
    // The strip keeps to the scroll pane's top-left and width, whichever
    // of them moved: both may be moved by their enclosure, one after the
    // other, and a strip moved along twice would drift.
    LongRect paneFrame, titlesFrame;
    Rect paneWindow, titlesWindow;
    itsScrollPane->GetFrame(&paneFrame);
    // Pane and strip are compared in window coordinates, because their frames each have their own
    // origin.
    itsScrollPane->FrameToWindR(&paneFrame, &paneWindow);
    titles->GetFrame(&titlesFrame);
    titles->FrameToWindR(&titlesFrame, &titlesWindow);
    const SInt32 dh = paneWindow.left - titlesWindow.left;
    // The strip belongs one title height above the pane: with the pane at 60 and a height of 16
    // that is 44, so a strip found at 50 moves by -6. One already in place gives 0, which makes
    // repeated calls harmless.
    const SInt32 dv = paneWindow.top - titleHeight - titlesWindow.top;
    if (dh != 0 || dv != 0) titles->MoveBy(dh, dv, redraw);
    SInt16 paneWidth, paneHeight, titlesWidth, titlesHeight;
    itsScrollPane->GetLengths(&paneWidth, &paneHeight);
    titles->GetLengths(&titlesWidth, &titlesHeight);
    // The width follows the pane while the strip keeps its own height.
    if (paneWidth != titlesWidth) titles->SetLengths(paneWidth, titlesHeight, redraw);
}

void CListTable::GetTotalSize(SInt16* theWidth, SInt16* theHeight) {
    const SInt32 w = itsBounds.right - itsBounds.left + 15;
    // The title height counts here and not in the width, since the strip lies above the rows.
    const SInt32 h = itsBounds.bottom - itsBounds.top + titleHeight + 15;
    // The sums are checked as 32-bit numbers, before they are cut to the 16-bit maximum below.
    XAssertText(w >= 0, "w >= 0");
    XAssertText(h >= 0, "h >= 0");
    *theWidth = SInt16(std::min<SInt32>(w, 0x7FFF));
    *theHeight = SInt16(std::min<SInt32>(h, 0x7FFF));
}

void CListTable::AdjustCursor(Point where, RgnHandle mouseRgn) {
    // An id of 0 or more overrides the cursor for the whole list, wherever the mouse is; the start
    // value -1 leaves the choice to the inherited method.
    if (itsCursorID >= 0)
        RCursor::SetCursorID(itsCursorID);
    else
        CTable::AdjustCursor(where, mouseRgn);
}
