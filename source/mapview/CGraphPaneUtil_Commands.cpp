// The graph commands' numbers and menu states.
#include "CGraphPaneUtil.h"

#include "CVertexPane.h"
#include "CWindow.h"

void CGraphPaneUtil::DoCommand(SInt32 theCommand) {
    switch (theCommand) {
        case cmdCycleLayout: DoCycleLayout(); break;
        case cmdHideSelection:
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
        // Their dialogs are not there yet.
        case cmdAlign:
        case cmdRotate:
        case cmdScale: break;
        default: CGraphEditPane::DoCommand(theCommand); break;
    }
}

void CGraphPaneUtil::UpdateMenus() {
    CGraphEditPane::UpdateMenus();
    if (!gBartender) return;
    const SInt32 selected = GetNumSelVertices();
    if (GetNumVertices() > 0) gBartender->EnableCmd(cmdInvertSelection);
    if (selected > 0) gBartender->EnableCmd(cmdSelectAdjacent);
    if (itsTool == toolArrow) {
        if (selected > 0)
            for (SInt32 command : {cmdCleanup, cmdCycleLayout, cmdHideSelection, cmdShowAdjacent})
                gBartender->EnableCmd(command);
        if (GetNumHiddenVertices() > 0) gBartender->EnableCmd(cmdShowAll);
    }
}
