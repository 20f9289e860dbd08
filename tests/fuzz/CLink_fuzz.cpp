// libFuzzer entry point for links and networks as map files store them.
//
// The first input byte picks the file's format version (its value modulo
// 26) and, with its top bit, a network instead of a link; the rest is the
// stored object. Loading either takes the object or is refused with the
// stream's data-ended (2049) or bad-data (2052) error. An object taken
// must save to bytes that load back (at the newest version) into one
// saving the very same bytes: whatever a file held, what we write is
// stable. A network never holds two equal identifiers. A network's
// information text marks up the URLs of its comment: taking the marks out
// gives the comment back, every marked run starts with a URL scheme and
// holds no white space, and no URL begins in the text left unmarked.
//
// A finding is any sanitizer report, an assertion, another error or a
// difference. Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstdint>
#include <cstring>
#include <strings.h>
#include <algorithm>
#include <string>

#include "CHandleStream.h"
#include "CInternet.h"
#include "CLink.h"
#include "CNetwork.h"
#include "CNetworkID.h"
#include "CNetworkList.h"
#include "FuzzUserList.h"
#include "FuzzSupport.h"
#include "UTQMLText.h"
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

bool SchemeAt(const std::string& text, size_t at) {
    for (const char* scheme : {"http:", "telnet:", "ftp:", "ping:", "traceroute:"})
        if (at + strlen(scheme) <= text.size() && strncasecmp(text.data() + at, scheme, strlen(scheme)) == 0)
            return true;
    return false;
}

void CheckCommentMarkup(CNetwork* net) {
    Handle h = net->GetUserComment();
    if (!h) return;
    // The comment prints with its own bracket bytes neutralised, so that it
    // cannot plant markup; what is left is compared with that.
    std::string comment(*h, size_t(XGetHandleSize(h)));
    UTQMLText::NeutralizeBrackets(comment.data(), SInt32(comment.size()));
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 256);
    net->PrintNetworkComment(out);
    Handle printed = out->GetStreamHandle();
    std::string text(*printed, size_t(XGetHandleSize(printed)));
    out->Dispose();
    const std::string head = "\r\xB2" "B5\xB3" "Comment:\r\xB2" "G0P\xB3";
    const std::string open = "\xB2" "U2\xB3", close = "\xB2" "P0\xB3";
    if (text.compare(0, head.size(), head) != 0) Finding("the comment heading is missing");
    std::string plain;
    for (size_t at = head.size(); at < text.size();) {
        size_t mark = text.find(open, at);
        for (size_t i = plain.size(); i < plain.size() + (std::min(mark, text.size()) - at); ++i)
            if (SchemeAt(comment, i)) Finding("a URL was left unmarked");
        plain += text.substr(at, std::min(mark, text.size()) - at);
        if (mark == std::string::npos) break;
        size_t end = text.find(close, mark + open.size());
        if (end == std::string::npos) Finding("a mark was not closed");
        const std::string url = text.substr(mark + open.size(), end - mark - open.size());
        if (!SchemeAt(url, 0)) Finding("a marked run is no URL");
        for (char c : url)
            if (c == ' ' || (c >= '\t' && c <= '\r')) Finding("a marked URL holds white space");
        plain += url;
        at = end + close.size();
    }
    if (plain != comment) Finding("the marked comment differs from the comment");
}

// Anyone, to empty the map's network list.
Boolean Any(CObject*, void*) { return TRUE; }


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("CLink_fuzz", true);
    static CInternet* map = [] {
        gUserList = New<tqfuzz::FuzzUserList>(&tqfuzz::FuzzUserList::IUserList);
        return New<CInternet>(&CInternet::IInternet, RTQDoc());
    }();
    if (size < 1) return 0;
    const SInt32 version = data[0] % 26;
    CNetworkList* list = map->GetNetworkList();
    auto makeNet = [list]() { return New<CNetwork>([list](CNetwork* n) { n->INetwork(list); }); };
    if (data[0] & 0x80) {
        Check<CNetwork>(makeNet, data + 1, size - 1, version);
        list->DoForNetworks1(
            [](CObject* net, void*) {
                CheckNoTwins(static_cast<CNetwork*>(net));
                CheckCommentMarkup(static_cast<CNetwork*>(net));
            },
            nullptr);
    } else {
        CNetwork* net = makeNet();
        Check<CLink>([net]() { return New<CLink>([net](CLink* l) { l->ILink(nullptr, net, 1); }); }, data + 1,
                     size - 1, version);
    }
    while (CNetCollaborator* net = list->FindNetwork1(Any, nullptr)) net->Dispose();
    return 0;
}
