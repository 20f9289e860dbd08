// libFuzzer entry point for the recognition of ICMP echo replies.
//
// The first four input bytes are the socket's tag, the next one picks the
// request length (24 to 279 bytes); the rest is the IP datagram as a raw
// socket would read it. A finding is any sanitizer report, an assertion,
// or a datagram taken as a reply although a plain reading of the rules
// refuses it: an IP header of at least 20 bytes inside the datagram,
// protocol 1, an echo reply (type 0, code 0) of exactly the request's
// length whose checksum sums to 0, the marker "tQ!r" and the tag; the
// identifier and round-trip time must be the ones it carries.
//
// Seeds in corpus/ICMPSocketX_fuzz: a reply, one behind IP options and one
// with a bad checksum, each ours for its tag. Built by the fuzz build (see
// tests/fuzz/CMakeLists.txt).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FuzzSupport.h"
#include "ICMPSocket.h"
#include "XDateTime.h"

namespace {

using tqfuzz::Finding;

UInt32 BE32(const uint8_t* p) { return (UInt32(p[0]) << 24) | (UInt32(p[1]) << 16) | (UInt32(p[2]) << 8) | p[3]; }

// What the rules say about the datagram, written out plainly.
bool IsReply(const uint8_t* d, size_t n, UInt32 requestLen, UInt32 tag) {
    if (n < 28) return false;
    size_t ip = size_t(d[0] & 0x0F) * 4;
    if (ip < 20) ip = 20;
    if (ip + 8 > n || d[9] != 1) return false;
    const uint8_t* m = d + ip;
    size_t len = n - ip;
    if (m[0] != 0 || m[1] != 0 || len != requestLen) return false;
    UInt32 sum = 0;
    for (size_t i = 0; i < len; i += 2) sum += (UInt32(m[i]) << 8) | (i + 1 < len ? m[i + 1] : 0);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    if (sum != 0xFFFF) return false;
    return std::memcmp(m + 8, "tQ!r", 4) == 0 && BE32(m + 12) == tag;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("ICMPSocketX_fuzz", true);
    if (size < 5) return 0;
    const UInt32 tag = BE32(data);
    const UInt32 requestLen = 24 + data[4];
    data += 5;
    size -= 5;
    // The socket's receive buffer holds 132 bytes; a longer datagram never
    // reaches the reader, but the reader must not care.
    XTimeStamp received;
    received.seconds = 0x60000000;
    received.microseconds = 123456;
    UInt16 id = 0;
    UInt32 rtt = 0;
    bool accepted = ICMPSocketX::ReadReply(data, SInt32(size), received, requestLen, SInt32(tag), id, rtt);
    bool expected = IsReply(data, size, requestLen, tag);
    if (accepted != expected) Finding(accepted ? "a datagram the rules refuse was taken" : "a reply was refused");
    if (accepted) {
        size_t ip = size_t(data[0] & 0x0F) * 4;
        if (ip < 20) ip = 20;
        const uint8_t* m = data + ip;
        if (id != ((UInt16(m[4]) << 8) | m[5])) Finding("identifier");
        XTimeStamp sent;
        sent.seconds = BE32(m + 16);
        sent.microseconds = BE32(m + 20);
        if (rtt != received.MicrosecondsSince(sent) / 1000) Finding("round-trip time");
    }
    return 0;
}
