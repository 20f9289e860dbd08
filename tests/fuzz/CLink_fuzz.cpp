// libFuzzer entry point for links as map files store them.
//
// The first input byte picks the file's format version (0 to 25), the rest
// is the stored link. Loading either takes the link or is refused with the
// stream's data-ended (2049) or bad-data (2052) error. A link taken must
// save to bytes that load back (at the newest version) into a link saving
// the very same bytes: whatever a file held, what we write is stable.
//
// A finding is any sanitizer report, an assertion, another error or a
// difference. Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstdint>
#include <cstring>
#include <string>

#include "CHandleStream.h"
#include "CLink.h"
#include "CNetwork.h"
#include "CNetworkList.h"
#include "FuzzSupport.h"
#include "XMemory.h"

namespace {

using tqfuzz::Finding;

constexpr SInt32 kNewest = 23;

std::string Saved(CLink* link) {
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 256);
    link->Save(out);
    Handle h = out->GetStreamHandle();
    std::string bytes(*h, size_t(XGetHandleSize(h)));
    out->Dispose();
    return bytes;
}

// True when taken; a refusal with another error is a finding.
bool Load(CLink* link, const void* data, size_t size, SInt32 version) {
    Handle h = XNewHandle(data, SInt32(size));
    if (!h) Finding("no memory");
    CHandleStream* in = CHandleStream::OpenInputStream(h, 256);
    bool taken = true;
    try {
        link->Load(in, version);
    } catch (const XPlatform_Exception& e) {
        if (e.code != kStreamErrDataEnded && e.code != kStreamErrBadData) Finding("refused with another error");
        taken = false;
    }
    in->Dispose();
    XForgetHandle(&h);
    return taken;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("CLink_fuzz", true);
    if (size < 1) return 0;
    const SInt32 version = data[0] % 26;
    CNetworkList* list = New<CNetworkList>(&CNetworkList::INetworkList, nullptr);
    CNetwork* net = New<CNetwork>([list](CNetwork* n) { n->INetwork(list); });
    auto make = [net]() { return New<CLink>([net](CLink* l) { l->ILink(nullptr, net, 1); }); };
    CLink* link = make();
    if (Load(link, data + 1, size - 1, version)) {
        const std::string first = Saved(link);
        CLink* again = make();
        if (!Load(again, first.data(), first.size(), kNewest)) Finding("our own bytes were refused");
        if (Saved(again) != first) Finding("saving a loaded link changed it");
    }
    list->Dispose();
    return 0;
}
