// libFuzzer entry point for the echo replies the Open Transport ICMP
// handler collects in its notifier: any datagram is checked against a
// plain reading of what a reply to our request is, and the replies kept
// must come out oldest first, in records that are all reused.
//
// Input: one byte choosing the request length (24 to 151 bytes), then
// pieces of [control byte][length byte][data]. Control bit 0 plants the
// handler's tag and marker where an ICMP message behind the datagram's IP
// header would carry them, bit 1 then puts a correct checksum there, bit
// 2 hands one reply out before the piece is offered.
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "FuzzSupport.h"
#include "ICMPSocket.h"
#include "ICMPSocketOT.h"
#include "XByteOrder.h"

namespace {

// What a reply to our request is, written out again from the rules: an
// IPv4 datagram carrying ICMP, an echo reply (type 0, code 0) with a
// correct checksum, exactly as long as the request, with our marker and
// tag.
bool IsOurReply(const std::vector<unsigned char>& d, uint32_t requestLen, int32_t tag) {
    if (d.size() < 28) return false;
    size_t header = 4u * (d[0] & 0x0F);
    if (header < 20) header = 20;
    if (header + 8 > d.size()) return false;
    if (d[9] != 1) return false;
    const unsigned char* m = d.data() + header;
    const size_t len = d.size() - header;
    if (m[0] != 0 || m[1] != 0) return false;
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < len; i += 2) sum += uint32_t(m[i]) << 8 | m[i + 1];
    if (len & 1) sum += uint32_t(m[len - 1]) << 8;
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    if (sum != 0xFFFF) return false;
    if (len != requestLen) return false;
    if (std::memcmp(m + 8, "tQ!r", 4) != 0) return false;
    return GetBE32(m + 12) == uint32_t(tag);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("ICMPSocketDataHandler_fuzz", true);
    if (size < 1) return 0;
    const uint32_t requestLen = 24 + (data[0] & 0x7F);
    ICMPSocketDataHandler handler;
    handler.SetRequestLength(requestLen);
    const int32_t tag = handler.GetPacketDataID();
    std::deque<uint16_t> expected;

    auto takeOne = [&] {
        UInt32 addr = 0, rtt = 0;
        UInt16 id = 0;
        const bool got = handler.Receive(addr, id, rtt);
        if (got != !expected.empty()) tqfuzz::Finding("a reply appeared or went missing");
        if (got) {
            if (id != expected.front()) tqfuzz::Finding("replies out of order");
            if (addr != 0x0A000000u + id) tqfuzz::Finding("a reply lost its sender");
            expected.pop_front();
        }
    };

    size_t at = 1;
    while (at + 2 <= size) {
        const uint8_t control = data[at];
        const size_t len = data[at + 1] * 2u;
        at += 2;
        std::vector<unsigned char> d(data + at, data + at + std::min(len, size - at));
        at += d.size();
        if (!d.empty() && (control & 1)) {
            size_t header = 4u * (d[0] & 0x0F);
            if (header < 20) header = 20;
            if (header + 16 <= d.size()) {
                std::memcpy(&d[header + 8], "tQ!r", 4);
                PutBE32(&d[header + 12], uint32_t(tag));
                if (control & 2) {
                    PutBE16(&d[header + 2], 0);
                    PutBE16(&d[header + 2],
                            ChecksumIP(&d[header], UInt32(d.size() - header), 0));
                }
            }
        }
        if (control & 4) takeOne();
        const bool ours = IsOurReply(d, requestLen, tag);
        size_t header = d.empty() ? 0 : 4u * (d[0] & 0x0F);
        if (header < 20) header = 20;
        const UInt16 id = ours ? GetBE16(&d[header + 4]) : 0;
        const bool kept = handler.AcceptReply(d.data(), SInt32(d.size()), 0x0A000000u + id);
        if (kept != ours) tqfuzz::Finding(ours ? "a reply of ours was refused" : "a foreign datagram was kept");
        if (kept) expected.push_back(id);
    }
    while (!expected.empty()) takeOne();
    takeOne();
    if (handler.GetFreeReplyCount() != handler.GetReplyRecordCount()) tqfuzz::Finding("a reply record was lost");
    return 0;
}
