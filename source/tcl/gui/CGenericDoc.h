// This program's kind of document: its file is read through a data file
// (CDataFile), saved through the data file's safe save (a temporary file
// beside the old one, exchanged with it in one step), and followed through
// renames and moves by an alias (XFileAlias), made again after every save
// because the exchange gives the file a new inode. Its window comes from
// window resource 3, placed by the decorator; an untitled window takes the
// resource's title, followed from the second one of the run on by a blank
// and the count of untitled windows made so far (never counted down).
//
// The program's own documents supply ReadFile and WriteFile (here each
// writes only a debug line), the window (BuildWindow, FinishBuildWindow)
// and Poll, which runs on every idle turn.
//
// Files carry no creator or type on this platform: a document keeps its
// own type, so Save As ('????') leaves a file of the document's type.
//
// Saving: a document whose file has gone (deleted behind its back) asks
// for a new name; one whose file was renamed or moved writes it at its
// new place and takes its new name. A save that fails leaves the file on
// disk as it was and the document changed; the error passes on to the
// event loop's alert. Open and Save As dispose a half-made data file.
//
// Command 5 with Option held is Save All (2504); 2010 writes the
// document's state to the debug sink; 2011 marks it changed.
#pragma once

#include "CDocument.h"
#include "XFileAlias.h"

class CGenericApp;
class CWindow;

class CGenericDoc : public CDocument {
public:
    enum : SInt16 { kWindowID = 3 };
    enum : SInt32 { cmdSaveAll = 2504, cmdPrintDocInfo = 2010, cmdSetChanged = 2011 };

    virtual void IGenericDoc(CGenericApp* app);
    // Leaves the application's document list.
    void Dispose() override;

    virtual void ReadFile();
    virtual void WriteFile();
    // The data file must exist and be open (assertions "itsFile",
    // "itsFile->IsOpen()").
    virtual void SafeWriteFile();
    virtual void BuildWindow();
    virtual void FinishBuildWindow() {}
    virtual void Poll() {}
    virtual void BringToFront();
    virtual void UpdateImmediately();
    virtual Boolean SameFile(const XFile* file);
    virtual void PrintDocInfo();
    // A window not yet initialised.
    virtual CWindow* AllocWindow();
    virtual CDataFile* MakeFile(OSType fileType);
    // The data file must exist (assertion "itsFile"); no alias is kept
    // when none can be made.
    void UpdateFileAlias();
    OSType GetFileType() const { return itsFileType; }
    void SetFileType(OSType fileType) { itsFileType = fileType; }

    void DoCommand(SInt32 theCommand) override;
    void NewFile() override;
    void OpenFile(XFile* file) override;
    Boolean DoSave() override;
    Boolean DoSaveAs(XFile* file, OSType fileType) override;

protected:
    ~CGenericDoc() override = default;

    OSType itsFileType = 0;
    XFileAlias itsAlias;

private:
    // The file's new name, after it was renamed behind the document's
    // back, goes to the title and the Window menu.
    void TakeFileName();
    // Writes the open file safely, closes it whatever happens and marks
    // the document unchanged; TRUE.
    Boolean WriteOpenFileAndClose();

    static SInt32 cUntitledCount;
};
