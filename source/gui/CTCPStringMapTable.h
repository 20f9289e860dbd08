// The table of a probe's parameters in the probe parameter dialog: one
// row per pair of a CTCPStringMap, a name column and a value column split
// by a vertical divider the user can drag. Names show without their
// choice list ("Mode[fast,slow]" shows as "Mode" with a small arrow at the
// row's right); values show between typographic quotes.
//
// The map is not owned: the table depends on it and follows its changes
// (4, a value replaced, redraws; 5, the list replaced or grown, adds or
// removes rows at the end so there is one per pair). An open cell edit is
// saved into the map before the rows follow a replaced list.
//
// Clicks: first any open cell edit is saved (its text becomes the pair's
// value), so a click anywhere in the table never loses what was typed.
// Then a press within 2 pixels of the divider drags it (its place kept
// 31 pixels or more from either side of the table); a press in the value
// column of a row whose name carries a choice list pops the choices up
// (menu 500 filled with them, the current value marked) and a choice
// becomes the value; a double click on any other row's value opens a text
// field on it. Any other click selects, one row at a time.
//
// The divider sits at the middle of the table's frame until the user moves
// it or a cell edit fixes it where it is (GetVerticalDividerPos, frame
// coordinates; 0 means "not set").
//
// Assertions (source/gui/CTCPStringMapTable): "map", "itsEditText == NULL",
// "itsEditText".
#pragma once

#include "CArrayPane.h"

class CEditText;
class CTCPStringMap;

class CTCPStringMapTable : public CArrayPane {
public:
    enum : SInt16 { kTextFont = 3, kTextSize = 9 };
    // The menu the choices are put in, and the cursor over the divider
    // (elsewhere cursor 3).
    enum : SInt16 { kChoiceMenuID = 500, kSplitCursorID = 533, kTableCursorID = 3 };
    // The divider keeps this far from either side of the table.
    enum : SInt16 { kDividerInset = 31 };

    // An array pane of 20 x 20 fitted to its enclosure, one column, one
    // row per pair of the map.
    virtual void ITCPStringMapTable(CView* enclosure, CBureaucrat* supervisor, CTCPStringMap* map);
    void Dispose() override;

    CTCPStringMap* GetStringMap() const { return itsMap; }
    // The table shows nothing more of the map and stops following it (its
    // owner is about to dispose of it).
    void ForgetStringMap();
    // The open cell editor and the pair it edits (1-based), NULL and 0
    // when none is open.
    CEditText* GetCellEditor() const { return itsEditText; }
    SInt32 GetEditedPair() const { return itsEditText ? itsEditCell.v + 1 : 0; }

    void Draw(Rect* area) override;
    void DrawCell(const LongPt* cell, const Rect* rect) override;
    void DoClick(Point hitPt, SInt16 modifiers, UInt32 when) override;
    void DoDblClick(const LongPt* cell, SInt16 modifiers, UInt32 when) override;
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;
    void AdjustCursor(Point where, RgnHandle mouseRgn) override;

    // One row per pair again, an open edit saved first.
    virtual void UpdateTCPStringMap();
    // A text field on the value of the cell's pair, all of it selected.
    virtual void MakeCellEditable(const LongPt* cell);
    // The field's text becomes the pair's value and the field goes.
    virtual void SaveCellEdits();
    // SaveCellEdits when an edit is open, else nothing.
    void SaveEditChanges();

    // Frame coordinates: the stored position, else the frame's middle.
    SInt16 GetVerticalDividerPos();
    void SetVerticalDividerPos(SInt16 pos);
    // Within 2 pixels of the divider (frame coordinates).
    Boolean PointInVerticalDivider(const LongPt* point);
    virtual void DragVerticalDivider(const LongPt* start);
    // TRUE when the point (frame coordinates) lies on a value with a
    // choice list, whether or not a choice was made.
    virtual Boolean HandleClickInPopupValueList(const LongPt* point);

    // Where the divider may go: the frame less kDividerInset at either
    // side and 1 pixel all round (frame coordinates).
    void GetDividerLimits(LongRect* limits);

protected:
    ~CTCPStringMapTable() override = default;

    void CreateTextEnvironment() override;
    // Pair n (1-based) with its name cut before the choice list; TRUE when
    // it has one (the choices, separated by returns, in choices).
    Boolean GetPair(SInt32 n, unsigned char* name, unsigned char* value, unsigned char* choices);
    void DrawChoiceArrow(const Rect* cell);

    CTCPStringMap* itsMap = nullptr;
    SInt16 itsDividerPos = 0;
    CEditText* itsEditText = nullptr;
    LongPt itsEditCell = {0, 0};
};
