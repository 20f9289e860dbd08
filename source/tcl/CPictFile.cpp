/*
 * Moves a picture between disk and memory in two parts: a fixed 512-byte header kept in the
 * object's own handle, and the bytes after it in a handle passed to or from the caller. ReadAll
 * fills the header that a later WriteAll on the same object writes out. IPictFile must run first,
 * since both use that handle.
 */
#include "CPictFile.h"

#include "SKHandleLock.h"
#include "XMemory.h"

void CPictFile::IPictFile() {
    IDataFile();
    itsHeader = XNewHandle(kHeaderSize);
    XThrowIfNULL(itsHeader);
    XMemSet(*itsHeader, kHeaderSize, 0);
}

void CPictFile::Dispose() {
    if (itsHeader) XForgetHandle(&itsHeader);
    CDataFile::Dispose();
}

namespace {
// Exactly `count` bytes at the mark, or -39.
void ReadExactly(CDataFile* file, char* buf, SInt32 count) {
    // ReadSome may deliver less than asked and reports the real count in n, so the loop continues
    // until the request is met. A count of zero does nothing.
    while (count > 0) {
        SInt32 n = count;
        file->ReadSome(buf, &n);
        if (n == 0) XThrow(CPictFile::kErrEndOfFile);
        buf += n;
        count -= n;
    }
}
}  // namespace

Handle CPictFile::ReadAll() {
    SInt32 length = GetLength();
    // Checked before the subtraction below, so the data size cannot be negative; a file of exactly
    // 512 bytes gives an empty handle.
    if (length < kHeaderSize) XThrow(kErrEndOfFile);
    SetMark(0);
    {
        SKHandleLock lock(itsHeader);
        ReadExactly(this, *itsHeader, kHeaderSize);
    }
    Handle h = XNewHandle(length - kHeaderSize);
    XThrowIfNULL(h);
    try {
        SKHandleLock lock(h);
        ReadExactly(this, *h, length - kHeaderSize);
    } catch (...) {
        XDisposeHandle(h);
        throw;
    }
    return h;
}

void CPictFile::WriteAll(Handle h) {
    XAssert(h);
    SInt32 size = XGetHandleSize(h);
    SetMark(0);
    {
        SKHandleLock lock(itsHeader);
        WriteSome(*itsHeader, kHeaderSize);
    }
    {
        SKHandleLock lock(h);
        WriteSome(*h, size);
    }
    // Cuts off what a longer earlier picture left behind: 100 bytes of data end the file at 612.
    SetLength(kHeaderSize + size);
}

CPictFile* CPictFile::OpenInputFile(XFile* file) {
    CPictFile* pict = New<CPictFile>(&CPictFile::IPictFile);
    try {
        pict->SpecifyFile(file);
        pict->Open(kReadPermission);
    } catch (...) {
        pict->Dispose();
        throw;
    }
    return pict;
}

CPictFile* CPictFile::OpenOutputFile(XFile* file, OSType creator, OSType type) {
    CPictFile* pict = New<CPictFile>(&CPictFile::IPictFile);
    try {
        pict->SpecifyFile(file);
        if (!pict->ExistsOnDisk()) pict->CreateNew(creator, type);
        pict->Open(kReadWritePermission);
    } catch (...) {
        pict->Dispose();
        throw;
    }
    return pict;
}
