/*
 * Holds a document's state between its file, window, last task and printer. A task arrives through
 * Notify, which keeps it for Undo and sets the changed flag; that flag decides whether
 * ConfirmClose asks its question and whether UpdateMenus enables Save and Revert. Undo and Redo
 * are one command, told apart by the undone flag. A print job needs AboutToPrint before its pages
 * and DonePrinting after them, since the first sets the shared page size and the last clears it.
 */
#include "CDocument.h"

#include <algorithm>
#include <cstring>

#include "CDataFile.h"
#include "CPane.h"
#include "CPrinterCarbon.h"
#include "CTask.h"
#include "CWindow.h"
#include "RCursor.h"
#include "RStandardPutFile.h"
#include "RStandardSaveChanges.h"
#include "UResource.h"
#include "UString.h"

// Shared by all documents, so they can describe only one print job at a time.
SInt16 CDocument::cPrintingWidth = 0;
SInt16 CDocument::cPrintingHeight = 0;

// Clears the pointers without disposing what they held, so it is meant for a fresh object.
// itsPrinter must be NULL before InitPrinter, which asserts it.
void CDocument::IDocument(CDirectorOwner* owner, Boolean printable) {
    IDirector(owner);
    pageWidth = kDefaultPageWidth;
    pageHeight = kDefaultPageHeight;
    itsFile = nullptr;
    lastTask = nullptr;
    undone = FALSE;
    changed = FALSE;
    itsMainPane = nullptr;
    itsPrinter = nullptr;
    if (printable) InitPrinter(nullptr);
}

// The owned objects go first, while the director is still whole. The printable pane is left alone,
// as the document does not own it.
void CDocument::Dispose() {
    CObject::ForgetCObject(&itsPrinter);
    CObject::ForgetCObject(&itsFile);
    CObject::ForgetCObject(&lastTask);
    CDirector::Dispose();
}

// ---------------------------------------------------------------- closing

Boolean CDocument::Close(Boolean quitting) {
    // Already ending (a subordinate left during Dispose): nothing to ask.
    if (closing) return FALSE;
    // Asked before anything is closed, so a refusal leaves the file open and a save can still use
    // it.
    if (!ConfirmClose(quitting)) return FALSE;
    if (itsFile) itsFile->Close();
    return CDirector::Close(quitting);
}

Boolean CDocument::ConfirmClose(Boolean quitting) {
    if (!changed) return TRUE;
    // The user sees what is being asked about.
    if (itsWindow) itsWindow->Update();
    Str255 name;
    GetName(name);
    // The answer to Save is DoSave's own result, so a failed save stops the close. A subclass that
    // keeps the inherited DoSave, which answers FALSE, could never close through Save. Don't Save
    // takes the default case and lets the changes go.
    switch (RStandardSaveChanges().SaveChanges(name, quitting)) {
        case RStandardSaveChanges::kSave:
            RCursor::SetWatchCursor();
            return DoSave();
        case RStandardSaveChanges::kCancel: return FALSE;
        default: return TRUE;
    }
}

// ---------------------------------------------------------------- file and name

void CDocument::GetFile(XFile* fileSpec) {
    XAssertText(fileSpec, "fileSpec");
    XAssertText(itsFile, "itsFile");
    itsFile->GetFile(fileSpec);
}

void CDocument::GetName(unsigned char* name) {
    name[0] = 0;
    if (itsFile) {
        // File names are the file system's bytes, UTF-8 here.
        Str255 raw;
        itsFile->GetName(raw);
        // Both are Pascal strings: raw[0] is the length and the bytes start at raw + 1. A window
        // title is used without this conversion.
        UString::UTF8ToMacRoman(raw + 1, raw[0], name);
    } else if (itsWindow && itsWindow->GetWindowPtr()) {
        itsWindow->GetTitle(name);
    }
}

Boolean CDocument::DoSaveFileAs() {
    Str255 name;
    GetName(name);
    RStandardPutFile chooser;
    chooser.SetDefaultName(name);
    XFile file;
    if (!chooser.ChooseFileName(&file)) return FALSE;
    RCursor::SetWatchCursor();
    return DoSaveAs(&file, FourCC("????"));
}

// ---------------------------------------------------------------- changes and undo

void CDocument::SetChanged(Boolean isChanged) {
    // Reduced to TRUE or FALSE before the comparison; otherwise a 2 passed to a changed document
    // would differ from the stored 1 and pass for a new change.
    isChanged = isChanged ? TRUE : FALSE;
    if (isChanged == changed) return;
    changed = isChanged;
    if (changed && gDebug) {
        Str255 name;
        GetName(name);
        gDebug->Timestamp();
        gDebug->Printf(" Set dirty bit for document \"%#s\"\r", name);
    }
    if (itsWindow) itsWindow->SetProxyIconModified(changed);
}

void CDocument::Notify(CTask* task) {
    NotifyClean(task);
    SetChanged(TRUE);
}

void CDocument::NotifyClean(CTask* task) {
    // The same task may be announced again and must survive that, so only a different one is
    // disposed. A NULL task just drops the old one. Either way undone is reset, so the next Undo
    // command undoes.
    if (lastTask != task) CObject::ForgetCObject(&lastTask);
    lastTask = task;
    undone = FALSE;
}

void CDocument::UpdateUndo() {
    if (!gBartender) return;
    Str255 text;
    UResource::GetIndString(text, kUndoStrings, IsActive() && undone ? kRedoWording : kUndoWording);
    if (IsActive() && lastTask) {
        Str255 taskName;
        UResource::GetIndString(taskName, kTaskNames, lastTask->GetNameIndex());
        // Keeps the joined Pascal string within its 255 bytes: after a wording of 250 bytes, a
        // 10-byte name is cut to 5.
        size_t n = std::min<size_t>(taskName[0], 255 - text[0]);
        memcpy(text + 1 + text[0], taskName + 1, n);
        text[0] = UInt8(text[0] + n);
    }
    gBartender->SetCmdText(cmdUndo, text);
}

// ---------------------------------------------------------------- commands

void CDocument::DoCommand(SInt32 theCommand) {
    switch (theCommand) {
        case cmdClose: Close(FALSE); break;
        case cmdSave:
            RCursor::SetWatchCursor();
            DoSave();
            break;
        case cmdSaveAs: DoSaveFileAs(); break;
        case cmdRevert: DoRevert(); break;
        case cmdPageSetup:
            if (itsPrinter) itsPrinter->DoPageSetup();
            break;
        case cmdPrint:
            if (itsPrinter) itsPrinter->DoPrint();
            break;
        case cmdUndo:
            if (!lastTask) break;
            if (undone)
                lastTask->Redo();
            else
                lastTask->Undo();
            // Flipped after the task has run, so the same command alternates between Undo and
            // Redo; the menu text is refreshed at once to match.
            undone = !undone;
            UpdateUndo();
            break;
        default: CDirector::DoCommand(theCommand); break;
    }
}

void CDocument::UpdateMenus() {
    CDirector::UpdateMenus();
    if (!gBartender) return;
    gBartender->EnableCmd(cmdSaveAs);
    // Revert also needs a file to go back to: a changed document never saved gets Save but not
    // Revert.
    if (changed) {
        gBartender->EnableCmd(cmdSave);
        if (itsFile) gBartender->EnableCmd(cmdRevert);
    }
    if (itsPrinter) {
        gBartender->EnableCmd(cmdPageSetup);
        gBartender->EnableCmd(cmdPrint);
    }
    if (lastTask) {
        gBartender->EnableCmd(cmdUndo);
        UpdateUndo();
    }
}

// ---------------------------------------------------------------- printing

void CDocument::InitPrinter(Handle printRecord) {
    XAssertText(itsPrinter == nullptr, "itsPrinter == NULL");
    itsPrinter = CPrinterFactory::CreatePrinter(this, printRecord);
}

Handle CDocument::GetPrinterRecord() {
    if (!itsPrinter) return nullptr;
    // A platform failure becomes NULL, the same answer as having no printer; other exception types
    // pass through to the caller.
    try {
        return itsPrinter->GetSavablePrinterRecord();
    } catch (const XPlatform_Exception& e) {
        gDebug->Printf("The printer record could not be made (%ld).\r", e.code);
        return nullptr;
    }
}

void CDocument::SetPrinterRecord(Handle printRecord) {
    // The old printer has to go first, because InitPrinter asserts that there is none.
    CObject::ForgetCObject(&itsPrinter);
    try {
        InitPrinter(printRecord);
    } catch (const XPlatform_Exception& e) {
        CObject::ForgetCObject(&itsPrinter);
        gDebug->Printf("The printer could not be made from its record (%ld).\r", e.code);
    }
    // Reached without a printer when the record failed; the defaults are used instead. This call
    // is outside the try, so a failure here reaches the caller.
    if (!itsPrinter) InitPrinter(nullptr);
}

SInt16 CDocument::PageCount() {
    if (!itsPrinter) return 0;
    // Pagination is made on demand, so a caller need not call Paginate first.
    if (!itsPrinter->HavePagination()) Paginate();
    SInt16 columns, rows;
    itsPrinter->GetStripCount(&columns, &rows);
    // Multiplied in 32 bits and checked before narrowing: 200 columns by 200 rows is 40000, too
    // large for SInt16. 37 by 27 gives 999 and is returned; 40 by 25 gives 1000 and throws.
    SInt32 pages = SInt32(columns) * rows;
    if (pages >= kMaxPages) XThrow(CPrinterCarbon::kPrintCancelled);
    return SInt16(pages);
}

void CDocument::Paginate() {
    if (!itsPrinter) return;
    // Refreshes the page size first, since the pane divides itself by these two values.
    itsPrinter->GetPageSize(&pageWidth, &pageHeight, FALSE);
    if (itsMainPane)
        itsMainPane->Paginate(itsPrinter, pageWidth, pageHeight);
    else
        itsPrinter->ResetPagination();
}

void CDocument::AboutToPrint(SInt16* first, SInt16* last) {
    // The page size is published before PageCount and the pane's own AboutToPrint, so panes can
    // read it in both.
    if (itsPrinter) itsPrinter->GetPageSize(&pageWidth, &pageHeight, FALSE);
    cPrintingWidth = pageWidth;
    cPrintingHeight = pageHeight;
    // With 5 pages, a range of 9 to 3 becomes 3 to 9 and then 3 to 5.
    if (*last < *first) std::swap(*first, *last);
    SInt16 pages = PageCount();
    if (*last > pages) *last = pages;
    if (itsMainPane) itsMainPane->AboutToPrint(first, last);
}

void CDocument::PrintPageOfDoc(SInt16 page) {
    if (itsMainPane && itsPrinter) itsMainPane->PrintPage(page, pageWidth, pageHeight, itsPrinter);
}

void CDocument::DonePrinting() {
    // The pane is told before the shared size is cleared, so it can still read it while finishing.
    if (itsMainPane) itsMainPane->DonePrinting();
    cPrintingWidth = 0;
    cPrintingHeight = 0;
}

void CDocument::GetPrintingPageSize(SInt16* width, SInt16* height) {
    *width = cPrintingWidth;
    *height = cPrintingHeight;
}
