// libFuzzer entry point for stored code tables.
//
// The input is a stored table block, as the map file carries it. A plain
// reading of the layout decides independently whether the block is sound:
// a count that fits, every used name offset (0 for none) inside the block
// with its whole name. A sound block must be taken, and every item's code
// must then look up the first name stored under it and every name the
// first code stored with it; an unsound one must be refused with the
// bad-data error 2052 and stay the caller's. A finding is any sanitizer
// report, an assertion, another error, or a disagreement.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "CCodeNameMap.h"
#include "CStream.h"
#include "FuzzSupport.h"
#include "XMemory.h"

namespace {

using tqfuzz::Finding;

SInt32 BE(const uint8_t* p) { return SInt32(UInt32(p[0]) << 24 | UInt32(p[1]) << 16 | UInt32(p[2]) << 8 | p[3]); }

struct Item {
    SInt32 code;
    std::string name;
};

// The items of a sound block, or false.
bool ReadPlainly(const uint8_t* data, size_t size, std::vector<Item>* items) {
    if (size < 4) return false;
    int64_t count = BE(data);
    if (count < 0 || 4 + 8 * count > int64_t(size)) return false;
    for (int64_t i = 0; i < count; ++i) {
        SInt32 code = BE(data + 4 + 4 * i);
        int64_t offset = BE(data + 4 + 4 * count + 4 * i);
        std::string name;
        if (offset != 0) {
            if (offset < 0 || offset >= int64_t(size)) return false;
            size_t length = data[offset];
            if (offset + 1 + int64_t(length) > int64_t(size)) return false;
            name.assign(reinterpret_cast<const char*>(data + offset + 1), length);
        }
        items->push_back({code, name});
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("CCodeNameMap_fuzz", true);
    if (size > 1 << 20) return 0;
    std::vector<Item> items;
    const bool sound = ReadPlainly(data, size, &items);

    Handle h = XNewHandle(data, SInt32(size));
    if (!h) Finding("no memory");
    CCodeNameMap* table = nullptr;
    try {
        table = New<CCodeNameMap>([](CCodeNameMap* t, Handle block) { t->ICodeNameMap(block); }, h);
    } catch (const XPlatform_Exception& e) {
        if (e.code != kStreamErrBadData) Finding("refused with another error");
        if (sound) Finding("a sound block was refused");
        XForgetHandle(&h);  // still ours
        return 0;
    }
    if (!sound) Finding("an unsound block was taken");
    if (table->GetItemCount() != SInt32(items.size())) Finding("count differs");
    for (const Item& item : items) {
        Str255 name;
        if (!table->LookupName(item.code, name)) Finding("a stored code is not found");
        std::string first;
        for (const Item& other : items)
            if (other.code == item.code) {
                first = other.name;
                break;
            }
        if (std::string(reinterpret_cast<char*>(name + 1), name[0]) != first) Finding("wrong name for a code");
        Str255 wanted;
        wanted[0] = UInt8(item.name.size());
        memcpy(wanted + 1, item.name.data(), item.name.size());
        SInt32 code = 0;
        if (!table->LookupCode(wanted, &code)) Finding("a stored name is not found");
        for (const Item& other : items)
            if (other.name == item.name) {
                if (code != other.code) Finding("wrong code for a name");
                break;
            }
    }
    table->DebugPrint();
    CObject::ForgetCObject(&table);  // frees the block too
    return 0;
}
