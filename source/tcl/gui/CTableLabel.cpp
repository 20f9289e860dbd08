/*
 * Splits clicks on a column title between the inherited command button and a column drag.
 * ClickDrags decides from the modifiers of the click, while AdjustCursor applies the same rule to
 * the keys held at that moment, so the two must be changed together.
 */
#include "CTableLabel.h"

#include "CListTable.h"
#include "RCursor.h"
#include "TCLSystem.h"
#include "XEvents.h"

void CTableLabel::SetTableInfo(CListTable* table, SInt16 col) {
    itsTable = table;
    itsColNum = col;
}

Boolean CTableLabel::ClickDrags(SInt16 modifiers) const {
    if (itsCommand == 0 || (modifiers & optionKey)) return TRUE;
    return (modifiers & cmdKey) && (modifiers & shiftKey);
}

void CTableLabel::DoClick(Point where, SInt16 modifiers, UInt32 when) {
    // Checked even for clicks that only send a command, so SetTableInfo must come first.
    XAssertText(itsTable != nullptr, "itsTable != NULL");
    if (!ClickDrags(modifiers)) {
        CLabelPane::DoClick(where, modifiers, when);
        return;
    }
    Point window;
    LongPt frame;
    QDToFrame(where, &frame);
    FrameToWind(&frame, &window);
    itsTable->DragColStart(itsColNum, window);
}

void CTableLabel::AdjustCursor(Point where, RgnHandle mouseRgn) {
    const Boolean option = TCLKeyIsDown(kOptionKeyCode);
    const Boolean ctrlShift = TCLKeyIsDown(kCommandKeyCode) && TCLKeyIsDown(kShiftKeyCode);
    if (itsCommand == 0 || option || ctrlShift)
        RCursor::SetCursorID(RCursor::kDragArrowID);
    else
        CLabelPane::AdjustCursor(where, mouseRgn);
}
