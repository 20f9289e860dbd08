/*
 * Shows a string array as table rows and translates between rows, counted from 0, and array
 * positions, counted from 1. GetSelectedString reads through GetCellText, and SetSelectedString
 * goes the other way from text to row. When the attached array is no CStringArray, cell texts are
 * empty, no icon is drawn and choosing by text does nothing.
 */
#include "CStringTable.h"

#include "CStringArray.h"
#include "CTextEnvirons.h"
#include "UCheckbox.h"
#include "XGraphics.h"

void CStringTable::IStringTable(CView* enclosure, CBureaucrat* supervisor, SInt16 theFontNumber,
                                SInt16 theFontSize) {
    // Stored before IArrayPane, so that a text environment created during that call gets this font
    // and size instead of the defaults.
    fontNumber = theFontNumber;
    fontSize = theFontSize;
    drawIcons = FALSE;
    IArrayPane(enclosure, supervisor, 1, 1, 0, 0, sizingElastic, sizingElastic);
    FitToEnclosure(TRUE, TRUE);
    SetSelectionFlags(kSelectOne);
}

void CStringTable::CreateTextEnvironment() {
    CTable::CreateTextEnvironment();
    auto* environment = dynamic_cast<CTextEnvirons*>(itsEnvironment);
    XAssertText(environment, "(itsEnvironment) && INSTANCEOF(itsEnvironment, CTextEnvirons)");
    TextEnvRec rec;
    // The record is read, changed and written back, so its other fields keep what the base class
    // set.
    environment->GetTextInfo(&rec);
    rec.font = fontNumber;
    rec.size = fontSize;
    environment->SetTextInfo(&rec);
}

CStringArray* CStringTable::GetStringArray() const { return dynamic_cast<CStringArray*>(itsArray); }

void CStringTable::GetCellText(const LongPt* cell, SInt16, unsigned char* text) {
    text[0] = 0;
    CStringArray* strings = GetStringArray();
    // With 3 strings, rows 0 to 2 pass and fetch positions 1 to 3; other rows leave the text
    // empty.
    if (!strings || cell->v < 0 || cell->v >= strings->GetNumItems()) return;
    strings->GetString(text, cell->v + 1);
}

void CStringTable::DrawCell(const LongPt* cell, const Rect* rect) {
    if (!drawIcons) {
        CArrayPane::DrawCell(cell, rect);
        return;
    }
    CStringArray* strings = GetStringArray();
    const SInt16 icon = strings && cell->v < strings->GetNumItems() ? strings->GetIconID(cell->v + 1) : 0;
    if (icon != 0) {
        // For a row at left 10 the icon spans 13 to 29, and the text area starts at 10 + 19 = 29,
        // right where the icon ends.
        const Rect iconRect = {SInt16(rect->top + 1), SInt16(rect->left + 3), SInt16(rect->top + 17),
                               SInt16(rect->left + 19)};
        UCheckbox::DrawIcon(&iconRect, icon, FALSE, FALSE);
    }
    const Rect moved = {rect->top, SInt16(rect->left + kIconIndent), rect->bottom, rect->right};
    CArrayPane::DrawCell(cell, &moved);
}

Boolean CStringTable::GetSelectedString(unsigned char* text) {
    text[0] = 0;
    LongPt cell = {0, 0};
    if (!GetSelect(TRUE, &cell)) return FALSE;
    GetCellText(&cell, 0x7FFF, text);
    return TRUE;
}

void CStringTable::SetSelectedString(const unsigned char* text) {
    CStringArray* strings = GetStringArray();
    if (!strings) return;
    const SInt32 index = strings->FindIndexCaseInsens(text);
    // Positions start at 1, so a lower index means no match and the present selection stays.
    if (index < 1) return;
    LongPt cell = {index - 1, 0};
    SelectCell(&cell, FALSE, FALSE);
}
