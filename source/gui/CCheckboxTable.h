// A table of notification subscriptions, one row per subscription: six
// event check boxes and three pop-ups (Delay, Repeat, Count) at the right
// of a text column. The device notification window's rows are recipients
// (CDeviceUserTable), the responsibility window's are devices
// (CResponsibilityTable). This class stores nothing: its getters answer 0
// and its setters do nothing but the repeat rule below; the subclasses
// read and write their lists.
//
// Each row is one cell as wide as the table, 18 pixels high. Measured from
// the cell's right edge R: check boxes (10 x 10, 3 to 13 below the row's
// top) with left edges at R - 340, -310, -276, -246, -216, -182; the text
// column ends 12 pixels before the first box; the Delay pop-up from
// R - 160 to R - 90, Repeat from R - 90 to R - 20, Count from R - 20 to R.
// Grey separators run over the whole table at R - 352, -288, -194, -160,
// -90, -20, and under every row. Text size 9.
//
// Check-box columns stand for the event bits (ColumnBit): 0 down 1, 1 up
// 2, 2 alarm 4, 3 warning 8, 4 OK 16, 5 trap 256. The pop-ups use the
// value tables of menus 511 "Notify Delay" (seconds), 513 "Notify Retry
// Interval" (seconds) and 512 "Retry Count" (65535 for ever). A Delay or
// Repeat value no item has shows "<Error>"; a count shows "\xB0" (the
// infinity sign) for 65535, "-" for 0 and the number otherwise.
//
// Clicks (TrackClickInCell), with the click's modifier keys:
// - a check box is tracked (on the highlight colour when the row is
//   selected) and counts when released inside: with Option (Alt), or
//   Ctrl+Shift, the whole column takes the inverse of this row's box; with
//   Command (Ctrl) alone, the row's five status boxes (not Trap) take the
//   inverse of the clicked box; else the box flips. A change of more than
//   one box shows the watch cursor and redraws the table;
// - a pop-up shows its menu at its place with the current value's item
//   selected; a choice goes to the row, or with Option (Ctrl+Shift) to
//   every row. The Count pop-up answers only while the row's count is not
//   0 (a row without repeats has nothing to count);
// - any other click is the table's own (selection, double click).
//
// Repeat rule (SetRetrySeconds, which every subclass calls before it
// stores an interval): a row that had no repeat interval and gets one
// repeats for ever (count 65535); a row that loses its interval gets
// count 0.
#pragma once

#include "CArrayPane.h"

class CGenericDLOGDirector;

class CCheckboxTable : public CArrayPane {
public:
    enum : SInt16 { kColumns = 6, kStatusColumns = 5, kRowHeight = 18, kTextSize = 9, kTextFont = 3 };
    enum : SInt16 { kDelayMenuID = 511, kCountMenuID = 512, kRetryMenuID = 513 };
    enum : SInt16 { kDelayPopup = 0, kRetryPopup = 1, kCountPopup = 2 };
    enum : UInt16 { kCountForever = 65535 };
    // Where the text column ends, from the cell's right edge.
    enum : SInt16 { kTextColumnEnd = 352 };
    // A row's icon at its left and the name beside it.
    enum : SInt16 { kIconLeft = 3, kIconTop = 1, kIconSize = 16, kNameIndent = 21 };
    static void GetIconRect(const Rect* cell, Rect* icon);

    // An array pane fitted to its enclosure, one column, rows of 18
    // pixels, one row selected at a time.
    void ICheckboxTable(CView* enclosure, CBureaucrat* supervisor);

    // The event bit of a check-box column (0 outside 0..5).
    static UInt16 ColumnBit(SInt16 column);
    // The modifiers of a click that applies to a whole column: Option, or
    // Command with Shift.
    static Boolean ColumnWide(SInt16 modifiers);
    // ... and to the status boxes of one row: Command without Shift.
    static Boolean RowWide(SInt16 modifiers);
    // In the cell rectangle's coordinates.
    static void GetCheckboxRect(const Rect* cell, SInt16 column, Rect* box);
    static void GetPopupRect(const Rect* cell, SInt16 popup, Rect* rect);

    // --- A row's values (rows 0-based)
    virtual Boolean GetCheckbox(SInt32 row, SInt16 column);
    virtual void SetCheckbox(SInt32 row, SInt16 column, Boolean checked);
    virtual void SetAllCheckboxes(SInt16 column, Boolean checked);
    // Columns 0 to 4 of the row.
    virtual void SetRowCheckboxes(SInt32 row, Boolean checked);
    virtual UInt32 GetDelaySeconds(SInt32 row);
    virtual void SetDelaySeconds(SInt32 row, UInt32 seconds);
    virtual void SetAllDelaySeconds(UInt32 seconds);
    virtual UInt16 GetRetrySeconds(SInt32 row);
    // The repeat rule; subclasses call it before they store the interval.
    virtual void SetRetrySeconds(SInt32 row, UInt16 seconds);
    virtual void SetAllRetrySeconds(UInt16 seconds);
    virtual UInt16 GetRetryCount(SInt32 row);
    virtual void SetRetryCount(SInt32 row, UInt16 count);
    virtual void SetAllRetryCount(UInt16 count);

    // --- Clicks
    // TRUE when the click was a check box's or a pop-up's (cell rectangle
    // and press in drawing coordinates).
    virtual Boolean TrackClickInCell(Point hitPt, const LongPt* cell, const Rect* cellRect, SInt16 modifiers);
    // Pops the menu up at the rectangle (drawing coordinates) with the
    // item of *value selected; a choice's value goes to *value (0 for an
    // item the value table lacks); TRUE when an item was chosen.
    virtual Boolean TrackClickInPopup(SInt16 menuID, const Rect* rect, UInt32* value);

    // Window coordinates for a row as wide as the table: 0 the table's
    // left edge, 1 to 6 the centres of the boxes, 7 to 9 the left edges of
    // the pop-ups.
    void GetColumnPositions(SInt16 positions[10]);
    // The dialog's ten column labels, items firstLabel on (the name's,
    // the six boxes', the three pop-ups'), placed over the columns: the
    // name's 20 pixels into the table, the boxes' centred over them, the
    // pop-ups' at their left edges; all but the name's keep to the
    // table's right edge as the window is resized.
    void PositionColumnLabels(CGenericDLOGDirector* dialog, SInt16 firstLabel);

    // What a value shows (Mac Roman).
    static void GetDelayText(UInt32 seconds, unsigned char* text);
    static void GetRetryText(UInt16 seconds, unsigned char* text);
    static void GetCountText(UInt16 count, unsigned char* text);

    void Draw(Rect* area) override;
    void DoClick(Point hitPt, SInt16 modifiers, UInt32 when) override;

protected:
    ~CCheckboxTable() override = default;
    void CreateTextEnvironment() override;

    // The six boxes, the three pop-ups and the line under the row; a
    // subclass draws its text column and calls this.
    void DrawCheckboxCell(const LongPt* cell, const Rect* rect);
    virtual void DrawDelayString(const LongPt* cell, const Rect* rect);
    virtual void DrawRetryString(const LongPt* cell, const Rect* rect);
    virtual void DrawCountString(const LongPt* cell, const Rect* rect);
    // The text cut to fit the cell's pop-up (kDelayPopup, kRetryPopup),
    // then its arrow.
    void DrawPopupText(const Rect* cell, SInt16 which, const unsigned char* text);
    // Runs a change of many boxes or rows under the watch cursor, then
    // redraws the table.
    template <class Change>
    void BulkChange(Change change);
    // A menu item's text by its value; FALSE when no item has it.
    static Boolean MenuValueText(SInt16 menuID, UInt32 value, unsigned char* text);
};
