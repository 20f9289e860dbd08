/*
 * Shows a log's line index as a one-column table whose rows hold no text themselves: each drawing
 * or copy turns the row into a line number and fetches that line from the index. SyncRows keeps
 * the number of rows equal to the number of lines, and ProviderChanged keeps it so as the index
 * changes. Reverse order changes only the mapping between rows and lines, never the index. Every
 * path that goes from a cell to a line must therefore use CellToLineNumber, and one from a line to
 * a row must mirror it.
 */
#include "CEventLogTable.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "CApplication.h"
#include "CMenuBartender.h"
#include "CClipboard.h"
#include "CEventLogArray.h"
#include "CEventLogTableFormatter.h"
#include "CTableSelection.h"
#include "CTextEnvirons.h"
#include "XGraphics.h"
#include "XMemory.h"
#include "XPlatform.h"

void CEventLogTable::IEventLogTable(CView* enclosure, CBureaucrat* supervisor, CEventLogArray* array) {
    itsLogArray = nullptr;
    itsLogFormatter = nullptr;
    itsAutoScroll = TRUE;
    itsReverseOrder = FALSE;
    IArrayPane(enclosure, supervisor, 1, 1, 0, 0, sizingElastic, sizingElastic);
    SetSelectionFlags(kSelectDragExtends);
    itsLogFormatter = New<CEventLogTableFormatter>(&CEventLogTableFormatter::IEventLogTableFormatter);
    // The font comes before the array: it sets the default row height, which the rows added by
    // SetEventLogArray then take.
    SetEventLogFont(kDefaultFont, kDefaultSize);
    SetColWidth(0, kColumnWidth);
    SetEventLogArray(array);
}

// The array is let go of and the formatter disposed before the base class takes the pane itself
// down.
void CEventLogTable::Dispose() {
    LetGoOfArray();
    CObject::ForgetCObject(&itsLogFormatter);
    CArrayPane::Dispose();
}

void CEventLogTable::CreateTextEnvironment() {
    auto* environment = New<CTextEnvirons>(&CTextEnvirons::ITextEnvirons);
    TextEnvRec rec = {CTextEnvirons::kSetAll, itsFont, itsSize, 0, 1};
    environment->SetTextInfo(&rec);
    AppendEnvironment(environment);
}

// The index may have gone with the log's old file: it is only let go of
// while this table still depends on it (its disposal ends the dependency).
void CEventLogTable::LetGoOfArray() {
    if (itsLogArray && IsProvider(itsLogArray)) CancelDependency(itsLogArray);
    itsLogArray = nullptr;
}

void CEventLogTable::SetEventLogArray(CEventLogArray* array) {
    LetGoOfArray();
    // Scroll position and selection belong to the old log's rows, so both are reset before the new
    // index is taken.
    LongPt home = {0, 0};
    ScrollTo(&home, FALSE);
    DeselectAll(FALSE);
    itsLogArray = array;
    if (itsLogArray) DependUpon(itsLogArray);
    // With a NULL array the line count is 0, and this deletes every row.
    SyncRows();
    Refresh();
}

// Only the number of rows matters, so rows are added or deleted at the end in either order. With
// 10 rows and 13 lines, AddRow(3, 9) adds three after row 9; with 13 rows and 10 lines,
// DeleteRow(3, 10) drops rows 10 to 12.
void CEventLogTable::SyncRows() {
    const SInt32 rows = GetRowCount(), lines = itsLogArray ? itsLogArray->GetLineCount() : 0;
    if (lines > rows)
        AddRow(lines - rows, rows - 1);
    else if (lines < rows)
        DeleteRow(rows - lines, lines);
}

void CEventLogTable::SetEventLogFormatter(CEventLogTableFormatter* formatter) {
    XAssertText(formatter, "formatter");
    // Setting the formatter already in use must stop here, or it would be disposed and then kept.
    if (formatter == itsLogFormatter) return;
    CObject::ForgetCObject(&itsLogFormatter);
    itsLogFormatter = formatter;
    Refresh();
}

void CEventLogTable::SetEventLogFont(SInt16 font, SInt16 size) {
    itsFont = font;
    itsSize = size;
    if (auto* environment = dynamic_cast<CTextEnvirons*>(GetEnvironment())) {
        TextEnvRec rec = {CTextEnvirons::kSetAll, font, size, 0, 1};
        environment->SetTextInfo(&rec);
    }
    // A 1 x 1 graphics of its own measures the font, so the current drawing's font is not
    // disturbed.
    XGraphics measure(1, 1);
    measure.FontFamily(font);
    measure.FontSize(size);
    fontAscent = measure.GetFontAscent();
    fontDescent = measure.GetFontDescent();
    itsBaseline = fontAscent;
    const SInt16 rowHeight = SInt16(fontAscent + fontDescent);
    // The default serves rows added later; the rows already there are set one by one below.
    SetDefaults(0, rowHeight);
    for (SInt32 row = 0; row < GetRowCount(); ++row) SetRowHeight(row, rowHeight);
    CView::ForceNextPrepare();
    Refresh();
}

void CEventLogTable::SetReverseOrder(Boolean on) {
    if (on == itsReverseOrder) return;
    itsReverseOrder = on;
    DeselectAll(FALSE);
    Refresh();
    if (itsAutoScroll) ScrollToLastRow();
}

void CEventLogTable::ScrollToLastRow() {
    const SInt32 rows = GetRowCount();
    if (rows == 0) return;
    // The newest line is row 0 in reverse order and the last row otherwise.
    const LongPt cell = {itsReverseOrder ? 0 : rows - 1, 0};
    LongRect rect;
    GetCellRect(&cell, &rect);
    SInt16 hSpan = 0, vSpan = 0;
    GetFrameSpan(&hSpan, &vSpan);
    // The view moves by the least that shows the row. With a 100 pixel view at 0 and a row from
    // 108 to 120, the position becomes 20; a row already in full view causes no scrolling.
    LongPt position = itsPosition;
    if (rect.top < position.v)
        position.v = rect.top;
    else if (rect.bottom > position.v + vSpan)
        position.v = rect.bottom - vSpan;
    if (position.v != itsPosition.v) ScrollTo(&position, TRUE);
}

SInt32 CEventLogTable::CellToLineNumber(const LongPt* cell) {
    return RowToLine(cell->v, itsLogArray ? itsLogArray->GetLineCount() : 0, itsReverseOrder);
}

void CEventLogTable::CopyLineData(const LongPt* cell, std::string* text) {
    if (itsLogArray) {
        const char* pieces[2];
        SInt32 lengths[2];
        itsLogArray->GetLogData(CellToLineNumber(cell), pieces, lengths);
        for (int i = 0; i < 2; ++i)
            if (pieces[i] && lengths[i] > 0) text->append(pieces[i], size_t(lengths[i]));
    }
    // The return is added even without an index or with an empty line; GetCellText relies on it.
    text->push_back('\r');
}

Handle CEventLogTable::CopySelection() {
    std::string text;
    text.reserve(kCopyBlock);
    if (!itsSelection->IsEmpty()) {
        LongRect bounds;
        itsSelection->GetBounds(&bounds);
        // The bounds are clipped to the rows there are. They may also span rows that are not
        // selected, hence the Contains test for each.
        for (SInt32 row = std::max<SInt32>(bounds.top, 0); row < std::min(bounds.bottom, GetRowCount()); ++row) {
            const LongPt cell = {row, 0};
            if (itsSelection->Contains(&cell)) CopyLineData(&cell, &text);
        }
    }
    // An empty selection gives a handle of size 0, not NULL.
    Handle h = XNewHandle(SInt32(text.size()));
    XThrowIfNULL(h);
    if (!text.empty()) std::memcpy(*h, text.data(), text.size());
    return h;
}

void CEventLogTable::DrawCell(const LongPt* cell, const Rect* rect) {
    if (!itsLogArray || !itsLogFormatter || !gXGraphics) return;
    const SInt32 line = CellToLineNumber(cell);
    if (line < 1 || line > itsLogArray->GetLineCount()) return;
    const char* pieces[2];
    SInt32 lengths[2];
    itsLogArray->GetLogData(line, pieces, lengths);
    if (pieces[0] == nullptr || lengths[0] < 1) return;
    // The cell is in the scrolled drawing's coordinates, the visible part
    // of the surface in the window's: once the log is longer than the
    // pane, the two are far apart.
    LongRect frame;
    Rect window;
    QDToFrameR(rect, &frame);
    FrameToWindR(&frame, &window);
    if (!gXGraphics->IsSurfaceRectVisible(&window)) return;
    const Point pen = {SInt16(rect->top + itsBaseline), SInt16(rect->left + textOrigin.h)};
    itsLogFormatter->DrawCell(line, pen, rect, pieces, lengths, itsReverseOrder);
}

void CEventLogTable::GetCellText(const LongPt* cell, SInt16, unsigned char* text) {
    std::string line;
    CopyLineData(cell, &line);
    // Takes off the carriage return that CopyLineData put at the end; the cell's text is the line
    // alone, cut to the 255 characters a Pascal string can hold.
    line.pop_back();
    text[0] = UInt8(std::min<size_t>(line.size(), 255));
    std::memcpy(text + 1, line.data(), text[0]);
}

void CEventLogTable::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    if (provider == itsLogArray && itsLogArray) {
        switch (reason) {
            case kArrayItemInserted:
            case kArrayItemReplaced: {
                // info points to the line's 1-based index. It is copied because reverse order
                // changes it, and the sender's value must stay as it is for its other dependents.
                SInt32 at = *static_cast<const SInt32*>(info);
                if (itsReverseOrder) at = itsLogArray->GetLineCount() - at + 1;
                FollowArrayRows(this, reason, &at);
                if (reason == kArrayItemInserted && itsAutoScroll) ScrollToLastRow();
                return;
            }
            case kArrayItemDeleted:
            case kArrayItemMoved:
            case CEventLogArray::kLogArrayRebuilt:
                // For these changes no single row is followed: the row count is matched to the
                // index and the whole table redrawn.
                SyncRows();
                Refresh();
                return;
            default: break;
        }
    }
    CArrayPane::ProviderChanged(provider, reason, info);
}

// Calls CTable's version directly and so passes over CArrayPane's.
void CEventLogTable::ChangeSize(const Rect* delta, Boolean redraw) { CTable::ChangeSize(delta, redraw); }

void CEventLogTable::DoCommand(SInt32 theCommand) {
    if (theCommand == CApplication::cmdCopy) {
        if (!IsAnythingSelected() || !gClipboard) return;
        Handle text = CopySelection();
        // The handle is disposed when the block is left, also when PutData throws.
        struct Free {
            Handle h;
            ~Free() { XDisposeHandle(h); }
        } keep{text};
        gClipboard->PutData(FourCC("TEXT"), text, TRUE);
        return;
    }
    CArrayPane::DoCommand(theCommand);
}

void CEventLogTable::UpdateMenus() {
    CArrayPane::UpdateMenus();
    if (gBartender && IsAnythingSelected()) gBartender->EnableCmd(CApplication::cmdCopy);
}
