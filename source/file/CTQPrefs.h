// The preference store: the program's settings as numbered preferences.
//
// One instance, gPrefs, made early in the server-core start-up and disposed
// late in the shut-down. Each preference is a resource of type 'PREF' whose
// number is the preference number, in the preferences file "Topowatcher
// Prefs" of the settings folder; behind it stand the 'PREF' resources of
// the program's own resources, the shipped defaults. A value stored with no
// bytes counts as missing, so the default shows through again. Stored forms
// are big-endian: boolean 1 byte (0xFF true; any non-zero byte reads true),
// short 2, long 4, string a length byte and up to 255 characters, rectangle
// four 16-bit values (top, left, bottom, right), block any bytes. Reading
// never fails: what is found nowhere reads as false, 0, empty or none.
//
// The settings folder is the daemon configuration's SettingsFolder, made
// when missing (rwxrwx--- with the configured Group, rwx------ without);
// the preferences file is created rw-rw---- with that group (rw-------
// without), as USharedAccess says. It holds SNMP communities, users and
// mail settings, so nothing outside that group may read it. A link, FIFO or
// device where the file belongs is refused (logged), and the start fails. The file stays
// open with a write lock while the store lives: another program holding the
// lock (the GUI application on the same settings) makes the start fail with
// -49, and IsPrefFileStillLocked is how the daemon learns of it. Once it
// holds the lock, the start removes the temporary files that interrupted
// whole-file writes left in the settings folder and in its "Maps" folder
// (not behind a link), as UWholeFile::RemoveLeftoverTemporaries says. Changes
// stay in memory until WritePrefsToDisk or Dispose, which write the whole
// file anew beside the old one and rename it over it once flushed (the new
// file locked first): a full disk or a kill leaves the old file whole.
//
// A start that cannot find, make or open the file shows alert 1020 (-49) or
// 1038 (any other error) and ends the process. While open, the store
// installs itself as the platform layer's gPrefsReader.
#pragma once

#include <string>

#include "CObject.h"
#include "XFile.h"
#include "XGeometry.h"
#include "XPrefsReader.h"
#include "XTypes.h"

class CResFile;

class CTQPrefs : public CObject, public XPrefsReader {
public:
    enum : SInt32 { kErrFileOpenForWriting = -49 };
    static constexpr ResType kPrefType = FourCC("PREF");
    static constexpr ResType kMapsType = FourCC("Maps");

    // `defaults` names a resource file that holds the shipped defaults; NULL
    // takes the program's own resources.
    void ITQPrefs(const XFile* defaults);
    void Dispose() override;

    // Reads the preferences file, then the defaults; copies at most
    // *length bytes, sets *length to the count copied and returns it (0:
    // found nowhere).
    SInt32 GetPref(SInt16 number, void* buffer, SInt32* length);
    // Replaces the value; does nothing while the file is not open.
    void SetPref(SInt16 number, const void* bytes, SInt32 length);
    Boolean GetPrefBoolean(SInt16 number) override;
    void SetPrefBoolean(SInt16 number, Boolean value) override;
    SInt16 GetPrefShort(SInt16 number) override;
    void SetPrefShort(SInt16 number, SInt16 value) override;
    SInt32 GetPrefLong(SInt16 number) override;
    void SetPrefLong(SInt16 number, SInt32 value) override;
    // A stored string longer than what was copied is cut, its length byte
    // set to the characters copied.
    void GetPrefString(SInt16 number, unsigned char* str) override;
    void SetPrefString(SInt16 number, const unsigned char* str);
    void GetPrefRect(SInt16 number, Rect* rect);
    void SetPrefRect(SInt16 number, const Rect* rect);
    // A new block owned by the caller, or NULL.
    Handle GetPrefHandle(SInt16 number) override;
    // NULL stores an empty value: the default shows through again.
    void SetPrefHandle(SInt16 number, Handle block) override;

    // The defaults alone. Setting them changes the defaults' resource file
    // (for tools that prepare defaults); the program's own resources are
    // read-only, so there a change lasts for this run only.
    SInt32 GetDefaultPref(SInt16 number, void* buffer, SInt32* length);
    void GetDefaultPrefString(SInt16 number, unsigned char* str);
    Handle GetDefaultPrefHandle(SInt16 number);
    void SetDefaultPref(SInt16 number, const void* ptr, SInt32 length);
    void SetDefaultPrefString(SInt16 number, const unsigned char* str);
    void SetDefaultPrefHandle(SInt16 number, Handle block);

    // Writes the changed preferences into the file and flushes them.
    void WritePrefsToDisk();

    // The item called `name` in the settings folder, or in the program's.
    void GetPrefFolderItem(const unsigned char* name, XFile* file);
    void GetApplFolderItem(const unsigned char* name, XFile* file);
    // The folder called `name` in the settings folder ("Maps", "Maps
    // (Disabled)"), made when missing with the access of what the programs
    // write (USharedAccess::FolderMode: 0700, 0770 with a group); one found
    // keeps the access it has. False when it is no folder and cannot be
    // made one (the refusal is logged).
    Boolean LocateSharedFolder(const unsigned char* name, XFile* folder);
    // For a file or folder owned by the real user: the configured group,
    // then the permissions given as text ("rw-rw----"). Failures are logged.
    void SetSharedFilePerms(const XFile* file, const unsigned char* permissions);

    Boolean IsFirstTime() const { return itsFirstTime; }
    Boolean IsOverrideSharedPrefs() const { return itsOverrideSharedPrefs; }
    Boolean IsCreatedSharedPrefs() const { return itsCreatedSharedPrefs; }
    // Whether this store's open file holds the write lock.
    Boolean IsLockedBySelf();
    // True when the configured settings folder holds a preferences file
    // whose write lock another open file holds; false otherwise and on
    // errors (logged).
    Boolean IsPrefFileStillLocked() { return IsPrefFileStillLocked(this); }
    // The same question without a store (NULL), as a sleeping daemon,
    // whose server core is stopped, asks it.
    static Boolean IsPrefFileStillLocked(CTQPrefs* store);

    // Start-up maps of a new installation: when the settings folder has no
    // "Maps" folder, makes one (moving anything called "Maps" aside) and
    // writes each 'Maps' resource of the program's resources into it as a
    // file named by the resource, replacing none. The folder appears only
    // with every map whole in it; a failure (a full disk, a kill) leaves
    // none, so the next start expands again. Failures throw.
    void ExpandMapFiles();
    // The reverse, for shipping: packs the "Maps" folder into "Topowatcher
    // Install Cache" in the program's folder. Failures are logged.
    void CompressMapFiles();

private:
    void GetPrefFile(XFile* prefFile);
    void GetPrefFileMacOSX(XFile* prefFile);
    void OpenPrefFile(const XFile* prefFile);
    // The alert, then the end of the process with a line naming the file
    // (when one was found) and the reason.
    [[noreturn]] void FailStart(const XFile* prefFile);
    static std::string FailureReason(SInt32 err);

    CResFile* itsPrefFile;
    CResFile* itsDefaultPrefFile;
    Boolean itsFirstTime;
    Boolean itsOverrideSharedPrefs;
    Boolean itsCreatedSharedPrefs;
};

inline CTQPrefs* gPrefs = nullptr;
