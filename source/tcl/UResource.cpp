/*
 * Serves resources from the application's resource file and moves files between folders and
 * resource files. Lookups go through one helper that asserts that the application's file is there,
 * and return handles that file still owns. Mutable copies are the exception: they are detached and
 * remembered in a shared list until ReleaseMutableResource drops them. Flattening walks a folder
 * with a visitor that adds one resource per file, while all forms of expanding share one loop that
 * writes one file per named resource.
 */
#include "UResource.h"

#include <cerrno>
#include <cstring>

#include "CDataFile.h"
#include "CResFile.h"
#include "SKHandleLock.h"
#include "UWholeFile.h"
#include "XByteOrder.h"
#include "XMemory.h"

// Created by the first GetMutableResource, so it is NULL until then. It holds one entry per type
// and number handed out and not yet released.
CArray* UResource::cMutableResources = nullptr;

namespace {

XBundle* AppResFile() {
    XBundle* resFile = XBundle::ApplicationResFile();
    XAssert(resFile);
    return resFile;
}

// A resource name becomes a file name only when it names one entry of the
// folder and nothing else.
bool IsUsableFileName(const unsigned char* name) {
    // The name is a Pascal string: name[0] is its length and the characters start at name[1].
    if (name[0] == 0) return false;
    if (name[0] == 1 && name[1] == '.') return false;
    if (name[0] == 2 && name[1] == '.' && name[2] == '.') return false;
    // A "/" would lead into another folder, and a zero byte would end the name early wherever it
    // is used as a C string.
    for (int i = 1; i <= name[0]; ++i)
        if (name[i] == '/' || name[i] == '\0') return false;
    return true;
}

void WriteNewFile(XFile* target, Handle data) {
    // Whole or not at all under its name, and never over an item put at
    // that name meanwhile (a link, say).
    SKHandleLock lock(data);
    UWholeFile::WriteNew(target, *data, XGetHandleSize(data));
}

// Unpacks the named resources of `bundle`, releasing each after use.
void ExpandFrom(XBundle* bundle, ResType resType, XFile* folder) {
    SInt16 count = bundle->Count1Resources(resType);
    for (SInt16 index = 1; index <= count; ++index) {
        Handle h = bundle->Get1IndResource(resType, index);
        if (!h) {
            // Should this return instead of throwing, the index is skipped and the rest are still
            // unpacked.
            CResFile::FailResError(bundle);
            continue;
        }
        SInt16 id;
        ResType type;
        Str255 name;
        bundle->GetResInfo(h, &id, &type, name);
        try {
            if (name[0] == 0) {
                // unnamed: nothing to call the file
            } else if (!IsUsableFileName(name)) {
                if (gDebug) gDebug->Printf("ExpandIntoDirectory: refused the resource name \"%#s\"\r", name);
            } else {
                XFile target(folder, name);
                // Skips files already there without trying to write; the catch below covers one
                // that appears between this test and the write.
                if (!target.Exists()) {
                    try {
                        WriteNewFile(&target, h);
                    } catch (const XPlatform_Exception& e) {
                        // Made by someone else in the meantime: theirs.
                        if (e.code != kErrFileExists) throw;
                    }
                }
            }
        } catch (...) {
            // The handle is released on the failing path too, before the error goes on to the
            // caller.
            bundle->ReleaseResource(h);
            throw;
        }
        bundle->ReleaseResource(h);
    }
}

// Adds each file it is shown to itsResFile, which it does not own and which must outlive the walk.
// Visit answers FALSE on every path that returns, also for items it passes over; errors leave as
// exceptions.
class FlattenVisitor : public XFileVisitor {
public:
    FlattenVisitor(CResFile* resFile, ResType resType) : itsResFile(resFile), itsResType(resType) {
        itsSkipDirectories = 1;
        itsSkipAliases = 1;
        itsSkipInvisible = 1;
    }

    Boolean Visit(XFile* file) override {
        if (!file->IsFile()) return FALSE;  // no devices, pipes or sockets
        Str255 name;
        file->GetName(name);
        CDataFile* data = New<CDataFile>(&CDataFile::IDataFile);
        Handle h = nullptr;
        try {
            data->SpecifyFile(file);
            data->Open(CFile::kReadPermission);
            h = data->ReadAll();
            // The handle read from the file stays owned by Visit, which disposes of it on both the
            // normal and the failing path.
            itsResFile->PutResource(itsResType, itsNextID, h, name);
        } catch (...) {
            if (h) XDisposeHandle(h);
            CObject::ForgetCObject(&data);
            throw;
        }
        XDisposeHandle(h);
        CObject::ForgetCObject(&data);
        // Advanced only after a resource was added, so skipped items leave no gap: the first file
        // gets 128, the second 129.
        ++itsNextID;
        return FALSE;
    }

private:
    CResFile* itsResFile;
    ResType itsResType;
    SInt16 itsNextID = 128;
};

}  // namespace

Handle UResource::GetResource(ResType type, SInt16 id) { return AppResFile()->GetResource(type, id); }

Handle UResource::GetResourceByName(ResType type, const unsigned char* name) {
    return AppResFile()->GetNamedResource(type, name);
}

Handle UResource::GetTEXTResource(SInt16 id) { return GetResource(FourCC("TEXT"), id); }

Handle UResource::GetSTYLResource(SInt16 id) { return GetResource(FourCC("styl"), id); }

Handle UResource::GetDLOGResource(SInt16 id) { return GetResource(FourCC("DLOG"), id); }

Handle UResource::GetDITLResource(SInt16 id) { return GetResource(FourCC("DITL"), id); }

SInt16 UResource::LookupResourceName(Handle h, unsigned char* name) {
    XBundle* resFile = AppResFile();
    SInt16 id;
    ResType type;
    resFile->GetResInfo(h, &id, &type, name);
    // Read straight after GetResInfo, before another call on the file can replace the error.
    return resFile->ResErrorResult();
}

void UResource::DetachResource(Handle h) {
    // The call stands outside XAssert, so the detaching does not depend on how XAssert treats its
    // argument.
    Boolean success = AppResFile()->DetachResource(h);
    XAssert(success);
}

void UResource::ReleaseResource(Handle h) {
    Boolean success = AppResFile()->ReleaseResource(h);
    XAssert(success);
}

void UResource::DoForAppResources1(ResType type, ResourceProc proc, void* refCon) {
    XBundle* resFile = AppResFile();
    // The count is taken once, before the first call of proc. Indices without a handle are passed
    // over.
    SInt16 count = resFile->Count1Resources(type);
    for (SInt16 index = 1; index <= count; ++index) {
        Handle h = resFile->Get1IndResource(type, index);
        if (h) proc(h, refCon);
    }
}

void UResource::DoForAllResources1(ResType type, ResourceProc proc, void* refCon) {
    XBundle* resFile = AppResFile();
    SInt16 count = resFile->CountResources(type);
    for (SInt16 index = 1; index <= count; ++index) {
        Handle h = resFile->GetIndResource(type, index);
        if (h) proc(h, refCon);
    }
}

Handle UResource::FindAppResource1(ResType type, ResourceTest test, void* refCon) {
    XBundle* resFile = AppResFile();
    SInt16 count = resFile->Count1Resources(type);
    for (SInt16 index = 1; index <= count; ++index) {
        Handle h = resFile->Get1IndResource(type, index);
        if (!h) continue;
        // The match is returned unreleased and the search stops, so later resources are not
        // loaded.
        if (test(h, refCon)) return h;
        resFile->ReleaseResource(h);
    }
    return nullptr;
}

SInt16 UResource::GetIndStringCount(SInt16 id) {
    Handle h = GetResource(FourCC("STR#"), id);
    // A missing list and one too short to hold its count both read as no strings.
    if (!h || XGetHandleSize(h) < 2) return 0;
    return SInt16(GetBE16(reinterpret_cast<const unsigned char*>(*h)));
}

void UResource::GetIndString(unsigned char* string, SInt16 id, SInt16 index) {
    AppResFile()->GetIndString(string, id, index);
}

Boolean UResource::TCLGetIndMapping(SInt32* value, SInt16 id, SInt32 key) {
    Handle resH = GetResource(FourCC("STRi"), id);
    XAssert(resH);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(*resH);
    // Bytes after the last whole pair are ignored: 20 bytes give two pairs. The table itself must
    // exist, as asserted above.
    SInt32 pairs = XGetHandleSize(resH) / 8;
    for (SInt32 i = 0; i < pairs; ++i) {
        // The first pair with the key wins; when none has it, *value is left untouched.
        if (SInt32(GetBE32(p + 8 * i)) == key) {
            *value = SInt32(GetBE32(p + 8 * i + 4));
            return TRUE;
        }
    }
    return FALSE;
}

Boolean UResource::TCLMenuItemToValue(SInt16 menuID, SInt16 item, SInt32* value) {
    *value = 0;
    Handle h = GetResource(FourCC("MENu"), menuID);
    // Items count from 1 and take four bytes each, so a 12-byte table accepts items 1 to 3, and
    // item 3 is read from offset 8.
    if (!h || item < 1 || item > XGetHandleSize(h) / 4) return FALSE;
    *value = SInt32(GetBE32(reinterpret_cast<const unsigned char*>(*h) + 4 * (item - 1)));
    return TRUE;
}

Boolean UResource::TCLMenuValueToItem(SInt16 menuID, SInt32 value, SInt16* item) {
    *item = 0;
    Handle h = GetResource(FourCC("MENu"), menuID);
    if (!h) return FALSE;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(*h);
    SInt32 items = XGetHandleSize(h) / 4;
    // The second bound keeps i + 1 within an SInt16. When several items share a value, the lowest
    // numbered is found.
    for (SInt32 i = 0; i < items && i < 0x7FFF; ++i) {
        if (SInt32(GetBE32(p + 4 * i)) == value) {
            *item = SInt16(i + 1);
            return TRUE;
        }
    }
    return FALSE;
}

Boolean UResource::TCLMenuItemToText(SInt16 menuID, SInt16 item, unsigned char* text) {
    XBundle* resFile = AppResFile();
    text[0] = 0;
    MenuHandle menuH = resFile->GetMenuHandle(menuID);
    // The menu is fetched with GetMenu only when GetMenuHandle has none; one of the two must
    // deliver it.
    if (!menuH) menuH = resFile->GetMenu(menuID);
    XAssert(menuH);
    resFile->GetMenuItemText(menuH, item, text);
    return text[0] != 0;
}

Boolean UResource::TCLMenuValueToText(SInt16 menuID, SInt32 value, unsigned char* text) {
    SInt16 item;
    // The value is turned into an item number first, so a value without an item never reaches the
    // menu lookup and its assertion.
    if (!TCLMenuValueToItem(menuID, value, &item)) {
        text[0] = 0;
        return FALSE;
    }
    return TCLMenuItemToText(menuID, item, text);
}

Handle UResource::GetMutableResource(ResType type, SInt16 id) {
    if (!cMutableResources) cMutableResources = New<CArray>(&CArray::IArray, SInt32(sizeof(MutableResourceItem)));
    MutableResourceItem item;
    // CArray counts from 1. A hit returns the very handle given out before, with any changes made
    // to it since.
    for (SInt32 i = 1; i <= cMutableResources->GetNumItems(); ++i) {
        cMutableResources->GetArrayItem(&item, i);
        if (item.type == type && item.id == id) return item.h;
    }
    // A missing resource is an error here: callers would otherwise go on
    // with an empty template.
    Handle h = GetResource(type, id);
    if (!h) XThrow(kErrResNotFound);
    // Once detached, the handle no longer belongs to the resource file, so changes to it stay
    // apart from the file's resource.
    DetachResource(h);
    item = MutableResourceItem{h, type, id};
    try {
        cMutableResources->InsertAtEnd(&item);
    } catch (...) {
        // After detaching nobody else owns the handle, so it would leak if the list could not take
        // it.
        XDisposeHandle(h);
        throw;
    }
    return h;
}

Handle UResource::GetMutableWindowResource(SInt16 id) {
    Handle h = GetMutableResource(FourCC("WIND"), id);
    if (!h) XThrow(kErrResNotFound);
    return h;
}

Handle UResource::GetMutableControlResource(SInt16 id) {
    Handle h = GetMutableResource(FourCC("CNTL"), id);
    if (!h) XThrow(kErrResNotFound);
    return h;
}

void UResource::ReleaseMutableResource(Handle theResource) {
    XAssert(theResource);
    if (cMutableResources) {
        MutableResourceItem item;
        for (SInt32 i = 1; i <= cMutableResources->GetNumItems(); ++i) {
            cMutableResources->GetArrayItem(&item, i);
            if (item.h == theResource) {
                // The entry must go together with the handle; otherwise the next
                // GetMutableResource for this type and number would return a disposed handle.
                // After this, that call loads the resource afresh.
                cMutableResources->DeleteItem(i);
                break;
            }
        }
    }
    // Reached for a handle that is not in the list as well, so the caller gives up the handle in
    // either case.
    XDisposeHandle(theResource);
}

void UResource::FlattenDirectory(XFile* folderSpec, ResType resType, XFile* fileSpec, OSType creator,
                                 OSType fileType) {
    XAssert(folderSpec);
    XAssert(fileSpec);
    CResFile* resFile = CResFile::OpenOutputFile(fileSpec, creator, fileType);
    try {
        FlattenVisitor visitor(resFile, resType);
        folderSpec->DoForFiles(&visitor);
        // Update and Close run inside the try, so an error in either reaches the caller and the
        // object is still freed.
        resFile->Update();
        resFile->Close();
    } catch (...) {
        CObject::ForgetCObject(&resFile);
        throw;
    }
    CObject::ForgetCObject(&resFile);
}

void UResource::ExpandIntoDirectory(XFile* resFile, ResType resType, XFile* folder) {
    CResFile* file = CResFile::OpenInputFile(resFile);
    try {
        // The bundle belongs to file, which therefore has to stay until the unpacking is over.
        ExpandFrom(file->GetBundle(), resType, folder);
    } catch (...) {
        CObject::ForgetCObject(&file);
        throw;
    }
    CObject::ForgetCObject(&file);
}

void UResource::ExpandIntoNewDirectory(XFile* resFile, ResType resType, XFile* folder) {
    CResFile* file = CResFile::OpenInputFile(resFile);
    try {
        // The files go into the folder passed to the callback, not into `folder` directly;
        // MakeFilledFolder decides when the name appears.
        UWholeFile::MakeFilledFolder(folder, [&](XFile* partial) { ExpandFrom(file->GetBundle(), resType, partial); });
    } catch (...) {
        CObject::ForgetCObject(&file);
        throw;
    }
    CObject::ForgetCObject(&file);
}

void UResource::ExpandIntoNewDirectory(ResType resType, XFile* folder) {
    // The application's own file is used here, so there is nothing to open or free.
    UWholeFile::MakeFilledFolder(folder, [&](XFile* partial) { ExpandFrom(AppResFile(), resType, partial); });
}

void UResource::ExpandIntoDirectory(ResType resType, XFile* folder) {
    try {
        ExpandFrom(AppResFile(), resType, folder);
    } catch (...) {
        // The error stops here after being logged. Files written before it stay in the folder,
        // unlike with ExpandIntoNewDirectory.
        SInt32 err = XCaughtException();
        if (gDebug) gDebug->Printf("An error occurred trying to expand internal resources. err = %ld\r", err);
        XCatchLog();
    }
}
