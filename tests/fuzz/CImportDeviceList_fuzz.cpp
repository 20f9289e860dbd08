// libFuzzer entry point for pasted text read as devices to import.
//
// Any bytes are the clipboard's text. The list accepts the text exactly
// when it holds an entry (a duplicate is only ever a second one); every
// entry has a name or an address; a name has at most 255 bytes and, for
// an IP entry, is no IP address itself; an IP address's dotted text reads
// back as the same address; no two entries share a kind and a non-zero
// address; an AppleTalk entry's node lies between 1 and 255.
//
// A finding is any sanitizer report, an assertion, an exception or a
// disagreement. Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstdint>
#include <cstring>
#include <set>
#include <utility>

#include "CImportDeviceList.h"
#include "FuzzSupport.h"
#include "XMemory.h"

namespace {

using tqfuzz::Finding;

void CheckImport(const uint8_t* data, size_t size) {
    CImportDeviceList* list = New<CImportDeviceList>(&CImportDeviceList::IImportDeviceList);
    Handle text = XNewHandle(data, SInt32(size));
    if (!text) Finding("no memory for the text");
    Boolean accepted = FALSE;
    try {
        accepted = list->ImportDevices(text);
    } catch (...) {
        Finding("the import threw");
    }
    XDisposeHandle(text);
    if (bool(accepted) != (list->GetNumItems() > 0)) Finding("accepted does not match the entries");
    std::set<std::pair<SInt32, UInt32>> seen;
    for (SInt16 n = 1; n <= list->GetNumItems(); ++n) {
        Str255 name;
        CNodeAddr* address = nullptr;
        list->GetNthDevice(n, name, &address);
        const UInt32 value = address->GetAddress();
        if (name[0] == 0 && value == 0) Finding("an entry with neither name nor address");
        if (value != 0 && !seen.insert({address->GetTransport(), value}).second) Finding("a duplicate address");
        if (address->IsIP()) {
            char c[256];
            std::memcpy(c, name + 1, name[0]);
            c[name[0]] = 0;
            if (name[0] > 0 && CImportDeviceList::IsIPAddress(c, nullptr)) Finding("an address as a name");
            if (value != 0) {
                Str255 dotted;
                CNodeAddr::IP2String(value, dotted);
                std::memcpy(c, dotted + 1, dotted[0]);
                c[dotted[0]] = 0;
                UInt32 back = 0;
                if (!CImportDeviceList::IsIPAddress(c, &back) || back != value) Finding("an address that reads back otherwise");
            }
        } else if (address->IsAppleTalk()) {
            const UInt32 node = (value >> 8) & 0xFF;
            if (node < 1 || (value & 0xFF) != 0) Finding("an AppleTalk address out of range");
        } else {
            Finding("an entry of another kind");
        }
    }
    list->Dispose();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("CImportDeviceList_fuzz", true);
    if (size > 16384) return 0;
    CheckImport(data, size);
    return 0;
}
