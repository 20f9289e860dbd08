// File references.
//
// An XFile names a file or folder by its POSIX path, whether or not the item
// exists yet. The path is kept exactly as given (no "." or ".." removal, no
// link resolution); a path ending in "/" names a folder by its shape alone,
// and an empty path is the invalid reference. Every query asks the file
// system afresh. Copying an XFile copies the path; destroying it does
// nothing to the file system.
//
// Failed system calls throw their error number, positive and unchanged.
// The system's own codes: -50 (no parent, invalid folder reference, unknown
// group, no free unique name, no manual exchange possible), -43 (owner,
// group or permissions of an invalid reference), -1303 (a move or exchange
// across file systems), -48 (the name a manual exchange needs is taken).
//
// Names and parents are worked out on absolute paths only: a relative path
// there is a programming error.
#pragma once

#include "XDateTime.h"
#include "XString.h"
#include "XTypes.h"

class XFile;

// Walks a folder's entries through a filter. A fresh visitor accepts every
// entry, "." and ".." included.
class XFileVisitor {
public:
    XFileVisitor() = default;
    virtual ~XFileVisitor() = default;

    // True accepts the entry as the one sought (ends XFile::FindFile).
    virtual Boolean Visit(XFile* file) = 0;

    Boolean IsFileAllowed(XFile* file);
    // A type list is tokens separated by ",": an 8-character creator-and-type
    // pair ("****" in either half matches anything) or ".suffix" (exact
    // case). A file here has no codes, so only suffix tokens and "********"
    // can match it.
    static Boolean MatchFileType(const unsigned char* list, OSType creator, OSType type);
    static Boolean MatchFileTypeSuffix(const unsigned char* list, OSType creator, OSType type,
                                       const unsigned char* suffix);
    // Kept for the visitors that name their files by a template; nothing
    // here reads it.
    void SetTemplate(char* nameTemplate) { itsTemplate = nameTemplate; }

    const unsigned char* itsFileTypes = nullptr;
    SInt32 itsSkipAliases = 0;  // symbolic links
    SInt32 itsSkipInvisible = 0;  // names beginning with "."
    SInt32 itsSkipFiles = 0;
    SInt32 itsSkipDirectories = 0;
    char* itsTemplate = nullptr;
};

class XFile {
public:
    // The program's well-known folders; here all are the program's own
    // folder, except the system sounds, which do not exist.
    enum DirectoryName {
        kApplicationDirectory = 0,
        kExecutableDirectory = 1,
        kPreferencesDirectory = 2,
        kSystemSoundsDirectory = 3,
        kApplicationSupportDirectory = 4
    };
    // Platform file records and aliases do not exist on this platform.
    enum FileSpecType { kFileSpecRecord = 0, kFileSpecAlias = 1 };

    XFile();
    explicit XFile(const char* fullPathName);
    XFile(const char* dir, const char* name);
    XFile(const XFile* dir, const unsigned char* name);
    XFile(const XFile* dir, const char* name);
    explicit XFile(DirectoryName code);
    XFile(DirectoryName code, const unsigned char* name);
    XFile(const XFile& other) = default;
    XFile& operator=(const XFile& other) = default;

    void SpecifyFile(const char* fullPathName);
    void SpecifyFile(const char* dir, const char* name);
    void SpecifyFile(const XFile* dir, const unsigned char* name);
    void SpecifyFile(const XFile* dir, const char* name);
    void SpecifyFile(DirectoryName code);
    void SpecifyFile(DirectoryName code, const unsigned char* name);
    Boolean SpecifyFile(FileSpecType type, const void* data);
    static void LookupDirectory(DirectoryName code, XString* path);

    Boolean IsValid() const;
    void SetInvalid();

    // Queries.
    Boolean Exists() const;
    Boolean IsFile() const;
    Boolean IsDirectory() const;
    Boolean IsSymbolicLink() const;
    Boolean IsInvisible() const;
    void GetName(unsigned char* name) const;
    // The text after the last "." of the name; false when the path holds
    // no "/" at all.
    Boolean GetFileExtension(unsigned char* ext) const;
    SInt32 GetLength() const;
    // This platform keeps no creation date: the status-change time.
    XDateTime GetDateCreated() const;
    XDateTime GetDateModified() const;
    Boolean GetParent(XFile* result) const;
    void GetFullPath(XString* path) const;
    Boolean EqualFile(const XFile* theFile) const;
    Boolean EqualName(const unsigned char* name) const;
    UInt32 GetUnixOwnerID() const;
    // A single file name from outside: 1 to 31 bytes, no "/" or NUL, and
    // not "." or "..".
    static Boolean IsLegalFileName(const unsigned char* name);
    // The "/" before the last component (a trailing "/" ignored), or NULL
    // for the root.
    static const char* SplitPath(const XString* path);
    static SInt32 GetMaxPathLength();
    // Follows one level of symbolic link; the result is stat's status for
    // the target.
    SInt32 ResolveSymbolicLink(XString* target, Boolean* isDirectory) const;

    // Changes.
    void CreateDirectory();
    void Delete();
    // The reference keeps naming the old, now missing, item.
    void Rename(const unsigned char* name);
    void MoveTo(const XFile* theDest);
    // A new file with this one's data, owner group and permissions, never
    // open to more people than this one while it is written.
    void CopyTo(const XFile* theDest);
    // Swaps the two items, atomically where the file system can.
    void Exchange(const XFile* theFile);
    Boolean ResolveAlias();
    Boolean LocateDirectory(Boolean create);
    // A name not in use in the hint's folder; the file is not created, so
    // create it exclusively.
    // Names have the form "TQtmp" and six letters or digits, a form
    // IsTemporaryFileName recognises exactly (what a killed write left).
    void GenerateTemporaryFileName(const XFile* hintFile);
    static Boolean IsTemporaryFileName(const char* name);
    void GenerateUniqueFileName();
    void SetMacFileType(OSType creator, OSType type);
    // From text in the form "rwxr-x---".
    void SetUnixPermissions(const unsigned char* perms);
    void SetUnixGroupName(const unsigned char* group);
    // Sets the access and modification times; never throws.
    void SetCreationDate(const XDateTimeRecord* when);

    SInt32 DoForFiles(XFileVisitor* visitor);
    Boolean FindFile(XFileVisitor* visitor, XFile* result);

private:
    friend struct XFileTestAccess;
    void AppendName(const char* name, UInt32 len);
    void ExchangeByMoving(const XFile* theFile);

    XString itsPath;
};
