// The graph commands' numbers and menu states.
#include "CGraphPaneUtil.h"

#include "CVertexPane.h"
#include "CWindow.h"
#include "UMapDialogs.h"

// Maps command numbers to the methods that do the work; unknown ones go on to the base class.
void CGraphPaneUtil::DoCommand(SInt32 theCommand) {
    switch (theCommand) {
        case cmdCycleLayout: DoCycleLayout(); break;
        case cmdHideSelection:
            // Comes before DoHide, and so before the hide task exists or any vertex changes; the
            // two show commands keep the same order.
            NotifyClean(nullptr);
            DoHide();
            break;
        case cmdShowAdjacent:
            NotifyClean(nullptr);
            DoShow();
            break;
        case cmdShowAll:
            NotifyClean(nullptr);
            DoShowAll();
            break;
        case cmdSelectAdjacent: SelectAdjacent(); break;
        case cmdInvertSelection: InvertSelection(); break;
        case cmdCleanup: DoCleanup(); break;
        // Their dialogs are the GUI's: without them the commands stay
        // disabled and do nothing.
        case cmdAlign:
            // Without an installed dialog the command ends here and is not passed to the base
            // class.
            if (auto choose = UMapDialogs::Installed().chooseAlignment) {
                // 0 means no alignment, so an axis the dialog leaves alone is not moved.
                SInt32 horizontal = 0, vertical = 0;
                if (choose(&horizontal, &vertical)) DoAlignment(horizontal, vertical);
            }
            break;
        case cmdRotate:
            if (auto choose = UMapDialogs::Installed().chooseRotate) {
                SInt16 degrees = 0;
                // A false result from the dialog drops the command before any task is made.
                if (choose(&degrees)) DoRotate(degrees);
            }
            break;
        case cmdScale:
            if (auto choose = UMapDialogs::Installed().chooseScale) {
                // Starts at 100 percent, the present size. DoScale refuses values of zero or below
                // with an error.
                SInt16 horizontal = 100, vertical = 100;
                if (choose(&horizontal, &vertical)) DoScale(horizontal, vertical);
            }
            break;
        default: CGraphEditPane::DoCommand(theCommand); break;
    }
}

void CGraphPaneUtil::UpdateMenus() {
    // The base class goes first; the code below only enables further commands and disables none.
    CGraphEditPane::UpdateMenus();
    if (!gBartender) return;
    const SInt32 selected = GetNumSelVertices();
    if (GetNumVertices() > 0) gBartender->EnableCmd(cmdInvertSelection);
    if (selected > 0) gBartender->EnableCmd(cmdSelectAdjacent);
    // Commands that change the graph need toolArrow, while the two selection commands above are
    // offered with any tool.
    if (itsTool == toolArrow) {
        if (selected > 0)
            for (SInt32 command : {cmdCleanup, cmdCycleLayout, cmdHideSelection, cmdShowAdjacent})
                gBartender->EnableCmd(command);
        // Depends on hidden vertices alone, as showing all needs no selection.
        if (GetNumHiddenVertices() > 0) gBartender->EnableCmd(cmdShowAll);
        const UMapDialogs& dialogs = UMapDialogs::Installed();
        // These need at least two selected vertices as well as an installed dialog, the same test
        // DoCommand makes before asking.
        if (selected > 1) {
            if (dialogs.chooseRotate) gBartender->EnableCmd(cmdRotate);
            if (dialogs.chooseScale) gBartender->EnableCmd(cmdScale);
            if (dialogs.chooseAlignment) gBartender->EnableCmd(cmdAlign);
        }
    }
}
