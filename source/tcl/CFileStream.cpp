/*
 * Moves a buffer window over a data file for the buffered stream above it. Fill reads the stretch
 * after the window, Drain writes the window back, and Bracket places an empty window at a given
 * position. Each sets the file's mark itself or leaves it to the next one that transfers bytes, so
 * bufStart, not the mark, tells where the window belongs. fileWasOpen decides whether Open and
 * Close touch the file's own open state.
 */
#include "CFileStream.h"

#include "CDataFile.h"
#include "XMemory.h"

void CFileStream::IFileStream(CDataFile* file, SInt32 bufferSize) {
    IBufferedStream(bufferSize);
    itsDataFile = nullptr;
    ownsFile = FALSE;
    fileWasOpen = FALSE;
    fileCreator = FourCC("R*ch");
    fileType = FourCC("TEXT");
    if (file) {
        itsDataFile = file;
        // Asked once, here: opening or closing the file later does not change how the stream
        // treats it.
        fileWasOpen = file->IsOpen();
    } else {
        itsDataFile = New<CDataFile>(&CDataFile::IDataFile);
        ownsFile = TRUE;
    }
}

void CFileStream::Dispose() {
    try {
        Close();
    } catch (...) {
        XCatchLog();
    }
    if (ownsFile) CObject::ForgetCObject(&itsDataFile);
    CBufferedStream::Dispose();
}

void CFileStream::Open(TCLStreamMode mode) {
    CBufferedStream::Open(mode);
    try {
        if (fileWasOpen) {
            itsDataFile->SetMark(0);
        } else {
            if (mode == WriteStream || mode == ReadWriteStream) {
                // CreateNew refuses a file that exists, so an existing one only gets its codes
                // set.
                if (!itsDataFile->ExistsOnDisk())
                    itsDataFile->CreateNew(fileCreator, fileType);
                else
                    itsDataFile->ChangeType(fileCreator, fileType);
            }
            switch (mode) {
                case ReadStream:
                    itsDataFile->Open(CFile::kReadPermission);
                    break;
                case WriteStream:
                    itsDataFile->Open(CFile::kWritePermission);
                    break;
                case ReadWriteStream:
                    itsDataFile->Open(CFile::kReadWritePermission);
                    break;
                default:
                    XImpossible();
            }
        }
    } catch (...) {
        CStream::Close();  // not open: may be opened again, and disposed quietly
        throw;
    }
    bufStart = 0;
}

void CFileStream::Close() {
    // Taken before the base class closes the stream, because CloseFile still has to know whether
    // it was open for writing.
    TCLStreamMode mode = itsMode;
    if (mode == ClosedStream) return;
    try {
        CBufferedStream::Close();
    } catch (...) {
        // What could not be written is lost either way; the file must not
        // stay open behind a stream that can no longer close it.
        bufDirty = FALSE;
        bufPos = bufValid = 0;
        CStream::Close();
        try {
            CloseFile(mode);
        } catch (...) {
            XCatchLog();
        }
        throw;
    }
    CloseFile(mode);
}

void CFileStream::CloseFile(TCLStreamMode mode) {
    if (fileWasOpen) {
        // Counts on the writable modes standing at WriteStream and above in the enumeration.
        if (mode >= WriteStream) itsDataFile->Flush();
    } else {
        itsDataFile->Close();
    }
}

void CFileStream::Fill() {
    if (bufDirty) Drain();
    // With bufStart 1000 and 200 valid bytes the next read starts at 1200. A Drain just before
    // gives the same sum, as it moves bufStart to 1200 and empties the window.
    SInt32 start = bufStart + bufValid;
    itsDataFile->SetMark(start);
    SInt32 count = bufMax;
    itsDataFile->ReadSome(*bufHandle, &count);
    bufStart = start;
    bufValid = count;
    bufPos = 0;
    CBufferedStream::Fill();
}

void CFileStream::Drain() {
    if (bufDirty) {
        // The mark may stand anywhere after reads and moves: the window
        // belongs at bufStart.
        itsDataFile->SetMark(bufStart);
        itsDataFile->WriteSome(*bufHandle, bufValid);
    }
    bufStart += bufValid;
    bufPos = bufValid = 0;
    bufDirty = FALSE;
}

void CFileStream::Bracket(SInt32 pos) {
    // Must come before bufStart changes, or the pending bytes would be written at the new
    // position.
    if (bufDirty) Drain();
    itsDataFile->SetMark(pos);
    bufStart = pos;
    bufPos = bufValid = 0;
}

SInt32 CFileStream::GetPhysicalSize() { return itsDataFile->GetLength(); }

void CFileStream::SetPhysicalSize(SInt32 n) { itsDataFile->SetLength(n); }

void CFileStream::SpecifyFile(const XFile* file) { itsDataFile->SpecifyFile(file); }

void CFileStream::SetFileCreation(OSType creator, OSType type) {
    fileCreator = creator;
    fileType = type;
}
