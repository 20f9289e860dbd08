// The echo requests the program sends and how it knows the replies.
//
// ICMPSocket is the plain interface behind CICMPSocket; ICMPSocketX is its
// one implementation, over a raw socket from the privileged helper
// (XSocketICMP). The echo request, all values big-endian:
//
//     0   type 8, code 0
//     2   Internet checksum of the whole request
//     4   identifier (the caller's: 0 for network discovery, else the
//         device's request identifier)
//     6   sequence number, one more per request (1 for the first one of a
//         new request buffer)
//     8   marker "tQ!r"
//     12  this socket's tag (random, fixed for its life)
//     16  send time: seconds and microseconds since 1970, 32 bits each
//     24  the echo data from its byte 16 on
//
// A reply is ours only when it is an intact echo reply exactly as long as
// our request and carries our marker and tag; the round-trip time is the
// kernel's receive time less the send time that came back inside it, so
// no state is kept per request and the main loop's delay never counts.
// Replies to other programs (ping, another instance) are refused.
//
// The raw socket also sees the ICMP destination-unreachable messages that
// answer UDP datagrams of this host (a second source beside the UDP
// sockets' error queues): each intact one (checksum, quoted IPv4 header
// and UDP ports all present; "fragmentation needed" is not unreachability)
// is kept, at most 16 at a time, until TakeUnreachable hands it on.
#pragma once

#include <deque>

#include "XTypes.h"

class XReadiness;
class XSocketICMP;

// The Internet checksum (RFC 1071) of `len` bytes added to `sum`: 0 over
// a message that carries its own correct checksum.
UInt16 ChecksumIP(const void* data, UInt32 len, UInt32 sum);

class ICMPSocket {
public:
    virtual ~ICMPSocket() = default;
    // An error left by construction; 0 for none.
    virtual SInt32 GetError() const = 0;
    // True when the request was sent.
    virtual Boolean Send(UInt32 addr, UInt16 id) = 0;
    // True when a reply to this socket was read, with its sender, echo
    // identifier and round-trip time in milliseconds.
    virtual Boolean Receive(UInt32& addr, UInt16& id, UInt32& rttMilliseconds) = 0;
    // The echo data of the following requests; 0 or an error code.
    virtual SInt32 SetEchoData(const void* data, UInt32 len) = 0;
    // True, oldest first, for a destination-unreachable message read so
    // far: the UDP datagram's destination address and its two ports.
    virtual Boolean TakeUnreachable(UInt32&, UInt16&, UInt16&) { return FALSE; }
    // Reports read and not yet taken.
    virtual Boolean HasHeldReports() const { return FALSE; }
    // What becomes readable when a message arrives; -1 when there is none
    // to wait on.
    virtual int GetDescriptor() const { return -1; }
    // Where the main loop's wait leaves what it saw on that descriptor;
    // NULL when the socket is read whatever the wait saw.
    virtual XReadiness* GetReadiness() { return nullptr; }
};

class ICMPSocketX : public ICMPSocket {
public:
    enum : UInt32 {
        kMinICMPDataLen = 16,
        kICMPHeaderLength = 8,
        kInitialRequestLength = 72,
        // The whole IP datagram read: an ICMP error quotes at most enough
        // of the datagram it answers to fill 576 bytes (longer echo replies
        // are refused for their length anyway).
        kResponseLength = 576,
        kMaxUnreachables = 16,
        // Messages of others one Receive reads past before it gives up for
        // this turn: a raw socket sees every ICMP message of the host, and
        // letting each foreign one end the turn would let them crowd our
        // replies out of the kernel's queue.
        kMaxForeignPerReceive = 76
    };

    // Opens the raw socket at once; its error is raised and nothing is
    // kept. -108 when memory is short.
    ICMPSocketX();
    ~ICMPSocketX() override;
    ICMPSocketX(const ICMPSocketX&) = delete;
    ICMPSocketX& operator=(const ICMPSocketX&) = delete;

    SInt32 GetError() const override { return 0; }
    Boolean Send(UInt32 addr, UInt16 id) override;
    Boolean Receive(UInt32& addr, UInt16& id, UInt32& rttMilliseconds) override;
    // Asserts "len >= kMinICMPDataLen": the first 16 bytes are replaced by
    // marker, tag and send time. -108 when a new buffer cannot be had.
    SInt32 SetEchoData(const void* data, UInt32 len) override;
    Boolean TakeUnreachable(UInt32& destination, UInt16& sourcePort, UInt16& destinationPort) override;
    Boolean HasHeldReports() const override { return !itsUnreachables.empty(); }
    int GetDescriptor() const override;
    XReadiness* GetReadiness() override;

    SInt32 GetTag() const { return itsTag; }
    UInt32 GetRequestLength() const { return itsRequestLen; }
    const unsigned char* GetRequest() const { return itsRequestBuf; }

    // Whether the IP datagram of `n` bytes is a reply to the request of
    // `requestLen` bytes that carried `tag`; if so its identifier and the
    // round-trip time to `received` (now when 0/0). Anything but an echo
    // reply is refused silently; a bad checksum, a wrong length or another
    // marker or tag with a debug line.
    static Boolean ReadReply(const unsigned char* datagram, SInt32 n, const struct XTimeStamp& received,
                             UInt32 requestLen, SInt32 tag, UInt16& id, UInt32& rttMilliseconds);
    // Completes an echo request of `len` bytes whose send time (bytes 16
    // to 23) and echo data are in place: type, code, identifier, the next
    // sequence number, marker, tag and checksum.
    static void SealRequest(unsigned char* request, UInt32 len, UInt16 id, SInt32 tag);
    // The checks of ReadReply alone: the ICMP message of an intact reply
    // to our request (the send time inside is the caller's to read), or
    // NULL, with the same debug lines.
    static const unsigned char* CheckReply(const unsigned char* datagram, SInt32 n, UInt32 requestLen, SInt32 tag);
    // Whether the IP datagram of `n` bytes is an intact ICMP
    // destination-unreachable message about a UDP datagram; if so that
    // datagram's destination and ports. Silent: the raw socket sees every
    // ICMP message of the host.
    static Boolean ReadUnreachable(const unsigned char* datagram, SInt32 n, UInt32& destination,
                                   UInt16& sourcePort, UInt16& destinationPort);

private:

    XSocketICMP* itsICMP = nullptr;
    unsigned char* itsRequestBuf = nullptr;
    UInt32 itsRequestLen = 0;
    unsigned char* itsResponseBuf = nullptr;
    UInt32 itsResponseLen = 0;
    SInt32 itsTag = 0;
    struct Unreachable {
        UInt32 destination;
        UInt16 sourcePort;
        UInt16 destinationPort;
    };
    std::deque<Unreachable> itsUnreachables;
};
