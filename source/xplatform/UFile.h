// File records and the file-system services the application's file layer
// asks of the platform: comparing records, type and creator codes, owner,
// group and permissions, folders and folder ids, dates, unique and
// temporary names, and temporary files.
//
// A record (FSSpec) names an item by its folder and its name, whether or
// not the item exists. Here the folder is an absolute POSIX path. The file
// system keeps no type and creator codes, so the record carries them.
//
// Volumes and folder ids are small numbers handed out by this process:
// every mounted device gets a volume number (-1, -2, ...), every folder a
// folder id the first time it is asked for (2 is the root folder). An id
// names the folder's path for the rest of the run.
//
// Error codes: 0, the system's own codes (-37 bad name, -43 no such item,
// -48 name in use, -50 no free name, -120 no such folder), or a failed
// call's error number, positive.
#pragma once

#include "XDateTime.h"
#include "XTypes.h"

struct FSSpec {
    enum { kMaxFolderPath = 1024 };
    // Absolute, with no "/" at the end except for the root folder itself.
    char folder[kMaxFolderPath];
    // The item in the folder; empty names the folder itself.
    Str63 name;
    OSType creator;
    OSType type;
    UInt16 finderFlags;
};

class UFile {
public:
    static constexpr OSErr kErrBadName = -37;
    static constexpr OSErr kErrNoFolder = -120;
    enum : UInt16 { kHasBeenInited = 0x0100 };
    enum : SInt32 { kRootFolderID = 2 };

    // The record of an absolute path, normalised: the folder with links,
    // "." and ".." resolved, the name as given. 0 when the item exists,
    // -43 when the record is made but no such item exists, -120 when its
    // folder does not exist, -37 for a path that is not absolute or a name
    // longer than 63 bytes.
    static OSErr MakeFSSpec(const char* path, FSSpec* fileSpec);
    // The record's POSIX path; -37 when it does not fit in `size` bytes.
    static OSErr GetPosixPath(const FSSpec* fileSpec, char* path, SInt32 size);

    // Same volume and folder, names equal ignoring case.
    static Boolean EqualFile(const FSSpec* a, const FSSpec* b);
    static OSErr SetFileType(FSSpec* fileSpec, OSType creator, OSType type);
    // Throws when the file does not exist.
    static void GetFileType(FSSpec* fileSpec, OSType* creator, OSType* type);
    static OSErr GetFileOwner(FSSpec* fileSpec, UInt32* uid);
    // An unknown group is -1.
    static OSErr SetFileGroup(FSSpec* fileSpec, const unsigned char* group);
    // From text in the form "rwxr-x---".
    static OSErr SetFilePermissions(FSSpec* fileSpec, const unsigned char* perms);
    // The record's volume, then the id of the folder it names (following
    // links); a missing folder is created when asked. -120 when the item is
    // not a folder.
    static OSErr LocateFolder(const FSSpec* fileSpec, Boolean create, SInt16* vRefNum, SInt32* dirID);
    // Copies the file's data, owner group, permissions and dates to a new
    // file named by `dst`, never open to more people than the source while
    // it is written; -48 when that exists.
    static OSErr CopyFile(const FSSpec* src, const FSSpec* dst);
    // -48 when the name is in use; -37 for a name that is not a single
    // item name of 1 to 63 bytes.
    static OSErr RenameFile(const FSSpec* fileSpec, const unsigned char* name);
    static OSErr GetDirectoryID(FSSpec* fileSpec, SInt32* dirID);
    static OSErr GetDirectoryFSSpec(SInt16 vRefNum, SInt32 dirID, FSSpec* outFolder);
    // The birth time where the file system keeps one, else the
    // modification time. 0 when the information cannot be read.
    static XDateTime GetFileCreationDate(FSSpec* fileSpec);
    static XDateTime GetFileModificationDate(FSSpec* fileSpec);
    // The program's own file; errors are thrown.
    static void GetCurrentApplication(FSSpec* fileSpec, Boolean classic);
    // A record for `fileName` in the desktop folder ($HOME/Desktop, created
    // when missing); the item itself need not exist. A set-user-id program
    // ignores $HOME and takes the home folder of its effective user.
    static OSErr GetDesktopItem(FSSpec* fileSpec, const unsigned char* fileName);
    static Boolean FileExists(FSSpec* fileSpec);
    // Anything at that name, a dangling link included.
    static Boolean ItemExists(FSSpec* fileSpec);

    // The record's name when no item has it, else the name with ".1",
    // ".2" ... (cut so that the whole stays within 31 bytes). -50 when
    // ".1" to ".999" are all taken; the record is then unchanged.
    static OSErr GenerateUniqueFileName(FSSpec* fileSpec);

    // Temporary files live in a private folder of this user: $TMPDIR (or
    // /tmp) holds "topowatcher-<uid>", made mode 0700 and refused when it is
    // not a real folder of this user closed to everyone else. Names are the
    // application's signature, "-tmp", a number and the suffix. There is one
    // such folder, whatever the volume. A set-user-id program ignores
    // $TMPDIR.
    //
    // A free name in that folder; the file is not created. An error finding
    // the folder is thrown.
    static OSErr GetTemporaryFileName(SInt16 vRefNum, const unsigned char* suffix, FSSpec* out);
    // Creates a new file there, exclusively, mode 0600.
    static OSErr CreateTempFile(SInt16 vRefNum, OSType creator, OSType type, const unsigned char* suffix,
                                FSSpec* out);
    // Deletes every file of that folder whose name starts with the
    // signature; folders stay. Each file is removed by the exact name read
    // from the folder. The walk ends with -43.
    static OSErr DeleteTempFiles(SInt16 vRefNum);
};
