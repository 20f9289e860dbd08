// The title of one column of a list table (CListTable), in the strip of
// titles above it. A click on a title with a command sends the command, as
// a label does; a title without a command, or one clicked with Option
// (Alt) held, or with Ctrl+Shift held (window managers often take Alt-drags
// for themselves), drags its column's left edge instead: the column before
// it grows or shrinks, never below its own title's width plus the list's
// spacing. Over a title that drags, the cursor is the drag arrow ('CURS'
// 132). Assertion: "itsTable != NULL" (source/tcl/gui/CTableLabel).
#pragma once

#include "CLabelPane.h"

class CListTable;

class CTableLabel : public CLabelPane {
public:
    // Key codes of the modifiers a drag is asked with.
    enum : SInt16 { kOptionKeyCode = 58, kCommandKeyCode = 55, kShiftKeyCode = 56 };

    virtual void SetTableInfo(CListTable* table, SInt16 col);
    virtual SInt16 GetColNum() { return itsColNum; }
    // The label's width.
    virtual SInt16 GetWidth() { return width; }
    CListTable* GetTable() const { return itsTable; }

    void DoClick(Point where, SInt16 modifiers, UInt32 when) override;
    void AdjustCursor(Point where, RgnHandle mouseRgn) override;
    // Whether a click with these modifiers drags the column's edge.
    Boolean ClickDrags(SInt16 modifiers) const;

protected:
    ~CTableLabel() override = default;

    CListTable* itsTable = nullptr;
    SInt16 itsColNum = 0;
};
