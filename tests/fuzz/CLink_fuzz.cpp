// libFuzzer entry point for links and networks as map files store them.
//
// The first input byte picks the file's format version (its value modulo
// 26) and, with its top bit, a network instead of a link; the rest is the
// stored object. Loading either takes the object or is refused with the
// stream's data-ended (2049) or bad-data (2052) error. An object taken
// must save to bytes that load back (at the newest version) into one
// saving the very same bytes: whatever a file held, what we write is
// stable. A network never holds two equal identifiers.
//
// A finding is any sanitizer report, an assertion, another error or a
// difference. Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstdint>
#include <cstring>
#include <string>

#include "CHandleStream.h"
#include "CLink.h"
#include "CNetwork.h"
#include "CNetworkID.h"
#include "CNetworkList.h"
#include "FuzzSupport.h"
#include "XMemory.h"

namespace {

using tqfuzz::Finding;

constexpr SInt32 kNewest = 23;

template <class T>
std::string Saved(T* object) {
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 256);
    object->Save(out);
    Handle h = out->GetStreamHandle();
    std::string bytes(*h, size_t(XGetHandleSize(h)));
    out->Dispose();
    return bytes;
}

// True when taken; a refusal with another error is a finding.
template <class T>
bool Load(T* object, const void* data, size_t size, SInt32 version) {
    Handle h = XNewHandle(data, SInt32(size));
    if (!h) Finding("no memory");
    CHandleStream* in = CHandleStream::OpenInputStream(h, 256);
    bool taken = true;
    try {
        object->Load(in, version);
    } catch (const XPlatform_Exception& e) {
        if (e.code != kStreamErrDataEnded && e.code != kStreamErrBadData) Finding("refused with another error");
        taken = false;
    }
    in->Dispose();
    XForgetHandle(&h);
    return taken;
}

template <class T, class Make>
void Check(Make make, const uint8_t* data, size_t size, SInt32 version) {
    T* object = make();
    if (!Load(object, data, size, version)) return;
    const std::string first = Saved(object);
    T* again = make();
    if (!Load(again, first.data(), first.size(), kNewest)) Finding("our own bytes were refused");
    if (Saved(again) != first) Finding("saving a loaded object changed it");
}

void CheckNoTwins(CNetwork* net) {
    for (SInt32 i = 1; i <= net->NumNetworkID(); ++i)
        for (SInt32 j = i + 1; j <= net->NumNetworkID(); ++j)
            if (net->GetNetworkID(i)->IsEqual(net->GetNetworkID(j))) Finding("an identifier twice");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("CLink_fuzz", true);
    if (size < 1) return 0;
    const SInt32 version = data[0] % 26;
    CNetworkList* list = New<CNetworkList>(&CNetworkList::INetworkList, nullptr);
    auto makeNet = [list]() { return New<CNetwork>([list](CNetwork* n) { n->INetwork(list); }); };
    if (data[0] & 0x80) {
        Check<CNetwork>(makeNet, data + 1, size - 1, version);
        list->DoForNetworks1([](CObject* net, void*) { CheckNoTwins(static_cast<CNetwork*>(net)); }, nullptr);
    } else {
        CNetwork* net = makeNet();
        Check<CLink>([net]() { return New<CLink>([net](CLink* l) { l->ILink(nullptr, net, 1); }); }, data + 1,
                     size - 1, version);
    }
    list->Dispose();
    return 0;
}
