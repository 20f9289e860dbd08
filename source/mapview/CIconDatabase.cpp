// The icon store (see CIconDatabase.h).
#include "CIconDatabase.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "CCodeNameMap.h"
#include "CHandleStream.h"
#include "CStream.h"
#include "CTQPrefs.h"
#include "RXMLWriter.h"
#include "SKForgetObject.h"
#include "UTQGlobals.h"
#include "UResource.h"
#include "UString.h"
#include "XBundle.h"
#include "XByteOrder.h"
#include "XGraphics.h"
#include "XMemory.h"
#include "XPlatform.h"

// Set by the make step that InstallInServerCore registers and released by its dispose step; null
// until the make step has run.
CIconDatabase* gIconDatabase = nullptr;

namespace {

constexpr ResType kIconListType = FourCC("pIC#");
constexpr ResType kIconType = FourCC("ICN#");
// 128 bytes of icon bits, then 128 of mask.
constexpr SInt32 kIconBytes = 256;
// Serves both as the folder's name in GetIconFolder and as the set name MyIconLoader files its
// icons under, so a change here moves both.
const unsigned char* const kCustomIconsName = "Custom Icons"_p;
// Used only as the name shown in the XML for set index 0; no entry of itsSetNames comes from it.
const unsigned char* const kDefaultIconsName = "Default Icons"_p;
constexpr SInt32 kPNGBlockSize = 2048;
constexpr SInt32 kPNGInitialSize = 512;

// The length comes from the first byte, not from a terminator, so a NUL inside the name survives
// and IsAcceptableName can find it.
std::string ToStd(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p) + 1, p[0]); }

// The length has to fit in one byte, so a longer string is cut to its first 255 bytes; p needs
// room for 256.
void ToP(const std::string& s, unsigned char* p) {
    size_t n = std::min<size_t>(s.size(), 255);
    p[0] = UInt8(n);
    memcpy(p + 1, s.data(), n);
}

// Set and image file names: case and white space do not count.
std::string Folded(const std::string& s) {
    // The result is a key for itsSetIndex and itsImageFileIndex, never a name to show: "My Icons"
    // and "MYICONS" both give "MYICONS".
    std::string out;
    for (unsigned char c : s) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        // Only ASCII letters change; bytes above 127 pass through as they are, so accented letters
        // still differ by case.
        out += char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    return out;
}

std::string Upper(const std::string& s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

Boolean HasPictureSuffix(const std::string& name) {
    std::string u = Upper(name);
    for (const char* suffix : {".PNG", ".GIF", ".JPG"})
        if (u.find(suffix) != std::string::npos) return TRUE;
    return FALSE;
}

// "123" or "-123": the digits' value as 16 bits.
Boolean ParseNumber(const std::string& text, SInt16* value) {
    size_t at = text.size() > 0 && text[0] == '-' ? 1 : 0;
    // At least one digit must follow the optional sign; otherwise the caller's value is left
    // untouched.
    if (at >= text.size() || text[at] < '0' || text[at] > '9') return FALSE;
    SInt32 n = 0;
    // Masking at each step keeps n at 65535 or less, so n * 10 + 9 cannot overflow 32 bits however
    // many digits come. "65537" therefore gives 1, and reading stops at the first character that
    // is not a digit.
    for (size_t i = at; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) n = (n * 10 + (text[i] - '0')) & 0xFFFF;
    *value = SInt16(at ? -n : n);
    return TRUE;
}

// The first bytes of a file, read through a descriptor that follows no
// link: false when it is not a regular file or cannot be read.
Boolean ReadFileBytes(const XFile* file, SInt32 limit, std::vector<UInt8>* bytes) {
    XString path(256);
    file->GetFullPath(&path);
    // O_NONBLOCK keeps the open from hanging on a pipe that has no writer. O_NOFOLLOW refuses a
    // link only as the last part of the path.
    int fd = open(path.GetCStr(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return FALSE;
    struct stat st;
    // The check is made on the open descriptor, so it describes the very file that is read below,
    // even if the path is replaced meanwhile.
    Boolean ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    bytes->clear();
    if (ok) {
        // A file longer than the limit yields just its first bytes: IsImageFile asks for 10,
        // LoadImage for kMaxImageFileBytes.
        bytes->resize(size_t(std::min<SInt64>(st.st_size, limit)));
        size_t got = 0;
        // One read may return less than asked, so it repeats until the buffer is full. An
        // interrupted call is tried again; end of file or an error ends the loop, and the bytes
        // read so far are kept.
        while (got < bytes->size()) {
            ssize_t n = read(fd, bytes->data() + got, bytes->size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += size_t(n);
        }
        bytes->resize(got);
    }
    close(fd);
    return ok;
}

}  // namespace

// ---------------------------------------------------------------------------
// The custom icon folder's visitor

class MyIconLoader : public XFileVisitor {
public:
    explicit MyIconLoader(CIconDatabase* db) : itsDatabase(db) {
        itsSkipDirectories = 1;
        itsSkipAliases = 1;
        itsSkipInvisible = 1;
    }

    // Exceptions are caught for each file, so a platform error on one file does not throw out of
    // the folder walk and lose the rest.
    Boolean Visit(XFile* file) override {
        try {
            Str255 name;
            file->GetName(name);
            // A file has no resource fork here: every file is an image
            // file of the set "Custom Icons", or nothing.
            if (itsDatabase->HasFileName(kCustomIconsName, name)) return FALSE;
            // Reached only for names not yet in the set, so a second scan does not open files it
            // already knows. The count goes up after the add, so a file that throws is not
            // counted.
            if (CIconDatabase::IsImageFile(file)) {
                itsDatabase->AddImageFileIcon(kCustomIconsName, file);
                ++itsAdded;
            }
        } catch (const XPlatform_Exception&) {
            XCatchLog();
        }
        return FALSE;
    }

    // Read by LoadCustomIcons after the walk; it decides whether CheckForNewIcons sorts and
    // renumbers.
    SInt32 itsAdded = 0;

private:
    CIconDatabase* itsDatabase;
};

// ---------------------------------------------------------------------------
// Building

void CIconDatabase::IIconDatabase() {
    // The order matters: both loads come first because the maps and the sort work on what they
    // added, and numbering comes last because a number is the position after the sort. A throw
    // from the built-in load ends the whole start.
    LoadBuiltInIcons();
    LoadCustomIcons();
    BuildIconFileMap();
    SortIcons();
    AssignIconIDs();
}

void CIconDatabase::DisposeIconEntry(IconEntry* entry) {
    entry->imageFile.reset();
    XForgetHandle(&entry->data);
}

// The icon handles are raw, so they must be freed one by one before the vector is cleared;
// clearing alone would leak them. The base class's Dispose comes after all members are released.
void CIconDatabase::Dispose() {
    for (IconEntry& entry : itsIcons) DisposeIconEntry(&entry);
    itsIcons.clear();
    CObject::ForgetCObject(&itsIconFileMap);
    CObject::ForgetCObject(&itsImageFileMap);
    XForgetHandle(&itsFallback);
    CObject::Dispose();
}

void CIconDatabase::LoadBuiltInIcons() {
    Handle list = XBundle::ProgramHasResources() ? UResource::GetResource(kIconListType, kBuiltInListID) : nullptr;
    if (!list) XThrow(kErrResNotFound);
    // The list is copied out before its resource is released. It holds a big-endian 16-bit count,
    // then one 16-bit id for each icon.
    std::vector<UInt8> ids(size_t(XGetHandleSize(list)));
    memcpy(ids.data(), *list, ids.size());
    UResource::ReleaseResource(list);
    SInt32 count = ids.size() >= 2 ? GetBE16(ids.data()) : 0;
    // Both the stored count and the real size bound the loop, so a short list is not read past its
    // end. With a count of 5 but 6 bytes, ids at offsets 2 and 4 are read; the third would need 8
    // bytes, so it stops.
    for (SInt32 i = 0; i < count && 2 + 2 * i + 2 <= SInt32(ids.size()); ++i) {
        SInt16 id = SInt16(GetBE16(ids.data() + 2 + 2 * i));
        Handle icon = UResource::GetResource(kIconType, id);
        // An id that is listed but has no icon resource is passed over and gets no entry.
        if (!icon) continue;
        // The entry must own its bits, since DisposeIconEntry frees them later; the resource
        // itself is released at once.
        Handle copy = XNewHandle(icon);
        UResource::ReleaseResource(icon);
        XThrowIfNULL(copy);
        AddOriginalIcon(""_p, id, copy);
    }
    // The icon drawn for unknown numbers.
    if (Handle icon = UResource::GetResource(kIconType, kFallbackIconID)) {
        // A private copy, owned by the store and handed out by GetIconDataHandle. When the
        // resource is absent it stays null, which is why the measuring and drawing code tests for
        // null data.
        itsFallback = XNewHandle(icon);
        UResource::ReleaseResource(icon);
        XThrowIfNULL(itsFallback);
    }
}

// Needs gPrefs. The caller's folder object may have been changed even when the answer is FALSE.
Boolean CIconDatabase::GetIconFolder(XFile* folder) {
    if (!gPrefs) return FALSE;
    gPrefs->GetPrefFolderItem(kCustomIconsName, folder);
    return folder->LocateDirectory(FALSE) && folder->IsDirectory();
}

SInt32 CIconDatabase::LoadCustomIcons() {
    XFile folder;
    if (!GetIconFolder(&folder)) return 0;
    MyIconLoader loader(this);
    try {
        // If the walk throws halfway, the icons already added stay and are still counted, so
        // CheckForNewIcons sorts them in as usual.
        folder.DoForFiles(&loader);
    } catch (const XPlatform_Exception&) {
        XCatchLog();
    }
    return loader.itsAdded;
}

Boolean CIconDatabase::CheckForNewIcons() {
    // With nothing added, every number and both maps stay as they were. Otherwise the maps are
    // replaced, so pointers from GetIconFileMap and GetImageFileMap must be fetched again, and
    // icon numbers held by callers may now mean other icons.
    if (LoadCustomIcons() == 0) return FALSE;
    BuildIconFileMap();
    SortIcons();
    AssignIconIDs();
    return TRUE;
}

// Finds or adds a set and returns its index: 0 for an empty name, which is not stored, else
// 1-based.
SInt16 CIconDatabase::AddFileName(const unsigned char* set) {
    SInt16 index = LookupFileName(set);
    if (index >= 0) return index;
    // The first spelling is the one kept. After "My Icons" is added, "MYICONS" returns the same
    // index and GetFileName still gives "My Icons".
    itsSetNames.push_back(ToStd(set));
    itsSetIndex.emplace(Folded(itsSetNames.back()), SInt16(itsSetNames.size()));
    return SInt16(itsSetNames.size());
}

SInt16 CIconDatabase::AddImageFileName(const unsigned char* name) {
    SInt16 index = LookupImageFileName(name);
    if (index > 0) return index;
    itsImageFileNames.push_back(ToStd(name));
    // The size after the push is the 1-based index, so 0 stays free to mean that an entry has no
    // image file name.
    itsImageFileIndex.emplace(Folded(itsImageFileNames.back()), SInt16(itsImageFileNames.size()));
    return SInt16(itsImageFileNames.size());
}

// The store takes over data and frees it in DisposeIconEntry. It may be null, as
// RegisterOriginalIcon passes it; the fallback icon is then shown.
SInt32 CIconDatabase::AddOriginalIcon(const unsigned char* set, SInt16 resID, Handle data) {
    XAssertText(resID != -1, "entry.iconResID != -1");
    IconEntry entry;
    // Numbers run from 1 to the size, so the next is unused: with 5 entries the new one is 6. It
    // holds until AssignIconIDs runs again.
    entry.iconID = SInt32(itsIcons.size()) + 1;
    entry.fileIndex = AddFileName(set);
    entry.resID = resID;
    entry.data = data;
    // This must come before push_back, while the size is still the new entry's position. emplace
    // leaves an existing key alone, so with duplicates the earliest entry is the one found.
    itsIconIndex.emplace(IconKey(entry.fileIndex, entry.resID), itsIcons.size());
    itsIcons.push_back(std::move(entry));
    return itsIcons.back().iconID;
}

// Every picture icon has the same resource id, so FindIconID(set, kPictureIcon) gives just the
// first one of a set.
SInt32 CIconDatabase::AddPictureIcon(const unsigned char* set, Handle picture) {
    return AddOriginalIcon(set, kPictureIcon, picture);
}

SInt32 CIconDatabase::AddImageFileIcon(const unsigned char* set, const XFile* file) {
    Str255 name;
    file->GetName(name);
    IconEntry entry;
    entry.iconID = SInt32(itsIcons.size()) + 1;
    entry.fileIndex = AddFileName(set);
    entry.resID = kImageFileIcon;
    entry.imageFile = std::make_unique<XFile>(*file);
    entry.imageIndex = AddImageFileName(name);
    // All image icons of one set share this key, so the index leads to the first of them only. The
    // others are found by file name, in the FindIconID that takes one.
    itsIconIndex.emplace(IconKey(entry.fileIndex, entry.resID), itsIcons.size());
    itsIcons.push_back(std::move(entry));
    return itsIcons.back().iconID;
}

// The name is checked before it is joined to the folder, so it cannot lead out of it by "..".
// Whether the file exists is not tested here; LoadImage finds that out.
SInt32 CIconDatabase::AddImageFileIcon(const unsigned char* set, const unsigned char* fileName) {
    if (!IsAcceptableName(fileName)) return 0;
    XFile folder;
    if (!GetIconFolder(&folder)) return 0;
    XFile file(&folder, fileName);
    return AddImageFileIcon(set, &file);
}

SInt32 CIconDatabase::SetIconImageFile(const XFile* file) {
    XAssertText(file->IsValid(), "file->IsValid()");
    XString path(256), other(256);
    file->GetFullPath(&path);
    // Paths are compared byte for byte, so two different paths to one file count as two icons.
    for (const IconEntry& entry : itsIcons) {
        if (!entry.imageFile) continue;
        entry.imageFile->GetFullPath(&other);
        if (strcmp(path.GetCStr(), other.GetCStr()) == 0) return entry.iconID;
    }
    Str255 name;
    file->GetName(name);
    // The file's name serves as set name and image file name at once. GetIconName and GetXMLName
    // recognise such icons by that equality.
    return AddImageFileIcon(name, file);
}

Boolean CIconDatabase::IsImageFile(const XFile* file) {
    std::vector<UInt8> head;
    // Ten bytes are enough for both tests: the PNG signature is bytes 0 to 7 and "JFIF" is bytes 6
    // to 9. A shorter file is refused before the compares, which would otherwise read past the
    // buffer.
    if (!ReadFileBytes(file, 10, &head) || head.size() < 10) return FALSE;
    static const UInt8 kPNG[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return memcmp(head.data(), kPNG, 8) == 0 || memcmp(head.data() + 6, "JFIF", 4) == 0;
}

Boolean CIconDatabase::IsAcceptableName(const unsigned char* name) {
    // An empty name passes; RegisterImageFileIcon tests for an empty file name itself.
    std::string s = ToStd(name);
    return s != "." && s != ".." && s.find('/') == std::string::npos && s.find('\0') == std::string::npos;
}

SInt32 CIconDatabase::RegisterOriginalIcon(const unsigned char* set, SInt16 resID) {
    // Looked up before the cap is tested, so known names keep working once the cap is reached and
    // repeats do not use it up.
    if (SInt32 found = FindIconID(set, resID)) return found;
    // The value -1 is turned away here because AddOriginalIcon asserts against it.
    if (!IsAcceptableName(set) || resID == -1 || itsOutsideCount >= kMaxOutsideIcons) return 0;
    ++itsOutsideCount;
    // The entry has no bits: it keeps the set and id so that its name can be written back, while
    // GetIconDataHandle supplies the fallback picture.
    return AddOriginalIcon(set, resID, nullptr);
}

SInt32 CIconDatabase::RegisterImageFileIcon(const unsigned char* set, const unsigned char* fileName, SInt16 kind) {
    if (SInt32 found = FindIconID(set, fileName, kind)) return found;
    if (!IsAcceptableName(set) || fileName[0] == 0 || itsOutsideCount >= kMaxOutsideIcons) return 0;
    SInt32 number = AddImageFileIcon(set, fileName);
    // The add gives 0 when the file name is refused or there is no custom icon folder; such a
    // failure does not count against the cap.
    if (number) ++itsOutsideCount;
    return number;
}

void CIconDatabase::BuildIconFileMap() {
    // The maps are snapshots, rebuilt whole. Names added later, for instance by
    // RegisterOriginalIcon, are not in them until this is called again.
    CObject::ForgetCObject(&itsIconFileMap);
    CObject::ForgetCObject(&itsImageFileMap);
    auto build = [](const std::vector<std::string>& names) {
        CCodeNameMap* map = New<CCodeNameMap>([](CCodeNameMap* m, SInt32 n) { m->ICodeNameMap(n); }, SInt32(names.size()) + 1);
        Str255 name;
        for (size_t i = 0; i < names.size(); ++i) {
            ToP(names[i], name);
            // The code is the 1-based index, the same value as an entry's fileIndex or imageIndex,
            // so the maps can translate those directly.
            map->Add(SInt32(i + 1), name);
        }
        return map;
    };
    itsIconFileMap = build(itsSetNames);
    itsImageFileMap = build(itsImageFileNames);
}

void CIconDatabase::SortIcons() {
    // Sets come in index order, and within a set the negative kinds precede the resource ids:
    // -4095, -4094, then 128. The sort is stable because image icons of one set have equal keys
    // and must keep the order in which they were added.
    std::stable_sort(itsIcons.begin(), itsIcons.end(), [](const IconEntry& a, const IconEntry& b) {
        return a.fileIndex != b.fileIndex ? a.fileIndex < b.fileIndex : a.resID < b.resID;
    });
    // The index holds positions, which the sort has just changed. The iconID values are still the
    // old ones until AssignIconIDs is called.
    RebuildIconIndex();
}

void CIconDatabase::RebuildIconIndex() {
    itsIconIndex.clear();
    // Walking upward with emplace keeps the lowest position for each key, the same rule the add
    // methods follow.
    for (size_t i = 0; i < itsIcons.size(); ++i) itsIconIndex.emplace(IconKey(itsIcons[i].fileIndex, itsIcons[i].resID), i);
}

void CIconDatabase::AssignIconIDs() {
    SInt32 n = 0;
    for (IconEntry& entry : itsIcons) entry.iconID = ++n;
}

// ---------------------------------------------------------------------------
// Look-ups

const CIconDatabase::IconEntry* CIconDatabase::Entry(SInt32 number) const {
    // The pointer goes into itsIcons, so it holds only until the next add or sort, either of which
    // may move the entries.
    SInt32 at = LookupIconID(number);
    return at ? &itsIcons[size_t(at - 1)] : nullptr;
}

SInt32 CIconDatabase::LookupIconID(SInt32 number) const {
    // Numbers are positions, except between an add and the next sort.
    if (number >= 1 && number <= SInt32(itsIcons.size()) && itsIcons[size_t(number - 1)].iconID == number)
        return number;
    // Needed after SortIcons has moved entries and before AssignIconIDs has renumbered them; an
    // unknown number also comes here and ends as 0.
    for (size_t i = 0; i < itsIcons.size(); ++i)
        if (itsIcons[i].iconID == number) return SInt32(i + 1);
    return 0;
}

SInt16 CIconDatabase::LookupFileName(const unsigned char* set) const {
    if (set[0] == 0) return 0;
    auto found = itsSetIndex.find(Folded(ToStd(set)));
    // Unknown is -1 because 0 is a real set index; callers test for less than zero.
    return found == itsSetIndex.end() ? -1 : found->second;
}

SInt16 CIconDatabase::LookupImageFileName(const unsigned char* name) const {
    if (name[0] == 0) return 0;
    auto found = itsImageFileIndex.find(Folded(ToStd(name)));
    return found == itsImageFileIndex.end() ? -1 : found->second;
}

Boolean CIconDatabase::HasFileName(const unsigned char* set) const {
    // White space still counts here: with "Custom Icons" stored, "CustomIcons" is not found,
    // though LookupFileName would find it.
    std::string key = Upper(ToStd(set));
    for (const std::string& name : itsSetNames)
        if (Upper(name) == key) return TRUE;
    return FALSE;
}

Boolean CIconDatabase::HasFileName(const unsigned char* set, const unsigned char* file) const {
    return FindIconID(set, file, kImageFileIcon) != 0;
}

void CIconDatabase::GetNthFileName(SInt16 n, unsigned char* name) const {
    // Cleared first, so an n outside 1 to the count gives an empty name.
    name[0] = 0;
    if (n >= 1 && n <= SInt16(itsSetNames.size())) ToP(itsSetNames[size_t(n - 1)], name);
}

SInt32 CIconDatabase::GetIconCount(const unsigned char* set) const {
    SInt16 index = LookupFileName(set);
    if (index < 0) return 0;
    return SInt32(std::count_if(itsIcons.begin(), itsIcons.end(),
                                [index](const IconEntry& e) { return e.fileIndex == index; }));
}

SInt32 CIconDatabase::GetNthIconID(SInt32 n, const unsigned char* set) const {
    SInt16 index = LookupFileName(set);
    if (index < 0) return 0;
    // n counts from 1 and goes down only on entries of the set, since the index is tested first.
    // With n = 2 the first match leaves 1 and the second reaches 0 and is returned.
    for (const IconEntry& entry : itsIcons)
        if (entry.fileIndex == index && --n == 0) return entry.iconID;
    return 0;
}

// The reverse of GetNthIconID: the 1-based place of an icon within its set. Both an unknown set
// and an icon of another set give -1.
SInt32 CIconDatabase::LookupIconIndex(SInt32 number, const unsigned char* set) const {
    SInt16 index = LookupFileName(set);
    if (index < 0) return -1;
    SInt32 position = 0;
    for (const IconEntry& entry : itsIcons) {
        if (entry.fileIndex != index) continue;
        ++position;
        if (entry.iconID == number) return position;
    }
    return -1;
}

SInt16 CIconDatabase::GetIconFileID(SInt32 number) const {
    const IconEntry* entry = Entry(number);
    // An unknown number gives 0, the same answer as an icon of set 0; LookupIconID tells the two
    // apart.
    return entry ? entry->fileIndex : 0;
}

SInt16 CIconDatabase::GetImageFileID(SInt32 number) const {
    const IconEntry* entry = Entry(number);
    return entry && entry->resID == kImageFileIcon ? entry->imageIndex : 0;
}

SInt16 CIconDatabase::GetIconResID(SInt32 number) const {
    const IconEntry* entry = Entry(number);
    return entry ? entry->resID : 0;
}

void CIconDatabase::GetFileName(SInt32 number, unsigned char* text) const {
    text[0] = 0;
    const IconEntry* entry = Entry(number);
    if (entry && entry->fileIndex > 0) ToP(itsSetNames[size_t(entry->fileIndex - 1)], text);
}

Boolean CIconDatabase::GetIconImageFile(SInt32 number, XFile* file) const {
    const IconEntry* entry = Entry(number);
    // On FALSE the caller's file object is not changed.
    if (!entry || entry->resID != kImageFileIcon || !entry->imageFile) return FALSE;
    *file = *entry->imageFile;
    return TRUE;
}

SInt32 CIconDatabase::FindIconID(const unsigned char* set, SInt16 resID) const {
    SInt16 index = LookupFileName(set);
    if (index < 0) return 0;
    auto found = itsIconIndex.find(IconKey(index, resID));
    // The index gives a position; the number is read from the entry there, so the answer is right
    // even before renumbering.
    return found == itsIconIndex.end() ? 0 : itsIcons[found->second].iconID;
}

SInt32 CIconDatabase::FindIconID(const unsigned char* set, const unsigned char* fileName, SInt16 kind) const {
    SInt16 index = LookupFileName(set);
    if (index < 0) return 0;
    std::string file = ToStd(fileName);
    // A scan, because itsIconIndex cannot tell image icons of one set apart. The test for
    // imageIndex above 0 must precede the use of imageIndex - 1 as a subscript.
    for (const IconEntry& entry : itsIcons)
        if (entry.fileIndex == index && entry.resID == kind && entry.imageIndex > 0 &&
            itsImageFileNames[size_t(entry.imageIndex - 1)] == file)
            return entry.iconID;
    return 0;
}

SInt32 CIconDatabase::ConvertOldIconID(SInt16 shape) const {
    // Shape codes come from map files: 0 or less names no icon.
    if (shape <= 0) return 0;
    // Shape 1 becomes id 512 and 127 becomes 638; from 128 on the shape is already the id.
    SInt16 id = shape < 128 ? SInt16(shape + 511) : shape;
    if (SInt32 builtIn = FindIconID(""_p, id)) return builtIn;
    // When several sets have the id, the first in array order wins, which after a sort is the set
    // with the lowest index.
    for (const IconEntry& entry : itsIcons)
        if (entry.resID == id) return entry.iconID;
    return 0;
}

// The handle stays the store's. For an image icon it is null and kind is negative, so callers must
// look at kind before they use the handle.
Handle CIconDatabase::GetIconDataHandle(SInt32 number, SInt16* kind) const {
    const IconEntry* entry = Entry(number);
    if (entry && (entry->data || entry->imageFile)) {
        *kind = entry->resID;
        return entry->data;
    }
    *kind = 0;
    return itsFallback;
}

// ---------------------------------------------------------------------------
// Names

void CIconDatabase::GetIconName(SInt32 number, unsigned char* text) const {
    // Builds the name that FindIconIDByName reads: "512.png" for id 512 of set 0, "Extra.130.png"
    // for id 130 of set "Extra", and "Custom Icons.a.png" for the image file "a.png".
    const IconEntry* entry = Entry(number);
    std::string name;
    if (!entry) {
        name = "0.png";
    } else if (entry->fileIndex == 0) {
        name = std::to_string(entry->resID) + ".png";
    } else {
        const std::string& set = itsSetNames[size_t(entry->fileIndex - 1)];
        if (entry->resID == kImageFileIcon) {
            const std::string& file = entry->imageIndex > 0 ? itsImageFileNames[size_t(entry->imageIndex - 1)] : set;
            // An icon made by SetIconImageFile has equal set and file names, so the name is
            // written once: "flag.png", not "flag.png.flag.png".
            name = file == set ? set : set + "." + file;
        } else {
            name = set + "." + std::to_string(entry->resID) + ".png";
        }
    }
    ToP(name, text);
}

SInt32 CIconDatabase::FindIconIDByName(const unsigned char* given) const {
    std::string whole = ToStd(given);
    // Two copies are needed: rest loses its suffix so that a number can be seen at its end, while
    // whole keeps it because stored image file names include theirs.
    std::string rest = whole;
    if (rest.size() >= 4) {
        std::string suffix = Upper(rest.substr(rest.size() - 4));
        if (suffix == ".PNG" || suffix == ".GIF" || suffix == ".JPG") rest.resize(rest.size() - 4);
    }
    Str255 set, file;
    size_t last = rest.rfind('.');
    SInt16 number = 0;
    if (last != std::string::npos) {
        // "Extra.130.png" has become "Extra.130", so the part after the last dot is the id and all
        // before it is the set.
        if (ParseNumber(rest.substr(last + 1), &number)) {
            ToP(rest.substr(0, last), set);
            return FindIconID(set, number);
        }
        // The file form splits at the first dot, since the file name has a dot of its own: "Custom
        // Icons.a.png" gives "Custom Icons" and "a.png". A dot is sure to exist, because rest is
        // the start of whole and has one.
        size_t first = whole.find('.');
        ToP(whole.substr(0, first), set);
        ToP(whole.substr(first + 1), file);
        return FindIconID(set, file, kImageFileIcon);
    }
    if (ParseNumber(rest, &number)) return FindIconID(""_p, number);
    // With no dot left, as for "flag.png", the full given name is taken as a set name, which finds
    // the icons SetIconImageFile makes.
    return FindIconID(given, kImageFileIcon);
}

// ---------------------------------------------------------------------------
// Drawing

std::unique_ptr<XGraphics> CIconDatabase::LoadImage(const IconEntry& entry) const {
    // Nothing is cached: each call reads and decodes the file again, so a changed file shows at
    // the next draw.
    std::vector<UInt8> bytes;
    if (!entry.imageFile || !ReadFileBytes(entry.imageFile.get(), kMaxImageFileBytes, &bytes) || bytes.empty())
        return nullptr;
    std::unique_ptr<XGraphics> image(XGraphics::NewFromPictureData(bytes.data(), SInt32(bytes.size()), kMaxImagePixels));
    LongRect r;
    if (image) image->GetAperture(&r);
    // Edges are inclusive, so 0 to 1023 is 1024 pixels. The pixel limit alone would let through a
    // picture of 1 x 1048576, whose height does not fit the 16-bit sizes of CalcIconSize.
    if (image && (r.right - r.left + 1 > kMaxImageSide || r.bottom - r.top + 1 > kMaxImageSide)) image.reset();
    return image;
}

void CIconDatabase::CalcIconSize(SInt32 number, SInt16* width, SInt16* height) const {
    SInt16 kind = 0;
    Handle data = GetIconDataHandle(number, &kind);
    // Kinds of 0 and up are black-and-white bits, including the fallback icon for an unknown
    // number.
    if (kind >= 0) {
        // The used area of the mask, from the top-left corner.
        SInt32 size = data ? XGetHandleSize(data) : 0;
        const UInt8* bits = data ? reinterpret_cast<const UInt8*>(*data) : nullptr;
        SInt16 w = 0, h = 0;
        for (int row = 0; row < 32; ++row)
            for (int col = 0; col < 32; ++col) {
                // The mask begins at byte 128 with 4 bytes a row. Row 2, column 9 is byte 128 + 8
                // + 1 = 137, bit 0x40. Bytes beyond a short handle count as unset, and a mask with
                // no bits gives 0 x 0.
                SInt32 at = 128 + row * 4 + col / 8;
                if (at < size && (bits[at] & (0x80 >> (col % 8)))) {
                    w = std::max<SInt16>(w, SInt16(col + 1));
                    h = std::max<SInt16>(h, SInt16(row + 1));
                }
            }
        *width = w;
        *height = h;
    } else if (kind == kImageFileIcon) {
        // Entry cannot be null here, because this kind is only ever reported from an existing
        // entry.
        std::unique_ptr<XGraphics> image = LoadImage(*Entry(number));
        if (image) {
            LongRect r;
            image->GetAperture(&r);
            *width = SInt16(r.right - r.left + 1);
            *height = SInt16(r.bottom - r.top + 1);
        } else {
            gDebug->Printf("CIconDatabase::CalcSize - No valid PNG file.\r");
            *width = 10;
            *height = 10;
        }
    }
    // A picture icon is not measured: the caller's values stay.
}

void CIconDatabase::DrawIcon(SInt32 number, Point where, SInt16 width, SInt16 height, Boolean highlighted,
                             Boolean standalone) const {
    XAssert(gXGraphics);
    SInt16 kind = 0;
    Handle data = GetIconDataHandle(number, &kind);
    if (kind >= 0) {
        // Without a fallback icon the data can be null, and then nothing is drawn.
        if (data) gXGraphics->DrawBlackAndWhiteIcon(data, where, width, height, highlighted, standalone);
    } else if (kind == kImageFileIcon) {
        // An image icon is drawn at its own size from where; width, height and the two flags apply
        // only to black-and-white icons.
        std::unique_ptr<XGraphics> image = LoadImage(*Entry(number));
        if (image)
            gXGraphics->DrawXGraphics(image.get(), where);
        else
            gDebug->Printf("CIconDatabase::DrawIcon - No valid PNG file or can't draw image.\r");
    }
    // A picture icon draws nothing.
}

Handle CIconDatabase::SaveIconAsPNG(SInt32 number) const {
    SInt16 kind = 0;
    // Called just for the kind, which DrawIcon's last argument needs below. An image icon's file
    // is then read twice, once to measure and once to draw.
    GetIconDataHandle(number, &kind);
    // A picture icon is not measured; its PNG is a blank 32 x 32.
    SInt16 width = 32, height = 32;
    CalcIconSize(number, &width, &height);
    XGraphics* saved = gXGraphics;
    // A picture needs at least one pixel; made as a picture, it is the same
    // bytes from either program.
    LongRect area;
    // Right and bottom are inclusive: 32 x 32 becomes 0 to 31. An empty mask measures 0, which the
    // max turns into a single pixel.
    SetLongRect(&area, 0, 0, std::max<SInt16>(width, 1) - 1, std::max<SInt16>(height, 1) - 1);
    std::unique_ptr<XGraphics> image = std::make_unique<XGraphics>(&area);
    Handle block = nullptr;
    // DrawIcon draws on the global target, so that is pointed at the new picture for the duration.
    gXGraphics = image.get();
    try {
        Point origin{0, 0};
        DrawIcon(number, origin, width, height, FALSE, kind >= 0);
        block = XNewHandle(kPNGInitialSize);
        XThrowIfNULL(block);
        // The stream writes into block and is let go at the end of this scope, while block lives
        // on as the result.
        SKForgetObject stream(New<CHandleStream>(&CHandleStream::IHandleStream, block, kPNGBlockSize));
        stream->Open(WriteStream);
        image->WriteAsPNG(stream.Get());
        stream->Close();
    } catch (...) {
        // The target must go back before the exception leaves, since image is destroyed on the way
        // out and the global would point at it.
        gXGraphics = saved;
        XForgetHandle(&block);
        throw;
    }
    gXGraphics = saved;
    return block;
}

// ---------------------------------------------------------------------------
// Icon set XML

void CIconDatabase::GetXMLName(const IconEntry& entry, unsigned char* text) const {
    // Differs from GetIconName when file and set names are equal: the kind is written as a number,
    // as in "flag.-4094.png". FindIconIDByName reads that back as the set "flag" with id -4094,
    // which is kImageFileIcon.
    std::string name;
    if (entry.fileIndex == 0) {
        name = std::to_string(entry.resID) + ".png";
    } else {
        const std::string& set = itsSetNames[size_t(entry.fileIndex - 1)];
        std::string file = entry.imageIndex > 0 ? itsImageFileNames[size_t(entry.imageIndex - 1)] : std::string();
        if (entry.resID != kImageFileIcon || file == set)
            name = set + "." + std::to_string(entry.resID) + ".png";
        else if (HasPictureSuffix(file))
            name = set + "." + file;
        else
            name = set + "." + file + ".png";
    }
    ToP(name, text);
    // Encoded in place and last, so the comparisons above work on the plain names.
    RXMLWriter::EncodeString(text);
}

Boolean CIconDatabase::SaveIconSetXML(CStream* stream, const unsigned char* set) const {
    Str255 given;
    // A copy is encoded, so that the caller's name stays plain for the look-up below.
    UString::CopyPString(set, given);
    RXMLWriter::EncodeString(given);
    SInt16 index = LookupFileName(set);
    if (index < 0) {
        stream->Printf("<iconset id='%#s' name='%#s'/>", given, given);
        return FALSE;
    }
    Str255 name;
    if (index == 0)
        UString::CopyPString(kDefaultIconsName, name);
    else
        ToP(itsSetNames[size_t(index - 1)], name);
    RXMLWriter::EncodeString(name);
    // The id repeats the name as it was asked for, while name is the stored spelling; the two can
    // differ in case and spaces.
    stream->Printf("<iconset id='%#s' name='%#s'>", given, name);
    Str255 id;
    // Icons are written in array order, which after a sort is also the order of their numbers.
    for (const IconEntry& entry : itsIcons) {
        if (entry.fileIndex != index) continue;
        GetXMLName(entry, id);
        stream->Printf("<icon id='%#s'/>", id);
    }
    stream->Printf("</iconset>");
    return TRUE;
}

void CIconDatabase::SaveIconSetList(CStream* stream) const {
    Str255 name;
    for (const std::string& set : itsSetNames) {
        ToP(set, name);
        RXMLWriter::EncodeString(name);
        // A comma follows each name, the last included. Set 0 has no stored name and so is not
        // listed.
        stream->Printf("%#s,", name);
    }
}

// ---------------------------------------------------------------------------
// Start-up

void CIconDatabase::InstallInServerCore() {
    // Only registers the two steps; the store is built when the make step runs, and an exception
    // from IIconDatabase passes out of that step.
    UTQGlobals::Subsystem steps;
    steps.make = [] { gIconDatabase = New<CIconDatabase>(&CIconDatabase::IIconDatabase); };
    steps.dispose = [] { CObject::ForgetCObject(&gIconDatabase); };
    UTQGlobals::InstallSubsystem(UTQGlobals::kIconDatabase, steps);
}
