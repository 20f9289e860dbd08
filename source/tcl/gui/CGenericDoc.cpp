/*
 * Carries a document from its file to its window and back. OpenFile keeps the data file open only
 * while the window is built and the contents are read, and a save opens it again. DoSave and
 * DoSaveAs both write through WriteOpenFileAndClose, which calls SafeWriteFile, which in turn
 * wraps the overridable WriteFile. The data file holds the path, while the alias finds the file
 * again after a rename or move, so the two must be kept in step. A document joins the
 * application's list once its window is built and leaves it in Dispose.
 */
#include "CGenericDoc.h"

#include <cstring>

#include "CApplication.h"
#include "CDataFile.h"
#include "CDesktop.h"
#include "CGenericApp.h"
#include "CWindow.h"
#include "TCLSystem.h"
#include "UString.h"
#include "XKeyTable.h"

namespace {

enum : UInt8 { kGenericDocOptionKey = 58 };
constexpr OSType kSafeSaveType = FourCC("trsh");
constexpr OSType kAnyType = FourCC("????");

// Null when there is no application or it is of another class, so callers test the result before
// using it.
CGenericApp* TheApp() { return dynamic_cast<CGenericApp*>(gApplication); }

// The application may use its memory reserve's critical floor while a
// save is under way; the mark goes however the save ends.
class SKCriticalSave {
public:
    SKCriticalSave() {
        if (gApplication) gApplication->SetCriticalOperation(TRUE);
    }
    ~SKCriticalSave() {
        if (gApplication) gApplication->SetCriticalOperation(FALSE);
    }
    // A copy's destructor would clear the mark while the first object's save was still under way.
    SKCriticalSave(const SKCriticalSave&) = delete;
    SKCriticalSave& operator=(const SKCriticalSave&) = delete;
};

}  // namespace

SInt32 CGenericDoc::cUntitledCount = 0;

void CGenericDoc::IGenericDoc(CGenericApp* app) {
    IDocument(app);
    itsFileType = 0;
    itsAlias.Forget();
}

// The document leaves the application's list before it is disposed, so the list never points to a
// dead document.
void CGenericDoc::Dispose() {
    if (CGenericApp* app = TheApp()) app->RemoveDocument(this);
    itsAlias.Forget();
    CDocument::Dispose();
}

// ---------------------------------------------------------------- window

CWindow* CGenericDoc::AllocWindow() {
    CWindow* window = new (std::nothrow) CWindow;
    XThrowIfNULL(window);
    return window;
}

void CGenericDoc::BuildWindow() {
    CWindow* window = AllocWindow();
    try {
        window->IWindow(kWindowID, FALSE, gDesktop, this);
    } catch (...) {
        if (CObject::IsCObject(window)) window->Dispose();
        throw;
    }
    // Set only after IWindow has succeeded, so a failed build never leaves the document holding a
    // half-made window.
    itsWindow = window;
    if (gDecorator) gDecorator->PlaceNewWindow(window);
    if (itsFile) {
        Str255 name;
        GetName(name);
        window->SetTitle(name);
    } else if (++cUntitledCount > 1) {
        Str255 title;
        window->GetTitle(title);
        char number[16];
        SInt32 n = snprintf(number, sizeof number, " %ld", long(cUntitledCount));
        // A Str255 holds at most 255 bytes: with a title of 254, the two bytes of " 2" do not fit
        // and the title stays unnumbered.
        if (title[0] + n <= 255) {
            memcpy(title + 1 + title[0], number, size_t(n));
            title[0] = UInt8(title[0] + n);
        }
        window->SetTitle(title);
    }
    deactivatedOnSuspend = gInBackground;
}

void CGenericDoc::BringToFront() {
    if (itsWindow) itsWindow->Select();
}

void CGenericDoc::UpdateImmediately() {
    if (itsWindow) itsWindow->Update();
}

// ---------------------------------------------------------------- files

CDataFile* CGenericDoc::MakeFile(OSType) { return New<CDataFile>(&CDataFile::IDataFile); }

Boolean CGenericDoc::SameFile(const XFile* file) {
    XAssert(file);
    return itsFile ? itsFile->SameFile(file) : FALSE;
}

void CGenericDoc::ReadFile() {
    if (gDebug) gDebug->Printf("CGenericDoc->ReadFile()\r");
}

void CGenericDoc::WriteFile() {
    if (gDebug) gDebug->Printf("CGenericDoc->WriteFile()\r");
}

void CGenericDoc::NewFile() {
    BuildWindow();
    FinishBuildWindow();
    if (CGenericApp* app = TheApp()) app->AddDocument(this);
    if (itsWindow) {
        itsWindow->SetProxyIconModified(FALSE);
        itsWindow->Select();
    }
}

void CGenericDoc::OpenFile(XFile* file) {
    XAssert(file);
    try {
        // The data file must be in place before BuildWindow, which takes the title from it and
        // would otherwise count the window as untitled.
        itsFile = MakeFile(itsFileType);
        itsFile->SpecifyFile(file);
        itsFile->Open(CFile::kReadPermission);
        BuildWindow();
        ReadFile();
        FinishBuildWindow();
        itsFile->Close();
    } catch (...) {
        CObject::ForgetCObject(&itsFile);
        throw;
    }
    // The alias and the list entry are made only after the whole read has succeeded, so a failed
    // open does not add the document to the list.
    UpdateFileAlias();
    itsWindow->SetProxyIconModified(FALSE);
    if (CGenericApp* app = TheApp()) app->AddDocument(this);
    itsWindow->Select();
}

void CGenericDoc::UpdateFileAlias() {
    XAssertText(itsFile, "itsFile");
    XFile file;
    itsFile->GetFile(&file);
    itsAlias.Make(&file);
}

void CGenericDoc::TakeFileName() {
    if (!itsWindow || !itsWindow->GetWindowPtr()) return;
    Str255 name, title;
    GetName(name);
    itsWindow->GetTitle(title);
    // An unchanged name stops here, so an ordinary save leaves the title and the application's
    // list alone.
    if (UString::CompareExactMatch(name, title) == 0) return;
    itsWindow->SetTitle(name);
    if (CGenericApp* app = TheApp()) app->ChangeDocument(this);
}

Boolean CGenericDoc::DoSave() {
    if (!itsFile) return DoSaveFileAs();
    XFile now;
    // A file renamed or moved is written where it is now. One that has
    // gone keeps the path it had: whatever is there now (nothing, or a
    // file put in its place) decides.
    if (itsAlias.Resolve(&now)) {
        itsFile->SpecifyFile(&now);
        TakeFileName();
    }
    // Asked after the alias has had its say, so a file that was only moved does not bring up the
    // request for a new name.
    if (!itsFile->ExistsOnDisk()) return DoSaveFileAs();
    itsFile->Open(CFile::kReadWritePermission);
    return WriteOpenFileAndClose();
}

Boolean CGenericDoc::DoSaveAs(XFile* file, OSType fileType) {
    XAssert(file);
    // The document knows its own type; the chooser does not.
    if (fileType == kAnyType && itsFileType != 0) fileType = itsFileType;
    try {
        // The old data file goes first. If making or opening the new one fails, the document has
        // no data file and its next Save asks for a name.
        CObject::ForgetCObject(&itsFile);
        // SafeWriteFile makes a new alias only after a successful write. Were the old one kept
        // through a failed write, the next Save would follow it back to the former file.
        itsAlias.Forget();
        itsFile = MakeFile(fileType);
        XAssertText(itsFile, "itsFile");
        itsFile->SpecifyFile(file);
        if (itsFile->ExistsOnDisk())
            itsFile->ChangeType(TCLSystem::cSignature, fileType);
        else
            itsFile->CreateNew(TCLSystem::cSignature, fileType);
        itsFile->Open(CFile::kReadWritePermission);
    } catch (...) {
        CObject::ForgetCObject(&itsFile);
        throw;
    }
    if (itsWindow && itsWindow->GetWindowPtr()) {
        Str255 name;
        GetName(name);
        itsWindow->SetTitle(name);
    }
    if (CGenericApp* app = TheApp()) app->ChangeDocument(this);
    return WriteOpenFileAndClose();
}

Boolean CGenericDoc::WriteOpenFileAndClose() {
    try {
        SafeWriteFile();
        itsFile->Close();
    } catch (...) {
        itsFile->Close();
        throw;
    }
    // Reached only when both the write and the close succeeded, so after an error the document
    // still counts as changed.
    SetChanged(FALSE);
    return TRUE;
}

void CGenericDoc::SafeWriteFile() {
    XAssertText(itsFile, "itsFile");
    XAssertText(itsFile->IsOpen(), "itsFile->IsOpen()");
    {
        SKCriticalSave critical;
        XFile oldFile;
        try {
            // Begin, write and commit share oldFile, and the order matters: WriteFile must run
            // between the other two, so that the exchange puts complete contents under the
            // document's name. An error in any of the three goes through EndSafeSave before it is
            // passed on.
            itsFile->BeginSafeSave(TCLSystem::cSignature, kSafeSaveType, &oldFile);
            WriteFile();
            itsFile->CommitSafeSave(&oldFile);
        } catch (...) {
            itsFile->EndSafeSave(&oldFile);
            throw;
        }
    }
    // The exchange put a new inode under the name: an alias of the old
    // one would lead to the deleted file at the next save.
    UpdateFileAlias();
}

// ---------------------------------------------------------------- commands

void CGenericDoc::DoCommand(SInt32 theCommand) {
    // The changed command has no case below, so Save All goes on to CDocument::DoCommand like any
    // other command.
    if (theCommand == cmdSave && XKeyIsDown(kGenericDocOptionKey)) theCommand = cmdSaveAll;
    switch (theCommand) {
        case cmdPrintDocInfo: PrintDocInfo(); break;
        case cmdSetChanged: SetChanged(TRUE); break;
        default: CDocument::DoCommand(theCommand); break;
    }
}

void CGenericDoc::PrintDocInfo() {
    if (!gDebug) return;
    gDebug->Printf(" dirty = %d\r", SInt32(changed));
    SInt32 pages = 0;
    try {
        // Counting pages can throw; a platform exception is turned into a number so that the rest
        // of the report is still written.
        pages = PageCount();
    } catch (const XPlatform_Exception&) {
        pages = kMaxPages;  // too many to print
    }
    gDebug->Printf(" page count = %d\r", pages);
    gDebug->Printf(" page width = %d\r", SInt32(pageWidth));
    gDebug->Printf(" page height = %d\r", SInt32(pageHeight));
}
