// libFuzzer entry point for the recognition of ICMP echo replies and
// their handling by a ping device.
//
// The first four input bytes are the socket's tag, the next one picks the
// request length (24 to 279 bytes), the next two the shared identifier
// counter before the device's cycle and the next one the cycle's re-sends
// (low four bits) and debug flag 4 (bit 4); the rest is the IP datagram as
// a raw socket would read it. A finding is any sanitizer report, an
// assertion, or a datagram taken as a reply although a plain reading of
// the rules refuses it: an IP header of at least 20 bytes inside the
// datagram, protocol 1, an echo reply (type 0, code 0) of exactly the
// request's length whose checksum sums to 0, the marker "tQ!r" and the
// tag; the identifier and round-trip time must be the ones it carries.
// A reply taken goes to the ping device, which must take it exactly when
// its identifier is of the present cycle (all but the low four of its 16
// bits equal) and then keep its 'Ping' record as a plain model of it says.
//
// The same datagram also goes to the reader of destination-unreachable
// messages, which must read it exactly when the plain reading does: an IP
// header of at least 20 bytes, protocol 1, an ICMP message of type 3 (any
// code but 4) whose checksum sums to 0, quoting an IPv4 header of at least
// 20 bytes with protocol 17 and the 8 bytes after it; destination address
// and ports must be the quoted ones.
//
// Seeds in corpus/ICMPSocketX_fuzz: a reply, one behind IP options and one
// with a bad checksum, each ours for its tag and of the device's cycle,
// and a port unreachable about a datagram to port 161.
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>

#include "CNodeList.h"
#include "CPingRouter.h"
#include "CPingTimeInfo.h"
#include "CSocket.h"
#include "FuzzSupport.h"
#include "ICMPSocket.h"
#include "SKNodeAddr.h"
#include "XApplicationFlags.h"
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

UInt16 BE16(const uint8_t* p) { return UInt16((p[0] << 8) | p[1]); }

// What the rules say about an unreachable message, written out plainly.
bool IsUnreachable(const uint8_t* d, size_t n, UInt32& to, UInt16& from, UInt16& port) {
    if (n < 20 || (d[0] & 0x0F) < 5 || d[9] != 1) return false;
    size_t ip = size_t(d[0] & 0x0F) * 4;
    if (ip + 8 > n) return false;
    const uint8_t* m = d + ip;
    size_t len = n - ip;
    if (m[0] != 3 || m[1] == 4) return false;
    UInt32 sum = 0;
    for (size_t i = 0; i < len; i += 2) sum += (UInt32(m[i]) << 8) | (i + 1 < len ? m[i + 1] : 0);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    if (sum != 0xFFFF) return false;
    const uint8_t* q = m + 8;
    size_t qlen = len - 8;
    if (qlen < 20 || (q[0] >> 4) != 4 || (q[0] & 0x0F) < 5) return false;
    size_t qip = size_t(q[0] & 0x0F) * 4;
    if (qip + 8 > qlen || q[9] != 17) return false;
    to = BE32(q + 16);
    from = BE16(q + qip);
    port = BE16(q + qip + 2);
    return true;
}

// The shared ICMP socket as it holds a reply after Receive.
class HeldReply : public CSocket {
public:
    void IHeldReply() { ISocket(1, kIPICMPSocket); }
    void Hold(UInt16 id, UInt32 rtt) {
        itsPktType = id;
        itsRTT = SInt32(rtt);
        itsPktLen = 0;
    }

protected:
    ~HeldReply() override = default;
};

// One ping device on a bare node list, kept for the whole run. Its address
// is of a transport the probe sends nothing to, so cycles run without a
// socket.
struct Device {
    CNodeList* list = nullptr;
    CPingRouter* device = nullptr;
    HeldReply* sock = nullptr;
    Device() {
        list = New<CNodeList>(&CNodeList::INodeList, nullptr);
        device = static_cast<CPingRouter*>(CPingRouter::Alloc());
        device->IRouter(list, RProbeTypeID(3));
        SKNodeAddr addr;
        addr->SetNodeAddr(kCampusTransport, 7);
        device->SetAddress(addr);
        sock = New<HeldReply>(&HeldReply::IHeldReply);
    }
};

// A reply the socket took, handed to the device, against the model.
void HandOn(UInt16 counter, UInt8 mode, UInt16 id, UInt32 rtt) {
    static Device d;
    RPacketHistory::cUniqueID = counter;
    SInt16 resends = SInt16(mode & 0x0F);
    for (SInt16 retry = 0; retry <= resends; retry++) d.device->Send(retry, 16);
    UInt32 current = d.device->GetPacketHistory().GetCurrentID();
    if (current == 0 || UInt16(current - resends) == 0) Finding("a cycle took echo identifier 0");
    bool ours = (id >> 4) == ((current & 0xFFFF) >> 4);
    if (bool(d.device->AcceptPacketID(id)) != ours) Finding("routing by identifier disagrees");

    CPingTimeInfo* record = dynamic_cast<CPingTimeInfo*>(d.device->GetNetAttribute(CPingTimeInfo::kKey));
    bool had = record != nullptr;
    UInt32 last = had ? record->GetRTT() : 0, dups = had ? record->GetDupCount() : 0;
    UInt32 min = had ? record->GetMinRTT() : 0, max = had ? record->GetMaxRTT() : 0;
    bool timed = had && record->GetTimeUpdated().IsValid();
    static UInt16 lastID = 0;  // of the record, 0 while it has none

    gDebugFlags = (mode & 0x10) ? 4 : 0;
    d.sock->Hold(id, rtt);
    bool taken = d.device->ParsePacket(d.sock);
    gDebugFlags = 0;
    if (taken != ours) Finding(taken ? "a reply of another cycle was taken" : "a reply of the cycle was refused");
    record = dynamic_cast<CPingTimeInfo*>(d.device->GetNetAttribute(CPingTimeInfo::kKey));
    if (!taken) {
        if (bool(record) != had) Finding("a refused reply made a record");
        if (had && (record->GetRTT() != last || record->GetDupCount() != dups)) Finding("a refused reply counted");
        return;
    }
    if (!record) Finding("no 'Ping' record");
    if (had && id == lastID) {
        if (record->GetDupCount() != UInt16(dups + 1) || record->GetRTT() != last) Finding("duplicate");
    } else {
        UInt32 wantMin = timed ? std::min(min, rtt) : rtt, wantMax = timed ? std::max(max, rtt) : rtt;
        if (record->GetDupCount() != 0 || record->GetRTT() != rtt || record->GetMinRTT() != wantMin ||
            record->GetMaxRTT() != wantMax)
            Finding("round-trip record");
        lastID = id;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("ICMPSocketX_fuzz", true);
    if (size < 8) return 0;
    const UInt32 tag = BE32(data);
    const UInt32 requestLen = 24 + data[4];
    const UInt16 counter = UInt16((data[5] << 8) | data[6]);
    const UInt8 mode = data[7];
    data += 8;
    size -= 8;
    UInt32 to = 0, wantTo = 0;
    UInt16 from = 0, port = 0, wantFrom = 0, wantPort = 0;
    bool read = ICMPSocketX::ReadUnreachable(data, SInt32(size), to, from, port);
    if (read != IsUnreachable(data, size, wantTo, wantFrom, wantPort))
        Finding(read ? "a datagram the rules refuse was read as unreachable" : "an unreachable message was refused");
    if (read && (to != wantTo || from != wantFrom || port != wantPort)) Finding("unreachable destination or ports");
    // The socket's receive buffer holds 576 bytes; a longer datagram never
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
        HandOn(counter, mode, id, rtt);
    }
    return 0;
}
