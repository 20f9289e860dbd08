// Resource files.
//
// An XBundle is one open resource file: typed, numbered, optionally named
// blocks of bytes kept in the classic resource-file layout inside an
// ordinary file. Every lookup searches this one file only. The whole map is
// read when the file is opened and kept in memory; a resource's data is read
// the first time it is asked for and kept with its entry until released,
// detached or the bundle goes. Additions and changes stay in memory until
// UpdateResFile (also run by the destructor) writes them: the whole file is
// written anew beside the old one, flushed and renamed over it, so a failed
// or interrupted update (a full disk, a kill) leaves the old file whole.
//
// Layout (all numbers high byte first; offsets in the header count from S,
// the start of the image in the file: 0 for an ordinary resource file):
//   header  16 bytes: data offset, map offset, data length, map length
//   data    per written resource a 4-byte length and that many bytes
//   map     16-byte header copy, 4 + 2 reserved, 2 attributes, 2 type-list
//           offset (28), 2 name-list offset, at 28 the type count - 1,
//           8-byte type entries (type, count - 1, reference-list offset from
//           28), 12-byte reference entries (id, name offset or 0xFFFF,
//           attributes, 3-byte data offset or 0xFFFFFF when not written,
//           4 reserved), then the length-prefixed names.
// The map stays in memory in this file order. The reserved 4 bytes of a
// reference entry hold, in memory only, the number of the slot that keeps
// the entry's loaded handle (0: not loaded); they are written as zero.
//
// Everything read from a file is outside input: a header or map whose
// offsets, counts or lengths reach past the file, or an entry whose data
// lies outside the data area, is an error (-192), never an assertion.
//
// Results: operations other than opening and UpdateResFile never throw; they
// report through their results and ResErrorResult(): -192 not found, -194 no
// data or data that already is a resource (or a map that would outgrow its
// 16-bit offsets), -198 attributes forbid it, -108 no memory. Errors of the
// file itself are thrown as their Unix error numbers.
//
// Write lock: a bundle opened for writing ("W") places an advisory write
// lock on the whole file, so another process sees that the file is being
// written. A lock held by another process does not stop the opening; its
// holder is reported on standard error. Because two writers would then
// overwrite each other's map, UpdateResFile writes only while this bundle
// holds the lock: without it, pending changes are refused with
// kErrResFileNotLocked and the file is left as it is. The new file takes
// the lock before it takes the name, and the old one keeps it until then,
// so the file at that name is never unlocked while this bundle lives; a
// program that opened the old file before the rename holds the old file.
#pragma once

#include <cerrno>
#include <vector>

#include "XFile.h"
#include "XFileHandle.h"
#include "XTypes.h"

// No menus exist here; the menu calls hand back a placeholder.
typedef struct OpaqueMenuRef* MenuHandle;

class XBundle {
public:
    enum : SInt16 {
        kErrResNotFound = -192,
        kErrAddResFailed = -194,
        kErrResAttr = -198,
        kErrResMemFull = -108,
        kErrResFileNotLocked = EAGAIN
    };
    enum : UInt8 { kResChanged = 0x02, kResProtected = 0x08 };

    // The program's own resources: the image appended to the program's file,
    // found through its 8-byte trailer (start offset, then 'tQ!r').
    XBundle();
    // Mode "RW" when the file exists, "RWC" otherwise.
    explicit XBundle(XFile* file);
    // Mode letters (case ignored): R read, W write (and take the write
    // lock), C create when missing, L lock (the write lock; it needs W).
    XBundle(XFile* file, const char* mode);
    ~XBundle();
    XBundle(const XBundle&) = delete;
    XBundle& operator=(const XBundle&) = delete;

    // The shared bundle of the program's own resources, made on first use.
    static XBundle* ApplicationResFile();
    // Whether the program's file carries appended resources at all (programs
    // built without any, such as most test programs, do not).
    static Boolean ProgramHasResources();

    Handle GetResource(ResType type, SInt16 id);
    Handle Get1Resource(ResType type, SInt16 id) { return GetResource(type, id); }
    Handle GetNamedResource(ResType type, const unsigned char* name);
    Handle Get1NamedResource(ResType type, const unsigned char* name) { return GetNamedResource(type, name); }
    Handle GetIndResource(ResType type, SInt16 index);
    Handle Get1IndResource(ResType type, SInt16 index) { return GetIndResource(type, index); }
    SInt16 CountResources(ResType type);
    SInt16 Count1Resources(ResType type) { return CountResources(type); }
    void GetIndString(unsigned char* text, SInt16 listId, SInt16 index);
    void SetResLoad(bool load);
    void GetResInfo(Handle resource, SInt16* id, ResType* type, unsigned char* name);
    SInt16 GetResAttrs(Handle resource);
    Boolean ReleaseResource(Handle resource);
    Boolean DetachResource(Handle resource);
    void AddResource(Handle data, ResType type, SInt16 id, const unsigned char* name);
    void ChangedResource(Handle resource);
    void UpdateResFile();
    SInt16 ResErrorResult() const { return itsResError; }

    MenuHandle GetMenuHandle(SInt16 id);
    MenuHandle GetMenu(SInt16 id);
    void GetMenuItemText(MenuHandle menu, SInt16 item, unsigned char* text);

    // Between the file's byte order (high byte first) and the host's.
    static void ChangeEndian(UInt32* value);
    static void ChangeEndian(SInt32* value);
    static void ChangeEndian(UInt16* value);
    static void ChangeEndian(SInt16* value);
    static void ChangeEndian(unsigned char (*value)[3]);

    // The 3-byte data offsets, high byte first.
    static UInt32 UInt24ToUInt32(const unsigned char* p);
    static void UInt32ToUInt24(UInt32 value, unsigned char* p);

    Boolean HasWriteLock() const { return itsHasLock; }

private:
    void PrepareXBundle(XFile* file, const char* mode);
    void TakeWriteLock();
    void ReadRsrcInfo();
    void CheckMap();
    void WriteRsrcInfo();
    void SaveWholeFile();
    Handle ReadResource(UInt32 ref);
    Boolean GetResPtrsFromHandle(Handle resource, UInt32* typeEntry, UInt32* refEntry);
    void ReleaseAllResources();
    void DisposeResourceHandle(UInt32 ref);
    void DetachResourceHandle(UInt32 ref);
    [[noreturn]] void ReportCorrupt(UInt32 fileLength);

    // Map access, offsets from the map's start.
    SInt32 TypeCount() const;
    UInt32 TypeEntry(SInt32 index) const { return 30 + 8 * UInt32(index); }
    UInt32 FindType(ResType type) const;  // 0 when absent
    SInt32 RefCount(UInt32 typeEntry) const;
    UInt32 RefEntry(UInt32 typeEntry, SInt32 index) const;
    Handle EntryHandle(UInt32 ref) const;
    void SetEntryHandle(UInt32 ref, Handle h);
    Handle FoundEntry(UInt32 ref);
    const unsigned char* EntryName(UInt32 ref) const;  // NULL when none

    void ReadAt(UInt64 pos, void* data, SInt32 len);
    void WriteAt(UInt64 pos, const void* data, SInt32 len);
    UInt32 FileLength();

    XFile itsFile;
    XFileHandle itsFileHandle;
    UInt32 itsStartOffset = 0;
    UInt32 itsDataOffset = 0;
    UInt32 itsMapOffset = 0;
    UInt32 itsDataLength = 0;
    UInt32 itsMapLength = 0;
    unsigned char* itsRsrcMap = nullptr;
    // Loaded handles by slot; a reference entry holds its slot number + 1.
    std::vector<Handle> itsHandles;
    Boolean itsResLoad = TRUE;
    Boolean itsHasLock = FALSE;
    SInt16 itsResError = 0;
};
