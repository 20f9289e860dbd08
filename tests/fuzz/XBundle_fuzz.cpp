// libFuzzer entry point for resource files.
//
// The input is the whole file. It is written to one private temporary file
// (made once per process) and opened read-only: every type named in its
// type list is counted, each resource is read by index, by type and
// number and by name, with its information and attributes, as a string
// list, with loading off, and released or detached. Then the file is
// opened for writing: a resource is added, an existing one changed (grown
// or shrunk), one detached, the file updated and closed, and the file
// reopened read-only and read again.
//
// Refusing a file (-192, or the errors of the file itself) is fine. A
// finding is any sanitizer report, an assertion (the bug-report handler
// aborts), an exception escaping an operation that never throws, or a
// result that breaks what holds for any input: a resource's data differs
// from the bytes its entry names, its information differs from its entry,
// an update of a file that opened fails, or the updated file cannot be
// opened again or has lost what was added or changed.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "UPrintf.h"
#include "XBundle.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {

[[noreturn]] void Finding(const char* what) {
    fprintf(stderr, "XBundle_fuzz: %s\n", what);
    abort();
}

void AbortOnBugReport(const unsigned char* report) {
    fprintf(stderr, "%.*s\n", int(report[0]), reinterpret_cast<const char*>(report + 1));
    Finding("an assertion was reached");
}

// Formats everything it is given and throws the text away, so that the
// bundle's log lines run through the printf engine.
class NullDebug : public XDebugBase {
public:
    void VPrintf(const char* format, const UPrintf::ArgList& args) override {
        UPrintf::VFormat([](void*, const char*, SInt32) {}, nullptr, format, args);
    }
    void PrintPtr(const void*, SInt32) override {}
};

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

void ReadAll(XBundle& b, const Image& image, uint8_t choice) {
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

// Opens, reads, adds and changes; returns what the file must hold after.
struct Expected {
    bool added = false;
    ResType addedType = 0;
    std::string addedData, addedName;
    bool changed = false;
    ResType changedType = 0;
    SInt16 changedIndex = 0;
    std::string changedData;
};

Handle NewHandle(const std::string& bytes) {
    Handle h = XNewHandle(SInt32(bytes.size()));
    if (!h) Finding("no memory");
    if (!bytes.empty()) memcpy(*h, bytes.data(), bytes.size());
    return h;
}

Expected Change(XBundle& b, const Image& image, const uint8_t* data, size_t size) {
    Expected e;
    if (!b.HasWriteLock()) Finding("no write lock");
    const uint8_t pick = size > 1 ? data[size - 1] : 0;
    std::vector<ResType> types = Types(image);

    // An existing resource grown or shrunk, unless it is protected.
    if (!types.empty()) {
        ResType type = types[pick % types.size()];
        Handle h = b.GetIndResource(type, 1);
        if (h) {
            std::string bytes = Contents(h);
            if (pick & 0x40) bytes += std::string(pick % 37, char(pick));
            else bytes.resize(bytes.size() / 2);
            if (XResizeHandle(h, SInt32(bytes.size())) != 0) Finding("no memory");
            if (!bytes.empty()) memcpy(*h, bytes.data(), bytes.size());
            b.ChangedResource(h);
            if (b.ResErrorResult() == 0) {
                e.changed = true;
                e.changedType = type;
                e.changedIndex = 1;
                e.changedData = bytes;
                // A changed resource stays until it is written.
                if (b.ReleaseResource(h) || b.DetachResource(h)) Finding("a changed resource was let go");
            } else if (b.ResErrorResult() != XBundle::kErrResAttr) {
                Finding("unexpected error changing a resource");
            }
        }
        // Another one detached: gone from the bundle, ours now.
        if (types.size() > 1) {
            ResType other = types[(pick + 1) % types.size()];
            Handle d = b.GetIndResource(other, SInt16(b.CountResources(other)));
            if (d && b.DetachResource(d)) XDisposeHandle(d);
        }
    }

    // A new resource of an existing or a new type, named from the input.
    const ResType type = (pick & 0x80) && !types.empty() ? types[0] : FourCC("fzZ!");
    const size_t half = size / 2;
    e.addedData.assign(reinterpret_cast<const char*>(data) + half, size - half > 300 ? 300 : size - half);
    Str255 name;
    name[0] = UInt8(pick & 0x20 ? (half > 255 ? 255 : half) : 0);
    memcpy(name + 1, data, name[0]);
    Handle added = NewHandle(e.addedData);
    b.AddResource(added, type, SInt16(pick * 257), pick & 0x10 ? nullptr : name);
    if (b.ResErrorResult() == 0) {
        e.added = true;
        e.addedType = type;
        e.addedName = pick & 0x10 ? std::string() : P(name);
        // Adding the same handle twice is refused.
        b.AddResource(added, type, 1, nullptr);
        if (b.ResErrorResult() != XBundle::kErrAddResFailed) Finding("a handle added twice");
    } else if (b.ResErrorResult() == XBundle::kErrAddResFailed) {
        XDisposeHandle(added);
    } else {
        Finding("unexpected error adding a resource");
    }
    b.UpdateResFile();
    if (b.ResErrorResult() != 0) Finding("update failed");
    return e;
}

void CheckAfterUpdate(XBundle& b, const Expected& e) {
    if (e.added) {
        Handle h = b.GetIndResource(e.addedType, b.CountResources(e.addedType));
        if (!h || Contents(h) != e.addedData) Finding("the added resource is lost");
        Str255 name;
        b.GetResInfo(h, nullptr, nullptr, name);
        if (P(name) != e.addedName) Finding("the added resource lost its name");
    }
    if (e.changed) {
        Handle h = b.GetIndResource(e.changedType, e.changedIndex);
        if (!h || Contents(h) != e.changedData) Finding("the changed resource is lost");
    }
}

bool Refusal(const XPlatform_Exception& ex) {
    return ex.code == XBundle::kErrResNotFound || ex.code == EFBIG;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static NullDebug debug;
    static TempFile file;
    static bool initialised = [] {
        XSetBugReportHandler(AbortOnBugReport);
        gDebug = &debug;
        return true;
    }();
    (void)initialised;
    // An empty file is a new resource file, which a read-only bundle cannot
    // write: nothing outside input can vary there.
    if (size == 0) return 0;
    file.Write(data, size);
    const Image image(data, size);
    const uint8_t choice = data[size / 2];
    XFile xfile(file.Path());

    XBundle* reader = nullptr;
    try {
        reader = new XBundle(&xfile, "R");
    } catch (const XPlatform_Exception& ex) {
        if (!Refusal(ex)) Finding("unexpected error opening");
        return 0;
    }
    try {
        ReadAll(*reader, image, choice);
        // Nothing changed: closing writes nothing.
        reader->UpdateResFile();
        if (reader->ResErrorResult() != 0) Finding("a bundle without changes does not update");
    } catch (...) {
        Finding("an exception escaped a read");
    }
    delete reader;

    Expected expected;
    try {
        XBundle writer(&xfile, "RW");
        ReadAll(writer, image, UInt8(choice + 1));
        expected = Change(writer, image, data, size);
    } catch (...) {
        Finding("an exception escaped reading or updating a file that opened");
    }

    try {
        XBundle again(&xfile, "R");
        CheckAfterUpdate(again, expected);
    } catch (const XPlatform_Exception& ex) {
        fprintf(stderr, "error %d\n", SInt32(ex.code));
        Finding("the updated file cannot be read");
    }
    return 0;
}
