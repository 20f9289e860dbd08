/*
 * Builds the framework's global objects, does the work around each event and takes everything down
 * again. During an event, commands and Apple events that reach the application are carried out
 * here; EventProcessed then runs the urgent chores and drops the event's task, and Idle asks the
 * chain of command and the idle chores how long the next wait may be. The memory methods share
 * reserveSpent: GrowMemory sets it when it gives up part of the reserve, UpdateMenus withholds New
 * and Open while it is set, and Idle tries to refill the reserve until it is clear.
 */
#include "CApplication.h"

#include <unistd.h>

#include <memory>

#include "CAppleEvent.h"
#include "CChore.h"
#include "CClipboard.h"
#include "CDesktop.h"
#include "CDirector.h"
#include "CList.h"
#include "CMenuBartender.h"
#include "CScrollBar.h"
#include "CSwitchboard.h"
#include "CTask.h"
#include "CView.h"
#include "CWindow.h"
#include "RCursor.h"
#include "RStandardGetFile.h"
#include "TCLSystem.h"
#include "UBugReportDialog.h"
#include "UCarbon.h"
#include "UResource.h"
#include "UStandardAlert.h"
#include "XEventSource.h"
#include "XFile.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XRegion.h"
#include "XSocketUtils.h"
#include "XString.h"

CApplication* gApplication = nullptr;
Boolean gInBackground = FALSE;

namespace {

// The largest SInt32: no request can exceed it, so GrowMemory finds no deficit and leaves the
// reserve alone.
SInt32 AnswerPlenty() { return 0x7FFFFFFF; }
CApplication::MaxBlockProbe sMaxBlock = AnswerPlenty;

// The sink is a plain function, so it finds the list through gApplication. It may be installed
// only while that application and its urgent list exist.
void QueueUrgentChore(CChore* chore) { gApplication->AssignUrgentChore(chore); }

enum : SInt16 { kMemoryStrings = 129, kUndoStrings = 128, kUndoWording = 3, kLowMemoryAlert = 1, kMenuBarID = 1 };

}  // namespace

CApplication::MaxBlockProbe CApplication::SetMaxBlockProbe(MaxBlockProbe probe) {
    MaxBlockProbe previous = sMaxBlock;
    sMaxBlock = probe ? probe : AnswerPlenty;
    return previous;
}

SInt32 CApplication::MaxBlock() { return sMaxBlock(); }

// ---------------------------------------------------------------- start-up

void CApplication::IApplication(OSType creator) {
    itsFileChooser = new RStandardGetFile;
    // 1.
    gApplication = this;
    runState = 0;
    // 2. The toolbox needs no set-up here; the cursor starts as the arrow,
    // and views count clicks and bound the cursor as the window system does.
    RCursor::SetArrowCursor();
    CView::cDoubleClickTime = GetEventSource()->GetDoubleClickTime();
    CView::SetMouseRegionProc(CDesktop::ViewMouseRegion);
    CScrollBar::MakeForScrollPanes();
    // 3. Memory: the reserve and its policy.
    reserveSize = normalReserveFloor = criticalReserveFloor = kReserveSize;
    canFail_ = TRUE;
    criticalOperation = FALSE;
    reserveSpent = FALSE;
    alertShown = FALSE;
    reserveBlock = XNewHandle(reserveSize);
    XThrowIfNULL(reserveBlock);
    // 4.
    IDirectorOwner(nullptr);
    // 5. With no application bundle, the folder of the program stands in
    // for it: the privileged helper is looked for there.
    TCLSystem::Initialize(creator);
    TCLSystem::cSignature = creator;  // the record is made once; a later application names itself
    XString programFolder(256);
    XSocketUtils::GetProgramFolder(&programFolder);
    if (programFolder.GetCStr()[0] != '\0') XSocketUtils::SetBundleFolder(programFolder.GetCStr());
    // 6.
    MakeSwitchboard();
    // 7.
    itsIdleChores = New<CList>(&CList::IList);
    itsUrgentChores = New<CList>(&CList::IList);
    urgentChorePending = 0;
    lastTask = nullptr;
    startupCancel = 0;
    gSleepTime = 0;
    gUtilRgn = NewRgn();
    // Installed only now because the sink appends to itsUrgentChores, which has to exist first.
    SetUrgentChoreSink(QueueUrgentChore);
    // 8.
    MakeDesktop();
    MakeClipboard();
    MakeDecorator();
    // 9.
    SetUpMenus();
    // 10.
    gGopher = this;
    // Reports of what went wrong inside the program show their dialog.
    UBugReportDialog::Install();
    gClicks = 0;
    // The click history is global, so it is cleared here lest an earlier application's clicks
    // count for this one.
    gLastViewHit = nullptr;
    gLastMouseUp.when = 0;
}

void CApplication::Dispose() {
    UBugReportDialog::Remove();
    delete itsFileChooser;
    itsFileChooser = nullptr;
    // Removed before the list goes, so that no chore is queued into a disposed list.
    SetUrgentChoreSink(nullptr);
    CObject::ForgetCObject(&lastTask);
    // The urgent chores belong to the application and go with their list. The idle list below is
    // dropped without its items, which stay with their owners.
    if (itsUrgentChores) itsUrgentChores->DisposeItems();
    CObject::ForgetCObject(&itsUrgentChores);
    CObject::ForgetCObject(&itsIdleChores);
    XForgetHandle(&reserveBlock);
    if (gUtilRgn) DisposeRgn(gUtilRgn);
    gUtilRgn = nullptr;
    if (gGopher == this) gGopher = nullptr;
    // The directors go while the desktop, clipboard and switchboard still exist, as closing may
    // need them. After this call only globals are touched, no member of this object.
    CDirectorOwner::Dispose();
    CObject::ForgetCObject(&gDecorator);
    CObject::ForgetCObject(&gClipboard);
    CObject::ForgetCObject(&gDesktop);
    delete gBartender;
    gBartender = nullptr;
    CObject::ForgetCObject(&gSwitchboard);
    if (gApplication == this) gApplication = nullptr;
}

void CApplication::MakeSwitchboard() {
    gSwitchboard = New<CSwitchboard>(&CSwitchboard::ISwitchboard);
}

void CApplication::MakeDesktop() { gDesktop = New<CDesktop>(&CDesktop::IDesktop, this); }

void CApplication::MakeClipboard() {
    gClipboard = New<CClipboard>(&CClipboard::IClipboard, static_cast<CDirectorOwner*>(this), Boolean(TRUE));
}

void CApplication::MakeDecorator() { gDecorator = New<CDecorator>(&CDecorator::IDecorator); }

void CApplication::MakeBartender() {
    // The unique_ptr frees the bartender if IBartender throws, and gBartender is set only once the
    // menu bar is complete.
    auto bartender = std::make_unique<CMenuBartender>();
    bartender->IBartender(kMenuBarID);
    gBartender = bartender.release();
}

void CApplication::SetUpMenus() {
    MakeBartender();
    // Where the platform's application menu holds Quit and Preferences, the
    // program's own menus give them up; here it has none, so they stay.
    if (TCLSystem::GetSystemVersion() >= 0x1000 && TCLSystem::HasApplicationMenu()) {
        gBartender->RemoveMenuCmd(cmdQuit);
        gBartender->RemoveMenuCmd(cmdPreferences);
    }
    gBartender->SetDimOption(1, 0);
}

// ---------------------------------------------------------------- the loop

void CApplication::Run() {
    // Looked for before the flush, which would throw the user's cancel keystroke away with the
    // other waiting events.
    startupCancel = UCarbon::CheckEventQueueForUserCancel();
    GetEventSource()->Queue().Flush(everyEvent & ~EventMaskOf(diskEvt));
    runState = 1;
    gSwitchboard->MainEventLoop();
    // Reached only when the loop returns; an exception that leaves it keeps the state at 1.
    runState = 2;
}

void CApplication::QueueLaunchEvents(int argc, char** argv) {
    XEventSource* source = GetEventSource();
    source->PostAtLaunch(EventRecord{kHighLevelEvent, kCoreEventClass, 0, Point{0, 0}, 0},
                         std::make_shared<AppleEvent>(XAEMakeEvent(kCoreEventClass, kAEOpenApplication)));
    char folder[4096];
    std::string cwd = getcwd(folder, sizeof folder) ? folder : "/";
    for (int i = 1; i < argc; ++i) {
        std::string path = argv[i];
        if (path.empty()) continue;
        // In the folder /home/u the argument "a.txt" becomes "/home/u/a.txt". When the working
        // folder can't be read, the root takes its place.
        if (path[0] != '/') path = cwd + "/" + path;
        AppleEvent odoc = XAEMakeEvent(kCoreEventClass, kAEOpenDocuments);
        XAEPutParam(&odoc, keyDirectObject, XAEMakeList({XAEMakeFilePath(path)}));
        source->PostAtLaunch(EventRecord{kHighLevelEvent, kCoreEventClass, 0, Point{0, 0}, 0},
                             std::make_shared<AppleEvent>(std::move(odoc)));
    }
}

void CApplication::EventProcessed() {
    // A critical operation lasts for one event at most; a handler that needs it has to set it
    // again.
    criticalOperation = FALSE;
    if (urgentChorePending) {
        // Chores may assign more chores: the count is read again each time.
        for (SInt32 i = 1; i <= itsUrgentChores->GetNumItems(); ++i) {
            // Perform wants a place for a sleep time, but an urgent chore runs once, so its answer
            // is not used.
            SInt32 ignored = 0x7FFFFFFF;
            static_cast<CChore*>(itsUrgentChores->NthItem(i))->Perform(&ignored);
        }
        itsUrgentChores->DisposeItems();
        urgentChorePending = 0;
    }
    CView::ForceNextPrepare();
    // Last, so that the task is still there while the urgent chores run.
    CObject::ForgetCObject(&lastTask);
}

void CApplication::Idle() {
    if (reserveSpent) ReplenishReserve();
    SInt32 sleep = cMaxSleepTime;
    for (CBureaucrat* b = gGopher; b; b = b->GetSupervisor()) {
        // Preset to the largest value, so that a bureaucrat that writes nothing does not shorten
        // the sleep. If one answers 60 and an idle chore below answers 30, gSleepTime becomes 30;
        // with no answers it is cMaxSleepTime.
        SInt32 value = 0x7FFFFFFF;
        b->Dawdle(&value);
        sleep = std::min(sleep, value);
    }
    // The count is read again on each pass, so a chore that cancels itself can't send the index
    // past the end of the list.
    for (SInt32 i = 1; i <= itsIdleChores->GetNumItems(); ++i) {
        SInt32 value = 0x7FFFFFFF;
        static_cast<CChore*>(itsIdleChores->NthItem(i))->Perform(&value);
        sleep = std::min(sleep, value);
    }
    gSleepTime = sleep;
}

void CApplication::ReplenishReserve() {
    // The 2048 bytes on top keep the refill from taking the last free block: with a reserve of
    // 20480 the probe must answer more than 22528.
    if (sMaxBlock() > reserveSize + 2048) {
        XForgetHandle(&reserveBlock);
        reserveBlock = XNewHandle(reserveSize);
        // A throw here leaves reserveSpent set, so the next idle turn tries again.
        XThrowIfNULL(reserveBlock);
        reserveSpent = FALSE;
        alertShown = FALSE;
        MemoryReplenished();
    } else if (!alertShown) {
        Str255 text;
        UResource::GetIndString(text, kMemoryStrings, 1);
        UStandardAlert::SetAlertStrings(text);
        UStandardAlert::CustomAlert(kLowMemoryAlert);
        // One alert for each shortage: the flag is cleared only when the reserve has been
        // refilled.
        alertShown = TRUE;
    }
}

// ---------------------------------------------------------------- chores and tasks

void CApplication::AssignIdleChore(CChore* chore) {
    itsIdleChores->Append(chore);
    // The current sleep time was worked out without this chore, so it is dropped to give the chore
    // an early first turn.
    gSleepTime = 0;
}

// A director going with the application may cancel after the list went.
void CApplication::CancelIdleChore(CChore* chore) {
    if (itsIdleChores) itsIdleChores->Remove(chore);
}

void CApplication::AssignUrgentChore(CChore* chore) {
    itsUrgentChores->Append(chore);
    urgentChorePending = 1;
}

void CApplication::Notify(CTask* task) {
    // The application takes the task over and holds one at a time, disposing the one before. The
    // same task may be reported twice, and must not be disposed then.
    if (lastTask != task) CObject::ForgetCObject(&lastTask);
    lastTask = task;
}

void CApplication::NotifyClean(CTask* task) { Notify(task); }

// ---------------------------------------------------------------- quitting, suspend and resume

CWindow* CApplication::GetFrontWindow() {
    if (!itsDirectors) return nullptr;
    for (SInt32 i = 1; i <= itsDirectors->GetNumItems(); ++i) {
        CWindow* w = static_cast<CDirector*>(itsDirectors->NthItem(i))->GetWindow();
        if (w && w->IsVisible()) return w;
    }
    return nullptr;
}

// Works from the top window down, asking the desktop anew after each close, since one director may
// take several windows with it. When a director refuses, those closed before it stay closed.
Boolean CApplication::RequestQuit() {
    CWindow* window = gDesktop ? gDesktop->GetTopWindow() : nullptr;
    while (window) {
        CDirectorOwner* director = window->GetDirector();
        if (!director || !director->Close(TRUE)) return FALSE;
        CWindow* lastWindow = window;
        window = gDesktop->GetTopWindow();
        // A director that agreed but left its window on top would keep this loop going forever.
        // The old pointer is only compared, as its window may be gone.
        XAssert(window != lastWindow);
    }
    gSwitchboard->QuitMainEventLoop();
    return TRUE;
}

void CApplication::Suspend() {
    if (gInBackground) return;
    CDirectorOwner::Suspend();
    gInBackground = TRUE;
    // Makes the application itself the gopher, so that while in the background commands start here
    // and not in a document.
    BecomeGopher(TRUE);
}

void CApplication::Resume() {
    // Done even when the application was not suspended, so it has to stay above the test.
    CView::ForceNextPrepare();
    if (!gInBackground) return;
    gInBackground = FALSE;
    CDirectorOwner::Resume();
}

// ---------------------------------------------------------------- commands

void CApplication::DoCommand(SInt32 theCommand) {
    switch (theCommand) {
        case cmdQuit:
            RequestQuit();
            break;
        case cmdNew:
            RCursor::SetWatchCursor();
            CreateDocument();
            break;
        case cmdShowClipboard:
            if (gClipboard) gClipboard->ShowClipboardWindow();
            break;
        case cmdOpen: {
            XFile file;
            // The watch cursor waits until a file has been chosen; a dialog the user cancels
            // changes nothing.
            if (itsFileChooser && itsFileChooser->ChooseFile(&file)) {
                RCursor::SetWatchCursor();
                OpenDocument(&file);
            }
            break;
        }
        default:
            // The edit commands go to the system only on the old
            // platform, and a desk accessory (negative commands of menu
            // 1) does not exist here.
            break;
    }
}

void CApplication::UpdateMenus() {
    if (!gBartender) return;
    Boolean modal = gDesktop && gDesktop->GetTopWindow() && gDesktop->IsTopWindowModal();
    gBartender->EnableCmd(cmdQuit);
    if (gInBackground) {
        // Among these are Undo (16) and Cut, Copy, Paste and Clear (18 to 21), enabled in the
        // background whether or not a modal window is on top.
        for (SInt32 c : {4, 16, 18, 19, 20, 21}) gBartender->EnableCmd(c);
    } else if (!modal) {
        gBartender->EnableCmd(cmdShowClipboard);
    }
    // Opening a document takes memory, so both commands stay off until ReplenishReserve has
    // refilled the reserve.
    if (!reserveSpent && !modal) {
        gBartender->EnableCmd(cmdNew);
        gBartender->EnableCmd(cmdOpen);
    }
    Str255 undo;
    UResource::GetIndString(undo, kUndoStrings, kUndoWording);
    gBartender->SetCmdText(cmdUndo, undo);
}

// ---------------------------------------------------------------- Apple events

CAppleEvent* CApplication::PackageAppleEvent(const AppleEvent* event, AppleEvent* reply, SInt32 refcon,
                                             AEEventClass eventClass, AEEventID eventID) {
    return New<CAppleEvent>(&CAppleEvent::IAppleEvent, event, reply, refcon, eventClass, eventID);
}

void CApplication::DoAppleEvent(CAppleEvent* appleEvent) {
    if (appleEvent->GetEventClass() != kCoreEventClass) {
        appleEvent->SetErrorResult(errAEEventNotHandled);
        return;
    }
    switch (appleEvent->GetEventID()) {
        case kAEOpenApplication:
            // Sent to the gopher and not handled here, so that anything lower in the chain can
            // take the command first. An event with an unread required parameter starts nothing.
            if (appleEvent->GotRequiredParams() && gGopher) gGopher->DoCommand(cmdNew);
            break;
        case kAEOpenDocuments:
            DoOpenOrPrintDocEvent(appleEvent);
            break;
        case kAEPrintDocuments:
            // Asked before a file is opened, so a refusal leaves no document behind.
            if (OSErr err = appleEvent->RequestInteraction(0x7FFFFFFF)) {
                appleEvent->SetErrorResult(err);
                return;
            }
            DoOpenOrPrintDocEvent(appleEvent);
            break;
        case kAEShowPreferences:
            if (appleEvent->GotRequiredParams() && gGopher) gGopher->DoCommand(cmdPreferences);
            appleEvent->SetErrorResult(0);
            break;
        case kAEQuitApplication:
            if (appleEvent->GotRequiredParams()) RequestQuit();
            // The sender gets 0 even when a director refused to close and the program goes on
            // running.
            appleEvent->SetErrorResult(0);
            break;
        default:
            appleEvent->SetErrorResult(errAEEventNotHandled);
            break;
    }
}

void CApplication::DoOpenOrPrintDocEvent(CAppleEvent* appleEvent) {
    RCursor::SetWatchCursor();
    // Reading the direct object comes before GotRequiredParams because, until it is read, it
    // counts as a missed parameter and the event would be dropped.
    auto files = appleEvent->ExtractFileList(keyDirectObject);
    if (!appleEvent->GotRequiredParams()) return;
    Boolean printing = appleEvent->GetEventID() == kAEPrintDocuments;
    for (auto& file : files) {
        OpenDocument(file.get());
        if (printing) {
            // Lets the new document's window draw before Print and Close are sent. Both go to the
            // current gopher, so OpenDocument has to leave the new document in the chain of
            // command; the gopher is tested again because Print may change it.
            if (gDesktop) gDesktop->UpdateWindows();
            if (gGopher) gGopher->DoCommand(cmdPrint);
            if (gGopher) gGopher->DoCommand(kCmdClose);
        }
    }
}

// ---------------------------------------------------------------- memory

SInt32 CApplication::GrowMemory(SInt32 bytesNeeded) {
    // Runs before the probe is asked, so that whatever an override frees already counts.
    MemoryShortage(bytesNeeded);
    SInt32 deficit = bytesNeeded - sMaxBlock();
    if (deficit <= 0) return 1;
    Boolean found = FALSE;
    if (reserveBlock) {
        SInt32 newSize = XGetHandleSize(reserveBlock) - deficit;
        // With the floors at the full reserve size, a deficit of even one byte puts newSize below
        // them. A request that may fail then leaves the reserve whole, unless a subclass has
        // lowered a floor.
        SInt32 floor = criticalOperation ? criticalReserveFloor : normalReserveFloor;
        if (newSize >= floor) {
            XResizeHandle(reserveBlock, newSize);
            found = TRUE;
        } else if (!canFail_) {
            // The request must not fail, so the floor is ignored. Say 30000 bytes are needed and
            // the probe answers 25000: the deficit is 5000, a full reserve would keep 15480, and
            // it is cut to 2048. The next such deficit gives 2048 - 5000, below zero, and the
            // block is freed.
            if (newSize > 2047)
                XResizeHandle(reserveBlock, 2048);
            else
                XForgetHandle(&reserveBlock);
            found = TRUE;
        }
    }
    if (found) {
        // Brings the next idle turn forward, where ReplenishReserve tries to get the memory back.
        gSleepTime = 0;
        reserveSpent = TRUE;
        return 1;
    }
    // A request that must not fail gets here only when the reserve block is already gone;
    // OutOfMemory then decides the answer.
    return !canFail_ ? SInt32(OutOfMemory(bytesNeeded)) : 0;
}
