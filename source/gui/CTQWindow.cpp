// The window of a map (see CTQWindow.h).
#include "CTQWindow.h"

#include "CTQDoc.h"
#include "TCLSystem.h"

Boolean CTQWindow::OptionHeld() {
    return TCLKeyIsDown(kOptionKeyCode) || (TCLKeyIsDown(kCommandKeyCode) && TCLKeyIsDown(kShiftKeyCode));
}

void CTQWindow::GetStandardRect(Rect* r) {
    // This path returns before the director is looked at, so the standard size needs no map
    // document; the cast below gives null for any other director.
    if (OptionHeld()) {
        CWindow::GetStandardRect(r);
        return;
    }
    auto* doc = dynamic_cast<CTQDoc*>(GetDirector());
    XAssertText(doc, "(doc) && INSTANCEOF(doc, CTQDoc)");
    doc->GetOptimalWindowSize(r);
}
