/*
 * Shows the human names of a variable list as rows of a single column and reports which one is
 * selected. The pane makes the list itself and draws its cells from it through GetCellText. Rows
 * count from 0 and variables from 1, so both GetCellText and GetSelectedVariable add 1.
 */
#include "CVariableTable.h"

#include "CTextEnvirons.h"
#include "CVariableList.h"
#include "XPlatform.h"

void CVariableTable::IVariableTable(CView* enclosure, CBureaucrat* supervisor, SInt16 listID) {
    IArrayPane(enclosure, supervisor, 1, 1, 0, 0, sizingElastic, sizingElastic);
    FitToEnclosure(TRUE, TRUE);
    SetSelectionFlags(kSelectOne);
    // A click in the list leaves the keyboard with the text, where a
    // double click puts the variable.
    SetCanBeGopher(FALSE);
    CVariableList* list = New<CVariableList>(&CVariableList::IVariableList, listID);
    SetArray(list, TRUE);
}

void CVariableTable::CreateTextEnvironment() {
    CArrayPane::CreateTextEnvironment();
    auto* environment = dynamic_cast<CTextEnvirons*>(itsEnvironment);
    XAssertText(environment, "(itsEnvironment) && INSTANCEOF(itsEnvironment, CTextEnvirons)");
    TextEnvRec rec;
    // The record is read, changed and written back, so that the settings other than font and size
    // stay as the inherited method made them.
    environment->GetTextInfo(&rec);
    rec.font = kTextFont;
    rec.size = kTextSize;
    environment->SetTextInfo(&rec);
}

// Gives null while no array is set, which the callers here test for.
CVariableList* CVariableTable::GetVariableList() const { return dynamic_cast<CVariableList*>(itsArray); }

void CVariableTable::GetCellText(const LongPt* cell, SInt16, unsigned char* text) {
    text[0] = 0;
    CVariableList* list = GetVariableList();
    if (!list || cell->v < 0 || cell->v >= list->GetNumItems()) return;
    list->GetHumanString(text, cell->v + 1);
}

SInt32 CVariableTable::GetSelectedVariable() {
    LongPt cell = {0, 0};
    if (!GetVariableList() || !GetSelect(TRUE, &cell)) return 0;
    return cell.v + 1;
}
