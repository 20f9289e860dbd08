// libFuzzer entry point for SLP messages received on the remote-access
// port.
//
// The input is one received datagram. It is read the way a server reads a
// request (validity, function, XID, language tag, the debug dump with its
// lists) and then as a reply (error, count, URL entries until false). The
// datagram is copied into a buffer of exactly its length, so a read one
// byte past it is a sanitizer report. No error may be thrown, and a reply
// built for the XID read must say what was asked.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "FuzzSupport.h"
#include "SLPMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("SLPMessage_fuzz", true);
    if (size > 65535) return 0;
    std::unique_ptr<unsigned char[]> copy(new unsigned char[size ? size : 1]);
    if (size) std::memcpy(copy.get(), data, size);
    try {
        SLPMessage m(copy.get(), SInt32(size));
        if ((size >= 17) != bool(m.IsValid())) tqfuzz::Finding("validity threshold");
        if (!m.IsValid()) return 0;
        Str255 text;
        m.GetLangTag(text);
        (void)m.GetLength();
        (void)m.GetReserved();
        m.DebugPrint();
        (void)m.GetReplyError();
        UInt16 count = m.GetReplyCount();
        UInt16 skip;
        m.Read2Bytes(&skip);
        m.Read2Bytes(&skip);
        UInt16 lifetime;
        for (UInt32 i = 0; i < count && m.ReadURL(text, &lifetime); ++i) {
        }
        while (m.ReadList(text)) {
        }

        static const unsigned char kURL[] = {20, 's', 'e', 'r', 'v', 'i', 'c', 'e', ':', 't', 'q',
                                             ':', '/', '/', '1', '.', '2', '.', '3', '.', '4'};
        SLPMessage reply;
        reply.MakeServiceReply(m.GetXID(), kURL);
        SLPMessage back(reply.GetBuffer(), SInt32(reply.GetLength()));
        if (back.GetXID() != m.GetXID() || reply.GetLength() != 46) tqfuzz::Finding("reply does not echo the request");
    } catch (const XPlatform_Exception&) {
        tqfuzz::Finding("reading threw");
    }
    return 0;
}
