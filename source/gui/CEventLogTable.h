// The table of an event log window: one row per line of the log's line
// index (CEventLogArray, line 1 the oldest), drawn by its formatter, oldest
// at the top or, in reverse order, newest at the top. A line added appears
// at once; with auto-scroll the view moves just far enough to show it.
// Copy (command 19) puts the selected lines on the clipboard as text, each
// followed by a carriage return, in the table's order.
//
// The line index is the log's: the table depends on it and never owns it.
// When the log replaces its file the index it had may already be gone, so
// the table lets go of an index only while it still depends on it.
#pragma once

#include <string>

#include "CArrayPane.h"

class CEventLogArray;
class CEventLogTableFormatter;


class CEventLogTable : public CArrayPane {
public:
    enum : SInt32 { kCopyBlock = 2048 };
    enum : SInt16 { kColumnWidth = 5000, kDefaultFont = 4, kDefaultSize = 9 };

    void IEventLogTable(CView* enclosure, CBureaucrat* supervisor, CEventLogArray* array);
    void Dispose() override;

    // NULL empties the table.
    void SetEventLogArray(CEventLogArray* array);
    CEventLogArray* GetEventLogArray() const { return itsLogArray; }
    // Takes the formatter and disposes the previous one.
    void SetEventLogFormatter(CEventLogTableFormatter* formatter);
    CEventLogTableFormatter* GetEventLogFormatter() const { return itsLogFormatter; }
    void SetEventLogFont(SInt16 font, SInt16 size);
    Boolean IsAutoScroll() const { return itsAutoScroll; }
    void SetAutoScroll(Boolean on) { itsAutoScroll = on; }
    Boolean IsReverseOrder() const { return itsReverseOrder; }
    void SetReverseOrder(Boolean on);
    void ScrollToLastRow();

    // The line (1-based) a row (0-based) shows, and back.
    static SInt32 RowToLine(SInt32 row, SInt32 count, Boolean reverse) { return reverse ? count - row : row + 1; }
    SInt32 CellToLineNumber(const LongPt* cell);
    // A new text handle the caller owns; throws -108.
    Handle CopySelection();
    // The pieces of the cell's line and a carriage return.
    void CopyLineData(const LongPt* cell, std::string* text);

    void DrawCell(const LongPt* cell, const Rect* rect) override;
    void GetCellText(const LongPt* cell, SInt16 availableWidth, unsigned char* text) override;
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;
    void DoCommand(SInt32 theCommand) override;
    // The one column stays as wide as it was made.
    void ChangeSize(const Rect* delta, Boolean redraw) override;
    void UpdateMenus() override;

protected:
    ~CEventLogTable() override = default;
    void CreateTextEnvironment() override;

private:
    void LetGoOfArray();
    void SyncRows();

    CEventLogArray* itsLogArray = nullptr;
    CEventLogTableFormatter* itsLogFormatter = nullptr;
    Boolean itsAutoScroll = TRUE;
    Boolean itsReverseOrder = FALSE;
    SInt16 itsFont = kDefaultFont;
    SInt16 itsSize = kDefaultSize;
    SInt16 itsBaseline = 0;
};
