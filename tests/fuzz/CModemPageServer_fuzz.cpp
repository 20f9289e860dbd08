// libFuzzer entry point for the reader of the modem paging settings
// (preference 2010, also written by remote administrators).
//
// Each input is the stored XML. A finding is any sanitizer report, an
// assertion, a subscriber id that is 0 or shared, line settings outside
// their ranges, or settings that do not survive being saved and read again
// unchanged.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "CHandleStream.h"
#include "CList.h"
#include "CModemPageServer.h"
#include "CModemPageService.h"
#include "FuzzSupport.h"
#include "XMemory.h"

namespace {

std::string Saved(CModemPageServer* server) {
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 2048);
    server->SavePrefsXML(out);
    Handle h = out->GetStreamHandle();
    std::string text(*h, size_t(XGetHandleSize(h)));
    out->Dispose();
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("CModemPageServer_fuzz", true);
    CModemPageServer* server = New<CModemPageServer>(&CModemPageServer::IModemPageServer);
    server->LoadPrefsXML(reinterpret_cast<const char*>(data), SInt32(size));
    std::set<UInt32> ids;
    CList* users = server->GetPageUserList();
    for (SInt32 i = 1; i <= users->GetNumItems(); ++i) {
        UInt32 id = static_cast<CModemPageUser*>(users->NthItem(i))->GetUserNumID();
        if (id == 0 || !ids.insert(id).second) tqfuzz::Finding("a subscriber id that is 0 or shared");
    }
    CList* services = server->GetPageServiceList();
    for (SInt32 i = 1; i <= services->GetNumItems(); ++i) {
        auto* s = static_cast<CModemPageService*>(services->NthItem(i));
        if ((s->GetBits() != 7 && s->GetBits() != 8) || (s->GetStopBits() != 1 && s->GetStopBits() != 2) ||
            s->GetParity() > 4)
            tqfuzz::Finding("line settings out of range");
    }
    const std::string first = Saved(server);
    CModemPageServer* again = New<CModemPageServer>(&CModemPageServer::IModemPageServer);
    again->LoadPrefsXML(first.data(), SInt32(first.size()));
    if (Saved(again) != first) tqfuzz::Finding("settings changed by a save and a load");
    again->Dispose();
    server->Dispose();
    return 0;
}
