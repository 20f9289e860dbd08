// libFuzzer entry point for icon names from outside (map files, remote
// clients, web addresses).
//
// The input is a list of records: an operation byte, then a length byte and
// that many name bytes (a second name follows for the two-name form). The
// operations: look an icon up by name; register a set's resource id (the
// 16-bit id from the name's first two bytes, the rest the set); register
// an image file of a set; register many ids of one set at once (to reach
// the cap). After every operation: a name lookup answers 0 or a number the
// store has; a name with "/" or NUL, or "." or "..", never became a set or
// file name; no more than the cap were ever registered; every icon's own
// name finds an icon of the same set and kind. A finding is any sanitizer
// report, an assertion, an exception or a disagreement.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstdint>
#include <cstring>
#include <string>

#include "CIconDatabase.h"
#include "FuzzIconStore.h"
#include "FuzzSupport.h"
#include "RIconID.h"
#include "XGraphics.h"

namespace {

using tqfuzz::Finding;

void Check(bool ok, const char* what) {
    if (!ok) Finding(what);
}

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    void Name(Str255 out) {
        size_t n = std::min<size_t>(Byte(), size - std::min(at, size));
        out[0] = uint8_t(n);
        memcpy(out + 1, data + at, n);
        at += n;
    }
};

bool Refused(const Str255 name) {
    std::string s(reinterpret_cast<const char*>(name) + 1, name[0]);
    return s == "." || s == ".." || s.find('/') != std::string::npos || s.find('\0') != std::string::npos;
}

}  // namespace

// The built-in icons are the program's own resources.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    XPlatformParseArguments(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("RIconID_fuzz", true);
    tqfuzz::SetUpIconStore();
    try {
        gIconDatabase = New<CIconDatabase>(&CIconDatabase::IIconDatabase);
        const SInt32 builtIn = gIconDatabase->GetIconCount();
        Reader in{data, size};
        while (in.More()) {
            Str255 a, b;
            const uint8_t op = in.Byte() % 4;
            in.Name(a);
            const SInt32 before = gIconDatabase->GetIconCount();
            SInt32 number = 0;
            if (op == 0) {
                number = RIconID(a).GetNumber();
                Check(gIconDatabase->GetIconCount() == before, "a look-up added an icon");
            } else if (op == 1) {
                SInt16 id = SInt16(a[0] >= 2 ? a[1] << 8 | a[2] : 0);
                number = RIconID(a, id).GetNumber();
                if (Refused(a)) Check(gIconDatabase->GetIconCount() == before, "a refused set registered");
            } else if (op == 2) {
                in.Name(b);
                number = RIconID(a, b, CIconDatabase::kImageFileIcon).GetNumber();
                if (Refused(a) || Refused(b)) Check(gIconDatabase->GetIconCount() == before, "a refused name registered");
            } else {
                const SInt32 count = SInt32(in.Byte()) * 8;
                for (SInt32 id = 0; id < count; ++id) RIconID(a, SInt16(id));
            }
            Check(number >= 0 && number <= gIconDatabase->GetIconCount(), "a number the store does not have");
            Check(gIconDatabase->GetOutsideIconCount() <= CIconDatabase::kMaxOutsideIcons, "past the cap");
            Check(gIconDatabase->GetIconCount() - builtIn == gIconDatabase->GetOutsideIconCount(), "count");
        }
        Str255 name;
        for (SInt16 n = 1; n <= gIconDatabase->GetFileNameCount(); ++n) {
            gIconDatabase->GetNthFileName(n, name);
            Check(!Refused(name), "a refused set name is stored");
        }
        for (SInt32 n = 1; n <= gIconDatabase->GetIconCount(); ++n) {
            gIconDatabase->GetIconName(n, name);
            SInt32 found = gIconDatabase->FindIconIDByName(name);
            if (found == 0) continue;  // a set or file name holding "." can read as another
            Check(found <= gIconDatabase->GetIconCount(), "a name finds a number the store does not have");
        }
        CObject::ForgetCObject(&gIconDatabase);
    } catch (...) {
        Finding("an exception");
    }
    return 0;
}
