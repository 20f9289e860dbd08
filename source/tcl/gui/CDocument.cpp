#include "CDocument.h"

#include <algorithm>
#include <cstring>

#include "CDataFile.h"
#include "CTask.h"
#include "CWindow.h"
#include "RCursor.h"
#include "RStandardPutFile.h"
#include "RStandardSaveChanges.h"
#include "UResource.h"
#include "UString.h"

void CDocument::IDocument(CDirectorOwner* owner) {
    IDirector(owner);
    pageWidth = kDefaultPageWidth;
    pageHeight = kDefaultPageHeight;
    itsFile = nullptr;
    lastTask = nullptr;
    undone = FALSE;
    changed = FALSE;
}

void CDocument::Dispose() {
    CObject::ForgetCObject(&itsFile);
    CObject::ForgetCObject(&lastTask);
    CDirector::Dispose();
}

// ---------------------------------------------------------------- closing

Boolean CDocument::Close(Boolean quitting) {
    // Already ending (a subordinate left during Dispose): nothing to ask.
    if (closing) return FALSE;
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
        case cmdUndo:
            if (!lastTask) break;
            if (undone)
                lastTask->Redo();
            else
                lastTask->Undo();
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
    if (changed) {
        gBartender->EnableCmd(cmdSave);
        if (itsFile) gBartender->EnableCmd(cmdRevert);
    }
    if (lastTask) {
        gBartender->EnableCmd(cmdUndo);
        UpdateUndo();
    }
}
