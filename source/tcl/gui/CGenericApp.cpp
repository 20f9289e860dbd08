/*
 * Keeps the Window menu in step with the open documents and other windows, carries out the
 * application's commands, and makes documents and named objects. The menu holds its fixed items,
 * then the documents sorted by name, then a divider when both groups exist, then the other windows
 * in the order they were added. Item numbers are computed from fixedCount and the list positions,
 * so a list and the menu must change together. Changes to the document list also raise
 * itsDocumentChanges, which tells Poll that its kept copy is out of date.
 */
#include "CGenericApp.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "CAddressText.h"
#include "CAppleEvent.h"
#include "CDesktop.h"
#include "CDirector.h"
#include "CGenericChore.h"
#include "CGenericDoc.h"
#include "CList.h"
#include "CMultiLineDialogText.h"
#include "CPathNameText.h"
#include "CScrollPane.h"
#include "CTerminalApp.h"
#include "CWindow.h"
#include "UCarbon.h"
#include "UResource.h"
#include "UString.h"
#include "XApplicationFlags.h"
#include "XCanvasWindow.h"
#include "XKeyTable.h"
#include "XLauncher.h"
#include "XMenus.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XSocketUtils.h"
#include "XString.h"

namespace {

enum : SInt32 { cmdSave = 5 };
enum : UInt8 { kChangedMark = kMenuDiamondMark };
enum : UInt8 { kKeyZ = 6, kKeyOption = 58 };
enum : UInt16 { kShowDebugModifiers = cmdKey | shiftKey | optionKey };
constexpr AEEventID kAEReopenApplication = FourCC("rapp");

std::map<std::string, CGenericApp::Allocator>& Registry() {
    // Built on first use, so a class can be registered from another file's static initialiser
    // whatever order those run in.
    static std::map<std::string, CGenericApp::Allocator> registry = [] {
        std::map<std::string, CGenericApp::Allocator> r;
        r["CScrollPane"] = &CScrollPane::Constructor;
        // The bordered form is drawn by its enclosure: a plain scroll pane.
        r["CBorderedScrollPane"] = &CScrollPane::Constructor;
        // The dialog fields a dialog description may name; each is made
        // with its members constructed and nothing initialised.
        r["CAddressText"] = []() -> CObject* { return new CAddressText; };
        r["CPathNameText"] = []() -> CObject* { return new CPathNameText; };
        r["CMultiLineDialogText"] = []() -> CObject* { return new CMultiLineDialogText; };
        return r;
    }();
    return registry;
}

// A result that is not null also proves gBartender is set, which is why callers go on to use it
// without another test.
MenuHandle WindowMenu() { return gBartender ? gBartender->FindMacMenu(CGenericApp::kWindowMenuID) : nullptr; }

std::string NameOf(CDirector* doc) {
    // The name comes as a Pascal string: the first byte is the length and the text follows it.
    Str255 name;
    doc->GetName(name);
    return std::string(reinterpret_cast<const char*>(name) + 1, name[0]);
}

// A window's title is its canvas's (the canvas whose reference names it).
std::string TitleOf(CWindow* window) {
    // Cut to 255 bytes because the title goes into Pascal strings, whose length is one byte. A
    // window without a canvas gives an empty title.
    for (XCanvasWindow* canvas : XCanvasWindow::AllWindows())
        if (canvas->GetRefCon() == window) return canvas->GetTitle().substr(0, 255);
    return std::string();
}

void InsertItem(MenuHandle menu, const std::string& text, SInt16 afterItem) {
    // Builds a Pascal string, so the text may be at most 255 bytes; names and titles from NameOf
    // and TitleOf keep to that. The new item becomes number afterItem + 1.
    std::vector<unsigned char> p(text.size() + 1);
    p[0] = UInt8(text.size());
    memcpy(p.data() + 1, text.data(), text.size());
    UCarbon::InsertMenuItemText(menu, p.data(), afterItem);
}

std::string ProcessID() { return std::to_string(getpid()); }

void RunInTerminal(const std::vector<std::string>& argv) {
    CTerminalApp* terminal = New<CTerminalApp>(&CTerminalApp::ITerminalApp);
    // The helper object serves this one call and is disposed whether or not the command can be
    // run.
    try {
        terminal->ExecuteCommand(argv);
    } catch (...) {
        CObject::ForgetCObject(&terminal);
        throw;
    }
    CObject::ForgetCObject(&terminal);
}

}  // namespace

// ---------------------------------------------------------------- set-up

void CGenericApp::IGenericApp(OSType creator, SInt32 choreSleep) {
    // SetUpMenus disposes whatever these two point at, so they must be null before it can run.
    itsDocuments = nullptr;
    itsWindows = nullptr;
    fixedCount = 0;
    IApplication(creator);
    gInBackground = InBackground();
    // A negative sleep means no idle chore at all, and 0 is raised to 1.
    if (choreSleep >= 0) {
        itsChore = New<CGenericChore>(&CGenericChore::IGenericChore, choreSleep > 0 ? choreSleep : SInt32(1));
        AssignIdleChore(itsChore);
    }
}

Boolean CGenericApp::InBackground() { return XCanvasWindow::ProgramInBackground(); }

void CGenericApp::Dispose() {
    // The directors leave the lists as the application disposes them.
    CObject::ForgetCObject(&itsDocuments);
    // Makes a copy held by Poll stale, as the list it was made from is gone.
    ++itsDocumentChanges;
    CObject::ForgetCObject(&itsWindows);
    // The chore is taken off the idle queue before it is disposed, so the application is not left
    // with a pointer to it.
    if (itsChore) CancelIdleChore(itsChore);
    CObject::ForgetCObject(&itsChore);
    CApplication::Dispose();
}

void CGenericApp::SetUpMenus() {
    CApplication::SetUpMenus();
    // The menu starts afresh with only its fixed items, so both lists and the divider flag start
    // empty with it.
    CObject::ForgetCObject(&itsDocuments);
    ++itsDocumentChanges;
    CObject::ForgetCObject(&itsWindows);
    hasDivider = FALSE;
    if (!WindowMenu()) return;
    gBartender->SetDimOption(kWindowMenuID, 1);
    gBartender->SetUnchecking(kWindowMenuID, TRUE);
    // The window manager zooms from the title bar.
    gBartender->RemoveMenuCmd(cmdZoom);
    // Counted after Zoom is removed and before any document or window is added. Every later item
    // number builds on this, so a fixed item added or removed afterwards would shift them all.
    fixedCount = gBartender->CountMenuItems(kWindowMenuID);
}

// ---------------------------------------------------------------- menus and commands

void CGenericApp::UpdateMenus() {
    CApplication::UpdateMenus();
    UpdateWindowMenu();
    UpdateDebugMenu();
    // Option-Save reaches the documents' Save All.
    if (XKeyIsDown(kKeyOption)) gBartender->EnableCmd(cmdSave);
}

void CGenericApp::UpdateWindowMenu() {
    CWindow* top = gDesktop ? gDesktop->GetTopWindow() : nullptr;
    // Behind a modal window nothing here is enabled, and the marks for changed documents are not
    // set either.
    if (!gBartender || !top || gDesktop->IsTopWindowModal()) return;
    if (gDesktop->CanSendToBack()) gBartender->EnableCmd(cmdSendToBack);
    gBartender->EnableCmd(cmdBringAllToFront);
    if (top->HasZoomBox()) gBartender->EnableCmd(cmdZoom);
    if (top->IsCollapsable() && !top->IsCollapsed()) gBartender->EnableCmd(cmdMinimize);
    CheckWindowItems();
}

void CGenericApp::CheckWindowItems() {
    if (!gBartender || !WindowMenu()) return;
    // An item is addressed as a negative command, with the menu ID in the high 16 bits and the
    // item number in the low 16. With 6 fixed items, document 2 is item 8. Marks are only set
    // here; SetUpMenus turned on unchecking for this menu.
    for (SInt32 i = 1; i <= GetNumDocuments(); ++i) {
        auto* doc = dynamic_cast<CDocument*>(NthDocument(i));
        if (doc && doc->GetChanged())
            gBartender->OtherMarkCmd(-(SInt32(kWindowMenuID) * 65536 + fixedCount + i), kChangedMark);
    }
}

void CGenericApp::UpdateDebugMenu() {
    if (!gBartender) return;
    gBartender->CheckMarkCmd(cmdDebugFlag, (gDebugFlags & 1) != 0);
    // The two process commands need outside programs and are dimmed when these are not installed.
    if (XLauncher::FindProgram("gdb").empty()) gBartender->DisableCmd(cmdSampleProcess);
    if (XLauncher::FindProgram("pmap").empty()) gBartender->DisableCmd(cmdVMMapProcess);
}

void CGenericApp::DoCommand(SInt32 theCommand) {
    // Undoes the encoding used in CheckWindowItems. Were the menu ID 3 and the item 8, the command
    // would be -196616; negated, its high half is 3 and its low half 8. The negation is done
    // unsigned because the smallest SInt32 has no positive counterpart.
    if (theCommand < 0 && (UInt32(0) - UInt32(theCommand)) >> 16 == UInt32(kWindowMenuID)) {
        HandleWindowMenuItem(SInt16((UInt32(0) - UInt32(theCommand)) & 0xFFFF));
        return;
    }
    switch (theCommand) {
        case cmdAbout: DoAbout(); break;
        case cmdHideDebug: DoHideDebug(); break;
        case cmdPrintMemory: PrintMemory(); break;
        case cmdPrintChainOfCmd: PrintChainOfCmd(); break;
        // Flips the same bit that UpdateDebugMenu shows as a check mark.
        case cmdDebugFlag: gDebugFlags ^= 1; break;
        case cmdDebugger: {
            // Without a tracer SIGTRAP would end the program.
            std::ifstream status("/proc/self/status");
            std::stringstream text;
            text << status.rdbuf();
            if (IsTracedStatus(text.str())) raise(SIGTRAP);
            break;
        }
        case cmdSampleProcess: DoSampleProcess(300); break;
        case cmdVMMapProcess: DoVMMapProcess(); break;
        case cmdTest2: {
            XString folder(256);
            XSocketUtils::GetProgramFolder(&folder);
            struct statvfs fs;
            if (gDebug && statvfs(folder.GetCStr()[0] ? folder.GetCStr() : "/", &fs) == 0)
                gDebug->Printf("%lu MB free, %lu MB total\r", SInt32(UInt64(fs.f_bavail) * fs.f_frsize / 1048576),
                               SInt32(UInt64(fs.f_blocks) * fs.f_frsize / 1048576));
            break;
        }
        case cmdTest1:
        case cmdTest3:
        case cmdTest4: break;
        case cmdHelp: DoHelp(); break;
        case cmdCloseAll: DoCloseAll(); break;
        case cmdSaveAll: DoSaveAll(); break;
        case cmdZoom:
            if (gDesktop) gDesktop->ZoomTopWindow();
            break;
        case cmdSendToBack:
            if (gDesktop) gDesktop->SendToBack();
            break;
        case cmdMinimize:
            if (gDesktop) gDesktop->CollapseTopWindow();
            break;
        case cmdBringAllToFront:
            if (gDesktop) gDesktop->BringAllToFront();
            break;
        default: CApplication::DoCommand(theCommand); break;
    }
}

void CGenericApp::DoKeyDown(char theChar, UInt8 keyCode, EventRecord* event) {
    // All three modifiers must be down, but the mask lets others, such as caps lock, be down as
    // well. The key code is compared rather than the character, which Option can change.
    if (keyCode == kKeyZ && (event->modifiers & kShowDebugModifiers) == kShowDebugModifiers)
        DoShowDebug();
    else if (keyCode == kVKHelp && !(gDesktop && gDesktop->GetTopWindow() && gDesktop->IsTopWindowModal()))
        DoHelp();
    else
        CApplication::DoKeyDown(theChar, keyCode, event);
}

void CGenericApp::DoAppleEvent(CAppleEvent* appleEvent) {
    if (appleEvent->GetEventClass() == kCoreEventClass && appleEvent->GetEventID() == kAEReopenApplication) {
        // Only an application without documents gets a new one, and the command goes to the gopher
        // so the chain of command decides. The event ends here in either case.
        if (appleEvent->GotRequiredParams() && GetNumDocuments() == 0 && gGopher) gGopher->DoCommand(cmdNew);
        return;
    }
    CApplication::DoAppleEvent(appleEvent);
}

void CGenericApp::DoCloseAll() {
    if (!itsDirectors) return;
    // A closing director leaves the list: walk a copy.
    std::vector<CDirector*> directors;
    for (SInt32 i = 1; i <= itsDirectors->GetNumItems(); ++i)
        directors.push_back(static_cast<CDirector*>(itsDirectors->NthItem(i)));
    // The first director that refuses to close ends the walk, and those after it stay open.
    for (CDirector* director : directors)
        if (!director->Close(FALSE)) break;
}

void CGenericApp::DoSaveAll() {
    // A save may rename a document, which moves it in the list: walk a copy.
    for (CDirector* director : DocumentsNow())
        if (auto* doc = dynamic_cast<CDocument*>(director); doc && doc->GetChanged()) doc->DoSave();
}

// A document's poll may close documents: it walks a copy of the list.
// The copy (with each director's cast, which costs more than a quiet
// document's poll) is kept for the next turn, this runs on every idle
// turn, and made again after the list has changed; a poll inside a poll
// makes one of its own.
void CGenericApp::Poll() {
    std::vector<CGenericDoc*> docs;
    // The kept copy is good only while its change number matches the list's; otherwise the
    // documents are gathered again.
    if (itsPolledHeld && itsPolledFor == itsDocumentChanges) {
        docs = std::move(itsPolled);
    } else {
        for (SInt32 i = 1; i <= GetNumDocuments(); ++i)
            if (auto* doc = dynamic_cast<CGenericDoc*>(NthDocument(i))) docs.push_back(doc);
    }
    // The kept vector may just have been moved out, so it is marked as not held before any
    // document is polled. A nested Poll then gathers its own.
    itsPolledHeld = FALSE;
    const UInt32 changes = itsDocumentChanges;
    for (CGenericDoc* doc : docs) doc->Poll();
    // The list changed during the polling, so this copy may name documents that are gone and is
    // dropped.
    if (itsDocumentChanges != changes) return;
    itsPolled = std::move(docs);
    itsPolledFor = changes;
    itsPolledHeld = TRUE;
}

void CGenericApp::LoadResourceMenu(SInt16 menuID, ResType resType) {
    MenuHandle menu = gBartender ? gBartender->FindMacMenu(menuID) : nullptr;
    // This also covers gBartender, since the menu can only be found through it.
    XAssertText(menu, "macMenu != NULL");
    // The lambda captures nothing, as a plain function pointer requires, so the menu travels in
    // refCon. Resources without a name are passed over.
    UResource::DoForAppResources1(
        resType,
        [](Handle h, void* refCon) {
            Str255 name;
            if (UResource::LookupResourceName(h, name) == 0 && name[0] > 0)
                UCarbon::AppendMenuItemText(static_cast<MenuHandle>(refCon), name);
        },
        menu);
    gBartender->SetDimOption(menuID, 0);
    gBartender->SetUnchecking(menuID, TRUE);
}

// ---------------------------------------------------------------- documents

SInt32 CGenericApp::GetNumDocuments() const { return itsDocuments ? itsDocuments->GetNumItems() : 0; }

CDirector* CGenericApp::NthDocument(SInt32 n) const {
    // Positions are 1-based. Loops bounded by GetNumDocuments never get here without a list,
    // because the count is then 0.
    XAssertText(itsDocuments, "itsDocuments");
    return static_cast<CDirector*>(itsDocuments->NthItem(n));
}

Boolean CGenericApp::IsDocument(CDirector* director) const {
    return itsDocuments && itsDocuments->Includes(director);
}

SInt32 CGenericApp::IndexDocName(const unsigned char* name) {
    // Searches from the end for the last name not above the new one, ignoring case. With Alpha and
    // Gamma in the list, beta stops at Alpha and gets position 2. Equal names go after those
    // already there, and an empty list gives 1.
    for (SInt32 i = GetNumDocuments(); i >= 1; --i) {
        Str255 other;
        NthDocument(i)->GetName(other);
        if (UString::CompareCaseInsens(other, name) <= 0) return i + 1;
    }
    return 1;
}

SInt16 CGenericApp::DivideIndex() const {
    SInt32 docs = GetNumDocuments();
    // The result is the item just before the first window. With 6 fixed items and 2 documents it
    // is 9, the divider, so window 1 is item 10. Without documents there is no divider, and window
    // 1 is item 7.
    return SInt16(docs > 0 ? fixedCount + docs + 1 : fixedCount);
}

void CGenericApp::SyncDivider() {
    MenuHandle menu = WindowMenu();
    if (!menu) return;
    SInt32 docs = GetNumDocuments();
    // A divider is wanted only when there is something on both sides of it. Callers must already
    // have updated the document list and the documents' items, because the divider's place is
    // computed from the current count.
    Boolean wanted = docs > 0 && itsWindows && itsWindows->GetNumItems() > 0;
    if (wanted && !hasDivider)
        InsertItem(menu, "-", SInt16(fixedCount + docs));
    else if (!wanted && hasDivider)
        gBartender->DeleteMenuItem(kWindowMenuID, SInt16(fixedCount + docs + 1));
    hasDivider = wanted;
}

void CGenericApp::AddDocument(CDirector* doc) {
    XAssertText(doc, "doc");
    if (!itsDocuments) itsDocuments = New<CList>(&CList::IList);
    ++itsDocumentChanges;
    Str255 name;
    doc->GetName(name);
    // The position is found before the insertion and serves both the list and the menu.
    SInt32 at = IndexDocName(name);
    itsDocuments->InsertAt(doc, at);
    if (MenuHandle menu = WindowMenu()) {
        // With 6 fixed items and position 2, the name goes in after item 7 and becomes item 8.
        InsertItem(menu, NameOf(doc), SInt16(fixedCount + at - 1));
        SyncDivider();
    }
    BroadcastChange(kDocumentAdded, doc);
}

void CGenericApp::RemoveDocument(CDirector* doc) {
    // Must be read before the removal, since the menu item's number is derived from it.
    SInt32 at = itsDocuments ? itsDocuments->FindIndex(doc) : 0;
    if (at > 0) {
        itsDocuments->Remove(doc);
        ++itsDocumentChanges;
        // An empty list is not kept: its absence stands for no documents, and AddDocument makes a
        // new one.
        if (itsDocuments->GetNumItems() == 0) CObject::ForgetCObject(&itsDocuments);
        if (WindowMenu()) {
            gBartender->DeleteMenuItem(kWindowMenuID, SInt16(fixedCount + at));
            // Comes after the document's own item is deleted, so that the divider is where the new
            // count says it is.
            SyncDivider();
        }
    }
    // Sent even when the document was not in the list, so listeners must allow for that.
    BroadcastChange(kDocumentRemoved, doc);
}

void CGenericApp::ChangeDocument(CDirector* doc) {
    SInt32 at = itsDocuments ? itsDocuments->FindIndex(doc) : 0;
    if (at > 0) {
        // Taken out first so that IndexDocName does not compare the document with itself. The
        // count ends as it began, so the divider needs no attention.
        itsDocuments->Remove(doc);
        ++itsDocumentChanges;
        MenuHandle menu = WindowMenu();
        if (menu) gBartender->DeleteMenuItem(kWindowMenuID, SInt16(fixedCount + at));
        Str255 name;
        doc->GetName(name);
        SInt32 now = IndexDocName(name);
        itsDocuments->InsertAt(doc, now);
        if (menu) InsertItem(menu, NameOf(doc), SInt16(fixedCount + now - 1));
    }
    BroadcastChange(kDocumentRenamed, doc);
}

std::vector<CDirector*> CGenericApp::DocumentsNow() const {
    std::vector<CDirector*> docs;
    for (SInt32 i = 1; i <= GetNumDocuments(); ++i) docs.push_back(NthDocument(i));
    return docs;
}

CGenericDoc* CGenericApp::FrontMostDocument() const {
    CWindow* top = gDesktop ? gDesktop->GetTopWindow() : nullptr;
    // Null also results when the top window belongs to no listed document, or to a director that
    // is not a CGenericDoc.
    if (!top) return nullptr;
    for (SInt32 i = 1; i <= GetNumDocuments(); ++i)
        if (NthDocument(i)->GetWindow() == top) return dynamic_cast<CGenericDoc*>(NthDocument(i));
    return nullptr;
}

CGenericDoc* CGenericApp::DocumentExists(const XFile* file) {
    for (SInt32 i = 1; i <= GetNumDocuments(); ++i)
        if (auto* doc = dynamic_cast<CGenericDoc*>(NthDocument(i)); doc && doc->SameFile(file)) return doc;
    return nullptr;
}

CDocument* CGenericApp::AllocDocument(OSType) {
    // Only constructs the object, and StartDocument initialises it. The nothrow form lets
    // XThrowIfNULL raise the library's own error when memory runs out.
    CGenericDoc* doc = new (std::nothrow) CGenericDoc;
    XThrowIfNULL(doc);
    return doc;
}

OSType CGenericApp::GetDocumentType(const XFile*) { return 0; }

namespace {

// The initialised document, or the half-made one disposed and the error
// passed on.
CGenericDoc* StartDocument(CDocument* allocated, CGenericApp* app, void (*start)(CGenericDoc*, void*), void* data) {
    auto* doc = dynamic_cast<CGenericDoc*>(allocated);
    // An object of the wrong class is disposed here, as the assertion that follows would otherwise
    // leave it with no owner.
    if (!doc && allocated) allocated->Dispose();
    XAssertText(doc, "(doc) && INSTANCEOF(doc, CGenericDoc)");
    try {
        doc->IGenericDoc(app);
        start(doc, data);
    } catch (...) {
        // The failing start may already have disposed the document itself, so it is disposed only
        // if it is still a live object.
        if (CObject::IsCObject(doc)) doc->Dispose();
        throw;
    }
    return doc;
}

}  // namespace

CDirectorOwner* CGenericApp::CreateDocument() {
    return StartDocument(AllocDocument(0), this, [](CGenericDoc* doc, void*) { doc->NewFile(); }, nullptr);
}

CDirectorOwner* CGenericApp::OpenDocument(XFile* file) {
    XAssert(file);
    // A file that is already open is brought to the front and its document returned, so no second
    // document is made for it.
    if (CGenericDoc* open = DocumentExists(file)) {
        open->BringToFront();
        return open;
    }
    return StartDocument(AllocDocument(GetDocumentType(file)), this,
                         [](CGenericDoc* doc, void* data) { doc->OpenFile(static_cast<XFile*>(data)); }, file);
}

// ---------------------------------------------------------------- other windows

void CGenericApp::AddWindowToMenu(CWindow* window) {
    XAssertText(window, "wind");
    if (!itsWindows) itsWindows = New<CList>(&CList::IList);
    // A window may be listed once only: positions are found by searching for the window, and a
    // duplicate would leave an item behind.
    XAssertText(!itsWindows->Includes(window), "!itsWindows->Includes(wind)");
    itsWindows->Append(window);
    MenuHandle menu = WindowMenu();
    if (!menu) return;
    SyncDivider();
    std::string title = TitleOf(window);
    InsertItem(menu, title.empty() ? "<Window has no name>" : title, UCarbon::CountMenuItems(menu));
}

void CGenericApp::RemoveWindowFromMenu(CWindow* window) {
    SInt32 at = itsWindows ? itsWindows->FindIndex(window) : 0;
    if (at == 0) {
        if (gDebug) {
            std::string title = TitleOf(window);
            Str255 p;
            p[0] = UInt8(title.size());
            memcpy(p + 1, title.data(), title.size());
            gDebug->Printf("CGenericApp::RemoveWindowFromMenu -- window \"%#s\" not in list!\r", p);
        }
        return;
    }
    // Deleted while the divider is still in place, because the number counts it. SyncDivider may
    // remove it only after the window has left the list.
    if (WindowMenu()) gBartender->DeleteMenuItem(kWindowMenuID, SInt16(DivideIndex() + at));
    itsWindows->Remove(window);
    SyncDivider();
}

void CGenericApp::ChangeWindowInMenu(CWindow* window) {
    SInt32 at = itsWindows ? itsWindows->FindIndex(window) : 0;
    std::string title = TitleOf(window);
    MenuHandle menu = WindowMenu();
    if (at == 0 || title.empty() || !menu) return;
    SInt16 item = SInt16(DivideIndex() + at);
    // The text is replaced where it stands, as windows are not kept in name order. Items are
    // numbered from 1 but stored from 0, so item 10 is items[9].
    if (item <= UCarbon::CountMenuItems(menu)) menu->items[size_t(item) - 1].text = title;
}

void CGenericApp::HandleWindowMenuItem(SInt16 item) {
    SInt16 divide = DivideIndex();
    // With 6 fixed items and 2 documents the divide is 9: item 10 is window 1, and item 8 is
    // document 8 - 6 = 2.
    if (item > divide) {
        XAssertText(itsWindows, "itsWindows");
        CWindow* window = static_cast<CWindow*>(itsWindows->NthItem(item - divide));
        XAssertText(window, "wind");
        window->Select();
        return;
    }
    XAssertText(itsDocuments, "itsDocuments");
    CDirector* doc = static_cast<CDirector*>(itsDocuments->NthItem(item - fixedCount));
    XAssertText(doc, "doc");
    // Other kinds of director have no BringToFront of this sort, so their window is selected
    // directly, if they have one.
    if (auto* generic = dynamic_cast<CGenericDoc*>(doc))
        generic->BringToFront();
    else if (CWindow* window = doc->GetWindow())
        window->Select();
}

// ---------------------------------------------------------------- debugging

void CGenericApp::DoShowDebug() {
    // A menu that is already in the bar is not inserted a second time.
    if (!gBartender || GetMenuHandle(kDebugMenuID)) return;
    gBartender->InsertInBar(kDebugMenuID, 0);
    gBartender->SetDimOption(kDebugMenuID, 0);
}

void CGenericApp::DoHideDebug() {
    if (gBartender) gBartender->DeleteFromBar(kDebugMenuID);
}

void CGenericApp::DoSampleProcess(SInt32) {
    std::string gdb = XLauncher::FindProgram("gdb");
    // The duration argument is unnamed and unused: in batch mode gdb attaches, prints one
    // backtrace for each thread and leaves.
    if (!gdb.empty()) RunInTerminal({gdb, "-p", ProcessID(), "-batch", "-ex", "thread apply all bt"});
}

void CGenericApp::DoVMMapProcess() {
    std::string pmap = XLauncher::FindProgram("pmap");
    if (!pmap.empty()) RunInTerminal({pmap, "-x", ProcessID()});
}

void CGenericApp::PrintMemory() {
    if (!gDebug) return;
    gDebug->Printf(" Size of largest free block: %ld\r", CApplication::MaxBlock());
    gDebug->Printf(" Total free bytes in heap:   %ld\r", XFreeMemory());
}

void CGenericApp::PrintChainOfCmd() {
    if (gDebug) gDebug->Printf("PrintChainOfCmd() not implemented under TCL 2.0\r");
}

Boolean CGenericApp::IsTracedStatus(const std::string& statusText) {
    // The leading newline makes the name match only at the start of a line; the branch below
    // handles a status text that begins with it.
    size_t at = statusText.find("\nTracerPid:");
    if (at == std::string::npos) {
        if (statusText.compare(0, 10, "TracerPid:") != 0) return FALSE;
        at = 0;
    } else {
        ++at;
    }
    // The 10 skips the field's name, and strtol skips the tab after it. "TracerPid:" followed by a
    // tab and 42 gives 42, so the process is traced; 0 means no tracer.
    long pid = strtol(statusText.c_str() + at + 10, nullptr, 10);
    return pid > 0;
}

// ---------------------------------------------------------------- classes by name

void CGenericApp::RegisterClass(const char* className, Allocator allocate) { Registry()[className] = allocate; }

CObject* CGenericApp::new_by_name(const char* className) {
    auto found = Registry().find(className ? className : "");
    // The allocator only constructs, so the caller has to initialise the object. An unknown or
    // null name gives null.
    if (found != Registry().end()) return found->second();
    if (gDebug) gDebug->Printf("new_by_name( %s) failed!\r", className ? className : "");
    return nullptr;
}
