// libFuzzer entry point for SLP messages received on the remote-access
// port, checked against a plain reading of RFC 2608.
//
// The input is one received datagram. It is read the way a server reads a
// request (validity, function, length, XID, language tag, the debug dump,
// the lists) and then as a reply (error, count, URL entries until false).
// The datagram is copied into a buffer of exactly its length, so a read
// one byte past it is a sanitizer report. Every field must be the plain
// reading's: a 14-byte header and the language tag its length field
// gives (a message below 17 bytes or whose tag runs past the end is
// invalid), then, from behind the tag, length-prefixed lists (at most 255
// bytes kept) or an error code, a URL count and URL entries (an entry
// that does not fit, holds a URL over 255 bytes or authentication blocks
// ends the reading). No error may be thrown, and a reply built for the XID
// read must say what was asked.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "SLPMessage.h"

namespace {

using tqfuzz::Finding;
using Bytes = std::string;

size_t BE16(const Bytes& p, size_t at) { return (size_t(UInt8(p[at])) << 8) | UInt8(p[at + 1]); }
Bytes P(const unsigned char* text) { return Bytes(reinterpret_cast<const char*>(text + 1), text[0]); }

struct Plain {
    bool valid = false;
    size_t body = 0;  // where the header ends
    Bytes lang;
    std::vector<Bytes> lists;
    UInt16 error = 0, count = 0;
    std::vector<std::pair<UInt16, Bytes>> urls;  // lifetime and URL
};

Plain Read(const Bytes& p) {
    Plain out;
    if (p.size() < 17) return out;
    size_t tag = BE16(p, 12);
    if (14 + tag > p.size()) return out;
    out.valid = true;
    out.body = 14 + tag;
    out.lang = p.substr(14, tag < 255 ? tag : 255);
    for (size_t at = out.body; at + 2 <= p.size();) {
        size_t len = BE16(p, at);
        if (at + 2 + len > p.size()) break;
        out.lists.push_back(p.substr(at + 2, len < 255 ? len : 255));
        at += 2 + len;
    }
    if (out.body + 2 <= p.size()) out.error = UInt16(BE16(p, out.body));
    if (out.body + 4 <= p.size()) out.count = UInt16(BE16(p, out.body + 2));
    for (size_t at = out.body + 4; at + 5 <= p.size() && out.urls.size() < out.count;) {
        size_t len = BE16(p, at + 3);
        if (len > 255 || at + 6 + len > p.size() || p[at + 5 + len] != 0) break;
        out.urls.push_back({UInt16(BE16(p, at + 1)), p.substr(at + 5, len)});
        at += 6 + len;
    }
    return out;
}

void Check(const Bytes& p, unsigned char* copy) {
    SLPMessage m(copy, SInt32(p.size()));
    Plain want = Read(p);
    if (bool(m.IsValid()) != want.valid) Finding("validity differs from the plain reading");
    if (!m.IsValid()) return;
    Str255 text;
    m.GetLangTag(text);
    if (P(text) != want.lang) Finding("the language tag differs from the plain reading");
    if (m.GetFuncID() != UInt8(p[1]) || m.GetXID() != BE16(p, 10) || m.GetReserved() != UInt8(p[6]) ||
        m.GetLength() != ((UInt32(UInt8(p[2])) << 16) | BE16(p, 3)))
        Finding("a header field differs from the plain reading");
    if (m.GetCursor() != SInt32(want.body)) Finding("the body does not start behind the language tag");
    m.DebugPrint();
    std::vector<Bytes> lists;
    while (m.ReadList(text)) lists.push_back(P(text));
    if (lists != want.lists) Finding("the lists differ from the plain reading");

    SLPMessage r(copy, SInt32(p.size()));
    if (r.GetReplyError() != want.error || r.GetReplyCount() != want.count)
        Finding("the reply's error or count differs from the plain reading");
    UInt16 skip;
    r.Read2Bytes(&skip);
    r.Read2Bytes(&skip);
    UInt16 lifetime;
    std::vector<std::pair<UInt16, Bytes>> urls;
    while (urls.size() < want.count && r.ReadURL(text, &lifetime)) urls.push_back({lifetime, P(text)});
    if (urls != want.urls) Finding("the URL entries differ from the plain reading");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("SLPMessage_fuzz", true);
    if (size > 65535) return 0;
    std::unique_ptr<unsigned char[]> copy(new unsigned char[size ? size : 1]);
    if (size) std::memcpy(copy.get(), data, size);
    Bytes input(reinterpret_cast<const char*>(data), size);
    try {
        Check(input, copy.get());
        SLPMessage m(copy.get(), SInt32(size));
        if (!m.IsValid()) return 0;
        static const unsigned char kURL[] = {20, 's', 'e', 'r', 'v', 'i', 'c', 'e', ':', 't', 'q',
                                             ':', '/', '/', '1', '.', '2', '.', '3', '.', '4'};
        SLPMessage reply;
        reply.MakeServiceReply(m.GetXID(), kURL);
        SLPMessage back(reply.GetBuffer(), SInt32(reply.GetLength()));
        if (back.GetXID() != m.GetXID() || reply.GetLength() != 46) Finding("reply does not echo the request");
    } catch (const XPlatform_Exception&) {
        Finding("reading threw");
    }
    return 0;
}
