#include "CEtherPeekPacketStream.h"

#include <cstring>
#include <vector>

#include "CStream.h"
#include "XByteOrder.h"
#include "XDateTime.h"

namespace {
constexpr UInt8 kVersion = 7;
constexpr UInt16 kEtherTypeIPv4 = 0x0800;
constexpr UInt8 kProtocolUDP = 17;
}  // namespace

void CEtherPeekPacketStream::IEtherPeekPacketStream(CStream* stream) {
    XAssertText(stream != nullptr, "stream");
    itsStream = stream;
    itsPacketCount = 0;
    itsFirstPacketTime = 0;
    itsLastPacketTime = 0;
    itsTimeBase = 0;
    itsStartCount = 0;
}

UInt32 CEtherPeekPacketStream::Now1904() { return XDateTime::GetUnixDateTime() + kSeconds1904To1970; }

void CEtherPeekPacketStream::PutFileHeader() {
    unsigned char h[kFileHeaderSize] = {};
    h[0] = kVersion;
    h[1] = 0;  // status
    PutBE32(h + 2, UInt32(itsStream->Size()));
    PutBE32(h + 6, itsPacketCount);
    PutBE32(h + 10, Now1904());
    PutBE32(h + 14, itsFirstPacketTime);
    PutBE32(h + 18, itsLastPacketTime);
    // Media type, physical medium, application version, link speed and the
    // reserved bytes stay 0: Ethernet, native.
    itsStream->Put(h, kFileHeaderSize);
}

void CEtherPeekPacketStream::UpdateFileHeader() {
    const SInt32 where = itsStream->Position();
    itsStream->MoveTo(0);
    PutFileHeader();
    itsStream->MoveTo(where);
}

void CEtherPeekPacketStream::PutUDPPkt(UInt32 sourceAddr, UInt32 destAddr, UInt16 sourcePort, UInt16 destPort,
                                       const void* data, SInt32 len) {
    // Lengths beyond what the 16-bit IP and UDP fields can say would write
    // a record that misstates its own size.
    if (len < 0 || len > kMaxDatagramLength || (len > 0 && data == nullptr)) XThrow(kErrParam);

    UInt64 stamp;
    const UInt64 counter = RMicroseconds::GetCurrentMicroseconds();
    const Boolean first = itsTimeBase == 0 && itsStartCount == 0;
    if (first) {
        itsTimeBase = UInt64(Now1904()) * 1000000u;
        itsStartCount = counter;
        stamp = itsTimeBase;
    } else {
        stamp = itsTimeBase + (counter - itsStartCount);
    }

    SInt32 frameLength = len + kFrameOverhead;
    if (frameLength < kMinFrameLength) frameLength = kMinFrameLength;
    // The record, zeroed so that padding and check sequence are zeros.
    std::vector<unsigned char> r(size_t(kRecordHeaderSize + frameLength), 0);
    unsigned char* p = r.data();
    PutBE16(p + 0, 0);  // protocol number
    PutBE16(p + 2, UInt16(frameLength));
    PutBE16(p + 4, 0);  // slice length: the whole frame is stored
    p[6] = 0;           // flags
    p[7] = 0;           // status
    PutBE32(p + 8, UInt32(stamp >> 32));
    PutBE32(p + 12, UInt32(stamp));
    std::memcpy(p + 16, "PHONY!", 6);
    std::memcpy(p + 22, "PHONY?", 6);
    PutBE16(p + 28, kEtherTypeIPv4);
    p[30] = 0x45;
    p[31] = 0;
    PutBE16(p + 32, UInt16(len + 28));
    PutBE16(p + 34, 0);
    PutBE16(p + 36, 0);
    p[38] = 1;  // time to live
    p[39] = kProtocolUDP;
    PutBE16(p + 40, 0);
    PutBE32(p + 42, sourceAddr);
    PutBE32(p + 46, destAddr);
    PutBE16(p + 50, sourcePort);
    PutBE16(p + 52, destPort);
    PutBE16(p + 54, UInt16(len + 8));
    PutBE16(p + 56, 0);
    if (len > 0) std::memcpy(p + 58, data, size_t(len));
    itsStream->Put(p, SInt32(r.size()));
    if (itsStream->Position() & 1) itsStream->PutChar(0);

    const UInt32 now = Now1904();
    if (first) itsFirstPacketTime = now;
    ++itsPacketCount;
    itsLastPacketTime = now;
}
