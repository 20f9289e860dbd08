// A file's data, opened through an XFileHandle, with a safe save for
// rewriting a file so that the old version survives any failure:
//
//     XFile oldFile;
//     file->BeginSafeSave(creator, type, &oldFile);  // writes go to a new
//     try {                                          // file beside the old
//         ... write the new contents ...
//         file->CommitSafeSave(&oldFile);            // swapped in one step
//     } catch (...) {
//         file->EndSafeSave(&oldFile);               // the old file stays
//         throw;
//     }
//
// While a safe save is under way the object's reference names the
// temporary file and the old file stays open in a second handle. The new
// version has the old one's owner group and permissions from before its
// first byte, so a private file's new contents are never open to others.
#pragma once

#include "CFile.h"
#include "XFileHandle.h"

class CDataFile : public CFile {
public:
    void IDataFile();
    // Abandons a safe save still under way (the old file stays as it was)
    // and closes; errors are logged, never thrown.
    void Dispose() override;

    // "r", "w" or "rw" for permission 1, 2 or 3.
    void Open(FilePermission permission) override;
    void Close() override;
    Boolean IsOpen() override { return itsDataFork.IsOpen(); }

    void BeginSafeSave(OSType creator, OSType type, XFile* oldFile) override;
    // Flushes the new contents to disk, exchanges them with the old ones
    // under the old name and deletes
    // the temporary file; the object stays open on the new data. When the
    // exchange fails (-43: the old file has gone) nothing has changed and
    // the safe save is still under way.
    void CommitSafeSave(const XFile* oldFile) override;
    // Abandons a safe save: back to the old file, the temporary one closed
    // and deleted. Nothing when no safe save is under way.
    void EndSafeSave(const XFile* oldFile) override;
    Boolean IsSafeSaving() const { return itsSafeSaveFork.IsOpen(); }

    // The whole file in a new handle the caller owns.
    virtual Handle ReadAll();
    // The handle's bytes become the whole file, flushed to disk.
    virtual void WriteAll(Handle h);

    void SetLength(SInt32 len) { itsDataFork.Truncate(len); }
    SInt32 GetLength() { return itsDataFork.GetLength(); }
    void SetMark(SInt32 pos) { itsDataFork.MoveTo(pos); }
    SInt32 GetMark() { return itsDataFork.GetPosition(); }
    // Up to *count bytes at the mark; *count becomes the number read, 0 at
    // the end of the file.
    void ReadSome(char* buf, SInt32* count);
    void WriteSome(const char* buf, SInt32 n);
    void Flush() { itsDataFork.UpdateFileOnDisk(); }

protected:
    ~CDataFile() override = default;

    XFileHandle itsDataFork;
    // Open only during a safe save: the file being replaced.
    XFileHandle itsSafeSaveFork;

private:
    void AbandonSafeSave(const XFile* oldFile);
};
