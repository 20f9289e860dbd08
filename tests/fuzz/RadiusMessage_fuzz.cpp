// libFuzzer entry point for RADIUS replies.
//
// The input is one received datagram, read as the RADIUS probe reads a
// reply: the header, the response check against a fixed request
// authenticator and secret, then every attribute until the readers say
// false. The datagram is copied into a buffer of exactly its length, so a
// read one byte past it is a sanitizer report. No read may report more
// bytes than the attribute can hold, and no error may be thrown.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "FuzzSupport.h"
#include "RadiusMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("RadiusMessage_fuzz", true);
    if (size > 65535) return 0;
    std::unique_ptr<unsigned char[]> copy(new unsigned char[size ? size : 1]);
    if (size) std::memcpy(copy.get(), data, size);
    try {
        RadiusMessage m(copy.get(), SInt32(size));
        (void)m.GetCode();
        (void)m.GetID();
        UInt8 auth[16];
        m.GetAuth(auth);
        static const unsigned char kSecret[] = {6, 's', 'e', 'c', 'r', 'e', 't'};
        (void)m.IsResponseAuthentic(auth, kSecret);
        UInt8 type;
        SInt32 count = 0;
        while (m.ReadAttributeType(&type)) {
            UInt8 value[253];
            // Alternate a short buffer, a full one and no buffer at all.
            SInt32 room = (count % 3 == 0) ? 4 : 253;
            SInt32 len = room;
            if (!m.ReadAttributeData(count % 3 == 2 ? nullptr : value, &len)) break;
            if (len < 0 || len > room) tqfuzz::Finding("attribute length out of range");
            ++count;
        }
    } catch (const XPlatform_Exception&) {
        tqfuzz::Finding("reading threw");
    }
    return 0;
}
