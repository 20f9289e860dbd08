// libFuzzer entry point for parameter lists arriving from outside.
//
// The input is a stored parameter block, as map files and remote clients
// carry it. A plain reading of the layout decides independently whether it
// is sound (2 bytes or more, an even non-negative count, every string
// inside and nothing after the last). A sound block must be taken and read
// back pair for pair; it must stay sound and agree with a plain model
// through changes (a value replaced, a pair added, removed, the temporary
// values dropped) and keep its own prefix. An unsound block must be
// refused with 2052, and the bare-block walkers must still answer on it
// without reading past it. A finding is any sanitizer report, an
// assertion, another error, or a disagreement.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "CStream.h"
#include "CTCPStringMap.h"
#include "FuzzSupport.h"
#include "XMemory.h"

namespace {

using tqfuzz::Finding;
using Pairs = std::vector<std::pair<std::string, std::string>>;

bool ReadPlainly(const uint8_t* data, size_t size, Pairs* pairs) {
    if (size < 2) return false;
    int count = int16_t(uint16_t(data[0] << 8 | data[1]));
    if (count < 0 || count % 2) return false;
    size_t pos = 2;
    std::string strings[2];
    for (int i = 0; i < count; ++i) {
        if (pos >= size || pos + 1 + data[pos] > size) return false;
        strings[i % 2].assign(reinterpret_cast<const char*>(data + pos + 1), data[pos]);
        pos += 1 + data[pos];
        if (i % 2) pairs->emplace_back(strings[0], strings[1]);
    }
    return pos == size;
}

std::string S(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

void ToP(const std::string& s, unsigned char* out) {
    out[0] = static_cast<unsigned char>(s.size());
    memcpy(out + 1, s.data(), s.size());
}

Pairs ReadBack(CTCPStringMap* map) {
    Pairs pairs;
    for (SInt32 n = 1; n <= map->GetNumItems(); ++n) {
        Str255 name, value;
        map->NthItem(n, name, value);
        pairs.emplace_back(S(name), S(value));
    }
    return pairs;
}

void Check(CTCPStringMap* map, const Pairs& model, const char* step) {
    if (!CTCPStringMap::IsValidHandle(map->GetStringMapData())) Finding(step);
    if (ReadBack(map) != model) Finding(step);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("CTCPStringMap_fuzz", true);
    if (size > 4096) return 0;  // far from the 16-bit count's limit
    Pairs model;
    const bool sound = ReadPlainly(data, size, &model);
    if (bool(CTCPStringMap::IsValidData(data, SInt32(size))) != sound) Finding("validity differs");

    Handle h = XNewHandle(data, SInt32(size));
    if (!h) Finding("no memory");
    CTCPStringMap* map = nullptr;
    try {
        map = New<CTCPStringMap>(&CTCPStringMap::ITCPStringMap, h, Boolean(TRUE));
    } catch (const XPlatform_Exception& e) {
        if (e.code != kStreamErrBadData) Finding("refused with another error");
        if (sound) Finding("a sound block was refused");
        // Still ours: the walkers must answer without reading past it.
        Str255 name, value;
        for (SInt32 n = 1; n <= 4; ++n) CTCPStringMap::FindNthItemInHandle(h, n, name, value);
        CTCPStringMap::FindInHandle(h, "x"_p, value);
        CTCPStringMap::FindIDInHandle(h, "x"_p, value);
        CTCPStringMap::FindIndexInHandle(h, "x"_p);
        if (size >= 2) CTCPStringMap::HasPrefix(h, h);
        XForgetHandle(&h);
        return 0;
    }
    if (!sound) Finding("an unsound block was taken");
    Check(map, model, "read back differs");
    Handle copy = XNewHandle(map->GetStringMapData());
    if (!CTCPStringMap::HasPrefix(map->GetStringMapData(), copy)) Finding("a block lacks its own prefix");

    // Changes named by the first pair's bytes, checked against the model.
    std::string name = model.empty() ? std::string("k") : model.front().first;
    std::string value = model.empty() ? std::string() : model.back().second + "!";
    if (value.size() > 255) value.resize(255);
    Str255 pn, pv;
    ToP(name, pn);
    ToP(value, pv);
    map->Add(pn, pv);
    bool found = false;
    for (auto& [n, v] : model)
        if (n == name && !found) v = value, found = true;
    if (!found) model.emplace_back(name, value);
    Check(map, model, "add differs");
    if (!CTCPStringMap::HasPrefix(map->GetStringMapData(), map->GetStringMapData())) Finding("own prefix");

    map->Remove(pn);
    for (size_t i = 0; i < model.size(); ++i)
        if (model[i].first == name) {
            model.erase(model.begin() + long(i));
            break;
        }
    Check(map, model, "remove differs");

    Pairs kept;
    for (auto& [n, v] : model) {
        if (n == "_!_") break;
        if (n.size() >= 2 && n[0] == '_' && n[1] == '!') continue;
        kept.emplace_back(n, v);
    }
    map->RemoveTempItems();
    Check(map, kept, "temporary values differ");

    XForgetHandle(&copy);
    CObject::ForgetCObject(&map);
    return 0;
}
