// The file of one map document: loads the document through the map file
// reader, saves it through the writer, rewrites only the window extras of
// an existing file, keeps the map's creation date and copies a file of an
// older format into the "Old Maps" folder of the settings folder before it
// is overwritten.
//
// The document owns its file object. A load or save makes its own stream
// (4096-byte buffer) and reader or writer on this file and disposes them
// however it ends; load and save errors pass to the caller (the reader has
// already shown its alert). SaveExtraInfo, LoadExtraInfoFromResourceFork and
// SaveDocumentBackupCopy catch and log every error and never throw.
//
// A save writes to the file as it is open: inside a safe save (BeginSafeSave
// ... CommitSafeSave of CDataFile) that is the new file beside the old one,
// so a save that dies part-way leaves the old file as it was. Main thread
// only.
#pragma once

#include "CDataFile.h"
#include "RTQDoc.h"
#include "XDateTime.h"

class CTQFile : public CDataFile {
public:
    enum : SInt32 { kFormatVersion = 33, kStreamBufferSize = 4096 };
    static constexpr OSType kFileType = FourCC("tQdd");
    static constexpr OSType kFileCreator = FourCC("tQ!r");

    // Format version 33, created now.
    void ITQFile();

    // Reads the file into the document (which must have a model and a main
    // graph); the format version becomes the file's and the creation date
    // the stored one, or the file system's when none is stored.
    void LoadDocument(RTQDoc doc);
    // Writes the whole document, format version 33, with the kept creation
    // date.
    void SaveDocument(RTQDoc doc);
    // Rewrites the extras (window, page set-up, scroll position, chart
    // rectangles) behind the main part of the existing file, which must be
    // closed; a file it does not recognise stays as it is. The new file is
    // written beside the old one and takes its place in one step (a safe
    // save), never rewritten in place: a failure part-way leaves the map as
    // it was.
    void SaveExtraInfo(RTQDoc doc);
    // Files of format version 15 and below kept their extras in a resource
    // fork, which this platform has not: the fact is logged.
    void LoadExtraInfoFromResourceFork(RTQDoc doc);

    // True when the file was read in a format older than this program's:
    // the document's safe save then keeps a backup copy first.
    Boolean IsFormatOldVersion() const { return itsFormatVersion < kFormatVersion; }
    SInt32 GetFormatVersion() const { return itsFormatVersion; }
    // Copies the file into the backup folder under its own name, or a
    // unique variant of it; the outcome goes to the Debug event log.
    void SaveDocumentBackupCopy();
    // The "Old Maps" folder of the settings folder, made when missing;
    // false when it cannot be found or made.
    Boolean GetBackupFolder(XFile* folder);
    // The kept creation date; when none is kept (0), the file's creation
    // date as the file system reports it.
    XDateTime GetCreationDate();

protected:
    ~CTQFile() override = default;

private:
    XDateTime FileSystemCreationDate();
    // During a safe save: the old file's bytes into the new one.
    void CopyOldContents();

    SInt32 itsFormatVersion = kFormatVersion;
    XDateTime itsCreationDate;
};
