// A document: a director that owns one window, at most one data file,
// the last undoable task and a changed flag. It carries the document
// commands (4 Close, 5 Save, 6 Save As, 7 Revert, 16 Undo/Redo) and asks
// the save-changes question (Save, Don't Save, Cancel) before a changed
// document closes; Cancel, or a save that fails or is refused, keeps it
// open with its window. What a save or a revert does is a subclass's:
// here DoSave and DoSaveAs answer FALSE and NewFile, OpenFile and
// DoRevert do nothing.
//
// The document owns its data file and its last task and disposes them
// with itself. Its name is its file's (from the file system's UTF-8 into
// Mac Roman), else its window's title, else empty.
//
// A document that prints has a printer (CPrinterCarbon, made by
// InitPrinter and owned) and a printable pane (not owned) that paginates
// and draws its pages; Page Setup (8) and Print (9) go to the printer.
// The page size of the job in progress is a class static panes read.
// A document of 1000 pages or more does not print (code 128, which the
// printer takes as a cancel).
//
// The Undo item reads the undo wording (string list 128, item 3; item 4
// after an undo) followed by the last task's name (string list 130, item
// the task's name index) while the document is active.
#pragma once

#include "CDirector.h"

class CDataFile;
class CPane;
class CPrinterCarbon;
class CTask;
class XFile;

class CDocument : public CDirector {
public:
    enum : SInt32 {
        cmdClose = 4,
        cmdSave = 5,
        cmdSaveAs = 6,
        cmdRevert = 7,
        cmdPageSetup = 8,
        cmdPrint = 9,
        cmdUndo = 16
    };
    enum : SInt16 { kUndoStrings = 128, kUndoWording = 3, kRedoWording = 4, kTaskNames = 130 };
    enum : SInt16 { kDefaultPageWidth = 576, kDefaultPageHeight = 720, kMaxPages = 1000 };

    // A printable document gets its printer at once (InitPrinter(NULL)).
    void IDocument(CDirectorOwner* owner, Boolean printable = FALSE);
    void Dispose() override;

    // FALSE when the document stays open (the user cancelled, or the save
    // the user asked for did not happen).
    virtual Boolean ConfirmClose(Boolean quitting);
    Boolean Close(Boolean quitting) override;

    virtual Boolean HasFile() { return itsFile != nullptr; }
    // The data file must exist (assertions "fileSpec", "itsFile").
    virtual void GetFile(XFile* fileSpec);
    virtual void NewFile() {}
    virtual void OpenFile(XFile*) {}
    virtual Boolean DoSave() { return FALSE; }
    virtual Boolean DoSaveAs(XFile*, OSType) { return FALSE; }
    virtual void DoRevert() {}
    // Asks where to save (the document's name suggested) and saves there;
    // FALSE when the user cancels.
    virtual Boolean DoSaveFileAs();
    void GetName(unsigned char* name) override;

    virtual void UpdateUndo();
    virtual Boolean GetChanged() { return changed; }
    // Becoming changed writes a debug line with the document's name.
    virtual void SetChanged(Boolean isChanged);
    Boolean IsUndone() const { return undone; }
    CTask* GetLastTask() const { return lastTask; }

    // --- Printing
    // No printer may exist yet (assertion "itsPrinter == NULL"); the
    // record is the one saved with the document, or NULL.
    virtual void InitPrinter(Handle printRecord);
    // A new handle the caller owns, or NULL (no printer, or it failed).
    virtual Handle GetPrinterRecord();
    // Replaces the printer by one made with the record; one that is not
    // ours leaves the defaults.
    virtual void SetPrinterRecord(Handle printRecord);
    virtual SInt16 PageCount();
    virtual void Paginate();
    // Swaps a reversed range and cuts it at the page count.
    virtual void AboutToPrint(SInt16* first, SInt16* last);
    virtual void PrintPageOfDoc(SInt16 page);
    virtual void DonePrinting();
    // 0, 0 outside a print job.
    static void GetPrintingPageSize(SInt16* width, SInt16* height);
    void SetPrintablePane(CPane* pane) { itsMainPane = pane; }
    CPrinterCarbon* GetPrinter() const { return itsPrinter; }

    void Notify(CTask* task) override;
    void NotifyClean(CTask* task) override;
    void DoCommand(SInt32 theCommand) override;
    void UpdateMenus() override;

protected:
    ~CDocument() override = default;

    CDataFile* itsFile = nullptr;
    CTask* lastTask = nullptr;
    Boolean undone = FALSE;
    Boolean changed = FALSE;
    SInt16 pageWidth = kDefaultPageWidth;
    SInt16 pageHeight = kDefaultPageHeight;
    CPane* itsMainPane = nullptr;
    CPrinterCarbon* itsPrinter = nullptr;

private:
    static SInt16 cPrintingWidth;
    static SInt16 cPrintingHeight;
};
