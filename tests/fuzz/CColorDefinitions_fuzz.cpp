// libFuzzer entry point for the colour table's XML form, as preference 2012
// or a remote client hands it over.
//
// The input is the XML text. It loads into a fresh table; the table saved
// as XML loads into another fresh table. A finding is any sanitizer report,
// an assertion or an exception escaping the load, a second table whose XML
// differs from the first's (the form carries each component's high byte
// only, so a constant colour such as red 0xD5FF reads back as 0xD5D5; the
// texts must agree), or a colour the second table read that is not of the
// form (v << 8) | v.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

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
    const std::string text(*saved, size_t(XGetHandleSize(saved)));
    CColorDefinitions* second = Fresh();
    Load(second, text.data(), text.size());
    CHandleStream* again = CHandleStream::OpenOutputStream(nullptr, 2048);
    second->SaveXML(again);
    Handle savedAgain = again->GetStreamHandle();
    if (std::string(*savedAgain, size_t(XGetHandleSize(savedAgain))) != text) Finding("saved XML loads to another table");
    for (SInt32 code = CColorDefinitions::kWarning; code < CColorDefinitions::kReserved; ++code) {
        const RGBColor* c = second->GetColor(code);
        for (UInt16 v : {c->red, c->green, c->blue})
            if ((v >> 8) != (v & 0xFF)) Finding("a colour read from XML is not (v << 8) | v");
    }
    CObject::ForgetCObject(&again);
    CObject::ForgetCObject(&out);
    first->Dispose();
    second->Dispose();
    return 0;
}
