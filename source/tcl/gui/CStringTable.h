// A one-column list of the strings of a CStringArray, one row a string,
// in its own font and size, one row selected at a time. With icons on,
// each row shows its string's icon number (0 none) as a 16 x 16 icon at its
// left and the text 19 pixels further right, icon or not. A row can be
// chosen by its text (SetSelectedString, ignoring case). Assertion:
// "(itsEnvironment) && INSTANCEOF(itsEnvironment, CTextEnvirons)"
// (source/tcl/gui/CStringTable).
#pragma once

#include "CArrayPane.h"

class CStringArray;

class CStringTable : public CArrayPane {
public:
    enum : SInt16 { kIconIndent = 19 };

    // A 1 x 1 array pane fitted to its enclosure, elastic both ways,
    // without icons, selecting one row at a time.
    void IStringTable(CView* enclosure, CBureaucrat* supervisor, SInt16 fontNumber, SInt16 fontSize);

    void GetCellText(const LongPt* cell, SInt16 availableWidth, unsigned char* text) override;
    void DrawCell(const LongPt* cell, const Rect* rect) override;
    // The first selected row's string; FALSE (and empty) when none is.
    virtual Boolean GetSelectedString(unsigned char* text);
    // Selects the first row whose string equals text ignoring case, alone
    // and without drawing; nothing when no row does.
    virtual void SetSelectedString(const unsigned char* text);
    virtual void SetDrawIcons(Boolean flag) { drawIcons = flag; }
    Boolean GetDrawIcons() const { return drawIcons; }
    CStringArray* GetStringArray() const;

protected:
    ~CStringTable() override = default;

    void CreateTextEnvironment() override;

    SInt16 fontNumber = 1;
    SInt16 fontSize = 12;
    Boolean drawIcons = FALSE;
};
