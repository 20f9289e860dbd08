// The table of the event logs.
#include "CEventLogFileTable.h"

#include "CEventLogFile.h"
#include "CEventLogFileDialog.h"
#include "CEventLogFileList.h"
#include "UCheckbox.h"
#include "UStringGUI.h"
#include "UString.h"
#include "UTableText.h"
#include "XGraphics.h"
#include "XPlatform.h"

void CEventLogFileTable::IEventLogFileTable(CView* enclosure, CBureaucrat* supervisor) {
    XAssertText(gEventLogList, "gEventLogList");
    IArrayPane(enclosure, supervisor, 0, 0, 1, 1, sizingElastic, sizingElastic);
    FitToEnclosure(TRUE, TRUE);
    SetSelectionFlags(kSelectOne);
    SetDefaults(0, kRowHeight);
    SetArray(gEventLogList, FALSE);
}

void CEventLogFileTable::CreateTextEnvironment() {
    CArrayPane::CreateTextEnvironment();
    UTableText::SetTextFont(itsEnvironment, kTextFont, kTextSize);
}

// ---------------------------------------------------------------------------
// Rows

CEventLogFile* CEventLogFileTable::GetRowLogFile(SInt32 row) {
    // The array comes back as a plain CArray and is NULL until SetArray has run. With 5 logs, rows
    // 0 to 4 pass the check below, while -1 and 5 give nullptr.
    CArray* logs = GetArray();
    if (!logs || row < 0 || row >= logs->GetNumItems()) return nullptr;
    // Rows count from 0 and the list from 1, so row 0 is log 1.
    return static_cast<CEventLogFileList*>(logs)->GetLog(row + 1);
}

CEventLogFile* CEventLogFileTable::GetSelectedLogFile() {
    // The search starts at the first cell, so the cell that comes back is the topmost selected
    // one.
    LongPt cell = {0, 0};
    if (!GetSelect(TRUE, &cell)) return nullptr;
    return GetRowLogFile(cell.v);
}

void CEventLogFileTable::SetSelectedLogFile(CEventLogFile* log) {
    CArray* logs = GetArray();
    if (!logs || !log) return;
    const SInt32 index = static_cast<CEventLogFileList*>(logs)->FindIndex(log);
    // Index 0 means that the log is not in the list; the current selection is then left as it is.
    // Otherwise index 3 selects row 2.
    if (index == 0) return;
    const LongPt cell = {index - 1, 0};
    SelectCell(&cell, FALSE, TRUE);
    ScrollToSelection();
}

// ---------------------------------------------------------------------------
// Drawing

void CEventLogFileTable::DrawCell(const LongPt* cell, const Rect* rect) {
    CEventLogFile* log = GetRowLogFile(cell->v);
    if (!log || !gXGraphics) return;
    Rect icon = {rect->top, rect->left, SInt16(rect->top + 16), SInt16(rect->left + 16)};
    UCheckbox::DrawIcon(&icon, kIconID, FALSE, FALSE);
    const SInt16 baseline = SInt16(rect->top + textOrigin.v);
    Str255 name;
    log->GetName(name);
    // The name is cut in the local copy only; the log keeps its full name.
    UStringGUI::ChopStringToFit(name, kNameWidth);
    gXGraphics->MoveTo(SInt16(rect->left + kNameLeft), baseline);
    gXGraphics->DrawString(name);
    Str255 times;
    log->GetRotateTimes(times);
    // The schedule starts at 19 + 80 = 99 pixels from the cell's left edge. A cell 300 pixels wide
    // leaves it 201.
    const SInt16 left = SInt16(rect->left + kNameLeft + kNameWidth);
    UStringGUI::ChopStringToFit(times, SInt16(rect->right - left));
    gXGraphics->MoveTo(left, baseline);
    gXGraphics->DrawString(times);
}

// ---------------------------------------------------------------------------
// Actions

void CEventLogFileTable::DoAdd() {
    Str255 name;
    UString::CtoPcopy("Untitled", name);
    // DuplicateName rewrites the local buffer, so the dialog below opens with the name already
    // made unique.
    if (gEventLogList->EqualNameCount(name) > 0) gEventLogList->DuplicateName(name);
    // A NULL result means that no log was added, and the selection stays where it was.
    if (CEventLogFile* log = CEventLogFileDialog::ChooseNewEventLogFile(name, 0)) SetSelectedLogFile(log);
}

void CEventLogFileTable::DoEdit() {
    CEventLogFile* log = GetSelectedLogFile();
    if (!log) return;
    // The old name is copied before the dialog opens because the dialog changes the log itself;
    // afterwards this copy is all there is to compare with.
    Str255 before;
    log->GetName(before);
    if (!CEventLogFileDialog::ChooseEventLogFile(log)) return;
    gEventLogList->UpdateEventLog(log, !UString::EqualsExactMatch(log->GetNamePtr(), before));
    // A rename can move the log to another row, so it is looked up and selected again by its
    // pointer, not by the old row.
    SetSelectedLogFile(log);
}

void CEventLogFileTable::DoRemove() {
    CEventLogFile* log = GetSelectedLogFile();
    if (!log || log->IsDefaultLogFile() || log->IsSpecialLogFile()) return;
    // Removal comes before disposal: those who follow the list get the log's pointer with the
    // broadcast and use it to find what belongs to the log, such as its window.
    gEventLogList->RemoveEventLog(log);
    log->Dispose();
}
