// libFuzzer entry point for the stored forms of access lists: any bytes as
// the binary form, the old 10-byte form and the XML form. No input may
// reach an assertion (every accessor of every rule read is called), and a
// list read from the binary form writes bytes that read back into the same
// list (version 2, the reserved byte dropped).
#include <cstdint>
#include <string>

#include "CHandleStream.h"
#include "CStreamAccessList.h"
#include "FuzzSupport.h"
#include "XMemory.h"

namespace {

void Touch(CStreamAccessList* list) {
    for (SInt32 i = 1; i <= list->GetNumItems(); i++) {
        Str255 text;
        list->NthAddress(i, text);
        list->NthAccess(i);
        list->NthUserType(i);
        list->NthUserName(i, text);
        list->IsRuleOvershadowed(i);
    }
    list->IsDenyAll();
    list->IsPermitted(0x7F000001);
    list->IsDeniedExplicitly(0x0A000001);
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 256);
    list->SaveXML(out);
    list->SaveShortXML(out);
    out->Dispose();
}

std::string Bytes(const CStreamAccessList* list) {
    Handle h = XNewHandle(0);
    list->GetAccessListDataNEW(h);
    std::string bytes(*h, size_t(XGetHandleSize(h)));
    XDisposeHandle(h);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("CStreamAccessList_fuzz", true);
    Handle h = XNewHandle(data, SInt32(size));
    CStreamAccessList* list = New<CStreamAccessList>(&CStreamAccessList::IStreamAccessList);

    CHandleStream* in = CHandleStream::OpenInputStream(h, 64);
    bool loaded = true;
    try {
        list->Load(in);
    } catch (const XPlatform_Exception&) {
        loaded = false;
    }
    in->Dispose();
    Touch(list);
    if (loaded) {
        std::string once = Bytes(list);
        CStreamAccessList* copy = New<CStreamAccessList>(&CStreamAccessList::IStreamAccessList);
        Handle again = XNewHandle(once.data(), SInt32(once.size()));
        copy->SetAccessListDataNEW(again);
        XDisposeHandle(again);
        if (Bytes(copy) != once) tqfuzz::Finding("a list read back differs");
        copy->Dispose();
    }

    try {
        list->SetAccessListDataOLD(h);
    } catch (const XPlatform_Exception&) {
    }
    Touch(list);
    list->LoadXML(h);
    Touch(list);
    list->Dispose();
    XDisposeHandle(h);
    return 0;
}
