// libFuzzer entry point for RADIUS messages, checked against a plain
// reading of RFC 2865 with OpenSSL's MD5 (not the system's own).
//
// The input is one received datagram, read as the RADIUS probe reads a
// reply: the header, the response check against a fixed request
// authenticator and secret, then every attribute until the readers say
// false. The datagram is copied into a buffer of exactly its length, so a
// read one byte past it is a sanitizer report. The verdict must be the
// plain one (length field from 20 to the bytes received, authenticator
// equal to the MD5 of the packet with the request authenticator and the
// secret), also for a copy whose authenticator the harness made right;
// the attributes must be the plain type-length-value reading, up to the
// length field when it is shorter than the datagram.
//
// The same bytes also build a request: a request authenticator, a shared
// secret and a password taken from the input. A password up to 128 bytes
// must unhide, by the chained MD5 of the RFC, to itself padded with zeros
// to a multiple of 16; a longer one, and a text attribute over 253 bytes,
// must be refused with the format error and leave the message as it was.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <openssl/evp.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "RadiusMessage.h"

namespace {

using tqfuzz::Finding;
using Bytes = std::string;

const unsigned char kSecret[] = {6, 's', 'e', 'c', 'r', 'e', 't'};
const UInt8 kRequestAuth[16] = {0x0f, 0x40, 0x3f, 0x94, 0x73, 0x97, 0x80, 0x57,
                                0xbd, 0x83, 0xd5, 0xcb, 0x98, 0xf4, 0x22, 0x7a};

Bytes Md5(const Bytes& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(data.data(), data.size(), digest, &size, EVP_md5(), nullptr) != 1 || size != 16)
        Finding("OpenSSL's MD5 failed");
    return Bytes(reinterpret_cast<const char*>(digest), 16);
}

Bytes Text(const void* p, size_t n) { return Bytes(static_cast<const char*>(p), n); }

// The response authenticator the RFC asks for: MD5(code, identifier,
// length, request authenticator, attributes, secret).
Bytes ResponseAuth(const Bytes& packet, size_t length) {
    return Md5(packet.substr(0, 4) + Text(kRequestAuth, 16) + packet.substr(20, length - 20) +
               Text(kSecret + 1, kSecret[0]));
}

size_t LengthField(const Bytes& p) { return p.size() < 4 ? 0 : (size_t(UInt8(p[2])) << 8) | UInt8(p[3]); }

bool PlainAuthentic(const Bytes& p) {
    size_t length = LengthField(p);
    if (p.size() < 20 || length < 20 || length > p.size()) return false;
    return ResponseAuth(p, length) == p.substr(4, 16);
}

bool Authentic(const Bytes& p) {
    std::unique_ptr<unsigned char[]> copy(new unsigned char[p.size() ? p.size() : 1]);
    std::memcpy(copy.get(), p.data(), p.size());
    RadiusMessage m(copy.get(), SInt32(p.size()));
    return m.IsResponseAuthentic(kRequestAuth, kSecret);
}

struct Attribute {
    UInt8 type;
    Bytes value;
};

// What a reader should see: attributes from byte 20 to the end (the
// length field when it is at least a header and shorter than the
// datagram), each a type, a length of at least 2 counting both, and its
// value; `brokenTail` when a type is there but its length or value is not.
std::vector<Attribute> PlainAttributes(const Bytes& p, bool* brokenTail) {
    size_t length = LengthField(p);
    size_t end = (length >= 20 && length < p.size()) ? length : p.size();
    std::vector<Attribute> out;
    *brokenTail = false;
    size_t pos = 20;
    while (pos < end) {
        if (pos + 1 >= end || UInt8(p[pos + 1]) < 2 || pos + UInt8(p[pos + 1]) > end) {
            *brokenTail = true;
            break;
        }
        size_t len = UInt8(p[pos + 1]);
        out.push_back({UInt8(p[pos]), p.substr(pos + 2, len - 2)});
        pos += len;
    }
    return out;
}

void CheckReply(const Bytes& p) {
    std::unique_ptr<unsigned char[]> copy(new unsigned char[p.size() ? p.size() : 1]);
    std::memcpy(copy.get(), p.data(), p.size());
    RadiusMessage m(copy.get(), SInt32(p.size()));
    if (m.GetCode() != (p.size() > 0 ? UInt8(p[0]) : 0) || m.GetID() != (p.size() > 1 ? UInt8(p[1]) : 0))
        Finding("the code or identifier differs from the datagram's");
    if (m.IsResponseAuthentic(kRequestAuth, kSecret) != PlainAuthentic(p))
        Finding("the authenticity verdict differs from OpenSSL's MD5");

    bool brokenTail = false;
    std::vector<Attribute> want = PlainAttributes(p, &brokenTail);
    std::vector<UInt8> got;
    bool gotBroken = false;
    UInt8 type;
    while (m.ReadAttributeType(&type)) {
        UInt8 value[253];
        // Alternate a short buffer, a full one and no buffer at all.
        size_t n = got.size();
        SInt32 room = (n % 3 == 0) ? 4 : 253;
        SInt32 len = room;
        if (!m.ReadAttributeData(n % 3 == 2 ? nullptr : value, &len)) {
            gotBroken = true;
            break;
        }
        if (len < 0 || len > room) Finding("attribute length out of range");
        if (n < want.size()) {
            // What was copied is the start of the plain value.
            const Bytes& expect = want[n].value;
            size_t copied = n % 3 == 2 ? 0 : std::min(expect.size(), size_t(room));
            if (size_t(len) != copied || Text(value, copied) != expect.substr(0, copied))
                Finding("an attribute's value differs from the plain reading");
        }
        got.push_back(type);
    }
    if (got.size() != want.size() || gotBroken != brokenTail) Finding("the attributes differ from the plain reading");
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i].type) Finding("an attribute's type differs from the plain reading");

    // The same packet with the authenticator the RFC asks for.
    size_t length = LengthField(p);
    if (p.size() >= 20 && length >= 20 && length <= p.size()) {
        Bytes signed_ = p;
        signed_.replace(4, 16, ResponseAuth(p, length));
        if (!Authentic(signed_)) Finding("a reply with the right authenticator is not authentic");
    }
}

// A request built from the input: byte 0 the secret's length (below 64),
// byte 1 the password's, then the request authenticator, the secret and
// the password, as far as the input reaches.
void CheckRequest(const Bytes& in) {
    if (in.size() < 18) return;
    size_t secretLen = UInt8(in[0]) % 64, passwordLen = UInt8(in[1]);
    Bytes auth = in.substr(2, 16);
    Bytes secret = in.substr(18, secretLen);
    Bytes password = in.substr(std::min(in.size(), 18 + secret.size()), passwordLen);
    unsigned char secretP[256], passwordP[256];
    secretP[0] = UInt8(secret.size());
    std::memcpy(secretP + 1, secret.data(), secret.size());
    passwordP[0] = UInt8(password.size());
    std::memcpy(passwordP + 1, password.data(), password.size());

    RadiusMessage m;
    m.SetAuth(reinterpret_cast<const UInt8*>(auth.data()));
    try {
        m.AddAttributePassword(kRadiusAttrUserPassword, passwordP, secretP);
        if (password.size() > 128) Finding("a password over 128 bytes was taken");
    } catch (const XPlatform_Exception& e) {
        if (password.size() <= 128 || e.code != kRadiusErrBadFormat) Finding("a password was refused wrongly");
        if (m.GetSize() != 20) Finding("a refused password changed the message");
    }
    SInt32 before = m.GetSize();
    try {
        m.AddAttributeString(kRadiusAttrUserName, passwordP);
        if (password.size() > 253) Finding("a text over 253 bytes was taken");
    } catch (const XPlatform_Exception& e) {
        if (password.size() <= 253 || e.code != kRadiusErrBadFormat) Finding("a text was refused wrongly");
        if (m.GetSize() != before) Finding("a refused text changed the message");
    }
    if (password.size() > 128) return;

    // Unhide as the RFC says: c(i) XOR MD5(secret + c(i-1)), c(0) the
    // request authenticator.
    Bytes packet = Text(m.GetBuffer(), size_t(m.GetSize()));
    size_t blocks = password.empty() ? 1 : (password.size() + 15) / 16;
    if (packet.size() < 22 || UInt8(packet[20]) != kRadiusAttrUserPassword || UInt8(packet[21]) != 2 + 16 * blocks)
        Finding("the hidden password has the wrong size");
    Bytes hidden = packet.substr(22, 16 * blocks), plain, previous = auth;
    for (size_t b = 0; b < blocks; ++b) {
        Bytes mask = Md5(secret + previous);
        Bytes block = hidden.substr(16 * b, 16);
        for (size_t i = 0; i < 16; ++i) plain.push_back(char(block[i] ^ mask[i]));
        previous = block;
    }
    Bytes padded = password;
    padded.resize(16 * blocks, '\0');
    if (plain != padded) Finding("the hidden password does not unhide to the password");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("RadiusMessage_fuzz", true);
    if (size > 65535) return 0;
    Bytes input(reinterpret_cast<const char*>(data), size);
    try {
        CheckReply(input);
    } catch (const XPlatform_Exception&) {
        Finding("reading threw");
    }
    CheckRequest(input);
    return 0;
}
