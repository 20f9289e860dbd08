// A file whose contents are a resource file (XBundle): the preference
// store, the window and printer records of map files, probe definitions,
// web files, icons and sounds.
//
// Here a resource file is an ordinary file: there is no separate resource
// fork, so the "data fork" forms open the same file, and the fork copies
// have nothing to do.
#pragma once

#include "CFile.h"
#include "XBundle.h"

class CResFile : public CFile {
public:
    // Closed; takes the reference when `file` is not NULL.
    void IResFile(XFile* file);
    void Dispose() override;

    // With a valid reference: the file, "R", "WL" or "RWL" for permission
    // 1, 2 or 3 (any other value reads). Without one: the program's own
    // resources, which this object does not own.
    void Open(FilePermission permission) override;
    void Close() override;
    Boolean IsOpen() override { return itsBundle != nullptr; }
    // The file when it does not exist, made an empty resource file.
    void CreateNew(OSType creator, OSType type) override;
    virtual void OpenDataFork(FilePermission permission);

    // Resources of this file only. The result is detached (a copy when it
    // cannot be) and belongs to the caller; NULL when absent.
    Handle GetResource(ResType type, SInt16 id);
    // At most `max` bytes of the resource into `buffer`; the count, 0 when
    // absent.
    SInt32 GetResourcePtr(ResType type, SInt16 id, void* buffer, SInt32 max);
    // Replaces the data of an existing resource (its name stays) or adds a
    // new one; written by Update.
    void PutResourcePtr(ResType type, SInt16 id, const void* data, SInt32 length, const unsigned char* name);
    void PutResource(ResType type, SInt16 id, Handle dataH, const unsigned char* name);
    SInt16 CountResources(ResType type);
    // The number of the index-th resource of the type (from 1) and its name
    // when `name` is not NULL; 0 and an empty name when there is none.
    SInt16 GetIndResourceID(ResType type, SInt16 index, unsigned char* name);
    void Update();

    Boolean HasResFork();
    static Boolean HasResourceFork(XFile* aFile);
    Boolean HasDataFork();

    // The makers dispose the new object and pass the error on when anything
    // fails.
    static CResFile* OpenInputFile(XFile* file);
    static CResFile* OpenInputFile(CFile* file);
    static CResFile* OpenOutputFile(XFile* file, OSType creator, OSType type);
    static CResFile* OpenOutputFile(CFile* file, OSType creator, OSType type);

    void CopyResourceForkToDataFork();
    void CopyDataForkToResourceFork();

    // Throws the bundle's last resource error when there is one.
    static void FailResError(XBundle* bundle);
    Boolean IsLockedBySelf() { return TRUE; }

    XBundle* GetBundle() { return itsBundle; }

protected:
    ~CResFile() override = default;

    XBundle* itsBundle = nullptr;
    Boolean ownsBundle = FALSE;
};
