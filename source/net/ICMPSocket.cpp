/*
 * Sends echo requests from one reused buffer and sorts what the raw socket delivers. Send stamps
 * the time and SealRequest completes the header; Receive offers each datagram to ReadReply and, if
 * refused, to ReadUnreachable, whose reports queue up for TakeUnreachable. Replies are matched
 * against the present request length, so after SetEchoData changes it, replies still under way to
 * earlier requests are refused.
 */
#include "ICMPSocket.h"

#include <sys/time.h>

#include <cstring>
#include <new>

#include "URandom.h"
#include "XPlatform.h"
#include "XByteOrder.h"
#include "XDateTime.h"
#include "XMemory.h"
#include "XSocketICMP.h"

namespace {
const unsigned char kMarker[4] = {'t', 'Q', '!', 'r'};
constexpr UInt8 kEchoRequest = 8;
constexpr UInt8 kEchoReply = 0;
constexpr UInt8 kProtocolICMP = 1;
constexpr UInt8 kProtocolUDP = 17;
constexpr UInt8 kDestinationUnreachable = 3;
constexpr UInt8 kFragmentationNeeded = 4;
constexpr UInt32 kUDPHeaderLength = 8;
constexpr UInt32 kMinIPHeaderLength = 20;
}  // namespace

// Sums big-endian 16-bit words in 64 bits, then folds the carries back in until none is left; one
// fold may not do: 0x1FFFF becomes 0x10000, then 1. An odd last byte counts as a high byte, 0xAB
// adding 0xAB00. A message holding its right checksum sums to 0xFFFF, whose complement is the 0
// tested for below.
UInt16 ChecksumIP(const void* data, UInt32 len, UInt32 sum) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    UInt64 total = sum;
    for (; len > 1; p += 2, len -= 2) total += GetBE16(p);
    if (len == 1) total += UInt32(p[0]) << 8;
    while (total >> 16) total = (total & 0xFFFF) + (total >> 16);
    return UInt16(~total);
}

ICMPSocketX::ICMPSocketX() {
    itsTag = URandom::NewUniqueSInt32();
    itsICMP = new (std::nothrow) XSocketICMP;
    XThrowIfNULL(itsICMP);
    try {
        itsICMP->Open();
        // Clearing matters: SealRequest counts up from the zero sequence number in the buffer, and
        // the echo data go out as zeros until SetEchoData is called.
        itsRequestBuf = reinterpret_cast<unsigned char*>(XNewPtrClear(kInitialRequestLength));
        itsResponseBuf = reinterpret_cast<unsigned char*>(XNewPtrClear(kResponseLength));
        if (itsRequestBuf == nullptr || itsResponseBuf == nullptr) XThrow(kErrMemFull);
    } catch (...) {
        // The destructor does not run when a constructor throws, so whatever was obtained is
        // released here.
        XForgetPtr(&itsRequestBuf);
        XForgetPtr(&itsResponseBuf);
        delete itsICMP;
        throw;
    }
    itsRequestLen = kInitialRequestLength;
    itsResponseLen = kResponseLength;
}

ICMPSocketX::~ICMPSocketX() {
    XForgetPtr(&itsRequestBuf);
    XForgetPtr(&itsResponseBuf);
    delete itsICMP;
}

SInt32 ICMPSocketX::SetEchoData(const void* data, UInt32 len) {
    XAssert(len >= kMinICMPDataLen);
    XAssert(data);
    XAssert(itsRequestBuf);
    XAssert(itsResponseBuf);
    // With an unchanged length the buffer stays and its sequence number runs on (64 data bytes
    // match the initial 72); another length starts a cleared buffer.
    if (itsRequestLen != len + kICMPHeaderLength) {
        unsigned char* fresh = reinterpret_cast<unsigned char*>(XNewPtrClear(SInt32(len + kICMPHeaderLength)));
        if (fresh == nullptr) return kErrMemFull;
        // The old buffer goes only once the new one exists, so after -108 Send still has the
        // former request whole.
        XForgetPtr(&itsRequestBuf);
        itsRequestBuf = fresh;
        itsRequestLen = len + kICMPHeaderLength;
    }
    std::memcpy(itsRequestBuf + kICMPHeaderLength, data, len);
    return 0;
}

Boolean ICMPSocketX::Send(UInt32 addr, UInt16 id) {
    XAssert(itsICMP);
    XAssert(itsRequestBuf);
    timeval now;
    gettimeofday(&now, nullptr);
    unsigned char* r = itsRequestBuf;
    // The time must be in place before SealRequest, whose checksum covers it.
    PutBE32(r + 16, UInt32(now.tv_sec));
    PutBE32(r + 20, UInt32(now.tv_usec));
    SealRequest(r, itsRequestLen, id, itsTag);
    itsICMP->Send(addr, r, UInt16(itsRequestLen));
    return TRUE;
}

void ICMPSocketX::SealRequest(unsigned char* r, UInt32 len, UInt16 id, SInt32 tag) {
    XAssert(len >= kICMPHeaderLength + kMinICMPDataLen);
    std::memcpy(r + 8, kMarker, 4);
    PutBE32(r + 12, UInt32(tag));
    r[0] = kEchoRequest;
    r[1] = 0;
    PutBE16(r + 4, id);
    // The buffer itself is the counter: the last number is read back and raised by one, 65535
    // wrapping to 0.
    PutBE16(r + 6, UInt16(GetBE16(r + 6) + 1));
    // The field must be zero while summing, or the previous request's checksum would enter the new
    // one.
    PutBE16(r + 2, 0);
    PutBE16(r + 2, ChecksumIP(r, len, 0));
}

Boolean ICMPSocketX::Receive(UInt32& addr, UInt16& id, UInt32& rttMilliseconds) {
    XAssert(itsICMP);
    XAssert(itsResponseBuf);
    for (UInt32 read = 0; read < kMaxForeignPerReceive; ++read) {
        XTimeStamp when;
        SInt32 n = itsICMP->Receive(&addr, itsResponseBuf, SInt32(itsResponseLen), &when);
        if (n == XSocketICMP::kNothingWaiting) return FALSE;
        // A failed read uses up one of the turn's reads, so a lasting error cannot hold the loop.
        if (n < 0) continue;
        if (ReadReply(itsResponseBuf, n, when, itsRequestLen, itsTag, id, rttMilliseconds)) return TRUE;
        Unreachable u;
        if (ReadUnreachable(itsResponseBuf, n, u.destination, u.sourcePort, u.destinationPort)) {
            if (itsUnreachables.size() >= kMaxUnreachables) itsUnreachables.pop_front();
            itsUnreachables.push_back(u);
        }
    }
    return FALSE;
}

int ICMPSocketX::GetDescriptor() const { return itsICMP ? itsICMP->GetSocketID() : -1; }

XReadiness* ICMPSocketX::GetReadiness() { return itsICMP ? itsICMP->GetReadiness() : nullptr; }

Boolean ICMPSocketX::TakeUnreachable(UInt32& destination, UInt16& sourcePort, UInt16& destinationPort) {
    if (itsUnreachables.empty()) return FALSE;
    // u refers into the deque, so its fields are copied out before pop_front destroys the element.
    const Unreachable& u = itsUnreachables.front();
    destination = u.destination;
    sourcePort = u.sourcePort;
    destinationPort = u.destinationPort;
    itsUnreachables.pop_front();
    return TRUE;
}

Boolean ICMPSocketX::ReadUnreachable(const unsigned char* ip, SInt32 n, UInt32& destination, UInt16& sourcePort,
                                     UInt16& destinationPort) {
    if (n < SInt32(kMinIPHeaderLength)) return FALSE;
    // The low four bits count 32-bit words: 0x45 gives 5, thus 20 bytes.
    UInt32 headerLen = 4 * (ip[0] & 0x0F);
    if (headerLen < kMinIPHeaderLength || ip[9] != kProtocolICMP) return FALSE;
    // At least 8 ICMP bytes remain after this, so quotedLen below cannot wrap under zero.
    if (headerLen + kICMPHeaderLength > UInt32(n)) return FALSE;
    const unsigned char* icmp = ip + headerLen;
    UInt32 icmpLen = UInt32(n) - headerLen;
    if (icmp[0] != kDestinationUnreachable || icmp[1] == kFragmentationNeeded) return FALSE;
    if (ChecksumIP(icmp, icmpLen, 0) != 0) return FALSE;
    // The quoted datagram: its IPv4 header and the first 8 bytes after it.
    const unsigned char* quoted = icmp + kICMPHeaderLength;
    UInt32 quotedLen = icmpLen - kICMPHeaderLength;
    if (quotedLen < kMinIPHeaderLength || (quoted[0] >> 4) != 4) return FALSE;
    UInt32 quotedHeaderLen = 4 * (quoted[0] & 0x0F);
    if (quotedHeaderLen < kMinIPHeaderLength || quotedHeaderLen + kUDPHeaderLength > quotedLen) return FALSE;
    if (quoted[9] != kProtocolUDP) return FALSE;
    // This is where the UDP datagram was going, not who sent the ICMP message, which may be a
    // router on the way. The outputs are written only now, after the last check.
    destination = GetBE32(quoted + 16);
    sourcePort = GetBE16(quoted + quotedHeaderLen);
    destinationPort = GetBE16(quoted + quotedHeaderLen + 2);
    return TRUE;
}

Boolean ICMPSocketX::ReadReply(const unsigned char* ip, SInt32 n, const XTimeStamp& received, UInt32 requestLen,
                               SInt32 tag, UInt16& id, UInt32& rttMilliseconds) {
    const unsigned char* icmp = CheckReply(ip, n, requestLen, tag);
    if (icmp == nullptr) return FALSE;
    XTimeStamp sent;
    sent.seconds = GetBE32(icmp + 16);
    sent.microseconds = GetBE32(icmp + 20);
    // Without the kernel's stamp the difference to 0/0 would be nonsense;
    // the time of reading is the next best thing.
    XTimeStamp when = received;
    if (!when.IsValid()) when.SetCurrentTime();
    rttMilliseconds = when.MicrosecondsSince(sent) / 1000;
    id = GetBE16(icmp + 4);
    return TRUE;
}

const unsigned char* ICMPSocketX::CheckReply(const unsigned char* ip, SInt32 n, UInt32 requestLen, SInt32 tag) {
    XAssert(requestLen >= kICMPHeaderLength + kMinICMPDataLen);
    // Shorter than an IP header and the 8 bytes of an ICMP header: not an
    // echo reply at all.
    if (n <= 27) return nullptr;
    UInt32 headerLen = 4 * (ip[0] & 0x0F);
    // A length field below 5 is read as 20 bytes here, whereas ReadUnreachable refuses it.
    if (headerLen < kMinIPHeaderLength) headerLen = kMinIPHeaderLength;
    if (headerLen + kICMPHeaderLength > UInt32(n)) return nullptr;
    if (ip[9] != kProtocolICMP) return nullptr;
    const unsigned char* icmp = ip + headerLen;
    UInt32 icmpLen = UInt32(n) - headerLen;
    // The raw socket sees every ICMP message of the host: anything but an
    // echo reply is no concern of ours, and says nothing.
    if (icmp[0] != kEchoReply || icmp[1] != 0) return nullptr;
    if (ChecksumIP(icmp, icmpLen, 0) != 0) {
        gDebug->Printf("ICMPSocketX::Receive - bad icmp checksum\r");
        return nullptr;
    }
    // The equality also guards the reads that follow: requestLen is at least 24, so marker, tag
    // and the send time ReadReply takes from bytes 16 to 23 are present.
    if (icmpLen != requestLen) {
        gDebug->Printf("ICMPSocketX::Receive - wrong length\r");
        return nullptr;
    }
    if (std::memcmp(icmp + 8, kMarker, 4) != 0) {
        gDebug->LogOnly("ICMPSocketX::Receive - not my data (1)\r");
        return nullptr;
    }
    if (GetBE32(icmp + 12) != UInt32(tag)) {
        gDebug->LogOnly("ICMPSocketX::Receive - not my data (2)\r");
        return nullptr;
    }
    return icmp;
}
