// The GUI's side of the bug-report facility (XBugReport.h): the
// application installs it at start and takes it away at its end.
//
// The dialog is dialog 260: the report text is ^0 and the status ^1 of its
// texts; buttons 1 log and mail, 2 log only, 3 go on, 4 quit, 8 end at
// once close it with their number, and any other item leaves it up. The
// setup's default button shows the default ring, and Return, Enter, Escape
// and "." all press it; without mail, button 1 is dimmed and takes no
// click. While it is up the mail server runs one poll before every event
// (when mailing is possible), and the rest of the program's polling
// waits: a report is made where something went wrong, and nothing of the
// program should run over it but the mail that carries it out.
//
// It never throws to the facility: a report made while the dialog is up,
// without a running loop or a window system, or when the dialog cannot be
// made, answers 3 (go on) and shows nothing; the program quitting while it
// is up answers 3 too. The beep is SysBeep; the orderly exit is the
// application's Exit.
#pragma once

#include "XBugReport.h"

class UBugReportDialog {
public:
    enum : SInt16 { kDialogID = 260 };

    static void Install();
    static void Remove();
    static SInt16 RunDialog(const unsigned char* text, const XBugReportDialogSetup* setup);
};
