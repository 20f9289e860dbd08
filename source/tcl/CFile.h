// A file object over a file reference (XFile). Subclasses open a part of the
// file (CDataFile: its data) and may offer a safe save, which writes a new
// version beside the old one and swaps them.
//
// Creator and type codes are kept for the callers that pass them; this
// file system has no place for them.
#pragma once

#include "CObject.h"
#include "XFile.h"

class CFile : public CObject {
public:
    enum FilePermission : SInt32 {
        kReadPermission = 1,
        kWritePermission = 2,
        kReadWritePermission = 3
    };

    void IFile();
    // Closes the file (an error is logged, never thrown), then ends the
    // object.
    void Dispose() override;

    virtual void SpecifyFile(const XFile* aFile);
    // Takes the other file object's reference.
    virtual void SpecifyFile(CFile* aFile);
    virtual void SpecifyFile(XFile::FileSpecType type, const void* data);
    virtual Boolean SameFile(const XFile* file);
    virtual void Open(FilePermission permission) = 0;
    virtual void Close() = 0;
    virtual Boolean IsOpen() = 0;
    // Do nothing here.
    virtual void BeginSafeSave(OSType creator, OSType type, XFile* oldFile);
    virtual void CommitSafeSave(const XFile* oldFile);
    virtual void EndSafeSave(const XFile* oldFile);
    virtual Boolean ExistsOnDisk();
    virtual void GetName(unsigned char* name);
    // Points the reference at the entry of that name in the same folder;
    // nothing changes on disk.
    virtual void SetName(const unsigned char* name);
    virtual void GetFile(XFile* file);
    // Creates the file empty; -1421 when it exists.
    virtual void CreateNew(OSType creator, OSType type);
    // The same for a file that will hold a secret (a private key, the users'
    // passwords): readable and writable by its owner only, from the moment
    // it exists; safe saves keep it so.
    void CreatePrivate(OSType creator, OSType type);
    // The same for a file of the daemon's settings (a map, the preferences):
    // the access of what the daemon writes (USharedAccess), group included,
    // from the moment it exists.
    void CreateShared(OSType creator, OSType type);
    // Renames the file on disk; the reference follows it. -43 when the file
    // is missing, -48 when the name is taken.
    virtual void ChangeName(const unsigned char* name);
    virtual void ChangeType(OSType creator, OSType type);

    // Follows a symbolic link; -50 when it leads to a folder.
    void ResolveFileAlias();

protected:
    ~CFile() override = default;

    // "CRTRTYPE": the creator then the type, as the open calls take them.
    static void CodesText(OSType creator, OSType type, char* codes);

    XFile itsFile;

private:
    void CreateEmpty(OSType creator, OSType type, SInt32 access);
};
