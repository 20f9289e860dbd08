// libFuzzer entry point for network identifiers as map files store them,
// and for the identifier texts users and remote clients type.
//
// Stored form: a plain reading of the tagged layout (0xF5 type, 0xF7 low,
// high and mask, 0xF9 flag) decides independently whether the bytes hold a
// sound identifier: AppleTalk with mask 0xFFFF0000, low not above high and
// no low bits, or IP with high 0 and no host bits in low. A sound one must
// load with exactly those fields and save back to the same bytes (the flag
// as 0 or 1); anything else must be refused with 2049 (data ended) or 2052 (bad data) and leave
// the identifier unchanged. A loaded identifier is then printed, counted
// and walked a few steps, each step inside it (for a contiguous mask, and
// not from AppleTalk network 0).
//
// Text: at most 255 bytes as one length-prefixed string. A text that parses
// prints a text that parses back to an equal identifier (masks typed in are
// always contiguous); one that does not leaves the identifier unchanged.
//
// A finding is any sanitizer report, an assertion, another error or a
// disagreement. Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstdint>
#include <cstring>
#include <string>

#include "CHandleStream.h"
#include "CNetworkID.h"
#include "FuzzSupport.h"
#include "SKNodeAddr.h"
#include "XMemory.h"

namespace {

using tqfuzz::Finding;

// Tag and value of the type (3), low, high and mask (5 each) and flag (2).
constexpr size_t kStoredSize = 20;

struct Plain {
    SInt32 type;
    UInt32 low, high, mask;
    bool user;
};

UInt32 BE(const uint8_t* p, int n) {
    UInt32 v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | p[i];
    return v;
}

// 0 when sound, else the error the loader must give.
SInt32 ReadPlainly(const uint8_t* data, size_t size, Plain* out) {
    static const struct {
        uint8_t tag;
        int bytes;
    } fields[] = {{0xF5, 2}, {0xF7, 4}, {0xF7, 4}, {0xF7, 4}, {0xF9, 1}};
    UInt32 values[5];
    size_t pos = 0;
    for (int i = 0; i < 5; ++i) {
        if (pos >= size) return 2049;
        if (data[pos] != fields[i].tag) return 2052;
        ++pos;
        if (size - pos < size_t(fields[i].bytes)) return 2049;
        values[i] = BE(data + pos, fields[i].bytes);
        pos += fields[i].bytes;
    }
    *out = {SInt32(SInt16(values[0])), values[1], values[2], values[3], values[4] != 0};
    if (out->type == 1) {
        if (out->mask != 0xFFFF0000 || out->low > out->high || (out->low & 0xFFFF) || (out->high & 0xFFFF))
            return 2052;
    } else if (out->type == 2) {
        if (out->high != 0 || (out->low & ~out->mask) != 0) return 2052;
    } else {
        return 2052;
    }
    return 0;
}

CNetworkID* MakeMarker() {
    return New<CNetworkID>([](CNetworkID* n) { n->SetNetworkAT(4242, 4343); });
}

bool IsMarker(const CNetworkID* id) {
    return id->GetType() == CNetworkID::kNetIDAppleTalk && id->GetATNetLo() == 4242 && id->GetATNetHi() == 4343;
}

void CheckStored(const uint8_t* data, size_t size) {
    Plain plain{};
    const SInt32 expected = ReadPlainly(data, size, &plain);
    CNetworkID* id = MakeMarker();
    Handle h = XNewHandle(data, SInt32(size));
    if (!h) Finding("no memory");
    CHandleStream* in = CHandleStream::OpenInputStream(h, 64);
    SInt32 got = 0;
    try {
        id->Load(in);
    } catch (const XPlatform_Exception& e) {
        got = e.code;
    }
    CObject::ForgetCObject(&in);
    XForgetHandle(&h);
    if (got != expected) Finding(expected == 0 ? "a sound identifier was refused" : "wrong result for unsound bytes");
    if (got != 0) {
        if (!IsMarker(id)) Finding("a refused load changed the identifier");
        CObject::ForgetCObject(&id);
        return;
    }
    if (id->GetType() != plain.type || id->GetLow() != plain.low || id->GetHigh() != plain.high ||
        id->GetMask() != plain.mask || bool(id->IsUserEntered()) != plain.user)
        Finding("loaded fields differ");

    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 64);
    id->Save(out);
    Handle saved = out->GetStreamHandle();
    std::string back(*saved, size_t(XGetHandleSize(saved)));
    CObject::ForgetCObject(&out);
    std::string want(reinterpret_cast<const char*>(data), kStoredSize);
    want[kStoredSize - 1] = plain.user ? 1 : 0;
    if (back != want) Finding("saved bytes differ");

    Str255 text;
    id->GetString(text);
    id->GetMaskString(text);
    const UInt32 count = id->GetAddressCount();
    SKNodeAddr addr;
    if (id->GetNextAddress(addr)) Finding("a walk began with true");
    for (int i = 0; i < 300; ++i) {
        // A mask that is not contiguous (as a device may report it) is
        // walked by plain steps that may lie outside it; an AppleTalk range
        // from network 0 contains network 0 alone (and the start-up
        // networks) whatever its high end.
        const bool plainSteps =
            CNetworkID::IsMaskContiguous(id->GetMask()) && !(id->IsAppleTalk() && id->GetLow() == 0);
        if (count != 0 && plainSteps && !id->ContainsAddr(addr)) Finding("a walk left the identifier");
        if (!id->GetNextAddress(addr)) break;
        if (UInt32(i + 2) > count) Finding("a walk ran past the count");
    }
    CObject::ForgetCObject(&id);
}

void CheckText(const uint8_t* data, size_t size) {
    Str255 text;
    text[0] = UInt8(size > 255 ? 255 : size);
    memcpy(text + 1, data, text[0]);
    CNetworkID* id = MakeMarker();
    if (!id->ParseNetworkID(text)) {
        if (!IsMarker(id)) Finding("a refused text changed the identifier");
        CObject::ForgetCObject(&id);
        return;
    }
    Str255 printed;
    id->GetString(printed);
    CNetworkID* again = MakeMarker();
    if (!again->ParseNetworkID(printed)) Finding("a printed identifier does not parse");
    if (!again->IsEqual(id)) Finding("a printed identifier parses to another");
    CObject::ForgetCObject(&again);
    CObject::ForgetCObject(&id);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("CNetworkID_fuzz", true);
    if (size > 4096) return 0;
    CheckStored(data, size);
    CheckText(data, size);
    return 0;
}
