#include "CResFile.h"

#include <cstring>

#include "SKHandleLock.h"
#include "XMemory.h"

void CResFile::IResFile(XFile* file) {
    IFile();
    itsBundle = nullptr;
    ownsBundle = FALSE;
    if (file) SpecifyFile(file);
}

void CResFile::Dispose() {
    try {
        Close();
    } catch (...) {
        XCatchLog();
    }
    CFile::Dispose();
}

void CResFile::Open(FilePermission permission) {
    XAssert(!IsOpen());
    if (!itsFile.IsValid()) {
        itsBundle = XBundle::ApplicationResFile();
        ownsBundle = FALSE;
        return;
    }
    const char* mode = permission == kWritePermission ? "WL" : permission == kReadWritePermission ? "RWL" : "R";
    itsBundle = new XBundle(&itsFile, mode);
    ownsBundle = TRUE;
}

void CResFile::OpenDataFork(FilePermission permission) {
    XAssert(!IsOpen());
    XAssert(itsFile.IsValid());
    const char* mode = permission == kWritePermission ? "WD" : permission == kReadWritePermission ? "RWD" : "RD";
    itsBundle = new XBundle(&itsFile, mode);
    ownsBundle = TRUE;
}

void CResFile::Close() {
    XBundle* bundle = itsBundle;
    itsBundle = nullptr;
    // The bundle writes its changes as it goes; it never throws.
    if (ownsBundle) delete bundle;
    ownsBundle = FALSE;
}

void CResFile::CreateNew(OSType creator, OSType type) {
    if (!ExistsOnDisk()) CFile::CreateNew(creator, type);
    // An empty file becomes an empty resource file, as it would at its
    // first opening for writing, so that it can be opened for reading too.
    if (itsFile.GetLength() == 0) {
        XBundle bundle(&itsFile, "RW");
        FailResError(&bundle);
    }
}

Handle CResFile::GetResource(ResType type, SInt16 id) {
    XAssert(IsOpen());
    Handle h = itsBundle->Get1Resource(type, id);
    if (!h) return nullptr;
    if (itsBundle->DetachResource(h)) return h;
    // A changed resource stays with the file until written: hand out a copy.
    Handle copy = XNewHandle(h);
    XThrowIfNULL(copy);
    return copy;
}

SInt32 CResFile::GetResourcePtr(ResType type, SInt16 id, void* buffer, SInt32 max) {
    Handle h = GetResource(type, id);
    if (!h) return 0;
    SInt32 count = XGetHandleSize(h);
    if (count > max) count = max;
    if (count > 0) memcpy(buffer, *h, size_t(count));
    XDisposeHandle(h);
    return count;
}

void CResFile::PutResourcePtr(ResType type, SInt16 id, const void* data, SInt32 length,
                              const unsigned char* name) {
    XAssert(IsOpen());
    Handle h = itsBundle->Get1Resource(type, id);
    if (h) {
        XThrowIfError(XResizeHandle(h, length));
        if (length > 0) memcpy(*h, data, size_t(length));
        itsBundle->ChangedResource(h);
        // A protected resource would silently keep its old data on disk.
        FailResError(itsBundle);
        return;
    }
    h = XNewHandle(data, length);
    XThrowIfNULL(h);
    itsBundle->AddResource(h, type, id, name);
    if (itsBundle->ResErrorResult() != 0) {
        XDisposeHandle(h);
        FailResError(itsBundle);
    }
}

void CResFile::PutResource(ResType type, SInt16 id, Handle dataH, const unsigned char* name) {
    XAssert(dataH);
    SKHandleLock lock(dataH);
    PutResourcePtr(type, id, *dataH, XGetHandleSize(dataH), name);
}

SInt16 CResFile::CountResources(ResType type) {
    XAssert(IsOpen());
    return itsBundle->Count1Resources(type);
}

SInt16 CResFile::GetIndResourceID(ResType type, SInt16 index, unsigned char* name) {
    XAssert(IsOpen());
    if (name) name[0] = 0;
    // Without loading, only a resource already in memory has a handle that
    // names it; any other is loaded for the question and released again.
    itsBundle->SetResLoad(false);
    Handle h = itsBundle->Get1IndResource(type, index);
    itsBundle->SetResLoad(true);
    bool loadedHere = false;
    if (!h && itsBundle->ResErrorResult() == 0) {
        h = itsBundle->Get1IndResource(type, index);
        loadedHere = h != nullptr;
    }
    if (!h) return 0;
    SInt16 id = 0;
    ResType found = 0;
    Str255 resName;
    itsBundle->GetResInfo(h, &id, &found, resName);
    if (name) memcpy(name, resName, size_t(resName[0]) + 1);
    if (loadedHere) itsBundle->ReleaseResource(h);
    return id;
}

void CResFile::Update() {
    XAssert(IsOpen());
    itsBundle->UpdateResFile();
    FailResError(itsBundle);
}

Boolean CResFile::HasResFork() { return HasResourceFork(&itsFile); }

// The resources are the file's contents: a file that holds any has them.
Boolean CResFile::HasResourceFork(XFile* aFile) {
    XAssert(aFile);
    return aFile->IsFile() && aFile->GetLength() > 0;
}

Boolean CResFile::HasDataFork() {
    XAssert(itsFile.IsValid());
    return itsFile.IsFile() && itsFile.GetLength() > 0;
}

CResFile* CResFile::OpenInputFile(XFile* file) {
    CResFile* resFile = New<CResFile>(&CResFile::IResFile, file);
    try {
        resFile->Open(kReadPermission);
    } catch (...) {
        resFile->Dispose();
        throw;
    }
    return resFile;
}

CResFile* CResFile::OpenInputFile(CFile* file) {
    XAssert(file);
    XFile ref;
    file->GetFile(&ref);
    return OpenInputFile(&ref);
}

CResFile* CResFile::OpenOutputFile(XFile* file, OSType creator, OSType type) {
    CResFile* resFile = New<CResFile>(&CResFile::IResFile, file);
    try {
        if (!resFile->ExistsOnDisk() || !resFile->HasResFork()) resFile->CreateNew(creator, type);
        resFile->Open(kReadWritePermission);
    } catch (...) {
        resFile->Dispose();
        throw;
    }
    return resFile;
}

CResFile* CResFile::OpenOutputFile(CFile* file, OSType creator, OSType type) {
    XAssert(file);
    XFile ref;
    file->GetFile(&ref);
    return OpenOutputFile(&ref, creator, type);
}

// One file holds the resources and is the data: nothing to copy.
void CResFile::CopyResourceForkToDataFork() {}

void CResFile::CopyDataForkToResourceFork() {}

void CResFile::FailResError(XBundle* bundle) {
    XAssert(bundle);
    XThrowIfError(bundle->ResErrorResult());
}
