// libFuzzer entry point for resource files.
//
// The input is the whole file. It is written to one private temporary file
// (made once per process) and opened read-only: every type named in its
// type list is counted, each resource is read by index, by type and
// number and by name, with its information and attributes, as a string
// list, with loading off, and released or detached. Then the file is
// opened for writing: resources are added, existing ones changed (grown or
// shrunk), one detached, the file updated and closed, and the file reopened
// read-only and read again. The file as the bundle wrote it then goes
// through the same round once more.
//
// Refusing a file (-192, or the errors of the file itself) is fine. A
// finding is any sanitizer report, an assertion (the bug-report handler
// aborts), an exception escaping an operation that never throws, or a
// result that breaks what holds for any input: a resource's data differs
// from the bytes its entry names, its information differs from its entry,
// an update of a file that opened fails, or the updated file cannot be
// opened again, has lost what was added or changed, or has changed a
// resource that was not.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "UPrintf.h"
#include "XBundle.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {

using tqfuzz::Finding;

// The one temporary file of this process, in a folder only we can enter.
class TempFile {
public:
    TempFile() {
        const char* tmp = getenv("TMPDIR");
        itsDir = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/XBundle_fuzz.XXXXXX";
        if (!mkdtemp(itsDir.data())) Finding("no temporary folder");
        itsPath = itsDir + "/res";
    }
    ~TempFile() {
        unlink(itsPath.c_str());
        rmdir(itsDir.c_str());
    }
    const char* Path() const { return itsPath.c_str(); }
    void Write(const uint8_t* data, size_t size) const {
        int fd = open(itsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) Finding("cannot write the temporary file");
        while (size > 0) {
            ssize_t n = write(fd, data, size);
            if (n <= 0) Finding("cannot write the temporary file");
            data += n;
            size -= size_t(n);
        }
        close(fd);
    }

private:
    std::string itsDir;
    std::string itsPath;
};

// The file's bytes read the way the layout describes them, independently
// of the bundle; reads outside the bytes give 0. Only used once the bundle
// accepted the file, to say what each lookup must find.
class Image {
public:
    Image(const uint8_t* data, size_t size) : itsData(data), itsSize(size) {}
    UInt32 Byte(UInt64 pos) const { return pos < itsSize ? itsData[pos] : 0; }
    UInt32 BE16(UInt64 pos) const { return Byte(pos) << 8 | Byte(pos + 1); }
    UInt32 BE24(UInt64 pos) const { return Byte(pos) << 16 | BE16(pos + 1); }
    UInt32 BE32(UInt64 pos) const { return BE16(pos) << 16 | BE16(pos + 2); }

    UInt64 Map() const { return BE32(4); }
    SInt32 TypeCount() const { return SInt32(SInt16(BE16(Map() + 28))) + 1; }
    UInt64 Type(SInt32 t) const { return Map() + 30 + 8 * UInt64(t); }
    ResType Code(SInt32 t) const { return BE32(Type(t)); }
    SInt32 RefCount(SInt32 t) const { return SInt32(SInt16(BE16(Type(t) + 4))) + 1; }
    UInt64 Ref(SInt32 t, SInt32 r) const { return Map() + 28 + BE16(Type(t) + 6) + 12 * UInt64(r); }
    SInt16 Id(UInt64 ref) const { return SInt16(BE16(ref)); }
    UInt8 Attrs(UInt64 ref) const { return UInt8(Byte(ref + 4)); }
    std::string Name(UInt64 ref) const {
        UInt32 offset = BE16(ref + 2);
        if (offset == 0xFFFF) return std::string();
        UInt64 at = Map() + BE16(Map() + 26) + offset;
        std::string name;
        for (UInt32 n = 0; n < Byte(at); ++n) name += char(Byte(at + 1 + n));
        return name;
    }
    // The bytes the entry's data offset names (the bundle checked they lie
    // in the data area before handing out a handle).
    std::string Data(UInt64 ref) const {
        UInt64 at = UInt64(BE32(0)) + BE24(ref + 5);
        UInt32 len = BE32(at);
        std::string bytes;
        for (UInt32 n = 0; n < len && at + 4 + n < itsSize; ++n) bytes += char(Byte(at + 4 + n));
        return bytes;
    }
    // The first type entry with this code, as FindType picks it.
    SInt32 FirstOfType(ResType code) const {
        for (SInt32 t = 0; t < TypeCount(); ++t)
            if (Code(t) == code) return t;
        return -1;
    }

private:
    const uint8_t* itsData;
    size_t itsSize;
};

std::string Contents(Handle h) { return std::string(*h, size_t(XGetHandleSize(h))); }

std::string P(const unsigned char* s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

// The first types of the list, each code once.
std::vector<ResType> Types(const Image& image) {
    std::vector<ResType> types;
    for (SInt32 t = 0; t < image.TypeCount() && t < 32; ++t) {
        ResType code = image.Code(t);
        bool seen = false;
        for (ResType c : types) seen = seen || c == code;
        if (!seen) types.push_back(code);
    }
    return types;
}

// A resource the bundle handed out must be what its entry describes.
void CheckResource(XBundle& b, Handle h, ResType type, const Image& image, UInt64 ref) {
    if (Contents(h) != image.Data(ref)) Finding("resource data differs from the bytes its entry names");
    SInt16 id = 0;
    ResType gotType = 0;
    Str255 name;
    b.GetResInfo(h, &id, &gotType, name);
    if (b.ResErrorResult() != 0 || id != image.Id(ref) || gotType != type || P(name) != image.Name(ref))
        Finding("resource information differs from its entry");
    if (b.GetResAttrs(h) != (image.Attrs(ref) & ~XBundle::kResChanged) || b.ResErrorResult() != 0)
        Finding("resource attributes differ from its entry");
}

// What a resource read by index held.
struct Original {
    ResType type;
    SInt16 index;
    std::string data;
};

void ReadAll(XBundle& b, const Image& image, uint8_t choice, std::vector<Original>* originals) {
    std::vector<Handle> detached;
    for (ResType type : Types(image)) {
        const SInt32 t = image.FirstOfType(type);
        const SInt16 count = b.CountResources(type);
        if (count != image.RefCount(t) || b.ResErrorResult() != 0) Finding("resource count differs from the type entry");
        if (b.GetIndResource(type, 0) || b.GetIndResource(type, SInt16(count + 1))) Finding("resource outside the index range");
        for (SInt16 i = 1; i <= count && i <= 64; ++i) {
            const UInt64 ref = image.Ref(t, i - 1);
            Handle h = b.Get1IndResource(type, i);
            if (!h) {
                if (b.ResErrorResult() == 0) Finding("no resource and no error");
                continue;
            }
            CheckResource(b, h, type, image, ref);
            if (originals) originals->push_back({type, i, Contents(h)});
            // Asked again, the same handle; with loading off too.
            if (b.GetIndResource(type, i) != h) Finding("a second lookup gives another handle");
            b.SetResLoad(false);
            if (b.GetIndResource(type, i) != h) Finding("a loaded resource is not found with loading off");
            b.SetResLoad(true);
            Handle byId = b.GetResource(type, image.Id(ref));
            if (byId) {
                SInt16 id;
                ResType got;
                b.GetResInfo(byId, &id, &got, nullptr);
                if (id != image.Id(ref) || got != type) Finding("lookup by number finds another resource");
            }
            std::string name = image.Name(ref);
            if (!name.empty()) {
                Str255 pName;
                pName[0] = UInt8(name.size());
                memcpy(pName + 1, name.data(), name.size());
                Handle byName = b.Get1NamedResource(type, pName);
                Str255 gotName;
                if (byName) b.GetResInfo(byName, nullptr, nullptr, gotName);
                if (byName && P(gotName) != name) Finding("lookup by name finds another name");
            }
            if (type == FourCC("STR#")) {
                Str255 text;
                const SInt32 strings = SInt32(XGetHandleSize(h)) >= 2 ? SInt32(UInt8((*h)[0])) << 8 | UInt8((*h)[1]) : 0;
                for (SInt32 n = 0; n <= strings + 1 && n <= 300; ++n) b.GetIndString(text, image.Id(ref), SInt16(n));
            }
            // Released, detached or kept, as the input says.
            switch ((choice + i) % 3) {
                case 0:
                    if (!b.ReleaseResource(h)) Finding("an unchanged resource is not released");
                    if (b.GetResAttrs(h) != 0 || b.ResErrorResult() != XBundle::kErrResNotFound)
                        Finding("a released handle is still known");
                    break;
                case 1:
                    if (!b.DetachResource(h)) Finding("an unchanged resource is not detached");
                    detached.push_back(h);
                    break;
                default:
                    break;
            }
        }
    }
    // Lookups of what is not there.
    Str255 text;
    b.GetIndString(text, 0, 1);
    b.GetNamedResource(FourCC("none"), "\x04none"_p);
    b.GetResource(FourCC("none"), 0);
    for (Handle h : detached) XDisposeHandle(h);
}

// What the file must hold after the changes.
struct Written {
    ResType type;
    SInt16 index;
    std::string data;
    bool added;
    std::string name;  // of an added one
};

Handle NewHandle(const std::string& bytes) {
    Handle h = XNewHandle(SInt32(bytes.size()));
    if (!h) Finding("no memory");
    if (!bytes.empty()) memcpy(*h, bytes.data(), bytes.size());
    return h;
}

// Changes up to two existing resources (grown or shrunk, unless protected),
// detaches one, adds up to three (to existing types and a new one, named or
// not) and updates the file.
std::vector<Written> Change(XBundle& b, const Image& image, const uint8_t* data, size_t size, UInt32 seed) {
    std::vector<Written> written;
    if (!b.HasWriteLock()) Finding("no write lock");
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return UInt8(seed >> 16);
    };
    std::vector<ResType> types = Types(image);

    for (int n = 0; n < 2 && !types.empty(); ++n) {
        const UInt8 pick = next();
        const ResType type = types[pick % types.size()];
        const SInt16 count = b.CountResources(type);
        if (count < 1) continue;
        const SInt16 index = SInt16(1 + next() % count);
        Handle h = b.GetIndResource(type, index);
        if (!h) continue;
        std::string bytes = Contents(h);
        if (pick & 0x40) bytes += std::string(pick % 37, char(pick));
        else bytes.resize(bytes.size() / 2);
        if (XResizeHandle(h, SInt32(bytes.size())) != 0) Finding("no memory");
        if (!bytes.empty()) memcpy(*h, bytes.data(), bytes.size());
        b.ChangedResource(h);
        if (b.ResErrorResult() == XBundle::kErrResAttr) continue;
        if (b.ResErrorResult() != 0) Finding("unexpected error changing a resource");
        // A changed resource stays until it is written.
        if (b.ReleaseResource(h) || b.DetachResource(h)) Finding("a changed resource was let go");
        std::erase_if(written, [&](const Written& w) { return w.type == type && w.index == index; });
        written.push_back({type, index, bytes, false, std::string()});
    }
    // Another one detached: gone from the bundle, ours now, still in the file.
    if (!types.empty()) {
        ResType other = types[next() % types.size()];
        Handle d = b.GetIndResource(other, b.CountResources(other));
        if (d && b.DetachResource(d)) XDisposeHandle(d);
    }

    const int adds = 1 + next() % 3;
    for (int n = 0; n < adds; ++n) {
        const UInt8 pick = next();
        const ResType type = (pick & 0x80) && !types.empty() ? types[pick % types.size()] : FourCC("fzZ!");
        const size_t from = next() % size;
        std::string bytes(reinterpret_cast<const char*>(data) + from, std::min<size_t>(size - from, pick % 64));
        Str255 name;
        name[0] = UInt8(std::min<size_t>(size - from, pick & 0x20 ? 255 : pick % 8));
        memcpy(name + 1, data + from, name[0]);
        const bool named = !(pick & 0x10);
        Handle added = NewHandle(bytes);
        b.AddResource(added, type, SInt16(pick * 257), named ? name : nullptr);
        if (b.ResErrorResult() == XBundle::kErrAddResFailed) {
            XDisposeHandle(added);
            continue;
        }
        if (b.ResErrorResult() != 0) Finding("unexpected error adding a resource");
        // Adding the same handle twice is refused.
        b.AddResource(added, type, 1, nullptr);
        if (b.ResErrorResult() != XBundle::kErrAddResFailed) Finding("a handle added twice");
        written.push_back({type, b.CountResources(type), bytes, true, named ? P(name) : std::string()});
    }
    b.UpdateResFile();
    if (b.ResErrorResult() != 0) Finding("update failed");
    return written;
}

// The reopened file: what was written is there, and every other resource
// that was read before still holds its data.
void CheckAfterUpdate(XBundle& b, const std::vector<Written>& written, const std::vector<Original>& originals) {
    for (const Written& w : written) {
        Handle h = b.GetIndResource(w.type, w.index);
        if (!h || Contents(h) != w.data) Finding("a written resource is lost");
        if (!w.added) continue;
        Str255 name;
        b.GetResInfo(h, nullptr, nullptr, name);
        if (P(name) != w.name) Finding("an added resource lost its name");
    }
    for (const Original& o : originals) {
        bool changed = false;
        for (const Written& w : written) changed = changed || (!w.added && w.type == o.type && w.index == o.index);
        if (changed) continue;
        Handle h = b.GetIndResource(o.type, o.index);
        if (!h || Contents(h) != o.data) Finding("an unchanged resource changed");
    }
}

bool Refusal(const XPlatform_Exception& ex) {
    return ex.code == XBundle::kErrResNotFound || ex.code == EFBIG;
}

std::string FileBytes(const char* path) {
    std::string bytes;
    FILE* f = fopen(path, "rb");
    if (!f) Finding("cannot read the temporary file");
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    fclose(f);
    return bytes;
}

// One round on the file's bytes: read-only, then changed, then read again.
// Returns false when the bytes are refused.
bool Round(const TempFile& file, const uint8_t* data, size_t size, UInt32 seed) {
    file.Write(data, size);
    const Image image(data, size);
    XFile xfile(file.Path());

    std::vector<Original> originals;
    XBundle* reader = nullptr;
    try {
        reader = new XBundle(&xfile, "R");
    } catch (const XPlatform_Exception& ex) {
        if (!Refusal(ex)) Finding("unexpected error opening");
        return false;
    }
    try {
        ReadAll(*reader, image, UInt8(seed), &originals);
        // Nothing changed: updating writes nothing.
        reader->UpdateResFile();
        if (reader->ResErrorResult() != 0) Finding("a bundle without changes does not update");
    } catch (...) {
        Finding("an exception escaped a read");
    }
    delete reader;

    std::vector<Written> written;
    try {
        XBundle writer(&xfile, "RW");
        ReadAll(writer, image, UInt8(seed >> 8), nullptr);
        written = Change(writer, image, data, size, seed);
    } catch (...) {
        Finding("an exception escaped reading or updating a file that opened");
    }

    try {
        XBundle again(&xfile, "R");
        CheckAfterUpdate(again, written, originals);
    } catch (const XPlatform_Exception& ex) {
        fprintf(stderr, "error %d\n", SInt32(ex.code));
        Finding("the updated file cannot be read");
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TempFile file;
    tqfuzz::Setup("XBundle_fuzz", true);
    // An empty file is a new resource file, which a read-only bundle cannot
    // write: nothing outside input can vary there.
    if (size == 0) return 0;
    const UInt32 seed = UInt32(data[size / 2]) << 8 | data[size - 1];
    if (!Round(file, data, size, seed)) return 0;
    // Once more on the file as the bundle wrote it.
    const std::string bytes = FileBytes(file.Path());
    Round(file, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), seed + 1);
    return 0;
}
