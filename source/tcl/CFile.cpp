/*
 * Implements the part of a file object that needs only its reference: pointing it at an entry, and
 * creating, renaming or retyping that entry on disk. Opening and closing are left to subclasses.
 * The three public creation calls differ only in the access they pass to CreateEmpty.
 */
#include "CFile.h"

#include "USharedAccess.h"
#include "XByteOrder.h"
#include "XFileHandle.h"

void CFile::IFile() { itsFile.SetInvalid(); }

void CFile::Dispose() {
    try {
        Close();
    } catch (...) {
        XCatchLog();
    }
    CObject::Dispose();
}

void CFile::SpecifyFile(const XFile* aFile) {
    XAssert(aFile);
    itsFile = *aFile;
}

void CFile::SpecifyFile(CFile* aFile) {
    XAssert(aFile);
    itsFile = aFile->itsFile;
}

void CFile::SpecifyFile(XFile::FileSpecType type, const void* data) {
    XAssert(data);
    itsFile.SpecifyFile(type, data);
}

Boolean CFile::SameFile(const XFile* file) { return itsFile.EqualFile(file); }

void CFile::BeginSafeSave(OSType, OSType, XFile*) {}

void CFile::CommitSafeSave(const XFile*) {}

void CFile::EndSafeSave(const XFile*) {}

Boolean CFile::ExistsOnDisk() { return itsFile.Exists(); }

void CFile::GetName(unsigned char* name) { itsFile.GetName(name); }

void CFile::SetName(const unsigned char* name) {
    XFile folder;
    // Without a parent folder there is nothing to look the name up in; the throw leaves the
    // reference as it was.
    if (!itsFile.GetParent(&folder)) XThrow(kErrParam);
    itsFile.SpecifyFile(&folder, name);
}

void CFile::GetFile(XFile* file) { *file = itsFile; }

void CFile::CodesText(OSType creator, OSType type, char* codes) {
    PutBE32(reinterpret_cast<unsigned char*>(codes), creator);
    PutBE32(reinterpret_cast<unsigned char*>(codes) + 4, type);
    // Four bytes of creator, four of type and this zero: the caller's buffer must hold 9 bytes.
    codes[8] = 0;
}

void CFile::CreateNew(OSType creator, OSType type) { CreateEmpty(creator, type, XFileHandle::kDefaultAccess); }

void CFile::CreatePrivate(OSType creator, OSType type) { CreateEmpty(creator, type, XFileHandle::kPrivateAccess); }

void CFile::CreateShared(OSType creator, OSType type) { CreateEmpty(creator, type, USharedAccess::FileMode()); }

void CFile::CreateEmpty(OSType creator, OSType type, SInt32 access) {
    char codes[9];
    CodesText(creator, type, codes);
    XFileHandle file;
    // The mode "x" makes Open fail on an existing file instead of emptying it.
    file.Open(&itsFile, "x", codes, access);
    file.Close();
}

void CFile::ChangeName(const unsigned char* name) {
    // The rename itself asserts these; a name or a disk that is not as
    // expected is an ordinary error here.
    XAssert(name);
    if (name[0] == 0) XThrow(kErrParam);
    if (!itsFile.Exists()) XThrow(kErrFileNotFound);
    XFile folder;
    if (!itsFile.GetParent(&folder)) XThrow(kErrParam);
    XFile renamed(&folder, name);
    // Giving a file the name it already has ends here too, since that entry exists.
    if (renamed.Exists()) XThrow(kErrDuplicateName);
    itsFile.Rename(name);
    // Assigned only once Rename has returned, so a check that throws above leaves the reference on
    // the old name.
    itsFile = renamed;
}

void CFile::ChangeType(OSType creator, OSType type) { itsFile.SetMacFileType(creator, type); }

void CFile::ResolveFileAlias() {
    itsFile.ResolveAlias();
    if (itsFile.IsDirectory()) XThrow(kErrParam);
}
