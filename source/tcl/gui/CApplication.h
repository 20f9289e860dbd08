// The root of the GUI's chain of command and the owner of the framework's
// singletons (desktop, clipboard, decorator, switchboard, menu bar).
//
// IApplication sets the framework up in ten steps, in a fixed order; Run
// runs the switchboard's main loop until Quit empties the desktop. Idle
// chores run on every idle turn (the list does not own them); urgent
// chores run once after the current event, in the order assigned (one
// assigned by another runs in the same pass), and are disposed by the
// application; a turn that throws leaves them queued. A task that reaches
// the application lives to the end of its event.
//
// Memory: a reserve block of 20480 bytes is kept for allocations that must
// not fail. There is no grow zone here: GrowMemory keeps the policy over a
// replaceable probe of the largest free block, which answers "plenty"
// unless a test installs another.
//
// Apple events of class 'aevt': 'oapp' sends New, 'odoc' opens each file
// in order, 'pdoc' also prints and closes each, 'pref' sends command 257,
// 'quit' quits; any other event is answered -1708.
#pragma once

#include "CDirectorOwner.h"
#include "CView.h"
#include "XAppleEvents.h"
#include "XEvents.h"

class CAppleEvent;
class CChore;
class CList;
class CTask;
class CView;
class CWindow;
class CDesktop;
class CClipboard;
class CDecorator;
class CSwitchboard;
class RStandardGetFile;
class XFile;

class CApplication : public CDirectorOwner {
public:
    enum : SInt32 { cMaxSleepTime = 600, kReserveSize = 20480 };
    enum : SInt16 { kFrameworkWindowKind = 1001 };
    enum : SInt32 {
        cmdQuit = 1,
        cmdNew = 2,
        cmdOpen = 3,
        cmdPrint = 9,
        cmdUndo = 16,
        cmdCut = 18,
        cmdCopy = 19,
        cmdPaste = 20,
        cmdClear = 21,
        cmdShowClipboard = 22,
        cmdPreferences = 257
    };

    virtual void IApplication(OSType creator);
    void Dispose() override;

    void Run();
    // The launch's Apple events, queued for the first wait: open
    // application, then open documents for each file argument, in order
    // (a relative path is taken from the working folder).
    static void QueueLaunchEvents(int argc, char** argv);
    void EventProcessed();
    void Idle();

    void AssignIdleChore(CChore* chore);
    void CancelIdleChore(CChore* chore);
    void AssignUrgentChore(CChore* chore);

    // Asks each window's director to quit, front first; TRUE when the
    // main loop was told to end (no window left), FALSE at the first
    // director that refused.
    Boolean RequestQuit();
    void Quit() override { RequestQuit(); }

    void DoCommand(SInt32 theCommand) override;
    void UpdateMenus() override;
    virtual void SetUpMenus();
    void DoAppleEvent(CAppleEvent* appleEvent) override;
    virtual CAppleEvent* PackageAppleEvent(const AppleEvent* event, AppleEvent* reply, SInt32 refcon,
                                           AEEventClass eventClass, AEEventID eventID);
    virtual void DoOpenOrPrintDocEvent(CAppleEvent* appleEvent);

    void Notify(CTask* task) override;
    void NotifyClean(CTask* task) override;
    void DoKeyDown(char, UInt8, EventRecord*) override {}
    void DoAutoKey(char, UInt8, EventRecord*) override {}
    void DoKeyUp(char, UInt8, EventRecord*) override {}
    void Suspend() override;
    void Resume() override;

    // Nonzero when memory was made available.
    virtual SInt32 GrowMemory(SInt32 bytesNeeded);
    virtual void MemoryShortage(SInt32 /*bytesNeeded*/) {}
    virtual void MemoryReplenished() {}
    virtual Boolean OutOfMemory(SInt32 /*bytesNeeded*/) { return FALSE; }
    void RequestMemory(Boolean canFail) { canFail_ = canFail; }
    void SetCriticalOperation(Boolean on) { criticalOperation = on; }
    Boolean GetCanFail() const { return canFail_; }
    Boolean IsReserveSpent() const { return reserveSpent; }
    typedef SInt32 (*MaxBlockProbe)();
    // Returns the previous probe; NULL puts back the one answering plenty.
    static MaxBlockProbe SetMaxBlockProbe(MaxBlockProbe probe);
    // The largest block the probe says can be had.
    static SInt32 MaxBlock();

    virtual void Exit() {}
    virtual CDirectorOwner* CreateDocument() { return nullptr; }
    virtual CDirectorOwner* OpenDocument(XFile* /*file*/) { return nullptr; }

    // 0 before Run, 1 while the main loop runs, 2 after.
    SInt32 GetRunState() const { return runState; }
    Boolean GetStartupCancel() const { return startupCancel != 0; }
    // The window of the first director (most recently activated) that has
    // a visible one.
    CWindow* GetFrontWindow();
    CTask* GetLastTask() const { return lastTask; }
    // What the Open command (3) asks with; it lists every file until the
    // program gives it its types.
    RStandardGetFile* GetFileChooser() { return itsFileChooser; }

protected:
    ~CApplication() override = default;

    virtual void MakeDesktop();
    virtual void MakeClipboard();
    virtual void MakeDecorator();
    virtual void MakeSwitchboard();
    virtual void MakeBartender();

    CList* itsIdleChores = nullptr;
    CList* itsUrgentChores = nullptr;
    SInt32 urgentChorePending = 0;
    SInt32 startupCancel = 0;
    SInt32 runState = 0;
    CTask* lastTask = nullptr;
    SInt32 reserveSize = kReserveSize;
    SInt32 normalReserveFloor = kReserveSize;
    SInt32 criticalReserveFloor = kReserveSize;
    Handle reserveBlock = nullptr;
    Boolean reserveSpent = FALSE;
    Boolean alertShown = FALSE;
    Boolean canFail_ = TRUE;
    Boolean criticalOperation = FALSE;
    // Owned; a pointer, so that this header (which Qt-using code includes)
    // stays clear of the containers that clash with Qt's keywords.
    RStandardGetFile* itsFileChooser = nullptr;

private:
    void ReplenishReserve();
};

extern CApplication* gApplication;
extern Boolean gInBackground;
