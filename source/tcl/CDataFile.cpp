#include "CDataFile.h"

#include <cerrno>

#include "SKHandleLock.h"
#include "XMemory.h"

void CDataFile::IDataFile() { IFile(); }

void CDataFile::Dispose() {
    try {
        if (IsSafeSaving()) AbandonSafeSave(nullptr);
    } catch (...) {
        XCatchLog();
    }
    CFile::Dispose();
}

void CDataFile::Open(FilePermission permission) {
    switch (permission) {
        case kReadPermission:
            itsDataFork.Open(&itsFile, "r");
            break;
        case kWritePermission:
            itsDataFork.Open(&itsFile, "w");
            break;
        case kReadWritePermission:
            itsDataFork.Open(&itsFile, "rw");
            break;
        default:
            XImpossible();
    }
}

void CDataFile::Close() {
    if (!IsOpen()) return;
    XAssert(!IsSafeSaving());
    itsDataFork.Close();
}

void CDataFile::BeginSafeSave(OSType creator, OSType type, XFile* oldFile) {
    XAssert(IsOpen());
    XAssert(!IsSafeSaving());
    XAssert(oldFile);
    // Beside the old file, so that the two can be exchanged in one step.
    XFile temporary;
    temporary.GenerateTemporaryFileName(&itsFile);
    if (!temporary.IsValid()) XThrow(kErrParam);
    char codes[9];
    CodesText(creator, type, codes);
    // The new file replaces the old one, so it must never be open to more
    // people than the old one was (a private key stays private). Whoever
    // opens a file keeps reading what is written later, whatever its access
    // becomes: it is created private and takes the old file's group and
    // permissions before the first byte goes in.
    itsSafeSaveFork.Open(&temporary, "rwx", codes, XFileHandle::kPrivateAccess);
    try {
        itsSafeSaveFork.TakeAccessOf(&itsDataFork);
    } catch (...) {
        itsSafeSaveFork.Close();
        temporary.Delete();
        throw;
    }
    itsDataFork.Swap(&itsSafeSaveFork);
    *oldFile = itsFile;
    itsFile = temporary;
}

void CDataFile::CommitSafeSave(const XFile* oldFile) {
    XAssert(IsOpen());
    XAssert(IsSafeSaving());
    XAssert(oldFile);
    // On the disk before it takes the old file's place: after a crash the
    // name holds the old version or the whole new one.
    itsDataFork.UpdateFileOnDisk();
    XFile temporary(itsFile);
    XFile original(*oldFile);
    // The exchange asserts that both exist; the old file may have gone
    // meanwhile, which is an ordinary error here.
    if (!original.Exists() || !temporary.Exists()) XThrow(kErrFileNotFound);
    // The reference changes only once the exchange is done: an abandon after
    // a failed exchange must delete the temporary file, not the original.
    original.Exchange(&temporary);
    itsFile = original;
    itsSafeSaveFork.Close();
    temporary.Delete();  // now holding the old data
}

void CDataFile::EndSafeSave(const XFile* oldFile) {
    if (!IsSafeSaving()) return;
    XAssert(IsOpen());
    XAssert(oldFile);
    AbandonSafeSave(oldFile);
}

void CDataFile::AbandonSafeSave(const XFile* oldFile) {
    itsDataFork.Swap(&itsSafeSaveFork);
    XFile temporary(itsFile);
    if (oldFile) itsFile = *oldFile;
    itsSafeSaveFork.Close();
    temporary.Delete();
}

Handle CDataFile::ReadAll() {
    // A file too long for a 32-bit length fails in GetLength (EFBIG).
    SInt32 len = GetLength();
    Handle h = XNewHandle(len);
    XThrowIfNULL(h);
    try {
        SetMark(0);
        SInt32 done = 0;
        while (done < len) {
            SInt32 count = len - done;
            ReadSome(*h + done, &count);
            if (count == 0) break;  // shorter than it was a moment ago
            done += count;
        }
        if (done < len) XThrowIfError(XResizeHandle(h, done));
    } catch (...) {
        XDisposeHandle(h);
        throw;
    }
    return h;
}

void CDataFile::WriteAll(Handle h) {
    XAssert(h);
    SInt32 len = XGetHandleSize(h);
    SetMark(0);
    {
        SKHandleLock lock(h);
        WriteSome(*h, len);
    }
    SetLength(len);
    Flush();
}

void CDataFile::ReadSome(char* buf, SInt32* count) {
    if (*count <= 0) {
        *count = 0;
        return;
    }
    *count = itsDataFork.Read(buf, *count);
}

void CDataFile::WriteSome(const char* buf, SInt32 n) {
    if (n <= 0) return;
    // Write takes everything or throws; a write that stops short without a
    // reason would otherwise lose the rest silently.
    if (itsDataFork.Write(buf, n) != n) XThrow(EIO);
}
