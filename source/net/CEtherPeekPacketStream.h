// Writes UDP datagrams into a packet capture file of the EtherPeek format,
// version 7, so that a protocol analyser (tshark, Wireshark) can show what
// the program sent and received.
//
// Each datagram is wrapped in made-up Ethernet ("PHONY!" to, "PHONY?"
// from), IPv4 (time to live 1, no checksum) and UDP (no checksum) headers;
// frames are padded to the Ethernet minimum of 64 bytes with their 4-byte
// check sequence (zeros), and every record starts at an even position. The
// 50-byte file header in front counts the packets and gives the times of
// the first and the last one. Times are seconds, and packet stamps
// microseconds, since 1 January 1904; the stamps are the wall clock at the
// first packet plus the monotonic microsecond counter since then.
//
//     CEtherPeekPacketStream* peek = New<CEtherPeekPacketStream>(
//         &CEtherPeekPacketStream::IEtherPeekPacketStream, file);
//     peek->PutFileHeader();            // reserves the header
//     peek->PutUDPPkt(src, dst, sport, dport, data, len);  // each datagram
//     peek->UpdateFileHeader();         // length, count and times right
//
// The stream must report its size and position and move within itself (a
// file stream); it is not owned: disposing the writer leaves it and what
// was written alone. Errors of the stream pass through; a datagram whose
// frame length would not fit the record's 16 bits (more than 65489 bytes)
// is refused with -50 and nothing is written. Main thread only.
#pragma once

#include "CObject.h"

class CStream;

class CEtherPeekPacketStream : public CObject {
public:
    enum : SInt32 {
        kFileHeaderSize = 50,
        kRecordHeaderSize = 16,
        kMinFrameLength = 64,
        // Ethernet, IPv4 and UDP headers and the check sequence.
        kFrameOverhead = 14 + 20 + 8 + 4,
        // The most whose frame length still fits the record's 16 bits.
        kMaxDatagramLength = 65535 - kFrameOverhead
    };
    // 1 January 1970 in seconds since 1 January 1904.
    static constexpr UInt32 kSeconds1904To1970 = 2082844800u;

    // Asserts "stream". Writes nothing.
    void IEtherPeekPacketStream(CStream* stream);

    // The 50-byte header at the stream's current position; the file length
    // is the stream's size before it is written.
    void PutFileHeader();
    // Rewrites the header at position 0 and goes back to where it was.
    void UpdateFileHeader();
    // Appends one packet record at the stream's current position.
    void PutUDPPkt(UInt32 sourceAddr, UInt32 destAddr, UInt16 sourcePort, UInt16 destPort, const void* data,
                   SInt32 len);

    UInt32 GetPacketCount() const { return itsPacketCount; }
    UInt32 GetFirstPacketTime() const { return itsFirstPacketTime; }
    UInt32 GetLastPacketTime() const { return itsLastPacketTime; }

    // Now, in seconds since 1 January 1904.
    static UInt32 Now1904();

protected:
    ~CEtherPeekPacketStream() override = default;

private:
    CStream* itsStream = nullptr;
    UInt32 itsPacketCount = 0;
    UInt32 itsFirstPacketTime = 0;
    UInt32 itsLastPacketTime = 0;
    UInt64 itsTimeBase = 0;
    UInt64 itsStartCount = 0;
};
