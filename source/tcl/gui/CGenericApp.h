// The application class the program's own builds on: it keeps the list of
// open documents and the Window menu in step with them and with other
// windows, handles the window and debug commands, answers the reopen Apple
// event, and polls from a CGenericChore on every idle turn.
//
// Documents are directors listed by name (CDirector::GetName), sorted
// without regard to case, a new one after those of an equal name; the list
// exists only while one is open. Window menu 129: its fixed items (those
// loaded, less Zoom), then one item per document, then, while documents
// and other windows are both listed, a "-" separator, then one item per
// other window by its title ("<Window has no name>" for an empty one).
// Adding, removing and renaming a document broadcasts 3, 4 and 5 with the
// document as info.
//
// The Debug menu 128 is out of the bar until Command-Shift-Option-Z
// (DoShowDebug); command 2001 takes it out again. 2009 stops in a
// debugger only when one is tracing the program; 2015 and 2016 show the
// program's threads (gdb) and memory map (pmap) in a terminal window and
// are disabled when the tool is not installed.
//
// new_by_name makes an object of a class named in a dialog description,
// not initialised, from a registry the classes' issues fill; an unknown
// name writes one debug line and answers NULL.
//
// New (2) makes a document of AllocDocument's class (a CGenericDoc, or
// the assertion "(doc) && INSTANCEOF(doc, CGenericDoc)"); Open (3) and
// the open-documents event open a file in one, or bring forward the
// document already open on it. A document that fails to open is disposed
// and the error passes on to the event loop's alert. Save All (2504)
// saves every changed document; each changed document's Window menu item
// carries the diamond mark. Poll polls every document in list order.
//
// Assertions: a NULL document, a window listed twice, a Window menu item
// naming no listed document or window.
#pragma once

#include <string>
#include <vector>

#include "CApplication.h"

class CChore;
class CDirector;
class CDocument;
class CGenericDoc;
class CList;

class CGenericApp : public CApplication {
public:
    enum : SInt16 { kDebugMenuID = 128, kWindowMenuID = 129 };
    enum : SInt32 {
        cmdAbout = 256,
        cmdHideDebug = 2001,
        cmdPrintMemory = 2003,
        cmdPrintChainOfCmd = 2004,
        cmdDebugFlag = 2006,
        cmdDebugger = 2009,
        cmdSampleProcess = 2015,
        cmdVMMapProcess = 2016,
        cmdTest1 = 2101,
        cmdTest2 = 2102,
        cmdTest3 = 2103,
        cmdTest4 = 2104,
        cmdHelp = 2200,
        cmdZoom = 2501,
        cmdSendToBack = 2502,
        cmdCloseAll = 2503,
        cmdSaveAll = 2504,
        cmdMinimize = 2505,
        cmdBringAllToFront = 2506
    };
    // Document list changes broadcast to the application's dependents.
    enum : SInt32 { kDocumentAdded = 3, kDocumentRemoved = 4, kDocumentRenamed = 5 };

    // choreSleep >= 0 assigns a CGenericChore with that sleep, so Poll runs
    // on every idle turn. gInBackground starts as InBackground says.
    virtual void IGenericApp(OSType creator, SInt32 choreSleep);
    // Another program is in front of this one (XCanvasWindow::
    // ProgramInBackground).
    static Boolean InBackground();
    void Dispose() override;

    virtual void Poll();
    virtual void DoAbout() {}
    virtual void DoHelp() {}

    void SetUpMenus() override;
    void UpdateMenus() override;
    void DoCommand(SInt32 theCommand) override;
    void DoKeyDown(char theChar, UInt8 keyCode, EventRecord* event) override;
    void DoAppleEvent(CAppleEvent* appleEvent) override;

    // Enables the window commands the top window allows (none while it is
    // modal).
    virtual void UpdateWindowMenu();
    virtual void UpdateDebugMenu();
    virtual void DoCloseAll();
    virtual void DoSaveAll();
    // The diamond mark on the item of every changed document.
    virtual void CheckWindowItems();
    // Appends the name of every resource of the type to the known menu
    // (in the resource file's order; literal texts, no commands of their
    // own) and leaves its items undimmed and unchecked before each update.
    virtual void LoadResourceMenu(SInt16 menuID, ResType resType);

    // ---- Documents
    SInt32 GetNumDocuments() const;
    CDirector* NthDocument(SInt32 n) const;
    Boolean IsDocument(CDirector* director) const;
    virtual void AddDocument(CDirector* doc);
    virtual void RemoveDocument(CDirector* doc);
    virtual void ChangeDocument(CDirector* doc);
    // The place a document of that name takes in the list.
    virtual SInt32 IndexDocName(const unsigned char* name);
    // The document whose window is the desktop's top window, or NULL.
    CGenericDoc* FrontMostDocument() const;
    // The open document on that file, or NULL.
    virtual CGenericDoc* DocumentExists(const XFile* file);
    // A document not yet initialised for a file of that type (0 for a new
    // one); the program's application makes its own.
    virtual CDocument* AllocDocument(OSType fileType);
    // The type AllocDocument is asked for when a file opens: files carry
    // no type here, so 0; the program's application tells its own files
    // by their first bytes.
    virtual OSType GetDocumentType(const XFile* file);
    CDirectorOwner* CreateDocument() override;
    CDirectorOwner* OpenDocument(XFile* file) override;

    // ---- Other windows of the Window menu
    virtual void AddWindowToMenu(CWindow* window);
    virtual void RemoveWindowFromMenu(CWindow* window);
    virtual void ChangeWindowInMenu(CWindow* window);
    virtual void HandleWindowMenuItem(SInt16 item);
    SInt16 GetFixedItemCount() const { return fixedCount; }

    // ---- Debugging
    virtual void DoShowDebug();
    virtual void DoHideDebug();
    virtual void DoSampleProcess(SInt32 seconds);
    virtual void DoVMMapProcess();
    virtual void PrintMemory();
    virtual void PrintChainOfCmd();
    // Whether a debugger traces the process, from the TracerPid line of
    // /proc/<pid>/status text.
    static Boolean IsTracedStatus(const std::string& statusText);

    // ---- Classes by name
    typedef CObject* (*Allocator)();
    // Later registrations of a name replace earlier ones.
    static void RegisterClass(const char* className, Allocator allocate);
    static CObject* new_by_name(const char* className);

protected:
    ~CGenericApp() override = default;

private:
    SInt16 DivideIndex() const;
    // The documents listed now, for walks during which the list changes.
    std::vector<CDirector*> DocumentsNow() const;
    void SyncDivider();

    CList* itsDocuments = nullptr;
    // Counts the changes to the list of documents; Poll's copy of the
    // list, made at the count it holds, when not in use by a poll.
    UInt32 itsDocumentChanges = 0;
    std::vector<CGenericDoc*> itsPolled;
    UInt32 itsPolledFor = 0;
    Boolean itsPolledHeld = FALSE;
    CList* itsWindows = nullptr;
    CChore* itsChore = nullptr;
    SInt16 fixedCount = 0;
    // The "-" between documents and other windows is in the menu.
    Boolean hasDivider = FALSE;
};
