// The list of the variables a text may hold, in the text editor's lower
// left: one row per variable of its CVariableList (which it makes from the
// string list's id and owns), showing the human names in 9-point text,
// one row selected at a time. It never takes the keyboard: a click in it
// leaves the text the keyboard target. Its selection changes broadcast
// CTable::kTableSelectionChanged; a double click sends the table's
// double-click command.
#pragma once

#include "CArrayPane.h"

class CVariableList;

class CVariableTable : public CArrayPane {
public:
    enum : SInt16 { kTextFont = 3, kTextSize = 9 };

    // Fitted to its enclosure, elastic both ways.
    void IVariableTable(CView* enclosure, CBureaucrat* supervisor, SInt16 listID);

    CVariableList* GetVariableList() const;
    // The human name of variable row + 1; empty past the list or without one.
    void GetCellText(const LongPt* cell, SInt16 availableWidth, unsigned char* text) override;
    // The variable of the selected row (1-based); 0 when none is selected.
    SInt32 GetSelectedVariable();

protected:
    ~CVariableTable() override = default;

    void CreateTextEnvironment() override;
};
