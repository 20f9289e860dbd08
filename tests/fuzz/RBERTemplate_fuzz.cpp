// libFuzzer entry point for the BER templates of TCP scripts.
//
// The first input byte chooses the mode. Even: the rest is a received
// block, decoded (BRCV) against each template of a fixed set (the
// directory bind reply, nested and any-tag elements, strings, fixed and
// stored integers). Odd: the rest (up to a command line's 255 bytes) is a
// template, encoded (BSND).
//
// A finding is any sanitizer report, an assertion, an exception other than
// the BER buffer's error, a stored value over 255 bytes, or an encoding
// that is not well-formed BER: read here independently, the message must
// be whole elements, each a tag, a one-, 81- or 82-form length and exactly
// that many contents bytes. (Contents are not walked: a template may give
// a string a constructed tag.)
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "CTCPStringMap.h"
#include "FuzzSupport.h"
#include "RBERBuf.h"
#include "RBERTemplate.h"

namespace {

using tqfuzz::Finding;

const char* const kTemplates[] = {
    "BRCV {#1 [61{[0A#result \"\" \"\" }} @bad",
    "BRCV {#msgid [\"op\"] {[0A#code \"dn\" \"text\" ... }}",
    "BRCV [\"tag\"] {{{\"a\" #2 [04\"b\" }} [81\"c\" }",
    "BRCV #-1 #128 \"s\" [FF#x {}",
    "BRCV {[\"t\"] #n [\"u\"] \"v\" } #3",
    "BRCV {{{{{{{{{{{{{{{{#1}}}}}}}}}}}}}}}}",
};

// One well-formed element at data[0..len): its whole size, or -1.
long Element(const uint8_t* data, long len) {
    if (len < 2) return -1;
    long n = data[1], head = 2;
    if (n == 0x81) {
        if (len < 3) return -1;
        n = data[2];
        head = 3;
    } else if (n == 0x82) {
        if (len < 4) return -1;
        n = long(data[2]) << 8 | data[3];
        head = 4;
    } else if (n & 0x80) {
        return -1;
    }
    if (head + n > len) return -1;
    return head + n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("RBERTemplate_fuzz", true);
    if (size < 1 || size > 4096) return 0;
    const uint8_t* body = data + 1;
    const long len = long(size) - 1;
    if ((data[0] & 1) == 0) {
        for (const char* t : kTemplates) {
            CTCPStringMap* vars = New<CTCPStringMap>(&CTCPStringMap::ITCPStringMap, nullptr, FALSE);
            try {
                RBERTemplate::Decode(reinterpret_cast<const unsigned char*>(t), SInt32(strlen(t)), body, SInt32(len),
                                     vars);
            } catch (const RBERError&) {
            } catch (...) {
                Finding("an exception other than the BER error");
            }
            Str255 name, value;
            for (SInt32 k = 1; k <= vars->GetNumItems(); ++k) vars->NthItem(k, name, value);
            CObject::ForgetCObject(&vars);
        }
        return 0;
    }
    if (len > 255) return 0;
    RBERBuf out(RBERTemplate::kMessageSize);
    try {
        RBERTemplate::Encode(body, SInt32(len), out);
    } catch (const RBERError& e) {
        if (e.code != kBERErrNoRoom) Finding("encoding failed other than for room");
        return 0;
    } catch (...) {
        Finding("an exception other than the BER error");
    }
    const uint8_t* bytes = out.GetStart();
    const long written = out.GetWritten();
    for (long at = 0; at < written;) {
        long n = Element(bytes + at, written - at);
        if (n < 0) Finding("the encoding is not well-formed BER");
        at += n;
    }
    return 0;
}
