// libFuzzer entry point for the colour table's XML form, as preference 2012
// or a remote client hands it over.
//
// The input is the XML text. It loads into a fresh table; the table saved
// as XML loads into another fresh table. A finding is any sanitizer report,
// an assertion or an exception escaping the load, or a second table that
// differs from the first in any colour the XML form carries (all but the
// unnamed grey, code 2, and the reserved code 21).
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "CColorDefinitions.h"
#include "CHandleStream.h"
#include "FuzzSupport.h"
#include "XMemory.h"

namespace {

using tqfuzz::Finding;

CColorDefinitions* Fresh() {
    return New<CColorDefinitions>([](CColorDefinitions* c) { c->IColorDefinitions(); });
}

void Load(CColorDefinitions* table, const void* data, size_t size) {
    Handle h = XNewHandle(SInt32(size));
    if (!h) Finding("no memory");
    if (size) memcpy(*h, data, size);
    try {
        table->LoadXML(h);
    } catch (...) {
        Finding("an exception escaped loading");
    }
    XDisposeHandle(h);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("CColorDefinitions_fuzz", true);
    CColorDefinitions* first = Fresh();
    Load(first, data, size);
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 2048);
    first->SaveXML(out);
    Handle saved = out->GetStreamHandle();
    CColorDefinitions* second = Fresh();
    Load(second, *saved, size_t(XGetHandleSize(saved)));
    for (SInt32 code = 0; code < CColorDefinitions::kReserved; ++code) {
        if (code == CColorDefinitions::kGrey) continue;
        const RGBColor* a = first->GetColor(code);
        const RGBColor* b = second->GetColor(code);
        if (a->red != b->red || a->green != b->green || a->blue != b->blue) Finding("saved XML loads to another table");
    }
    CObject::ForgetCObject(&out);
    first->Dispose();
    second->Dispose();
    return 0;
}
