// The window of a map (see CTQWindow.h).
#include "CTQWindow.h"

#include "CTQDoc.h"
#include "XKeyTable.h"

Boolean CTQWindow::OptionHeld() {
    return XKeyIsDown(kOptionKeyCode) || (XKeyIsDown(kCommandKeyCode) && XKeyIsDown(kShiftKeyCode));
}

void CTQWindow::GetStandardRect(Rect* r) {
    if (OptionHeld()) {
        CWindow::GetStandardRect(r);
        return;
    }
    auto* doc = dynamic_cast<CTQDoc*>(GetDirector());
    XAssertText(doc, "(doc) && INSTANCEOF(doc, CTQDoc)");
    doc->GetOptimalWindowSize(r);
}
