// The echo request's checksum and the recognition of replies, on crafted
// datagrams (the sockets themselves are tested against real peers in
// CICMPSocketPeer_test).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "ICMPSocket.h"
#include "TestSupport.h"
#include "XByteOrder.h"
#include "XDateTime.h"

namespace {

TEST(ChecksumIP, FollowsRFC1071) {
    struct Case {
        std::vector<unsigned char> bytes;
        UInt32 sum;
        UInt16 expected;
    };
    // The worked example of RFC 1071 section 3, an odd final byte counted
    // as the high byte of a word, and a carry folded twice.
    for (const Case& c : {Case{{0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7}, 0, 0x220D}, Case{{0x01}, 0, 0xFEFF},
                          Case{{0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFF, 0x0000}, Case{{}, 0, 0xFFFF}}) {
        // For the first case the words add up to 0x2DDF0; the carry folds back to 0xDDF2, whose
        // complement is 0x220D. No bytes at all leave the sum 0 and give 0xFFFF.
        EXPECT_EQ(ChecksumIP(c.bytes.data(), UInt32(c.bytes.size()), c.sum), c.expected);
    }
}

// An IPv4 datagram carrying an ICMP message as our socket would read it.
struct Reply {
    std::vector<unsigned char> bytes;
    size_t ip = 20;  // IP header length

    // requestLen covers the ICMP header and the echo data and must be at least 24, because the
    // send time ends there. A headerLen above 20 leaves zeroed IP options in front of the message.
    Reply(UInt32 requestLen, SInt32 tag, UInt32 sentSeconds, UInt32 sentMicros, size_t headerLen = 20) : ip(headerLen) {
        bytes.assign(ip + requestLen, 0);
        // Version 4 in the high half, the header length in 32-bit words in the low half: 20 bytes
        // give 0x45, 24 give 0x46.
        bytes[0] = UInt8(0x40 | (ip / 4));
        bytes[9] = 1;
        unsigned char* m = &bytes[ip];
        m[0] = 0;  // echo reply
        // The identifier, which ReadReply hands back to the caller; the sequence number follows
        // it.
        PutBE16(m + 4, 0x1234);
        PutBE16(m + 6, 9);
        std::memcpy(m + 8, "tQ!r", 4);
        PutBE32(m + 12, UInt32(tag));
        PutBE32(m + 16, sentSeconds);
        PutBE32(m + 20, sentMicros);
        Seal();
    }
    // Computed on each call, since a case may resize the vector and move its bytes.
    unsigned char* Message() { return &bytes[ip]; }
    // The checksum field must be zero while the sum is taken. A case that alters the message calls
    // this again to get past the checksum test and reach the check it is about; leaving it out
    // makes the checksum itself fail.
    void Seal() {
        PutBE16(Message() + 2, 0);
        PutBE16(Message() + 2, ChecksumIP(Message(), UInt32(bytes.size() - ip), 0));
    }
};

TEST(ICMPSocketX, ReadsOnlyIntactRepliesToItsOwnRequests) {
    const SInt32 tag = 0x5EED1234;
    const UInt32 len = 28;  // 8 header bytes and 20 of echo data
    XTimeStamp received;
    received.seconds = 1000;
    received.microseconds = 1999;
    struct Case {
        const char* what;
        std::function<void(Reply&)> change;
        bool accepted;
        const char* debug;
    };
    // Messages that are not echo replies, or are cut short, are refused silently. A debug line
    // appears only for an echo reply that fails on checksum, length, marker or tag.
    const std::vector<Case> cases = {
        {"ours", [](Reply&) {}, true, ""},
        {"ours behind IP options", nullptr, true, ""},
        {"27 bytes", [](Reply& r) { r.bytes.resize(27); }, false, ""},
        {"not ICMP", [](Reply& r) { r.bytes[9] = 17; }, false, ""},
        {"unreachable", [](Reply& r) { r.Message()[0] = 3; r.Seal(); }, false, ""},
        {"our own request", [](Reply& r) { r.Message()[0] = 8; r.Seal(); }, false, ""},
        {"code not 0", [](Reply& r) { r.Message()[1] = 1; r.Seal(); }, false, ""},
        {"altered in transit", [](Reply& r) { r.Message()[25] ^= 0x40; }, false, "ICMPSocketX::Receive - bad icmp checksum\r"},
        {"other length", [](Reply& r) { r.bytes.push_back(0); r.Seal(); }, false, "ICMPSocketX::Receive - wrong length\r"},
        {"other marker", [](Reply& r) { r.Message()[8] = 'T'; r.Seal(); }, false, "ICMPSocketX::Receive - not my data (1)\r"},
        {"other tag", [](Reply& r) { r.Message()[15] ^= 1; r.Seal(); }, false, "ICMPSocketX::Receive - not my data (2)\r"},
        {"IP header length beyond the datagram", [](Reply& r) { r.bytes[0] = 0x4F; r.bytes.resize(30); }, false, ""},
    };
    for (const Case& c : cases) {
        // A case without a change function stands for the reply with a 24-byte IP header, which
        // shows that the message is found through the header length and not at a fixed offset.
        Reply r = c.change ? Reply(len, tag, 1000, 0) : Reply(len, tag, 1000, 0, 24);
        if (c.change) c.change(r);
        tqtest::CapturingDebug debug;
        UInt16 id = 0;
        // Starts at a value no accepted case expects, so a round trip that was not written would
        // show.
        UInt32 rtt = 77;
        Boolean ok = ICMPSocketX::ReadReply(r.bytes.data(), SInt32(r.bytes.size()), received, len, tag, id, rtt);
        EXPECT_EQ(bool(ok), c.accepted) << c.what;
        EXPECT_EQ(debug.itsText, c.debug) << c.what;
        if (c.accepted) {
            EXPECT_EQ(id, 0x1234) << c.what;
            EXPECT_EQ(rtt, 1u) << "1999 microseconds are 1 millisecond";
        }
    }
}

TEST(ICMPSocketX, ReplyWithoutAKernelTimeStampIsTimedOnReading) {
    XTimeStamp now;
    now.SetCurrentTime();
    // Sent two seconds ago by the same clock. The empty time stamp passed below makes ReadReply
    // take the current time, so the result is 2000 ms plus the time the test took, with a second
    // to spare.
    Reply r(28, 1, now.seconds - 2, now.microseconds);
    UInt16 id = 0;
    UInt32 rtt = 0;
    ASSERT_TRUE(ICMPSocketX::ReadReply(r.bytes.data(), SInt32(r.bytes.size()), XTimeStamp(), 28, 1, id, rtt));
    EXPECT_GE(rtt, 2000u);
    EXPECT_LT(rtt, 3000u);
}

// An ICMP destination-unreachable message about a UDP datagram from port
// 49152 of this host to 127.0.0.3 port 161, as the raw socket reads it.
struct Unreachable {
    std::vector<unsigned char> bytes;

    // The message quotes the start of the datagram that failed: its IP header, 8 bytes of UDP
    // header and 12 of data. Without options that makes 20 + 8 + 20 + 8 + 12 = 68 bytes.
    explicit Unreachable(UInt8 code = 3, size_t quotedOptions = 0) {
        const size_t quotedHeader = 20 + quotedOptions;
        bytes.assign(20 + 8 + quotedHeader + 8 + 12, 0);
        bytes[0] = 0x45;
        bytes[9] = 1;
        unsigned char* m = Message();
        m[0] = 3;
        m[1] = code;
        unsigned char* quoted = m + 8;
        // The quoted header has a length of its own: 8 option bytes make it 28 bytes, 0x47, and
        // move the ports back by 8.
        quoted[0] = UInt8(0x40 | (quotedHeader / 4));
        quoted[9] = 17;
        // The quoted datagram is one this host sent, so its source is the local side, and its
        // destination is the peer that could not be reached.
        PutBE32(quoted + 12, 0x7F000001);
        PutBE32(quoted + 16, 0x7F000003);
        PutBE16(quoted + quotedHeader, 49152);
        PutBE16(quoted + quotedHeader + 2, 161);
        Seal();
    }
    unsigned char* Message() { return &bytes[20]; }
    void Seal() {
        PutBE16(Message() + 2, 0);
        PutBE16(Message() + 2, ChecksumIP(Message(), UInt32(bytes.size() - 20), 0));
    }
};

TEST(ICMPSocketX, ReadsIntactUnreachableMessagesAboutUDPDatagrams) {
    struct Case {
        const char* what;
        std::function<void(Unreachable&)> change;
        bool read;
    };
    // Codes 1 and 3 are read and code 4 is not. A first byte of 0x4F claims a 60-byte header where
    // only 40 bytes are quoted, 0x44 claims 16, and the cut to 4 bytes behind the quoted header
    // leaves the UDP header incomplete.
    const std::vector<Case> cases = {
        {"port unreachable", [](Unreachable&) {}, true},
        {"host unreachable", [](Unreachable& u) { u = Unreachable(1); }, true},
        {"behind quoted IP options", [](Unreachable& u) { u = Unreachable(3, 8); }, true},
        {"fragmentation needed", [](Unreachable& u) { u = Unreachable(4); }, false},
        {"time exceeded", [](Unreachable& u) { u.Message()[0] = 11; u.Seal(); }, false},
        {"about a TCP segment", [](Unreachable& u) { u.Message()[8 + 9] = 6; u.Seal(); }, false},
        {"altered in transit", [](Unreachable& u) { u.Message()[30] ^= 1; }, false},
        {"quoting no IPv4 header", [](Unreachable& u) { u.Message()[8] = 0x65; u.Seal(); }, false},
        {"quoted header longer than the quote", [](Unreachable& u) { u.Message()[8] = 0x4F; u.Seal(); }, false},
        {"cut after the quoted header",
         [](Unreachable& u) { u.bytes.resize(20 + 8 + 20 + 4); u.Seal(); }, false},
        {"cut inside the ICMP header", [](Unreachable& u) { u.bytes.resize(26); }, false},
        {"IP header length below 20", [](Unreachable& u) { u.bytes[0] = 0x44; }, false},
        {"not ICMP", [](Unreachable& u) { u.bytes[9] = 17; }, false},
    };
    for (const Case& c : cases) {
        Unreachable u;
        c.change(u);
        // Zeroed for each case, so the values checked below can only come from this message.
        UInt32 destination = 0;
        UInt16 from = 0, to = 0;
        tqtest::CapturingDebug debug;
        Boolean read = ICMPSocketX::ReadUnreachable(u.bytes.data(), SInt32(u.bytes.size()), destination, from, to);
        EXPECT_EQ(bool(read), c.read) << c.what;
        EXPECT_EQ(debug.itsText, "") << c.what << ": the raw socket sees every message of the host";
        if (c.read) {
            EXPECT_EQ(destination, 0x7F000003u) << c.what;
            EXPECT_EQ(from, 49152) << c.what;
            EXPECT_EQ(to, 161) << c.what;
        }
    }
}

}  // namespace
