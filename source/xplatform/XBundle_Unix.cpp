// Resource files kept in ordinary files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "XBundle.h"

#include <cerrno>
#include "XByteOrder.h"
#include "XDateTime.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XString.h"
#include "UWholeFile.h"

namespace {
constexpr UInt32 kTypeListStart = 28;  // map offset the type list is counted from
constexpr UInt32 kMinMapLength = 30;
constexpr UInt32 kHeaderLength = 16;
constexpr UInt32 kNewDataOffset = 272;
constexpr UInt32 kNoName = 0xFFFF;
constexpr UInt32 kNotWritten = 0xFFFFFF;
constexpr UInt64 kMaxFilePosition = 0x7FFFFFFF;
constexpr ResType kProgramTrailerCode = FourCC("tQ!r");

// Field offsets inside a map, a type entry and a reference entry.
constexpr UInt32 kMapNameListOffset = 26;
constexpr UInt32 kMapTypeListOffset = 24;
constexpr UInt32 kTypeCount = 4;
constexpr UInt32 kTypeRefOffset = 6;
constexpr UInt32 kRefNameOffset = 2;
constexpr UInt32 kRefAttributes = 4;
constexpr UInt32 kRefDataOffset = 5;
constexpr UInt32 kRefHandle = 8;

template <typename... Args>
void ReportToStderr(const char* format, const Args&... args) {
    XString text(128);
    text.Printf(format, args...);
    fputs(text.GetCStr(), stderr);
}

template <typename... Args>
void Log(const char* format, const Args&... args) {
    if (gDebug) gDebug->Printf(format, args...);
}

bool HasLetter(const char* mode, char upper) {
    for (const char* m = mode; *m; ++m)
        if (*m == upper || *m == upper - 'A' + 'a') return true;
    return false;
}
}  // namespace

// ---------------------------------------------------------------------------
// Opening and closing

XBundle::XBundle() {
    // The program's own resources are read only; nothing locks them.
    itsFile.SpecifyFile(XGetApplicationName(FALSE));
    XAssert(itsFile.Exists());
    itsFileHandle.Open(&itsFile, "R");
    UInt32 length = FileLength();
    unsigned char trailer[8] = {};
    if (length >= sizeof trailer) ReadAt(length - sizeof trailer, trailer, sizeof trailer);
    UInt32 sanity = GetBE32(trailer + 4);
    XAssertText(sanity == kProgramTrailerCode, "sanity == 'tQ!r'");
    itsStartOffset = GetBE32(trailer);
    ReadRsrcInfo();
}

XBundle::XBundle(XFile* file) {
    XAssert(file);
    PrepareXBundle(file, file->Exists() ? "RW" : "RWC");
}

XBundle::XBundle(XFile* file, const char* mode) {
    XAssert(file);
    PrepareXBundle(file, mode);
}

XBundle::~XBundle() {
    try {
        UpdateResFile();
    } catch (...) {
        XCatchLog();
    }
    itsFileHandle.Close();
    ReleaseAllResources();
    XForgetPtr(&itsRsrcMap);
}

XBundle* XBundle::ApplicationResFile() {
    static XBundle* sApplicationResFile = new XBundle();
    return sApplicationResFile;
}

// Asked for each pattern and string drawn (the map's ants, several times a
// second): the answer is kept while the file stays the same one, of the
// same size and time, which is looked at again at most once a second.
Boolean XBundle::ProgramHasResources() {
    struct Seen {
        std::string path;
        struct stat file = {};
        Boolean found = FALSE;
        UInt64 looked = 0;  // XMonotonicNanoseconds
    };
    static Seen sSeen;
    constexpr UInt64 kLookEveryNanoseconds = 1000000000;
    const char* path = XGetApplicationName(FALSE);
    if (!path || !path[0]) return FALSE;
    const UInt64 clock = XMonotonicNanoseconds();
    if (sSeen.looked != 0 && sSeen.path == path && clock - sSeen.looked < kLookEveryNanoseconds) return sSeen.found;
    struct stat now = {};
    if (stat(path, &now) != 0) {
        sSeen = Seen{};
        return FALSE;
    }
    const struct stat& was = sSeen.file;
    if (sSeen.path == path && was.st_dev == now.st_dev && was.st_ino == now.st_ino && was.st_size == now.st_size &&
        was.st_mtim.tv_sec == now.st_mtim.tv_sec && was.st_mtim.tv_nsec == now.st_mtim.tv_nsec) {
        sSeen.looked = clock;
        return sSeen.found;
    }
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return FALSE;
    unsigned char trailer[8];
    off_t end = lseek(fd, 0, SEEK_END);
    Boolean found = end >= off_t(sizeof trailer) &&
                    pread(fd, trailer, sizeof trailer, end - off_t(sizeof trailer)) == ssize_t(sizeof trailer) &&
                    GetBE32(trailer + 4) == kProgramTrailerCode;
    close(fd);
    sSeen = Seen{path, now, found, clock};
    return found;
}

void XBundle::PrepareXBundle(XFile* file, const char* mode) {
    XAssert(mode);
    itsResLoad = TRUE;
    itsHasLock = FALSE;
    itsResError = 0;
    itsFile = *file;
    itsStartOffset = 0;
    // The map must be read before anything can be written, so writing always
    // opens for reading too. The lock is the advisory write lock taken
    // below, never the open's exclusive lock: a lock held elsewhere must not
    // stop the opening.
    bool write = HasLetter(mode, 'W');
    char openMode[4] = {};
    int n = 0;
    if (HasLetter(mode, 'R') || write) openMode[n++] = 'R';
    if (write) openMode[n++] = 'W';
    if (HasLetter(mode, 'C')) openMode[n++] = 'C';
    itsFileHandle.Open(&itsFile, openMode);
    if (write) TakeWriteLock();
    ReadRsrcInfo();
}

void XBundle::TakeWriteLock() {
    try {
        if (itsFileHandle.SetWriteLock(true)) {
            itsHasLock = TRUE;
            return;
        }
    } catch (const XPlatform_Exception& e) {
        ReportToStderr("LockFileOnOSX: Can't obtain write lock, error = %d\n", e.code);
        return;
    }
    // Another process holds a lock: name it. The question goes through a
    // descriptor of its own; this process holds no lock on the file that
    // closing it could drop.
    XString path(256);
    itsFile.GetFullPath(&path);
    int fd = open(path.GetCStr(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) {
        ReportToStderr("LockFileOnOSX: Can't open %s\n", path.GetCStr());
        return;
    }
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    if (fcntl(fd, F_GETLK, &lock) != 0)
        ReportToStderr("LockFileOnOSX: fnctl(F_GETLK) error = %d\n", errno);
    else if (lock.l_type != F_UNLCK && lock.l_pid != -1 && lock.l_pid != getpid())
        ReportToStderr("LockFileOnOSX: file is locked by pid %d\n", SInt32(lock.l_pid));
    close(fd);
}

// ---------------------------------------------------------------------------
// File access

UInt32 XBundle::FileLength() {
    // Offsets and lengths here are 32-bit signed: of a longer file only the
    // first 2 GB can be read, and anything claimed beyond them is corrupt.
    try {
        return UInt32(itsFileHandle.GetLength());
    } catch (const XPlatform_Exception& e) {
        if (e.code != EFBIG) throw;
        return 0x7FFFFFFF;
    }
}

void XBundle::ReadAt(UInt64 pos, void* data, SInt32 len) {
    if (pos + UInt64(len) > kMaxFilePosition) XThrow(EFBIG);
    itsFileHandle.MoveTo(SInt32(pos));
    char* p = static_cast<char*>(data);
    while (len > 0) {
        SInt32 n = itsFileHandle.Read(p, len);
        // The file was checked to be long enough; shorter now means it
        // changed underneath.
        if (n == 0) XThrow(kErrResNotFound);
        p += n;
        len -= n;
    }
}

void XBundle::WriteAt(UInt64 pos, const void* data, SInt32 len) {
    if (pos + UInt64(len) > kMaxFilePosition) XThrow(EFBIG);
    itsFileHandle.MoveTo(SInt32(pos));
    itsFileHandle.Write(data, len);
}

// ---------------------------------------------------------------------------
// Header and map

void XBundle::ReportCorrupt(UInt32 fileLength) {
    Log("Corrupt or invalid resource file:\r");
    Log("  ResDataLength: %d\r", itsDataLength);
    Log("  ResDataOffset: %d\r", itsDataOffset);
    Log("  ResMapLength:  %d\r", itsMapLength);
    Log("  ResMapOffset:  %d\r", itsMapOffset);
    Log("  Start Offset:  %d\r", itsStartOffset);
    Log("  File length:   %d\r", fileLength);
    XThrow(kErrResNotFound);
}

void XBundle::ReadRsrcInfo() {
    UInt32 fileLength = FileLength();
    if (fileLength == 0) {
        itsDataOffset = kNewDataOffset;
        itsMapOffset = kNewDataOffset;
        itsDataLength = 0;
        itsMapLength = kMinMapLength;
        itsRsrcMap = reinterpret_cast<unsigned char*>(XNewPtrClear(SInt32(itsMapLength)));
        XAssert(itsRsrcMap);
        PutBE16(itsRsrcMap + kMapTypeListOffset, kTypeListStart);
        PutBE16(itsRsrcMap + kMapNameListOffset, kMinMapLength);
        PutBE16(itsRsrcMap + kTypeListStart, 0xFFFF);
        static const unsigned char kZeros[kNewDataOffset + kMinMapLength] = {};
        try {
            // Holding the lock, the empty file becomes a resource file whole
            // or not at all, as every later change does.
            if (itsHasLock) {
                SaveWholeFile();
            } else {
                WriteAt(itsStartOffset, kZeros, sizeof kZeros);
                WriteRsrcInfo();
            }
        } catch (...) {
            XForgetPtr(&itsRsrcMap);
            throw;
        }
        return;
    }
    const UInt64 start = itsStartOffset;
    if (start + kHeaderLength > fileLength) ReportCorrupt(fileLength);
    unsigned char header[kHeaderLength];
    ReadAt(start, header, sizeof header);
    itsDataOffset = GetBE32(header);
    itsMapOffset = GetBE32(header + 4);
    itsDataLength = GetBE32(header + 8);
    itsMapLength = GetBE32(header + 12);
    // Both areas must lie inside the file, within the positions this file
    // layer reaches (so that every length read also fits a block's size),
    // and behind the header, and the map must at least hold its fixed fields.
    const UInt64 limit = fileLength < kMaxFilePosition ? fileLength : kMaxFilePosition;
    if (start + itsDataOffset + itsDataLength > limit || start + itsMapOffset + itsMapLength > limit ||
        itsDataOffset < kHeaderLength || itsMapOffset < kHeaderLength || itsMapLength < kMinMapLength)
        ReportCorrupt(fileLength);
    itsRsrcMap = reinterpret_cast<unsigned char*>(XNewPtr(SInt32(itsMapLength)));
    XThrowIfNULL(itsRsrcMap);
    // A bundle whose opening fails is never destroyed: free the map here.
    try {
        ReadAt(start + itsMapOffset, itsRsrcMap, SInt32(itsMapLength));
        CheckMap();
    } catch (...) {
        XForgetPtr(&itsRsrcMap);
        throw;
    }
}

// Every count and offset of the map must stay inside it before anything
// follows them, and each reference list must lie between the type list and
// the names without sharing a byte with another list: the in-memory handle
// slot, attributes and data offset are written into an entry, and an entry
// that overlapped a type entry, a name or another entry would rewrite counts
// and offsets already checked. A map that passes keeps passing: additions
// keep the lists in that place and raise offsets by no more than the map
// grows.
void XBundle::CheckMap() {
    const unsigned char* map = itsRsrcMap;
    const UInt64 mapLength = itsMapLength;
    UInt32 nameList = GetBE16(map + kMapNameListOffset);
    SInt32 types = TypeCount();
    bool good = types >= 0 && TypeEntry(types) <= mapLength && nameList >= TypeEntry(types) && nameList <= mapLength;
    std::vector<std::pair<UInt64, UInt64>> lists;
    for (SInt32 t = 0; good && t < types; ++t) {
        UInt32 entry = TypeEntry(t);
        SInt32 refs = RefCount(entry);
        UInt64 first = kTypeListStart + UInt64(GetBE16(map + entry + kTypeRefOffset));
        if (refs < 0 || first < TypeEntry(types) || first + 12 * UInt64(refs) > nameList) {
            good = false;
            break;
        }
        lists.emplace_back(first, first + 12 * UInt64(refs));
        for (SInt32 r = 0; r < refs; ++r) {
            UInt32 ref = UInt32(first) + 12 * UInt32(r);
            UInt32 nameOffset = GetBE16(map + ref + kRefNameOffset);
            if (nameOffset == kNoName) continue;
            UInt64 name = UInt64(nameList) + nameOffset;
            if (name >= mapLength || name + 1 + map[name] > mapLength) {
                good = false;
                break;
            }
        }
    }
    if (good) {
        // In order of their start, each list begins where the one before
        // ended or later (an empty list may sit at either end of another).
        std::sort(lists.begin(), lists.end());
        for (size_t i = 1; good && i < lists.size(); ++i) good = lists[i].first >= lists[i - 1].second;
    }
    if (!good) ReportCorrupt(FileLength());
    // Nothing is loaded yet and nothing has changed since the file was
    // written: handle slots and changed bits read from the file mean
    // nothing here.
    for (SInt32 t = 0; t < types; ++t) {
        UInt32 entry = TypeEntry(t);
        for (SInt32 r = 0; r < RefCount(entry); ++r) {
            UInt32 ref = RefEntry(entry, r);
            PutBE32(itsRsrcMap + ref + kRefHandle, 0);
            itsRsrcMap[ref + kRefAttributes] &= UInt8(~kResChanged);
        }
    }
}

void XBundle::WriteRsrcInfo() {
    // A map that would now overlap the data area (only in files laid out
    // with the map before the data) goes behind the data instead.
    UInt64 dataEnd = UInt64(itsDataOffset) + itsDataLength;
    if (itsMapOffset < dataEnd && UInt64(itsMapOffset) + itsMapLength > itsDataOffset)
        itsMapOffset = UInt32(dataEnd);
    unsigned char* tmpRsrcMap = reinterpret_cast<unsigned char*>(XNewPtr(itsRsrcMap, SInt32(itsMapLength)));
    XThrowIfNULL(tmpRsrcMap);
    for (SInt32 t = 0; t < TypeCount(); ++t) {
        UInt32 entry = TypeEntry(t);
        for (SInt32 r = 0; r < RefCount(entry); ++r) PutBE32(tmpRsrcMap + RefEntry(entry, r) + kRefHandle, 0);
    }
    try {
        WriteAt(UInt64(itsStartOffset) + itsMapOffset, tmpRsrcMap, SInt32(itsMapLength));
    } catch (...) {
        XDisposePtr(tmpRsrcMap);
        throw;
    }
    XDisposePtr(tmpRsrcMap);
    unsigned char header[kHeaderLength];
    PutBE32(header, itsDataOffset);
    PutBE32(header + 4, itsMapOffset);
    PutBE32(header + 8, itsDataLength);
    PutBE32(header + 12, itsMapLength);
    WriteAt(itsStartOffset, header, sizeof header);
}

// ---------------------------------------------------------------------------
// Map access

SInt32 XBundle::TypeCount() const { return SInt32(SInt16(GetBE16(itsRsrcMap + kTypeListStart))) + 1; }

UInt32 XBundle::FindType(ResType type) const {
    for (SInt32 t = 0; t < TypeCount(); ++t)
        if (GetBE32(itsRsrcMap + TypeEntry(t)) == type) return TypeEntry(t);
    return 0;
}

SInt32 XBundle::RefCount(UInt32 typeEntry) const {
    return SInt32(SInt16(GetBE16(itsRsrcMap + typeEntry + kTypeCount))) + 1;
}

UInt32 XBundle::RefEntry(UInt32 typeEntry, SInt32 index) const {
    return kTypeListStart + GetBE16(itsRsrcMap + typeEntry + kTypeRefOffset) + 12 * UInt32(index);
}

Handle XBundle::EntryHandle(UInt32 ref) const {
    UInt32 slot = GetBE32(itsRsrcMap + ref + kRefHandle);
    return slot == 0 || slot > itsHandles.size() ? nullptr : itsHandles[slot - 1];
}

void XBundle::SetEntryHandle(UInt32 ref, Handle h) {
    UInt32 slot = GetBE32(itsRsrcMap + ref + kRefHandle);
    if (slot != 0 && slot <= itsHandles.size()) itsHandles[slot - 1] = nullptr;
    slot = 0;
    if (h) {
        while (slot < itsHandles.size() && itsHandles[slot]) ++slot;
        if (slot == itsHandles.size()) itsHandles.push_back(h);
        else itsHandles[slot] = h;
        ++slot;
    }
    PutBE32(itsRsrcMap + ref + kRefHandle, slot);
}

const unsigned char* XBundle::EntryName(UInt32 ref) const {
    UInt32 nameOffset = GetBE16(itsRsrcMap + ref + kRefNameOffset);
    if (nameOffset == kNoName) return nullptr;
    return itsRsrcMap + GetBE16(itsRsrcMap + kMapNameListOffset) + nameOffset;
}

Boolean XBundle::GetResPtrsFromHandle(Handle resource, UInt32* typeEntry, UInt32* refEntry) {
    *typeEntry = *refEntry = 0;
    if (!resource) return FALSE;
    for (SInt32 t = 0; t < TypeCount(); ++t) {
        UInt32 entry = TypeEntry(t);
        for (SInt32 r = 0; r < RefCount(entry); ++r) {
            UInt32 ref = RefEntry(entry, r);
            if (EntryHandle(ref) == resource) {
                *typeEntry = entry;
                *refEntry = ref;
                return TRUE;
            }
        }
    }
    return FALSE;
}

void XBundle::DisposeResourceHandle(UInt32 ref) {
    Handle h = EntryHandle(ref);
    SetEntryHandle(ref, nullptr);
    if (h) XDisposeHandle(h);
}

void XBundle::DetachResourceHandle(UInt32 ref) { SetEntryHandle(ref, nullptr); }

void XBundle::ReleaseAllResources() {
    for (Handle& h : itsHandles) {
        if (h) XDisposeHandle(h);
        h = nullptr;
    }
    itsHandles.clear();
    if (!itsRsrcMap) return;
    for (SInt32 t = 0; t < TypeCount(); ++t) {
        UInt32 entry = TypeEntry(t);
        for (SInt32 r = 0; r < RefCount(entry); ++r) PutBE32(itsRsrcMap + RefEntry(entry, r) + kRefHandle, 0);
    }
}

// ---------------------------------------------------------------------------
// Lookups

Handle XBundle::ReadResource(UInt32 ref) {
    // The entry's place and length come from the file: both must lie inside
    // the data area.
    UInt64 offset = UInt24ToUInt32(itsRsrcMap + ref + kRefDataOffset);
    if (offset == kNotWritten || offset + 4 > itsDataLength) {
        itsResError = kErrResNotFound;
        return nullptr;
    }
    UInt64 pos = UInt64(itsStartOffset) + itsDataOffset + offset;
    unsigned char lengthBytes[4];
    ReadAt(pos, lengthBytes, 4);
    UInt64 length = GetBE32(lengthBytes);
    if (offset + 4 + length > itsDataLength) {
        itsResError = kErrResNotFound;
        return nullptr;
    }
    // An empty resource is an empty handle, so that it can be told from a
    // missing one and handed on like any other.
    Handle h = XNewHandle(SInt32(length));
    if (!h) {
        itsResError = kErrResMemFull;
        return nullptr;
    }
    if (length > 0) {
        try {
            ReadAt(pos + 4, *h, SInt32(length));
        } catch (...) {
            XDisposeHandle(h);
            throw;
        }
    }
    return h;
}

Handle XBundle::FoundEntry(UInt32 ref) {
    itsResError = 0;
    Handle h = EntryHandle(ref);
    if (!h && itsResLoad) {
        h = ReadResource(ref);
        if (h) SetEntryHandle(ref, h);
    }
    return h;
}

Handle XBundle::GetResource(ResType type, SInt16 id) {
    itsResError = kErrResNotFound;
    UInt32 entry = FindType(type);
    if (!entry) return nullptr;
    for (SInt32 r = 0; r < RefCount(entry); ++r) {
        UInt32 ref = RefEntry(entry, r);
        if (SInt16(GetBE16(itsRsrcMap + ref)) == id) return FoundEntry(ref);
    }
    return nullptr;
}

Handle XBundle::GetNamedResource(ResType type, const unsigned char* name) {
    itsResError = kErrResNotFound;
    UInt32 entry = FindType(type);
    if (!entry || !name) return nullptr;
    for (SInt32 r = 0; r < RefCount(entry); ++r) {
        UInt32 ref = RefEntry(entry, r);
        const unsigned char* entryName = EntryName(ref);
        if (entryName && entryName[0] == name[0] && memcmp(entryName + 1, name + 1, name[0]) == 0)
            return FoundEntry(ref);
    }
    return nullptr;
}

Handle XBundle::GetIndResource(ResType type, SInt16 index) {
    itsResError = kErrResNotFound;
    UInt32 entry = FindType(type);
    if (!entry || index < 1 || index > RefCount(entry)) return nullptr;
    return FoundEntry(RefEntry(entry, index - 1));
}

SInt16 XBundle::CountResources(ResType type) {
    itsResError = 0;
    UInt32 entry = FindType(type);
    return entry ? SInt16(RefCount(entry)) : 0;
}

void XBundle::GetIndString(unsigned char* text, SInt16 listId, SInt16 index) {
    XAssert(text);
    text[0] = 0;
    Handle list = GetResource(FourCC("STR#"), listId);
    itsResError = 0;
    if (!list) return;
    // The count and every length come from the file: walk only inside the
    // block.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(*list);
    SInt32 size = XGetHandleSize(list);
    if (size < 2 || index < 1 || index > GetBE16(p)) return;
    SInt32 pos = 2;
    for (SInt32 i = 1; i < index; ++i) {
        if (pos >= size) return;
        pos += 1 + p[pos];
    }
    if (pos >= size || pos + 1 + p[pos] > size) return;
    memcpy(text, p + pos, size_t(p[pos]) + 1);
}

void XBundle::SetResLoad(bool load) {
    itsResLoad = load;
    itsResError = 0;
}

void XBundle::GetResInfo(Handle resource, SInt16* id, ResType* type, unsigned char* name) {
    UInt32 entry, ref;
    if (!GetResPtrsFromHandle(resource, &entry, &ref)) {
        itsResError = kErrResNotFound;
        if (name) name[0] = 0;
        return;
    }
    if (id) *id = SInt16(GetBE16(itsRsrcMap + ref));
    if (type) *type = GetBE32(itsRsrcMap + entry);
    if (name) {
        const unsigned char* entryName = EntryName(ref);
        if (entryName) memcpy(name, entryName, size_t(entryName[0]) + 1);
        else name[0] = 0;
    }
    itsResError = 0;
}

SInt16 XBundle::GetResAttrs(Handle resource) {
    UInt32 entry, ref;
    if (!GetResPtrsFromHandle(resource, &entry, &ref)) {
        itsResError = kErrResNotFound;
        return 0;
    }
    itsResError = 0;
    return itsRsrcMap[ref + kRefAttributes];
}

Boolean XBundle::ReleaseResource(Handle resource) {
    UInt32 entry, ref;
    if (!GetResPtrsFromHandle(resource, &entry, &ref)) {
        itsResError = kErrResNotFound;
        Log("XBundle::ReleaseResource error = %d\r", itsResError);
        return FALSE;
    }
    itsResError = 0;
    if (itsRsrcMap[ref + kRefAttributes] & kResChanged) return FALSE;
    DisposeResourceHandle(ref);
    return TRUE;
}

Boolean XBundle::DetachResource(Handle resource) {
    UInt32 entry, ref;
    if (!GetResPtrsFromHandle(resource, &entry, &ref)) {
        itsResError = kErrResNotFound;
        Log("XBundle::DetachResource error = %d\r", itsResError);
        return FALSE;
    }
    if (itsRsrcMap[ref + kRefAttributes] & kResChanged) {
        itsResError = kErrResAttr;
        return FALSE;
    }
    DetachResourceHandle(ref);
    itsResError = 0;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Changes

void XBundle::AddResource(Handle data, ResType type, SInt16 id, const unsigned char* name) {
    itsResError = 0;
    UInt32 entry, ref;
    if (!data || GetResPtrsFromHandle(data, &entry, &ref)) {
        itsResError = kErrAddResFailed;
        return;
    }
    const UInt32 nameLength = name ? name[0] : 0;
    const SInt32 types = TypeCount();
    entry = FindType(type);
    const UInt32 typeGrowth = entry ? 0 : 8;

    // The map's offsets are 16 bits and its counts signed 16 bits: refuse an
    // addition they could not describe before anything changes.
    {
        const UInt32 typeListEnd = TypeEntry(types);
        const UInt32 nameList = GetBE16(itsRsrcMap + kMapNameListOffset);
        UInt32 insertAt;  // where the new reference entry goes, after the type growth
        SInt32 refs = 0;
        if (entry) {
            refs = RefCount(entry);
            insertAt = RefEntry(entry, refs);
        } else {
            insertAt = nameList + typeGrowth;
        }
        bool fits = refs < 0x7FFF && (entry || types < 0x7FFF);
        for (SInt32 t = 0; fits && t < types; ++t) {
            UInt32 refList = kTypeListStart + GetBE16(itsRsrcMap + TypeEntry(t) + kTypeRefOffset);
            if (refList >= typeListEnd) refList += typeGrowth;
            if (TypeEntry(t) != entry && refList >= insertAt) refList += 12;
            fits = refList - kTypeListStart <= 0xFFFF;
        }
        UInt32 newNameList = nameList + typeGrowth + (nameList + typeGrowth >= insertAt ? 12 : 0);
        fits = fits && newNameList <= 0xFFFF;
        if (!entry) fits = fits && nameList + typeGrowth - kTypeListStart <= 0xFFFF;
        if (nameLength > 0) fits = fits && UInt64(itsMapLength) + typeGrowth + 12 - newNameList < kNoName;
        fits = fits && UInt64(itsMapLength) + typeGrowth + 13 + nameLength <= kMaxFilePosition;
        if (!fits) {
            itsResError = kErrAddResFailed;
            return;
        }
    }

    // 1. A new type goes at the end of the type list with an empty reference
    // list that ends where the names begin.
    if (!entry) {
        unsigned char* grown = reinterpret_cast<unsigned char*>(XResizePtr(itsRsrcMap, SInt32(itsMapLength + 8)));
        if (!grown) {
            itsResError = kErrResMemFull;
            return;
        }
        itsRsrcMap = grown;
        const UInt32 typeListEnd = TypeEntry(types);
        memmove(itsRsrcMap + typeListEnd + 8, itsRsrcMap + typeListEnd, itsMapLength - typeListEnd);
        itsMapLength += 8;
        for (SInt32 t = 0; t < types; ++t) {
            unsigned char* field = itsRsrcMap + TypeEntry(t) + kTypeRefOffset;
            if (kTypeListStart + GetBE16(field) >= typeListEnd) PutBE16(field, UInt16(GetBE16(field) + 8));
        }
        UInt16 nameList = UInt16(GetBE16(itsRsrcMap + kMapNameListOffset) + 8);
        PutBE16(itsRsrcMap + kMapNameListOffset, nameList);
        PutBE16(itsRsrcMap + kTypeListStart, UInt16(types));
        entry = typeListEnd;
        PutBE32(itsRsrcMap + entry, type);
        PutBE16(itsRsrcMap + entry + kTypeCount, 0xFFFF);
        PutBE16(itsRsrcMap + entry + kTypeRefOffset, UInt16(nameList - kTypeListStart));
    }

    // 2. Room for the entry and the name (13 bytes without a name, one of
    // them unused).
    const UInt32 oldLength = itsMapLength;
    unsigned char* grown =
        reinterpret_cast<unsigned char*>(XResizePtr(itsRsrcMap, SInt32(itsMapLength + 12 + 1 + nameLength)));
    if (!grown) {
        itsResError = kErrResMemFull;
        return;
    }
    itsRsrcMap = grown;
    itsMapLength += 12 + 1 + nameLength;

    // 3. The entry goes just after the last entry of its type; everything
    // behind it moves down.
    const SInt32 refs = RefCount(entry);
    ref = RefEntry(entry, refs);
    memmove(itsRsrcMap + ref + 12, itsRsrcMap + ref, oldLength - ref);
    PutBE16(itsRsrcMap + entry + kTypeCount, UInt16(refs));
    unsigned char* nameListField = itsRsrcMap + kMapNameListOffset;
    if (GetBE16(nameListField) >= ref) PutBE16(nameListField, UInt16(GetBE16(nameListField) + 12));
    for (SInt32 t = 0; t < TypeCount(); ++t) {
        if (TypeEntry(t) == entry) continue;
        unsigned char* field = itsRsrcMap + TypeEntry(t) + kTypeRefOffset;
        if (kTypeListStart + GetBE16(field) >= ref) PutBE16(field, UInt16(GetBE16(field) + 12));
    }

    // 4. The entry itself, and its name at the end of the name list.
    PutBE16(itsRsrcMap + ref, UInt16(id));
    itsRsrcMap[ref + kRefAttributes] = kResChanged;
    UInt32ToUInt24(kNotWritten, itsRsrcMap + ref + kRefDataOffset);
    PutBE32(itsRsrcMap + ref + kRefHandle, 0);
    SetEntryHandle(ref, data);
    const UInt32 nameAt = oldLength + 12;
    if (nameLength > 0) {
        memcpy(itsRsrcMap + nameAt, name, nameLength + 1);
        PutBE16(itsRsrcMap + ref + kRefNameOffset, UInt16(nameAt - GetBE16(nameListField)));
    } else {
        itsRsrcMap[nameAt] = 0;
        PutBE16(itsRsrcMap + ref + kRefNameOffset, kNoName);
    }
}

void XBundle::ChangedResource(Handle resource) {
    UInt32 entry, ref;
    if (!GetResPtrsFromHandle(resource, &entry, &ref)) {
        itsResError = kErrResNotFound;
        return;
    }
    if (itsRsrcMap[ref + kRefAttributes] & kResProtected) {
        itsResError = kErrResAttr;
        return;
    }
    itsRsrcMap[ref + kRefAttributes] |= kResChanged;
    itsResError = 0;
}

void XBundle::UpdateResFile() {
    itsResError = 0;
    if (!itsRsrcMap) return;
    bool pending = false;
    for (SInt32 t = 0; !pending && t < TypeCount(); ++t) {
        UInt32 entry = TypeEntry(t);
        for (SInt32 r = 0; !pending && r < RefCount(entry); ++r)
            pending = itsRsrcMap[RefEntry(entry, r) + kRefAttributes] & kResChanged;
    }
    if (!pending) return;
    // Without the write lock another process may be writing this file too;
    // writing now would overwrite its map with ours.
    if (!itsHasLock) {
        itsResError = kErrResFileNotLocked;
        Log("XBundle::UpdateResFile: changes not written, the file is not locked for writing\r");
        return;
    }
    SaveWholeFile();
}

// The whole file written anew under a temporary name beside it: the header
// and what follows it up to the data area as they were, every resource's
// data one after another (a changed one from its handle, the others as the
// file holds them), then the map. Flushed, write-locked and only then
// renamed over the old file, so that a failure at any point (a full disk, a
// kill) leaves the old file as it was, and no other program ever finds the
// file unlocked while this bundle holds it. The old file's lock goes with
// its descriptor. Nothing in memory changes until the new file has the
// name.
void XBundle::SaveWholeFile() {
    // Only an ordinary resource file is written; the program's own
    // resources (behind the program's code) never are.
    XAssert(itsStartOffset == 0);
    std::vector<unsigned char> map(itsRsrcMap, itsRsrcMap + itsMapLength);
    XFile temporary;
    temporary.GenerateTemporaryFileName(&itsFile);
    if (!temporary.IsValid()) XThrow(kErrParam);
    XFileHandle out;
    // Private until it has the old file's group and permissions.
    out.Open(&temporary, "rwx", nullptr, XFileHandle::kPrivateAccess);
    UInt32 dataLength = 0;
    try {
        out.TakeAccessOf(&itsFileHandle);
        if (!out.SetWriteLock(true)) XThrow(kErrResFileNotLocked);
        std::vector<unsigned char> front(itsDataOffset, 0);
        if (FileLength() >= itsDataOffset) ReadAt(0, front.data(), SInt32(itsDataOffset));
        out.MoveTo(SInt32(itsDataOffset));
        std::vector<char> bytes;
        for (SInt32 t = 0; t < TypeCount(); ++t) {
            UInt32 entry = TypeEntry(t);
            for (SInt32 r = 0; r < RefCount(entry); ++r) {
                UInt32 ref = RefEntry(entry, r);
                PutBE32(map.data() + ref + kRefHandle, 0);
                map[ref + kRefAttributes] &= UInt8(~kResChanged);
                const char* from = nullptr;
                UInt64 length = 0;
                Handle dataH = EntryHandle(ref);
                XHandleState state{};
                bool locked = false;
                if (itsRsrcMap[ref + kRefAttributes] & kResChanged) {
                    XAssert(dataH);
                    state = XLockHandle(dataH);
                    locked = true;
                    from = *dataH;
                    length = UInt64(XGetHandleSize(dataH));
                } else {
                    // Unchanged: the bytes the file holds, whatever a loaded
                    // handle holds now. An entry whose bytes lie outside the
                    // data area could never be read; it stays without data.
                    UInt64 offset = UInt24ToUInt32(itsRsrcMap + ref + kRefDataOffset);
                    if (offset == kNotWritten || offset + 4 > itsDataLength) {
                        UInt32ToUInt24(kNotWritten, map.data() + ref + kRefDataOffset);
                        continue;
                    }
                    unsigned char lengthBytes[4];
                    ReadAt(UInt64(itsDataOffset) + offset, lengthBytes, 4);
                    length = GetBE32(lengthBytes);
                    if (offset + 4 + length > itsDataLength) {
                        UInt32ToUInt24(kNotWritten, map.data() + ref + kRefDataOffset);
                        continue;
                    }
                    bytes.resize(size_t(length));
                    if (length > 0) ReadAt(UInt64(itsDataOffset) + offset + 4, bytes.data(), SInt32(length));
                    from = bytes.data();
                }
                try {
                    // Data offsets are 3 bytes, 0xFFFFFF meaning not written.
                    if (dataLength >= kNotWritten ||
                        UInt64(itsDataOffset) + dataLength + 4 + length + itsMapLength > kMaxFilePosition)
                        XThrow(EFBIG);
                    unsigned char lengthBytes[4];
                    PutBE32(lengthBytes, UInt32(length));
                    out.Write(lengthBytes, 4);
                    if (length > 0) out.Write(from, SInt32(length));
                } catch (...) {
                    if (locked) XRestoreHandle(dataH, state);
                    throw;
                }
                if (locked) XRestoreHandle(dataH, state);
                UInt32ToUInt24(dataLength, map.data() + ref + kRefDataOffset);
                dataLength += UInt32(4 + length);
            }
        }
        const UInt32 mapOffset = itsDataOffset + dataLength;
        out.Write(map.data(), SInt32(itsMapLength));
        PutBE32(front.data(), itsDataOffset);
        PutBE32(front.data() + 4, mapOffset);
        PutBE32(front.data() + 8, dataLength);
        PutBE32(front.data() + 12, itsMapLength);
        out.MoveTo(0);
        out.Write(front.data(), SInt32(front.size()));
        out.UpdateFileOnDisk();
        XString from(256), to(256);
        temporary.GetFullPath(&from);
        itsFile.GetFullPath(&to);
        if (rename(from.GetCStr(), to.GetCStr()) != 0) XThrow(errno);
    } catch (...) {
        XString path(256);
        temporary.GetFullPath(&path);
        out.Close();
        unlink(path.GetCStr());
        throw;
    }
    itsFileHandle.Swap(&out);
    out.Close();
    itsDataLength = dataLength;
    itsMapOffset = itsDataOffset + dataLength;
    // The entries' new places; their handle slots stay.
    for (SInt32 t = 0; t < TypeCount(); ++t) {
        UInt32 entry = TypeEntry(t);
        for (SInt32 r = 0; r < RefCount(entry); ++r) {
            UInt32 ref = RefEntry(entry, r);
            memcpy(itsRsrcMap + ref + kRefDataOffset, map.data() + ref + kRefDataOffset, 3);
            itsRsrcMap[ref + kRefAttributes] = map[ref + kRefAttributes];
        }
    }
    try {
        UWholeFile::SyncFolderOf(&itsFile);
    } catch (...) {
        XCatchLog();  // the file is whole either way
    }
}

// ---------------------------------------------------------------------------
// Menus: none exist here.

MenuHandle XBundle::GetMenuHandle(SInt16) { return reinterpret_cast<MenuHandle>(this); }

MenuHandle XBundle::GetMenu(SInt16) { return reinterpret_cast<MenuHandle>(this); }

void XBundle::GetMenuItemText(MenuHandle, SInt16, unsigned char*) {}

// ---------------------------------------------------------------------------
// Byte order

void XBundle::ChangeEndian(UInt32* value) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(value);
    *value = GetBE32(p);
}

void XBundle::ChangeEndian(SInt32* value) { ChangeEndian(reinterpret_cast<UInt32*>(value)); }

void XBundle::ChangeEndian(UInt16* value) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(value);
    *value = GetBE16(p);
}

void XBundle::ChangeEndian(SInt16* value) { ChangeEndian(reinterpret_cast<UInt16*>(value)); }

void XBundle::ChangeEndian(unsigned char (*value)[3]) {
    // Three bytes have no host order of their own; the value is read and
    // written high byte first, and on this host that means reversing them.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    unsigned char first = (*value)[0];
    (*value)[0] = (*value)[2];
    (*value)[2] = first;
#else
    (void)value;
#endif
}

UInt32 XBundle::UInt24ToUInt32(const unsigned char* p) {
    return (UInt32(p[0]) << 16) | (UInt32(p[1]) << 8) | UInt32(p[2]);
}

void XBundle::UInt32ToUInt24(UInt32 value, unsigned char* p) {
    p[0] = UInt8(value >> 16);
    p[1] = UInt8(value >> 8);
    p[2] = UInt8(value);
}
