// The bug-report facility of the GUI application: the report goes to the
// debug output, then a modal dialog lets the user log it to a file on the
// desktop, log and mail it, go on, quit, or end the program at once.
//
// Install XDialogBugReport with XSetBugReportHandler to use it; the daemon
// keeps its own form (XDaemonBugReport). Nothing here throws to its caller:
// missing preferences, a missing desktop, file errors and mail problems
// only shorten what is done.
//
// Preferences read (none while gPrefsReader is NULL): 1501 the log file's name
// on the desktop, 1502 the address reports are mailed to, 1503 low-level
// debugger commands, 1504 mailing allowed, 1505 debugger log allowed.
#pragma once

#include "UFile.h"
#include "XStackwalk.h"
#include "XTypes.h"

// Writes each line of a walk at an open file's current position.
class MyFSWriter : public XStackwalkWriter {
public:
    explicit MyFSWriter(SInt32 fileRef) : itsFileRef(fileRef) {}
    void Write(const unsigned char* line) override;

private:
    SInt32 itsFileRef;
};

// How the dialog starts: its default button (1 log and mail, 2 log only),
// whether button 1 can be pressed, and the status text (may be empty).
struct XBugReportDialogSetup {
    SInt16 defaultButton;
    Boolean mailEnabled;
    Str255 status;
};

// What the GUI supplies; any member may be NULL. runDialog shows the
// dialog for the report text, calls PollBugReportMail on every event, lets
// Return, Enter, Escape and "." press the default button, and returns the
// item that closed it: 1 log and mail, 2 log only, 3 go on, 4 quit, 8 end
// at once. Without it the dialog cannot be shown and nothing more happens.
struct XBugReportUI {
    SInt16 (*runDialog)(const unsigned char* text, const XBugReportDialogSetup* setup);
    void (*beep)();
    // The application's orderly exit, before the process ends on request.
    void (*exitApplication)();
};
void XSetBugReportUI(const XBugReportUI* ui);

// The handler: a time stamp and the text to the debug output, then the
// dialog.
void XDialogBugReport(const unsigned char* text);
void DoBugReport(const unsigned char* text);
void GetBugReportDialogSetup(XBugReportDialogSetup* setup);
// One turn of the mail server while the dialog is up, when mailing is
// possible.
void PollBugReportMail();

void LogOnly(const unsigned char* text);
// Logs, then mails what was logged (the report text alone when nothing
// was logged); beeps instead when mailing is not allowed.
void LogAndEmail(const unsigned char* text);
// Appends the text, a carriage return and a walk of at most 20 frames to
// the log file, creating it when missing. The offset at which the report
// begins, or -1 (no log file, or it cannot be written).
SInt32 LogBugReportToFile(const unsigned char* text, FSSpec* file);
// The log file's record: preference 1501 on the desktop. False when the
// name is empty or no record can be made.
Boolean GetBugReportLogFileFSSpec(FSSpec* file);
// A new handle with the file's bytes from `offset` to its end, or NULL.
Handle GetDebugLogDataFromFile(FSSpec* file, SInt32 offset);
// Mails `body` (without one, the subject text) under `subject` to the
// address of preference 1502, when mailing is possible and allowed.
void DoEmailBugReport(const unsigned char* subject, Handle body);
// The mail server exists and is configured with a server and a sender,
// the report is not made from inside mail code, and preference 1502 is
// set; copies the address when `address` is given.
Boolean IsEmailSystemPresent(unsigned char* address);
Boolean IsEmailAllowed();
Boolean IsMacsBugAllowed();
// Preference 1503 with ";" appended when missing; false when empty.
Boolean GetMacsBugCommands(unsigned char* commands);
[[noreturn]] void AbortThisApp();
[[noreturn]] void EnterDebuggerNow();
