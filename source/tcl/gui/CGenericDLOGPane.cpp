// A page of a generic dialog: one item list at a time.
#include "CGenericDLOGPane.h"

#include "CGenericDialog.h"
#include "XPlatform.h"

void CGenericDLOGPane::IGenericDLOGPane(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height,
                                        SInt32 left, SInt32 top) {
    IGenericDlogBorder(enclosure, supervisor, width, height, left, top, sizingSticky, sizingSticky);
    itsMargin = Rect{2, 2, 2, 2};
    itsDITLid = 0;
    wantsClicks = TRUE;
}

Boolean CGenericDLOGPane::SpecifyDITLItems(SInt16 ditlId, SInt16 idOffset) {
    auto* dialog = dynamic_cast<CGenericDialog*>(itsSupervisor);
    XAssertText(dialog, "(dlogWindow) && INSTANCEOF(dlogWindow, CGenericDialog)");
    // A field of the old page that does not validate keeps the keyboard
    // (and has said why): the page stays.
    if (gGopher != this && !BecomeGopher(TRUE)) return FALSE;
    Hide();
    RemoveAllSubpanes();
    try {
        dialog->AddDITLItemsInto(this, ditlId, idOffset);
    } catch (...) {
        Show();
        ShowAllSubpanes();
        throw;
    }
    itsDITLid = ditlId;
    Show();
    ShowAllSubpanes();
    dialog->UpdateGopher();
    Refresh();
    return TRUE;
}

void CGenericDLOGPane::RemoveAllSubpanes() {
    while (!itsSubviews.empty()) itsSubviews.back()->Dispose();
}

void CGenericDLOGPane::ShowAllSubpanes() {
    for (CView* view : itsSubviews) view->Show();
}
