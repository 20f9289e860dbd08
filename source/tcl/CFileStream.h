// A buffered stream over a file's data (CDataFile).
//
// The buffer is a window on the file starting at bufStart. Whatever was
// read or written before, the window is written back at bufStart and read
// from bufStart + bufValid, so a write after a read lands at the position
// the stream reports, with or without a MoveTo in between.
//
// A stream given a file that is open already leaves it open: it only
// rewinds it on Open and flushes it on Close. Otherwise the stream opens
// and closes the file itself, creating it for writing when it is missing.
#pragma once

#include "CBufferedStream.h"

class CDataFile;
class XFile;

class CFileStream : public CBufferedStream {
public:
    // With file NULL the stream makes and owns a CDataFile, to be pointed at
    // a file with SpecifyFile.
    void IFileStream(CDataFile* file, SInt32 bufferSize);
    // Closes (errors are logged, never thrown), disposes a file the stream
    // made, then frees the buffer.
    void Dispose() override;

    void Open(TCLStreamMode mode) override;
    // Writes out the buffer, then closes the file or, for a file that was
    // open already, flushes it. The file is closed even when writing out
    // fails; the error passes on.
    void Close() override;
    void Fill() override;
    void Drain() override;
    void Bracket(SInt32 pos) override;
    SInt32 GetPhysicalSize() override;
    void SetPhysicalSize(SInt32 n) override;

    virtual void SpecifyFile(const XFile* file);
    virtual CDataFile* GetFile() { return itsDataFile; }
    // The codes of a file the stream creates or rewrites (default R*ch,
    // TEXT).
    virtual void SetFileCreation(OSType creator, OSType type);

protected:
    ~CFileStream() override = default;

    CDataFile* itsDataFile = nullptr;
    Boolean ownsFile = FALSE;
    Boolean fileWasOpen = FALSE;
    OSType fileCreator = 0;
    OSType fileType = 0;

private:
    void CloseFile(TCLStreamMode mode);
};
