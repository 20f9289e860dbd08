// The check-box list of the network scanning dialog: a one-column table
// whose row r shows filter r + 1 of its own CAutoDiscoverList (made from
// string list 650 by the initialiser and disposed with the table), text
// size 9, one row selected at a time, filling its scroll pane.
//
// A row: the check box (10 x 10, its left edge 10 pixels right of the
// cell's, centred vertically) and the filter's name 10 pixels right of
// the box. A name that ends in "]" is drawn without it, with a gray line
// along the bottom of its cell: the general filters end there.
//
// A click in a row's check box is tracked like a check box (on the
// selection colour when the row is selected) and counts only when released
// inside: the filter's check flips, its row is redrawn and the table
// broadcasts 4. Any other click is the table's ordinary selection click
// (3 when the selection changes). Assertions (source/gui/CAutoDiscoverTable):
// "itsFilterList".
#pragma once

#include "CArrayPane.h"
#include "RNetidDiscFlags.h"

class CAutoDiscoverList;

class CAutoDiscoverTable : public CArrayPane {
public:
    enum : SInt32 { kFilterCheckChanged = 4 };
    enum : SInt16 { kTextSize = 9, kBoxSize = 10, kBoxInset = 10, kNameGap = 10 };

    void IAutoDiscoverTable(CView* enclosure, CBureaucrat* supervisor);

    void DrawCell(const LongPt* cell, const Rect* rect) override;
    void DoClick(Point hitPt, SInt16 modifiers, UInt32 when) override;

    void GetNetidFlags(RNetidDiscFlags* flags) const;
    void SetNetidFlags(RNetidDiscFlags flags);
    // The check box of a cell, in the cell rectangle's coordinates.
    static void GetCheckboxRect(const Rect* cell, Rect* box);
    CAutoDiscoverList* GetFilterList() const { return itsFilterList; }
    // The 1-based filter of the first selected row; 0 without one.
    SInt32 GetSelectedFilter();

protected:
    ~CAutoDiscoverTable() override = default;
    void CreateTextEnvironment() override;

    CAutoDiscoverList* itsFilterList = nullptr;
};
