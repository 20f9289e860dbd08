#include "SKSystemWindow.h"

#include "CDesktop.h"
#include "CSwitchboard.h"
#include "RCursor.h"

SKSystemWindow::SKSystemWindow() : itsDesktop(gDesktop), itsSwitchboard(gSwitchboard) {
    if (itsDesktop) {
        itsWasUsing = itsDesktop->IsUsingSystemWindow();
        itsDesktop->BeginSystemWindow(TRUE);
    }
    if (itsSwitchboard) itsSwitchboard->HoldOffIdle(TRUE);
    RCursor::SetArrowCursor();
}

SKSystemWindow::~SKSystemWindow() {
    if (itsSwitchboard) itsSwitchboard->HoldOffIdle(FALSE);
    // A question asked from inside another system window (save changes
    // while a print dialog is up) leaves the outer one marked.
    if (itsDesktop && !itsWasUsing) itsDesktop->EndSystemWindow(TRUE);
}
