/*
 * Builds and sends AppleTalk name binding packets and gathers the names from replies in an
 * NbpBuffer. NBPInitBuffer prepares the buffer, NBPReadPkt adds to it packet by packet, and
 * NBPResetBuffer turns it over to NBPExtractNext. At that turn limit changes from capacity to
 * index of the next entry, and namesCursor from write to read position. NBPSendPkt needs a socket
 * set by NBPSetSocket first.
 */
#include "NBPUtil.h"

#include <cstring>

#include "CNetworkServices.h"
#include "CSocket.h"
#include "UAppleTalkCharCodes.h"
#include "UString.h"
#include "XByteOrder.h"
#include "XPlatform.h"

namespace {

CSocket* cSock = nullptr;
// Duplicate filtering can be switched off; nothing does so.
Boolean cLaxTest = FALSE;

Boolean IsAnyZone(const unsigned char* zone) { return zone[0] == 0 || (zone[0] == 1 && zone[1] == '*'); }

}  // namespace

void NBPSetSocket(CSocket* socket) { cSock = socket; }

CSocket* NBPGetSocket() { return cSock; }

// The first byte holds the function above a tuple count of 1, so function 2 gives 0x21. The
// caller's buffer must take 7 bytes plus three fields of up to 33, 106 in all.
SInt32 NBPBuildPkt(UInt8 function, const NBPEntityName* entity, UInt8 id, UInt16 ownNetwork, UInt8 ownNode,
                   UInt8 ownSocket, unsigned char* packet) {
    packet[0] = UInt8(function << 4 | 1);
    packet[1] = id;
    PutBE16(packet + 2, ownNetwork);
    packet[4] = ownNode;
    packet[5] = ownSocket;
    packet[6] = 0;
    SInt32 length = 7;
    for (const unsigned char* field : {entity->objStr, entity->typeStr, entity->zoneStr}) {
        // Fields hold at most 32 characters; a longer length byte would be
        // a programming error, so it is cut rather than trusted.
        UInt8 n = field[0] > SNBPUtil::kMaxNBPField ? UInt8(SNBPUtil::kMaxNBPField) : field[0];
        packet[length++] = n;
        std::memcpy(packet + length, field + 1, n);
        length += n;
    }
    return length;
}

void NBPSendPkt(UInt8 function, UInt32 destination, const NBPEntityName* entity, UInt8 id) {
    XAssertText(cSock != NULL, "cSock != NULL");
    UInt16 network, routerNetwork;
    UInt8 node, routerNode;
    XThrowIfError(CNetworkServices::GetAppleTalkAddress(&network, &node, &routerNetwork, &routerNode));
    unsigned char packet[128];
    SInt32 length = NBPBuildPkt(function, entity, id, network, node, UInt8(cSock->GetSocketPortNum()), packet);
    // The low byte of the destination is its socket number; it is replaced, so the packet reaches
    // the name socket of that node whatever the caller left there.
    cSock->Send((destination & 0xFFFFFF00) | kNBPSocket, packet, UInt16(length), kNBPDDPType);
}

void NBPInitBuffer(NbpBuffer* buffer, SInt32 size, SInt16 limit) {
    XAssert(limit >= 0 && limit <= NbpBuffer::kMaxEntries);
    XAssert(size <= NbpBuffer::kMaxSize);
    // The names area gets what the fixed fields and the entry table leave of size.
    SInt32 namesSize = size - NbpBuffer::kOwnFields - limit * NbpBuffer::kEntrySize;
    XAssert(namesSize >= 0);
    buffer->count = 0;
    buffer->limit = limit;
    buffer->namesSize = namesSize;
    buffer->namesCursor = 0;
    buffer->space = namesSize;
}

// A wildcard on either side matches; otherwise bytes are equal when the map gives them the same
// code.
Boolean EqualZoneName(const unsigned char* a, const unsigned char* b) {
    if (IsAnyZone(a) || IsAnyZone(b)) return TRUE;
    if (a[0] != b[0]) return FALSE;
    const auto& map = UAppleTalkCharCodes::cAppleTalkCharCodes;
    for (SInt32 i = 1; i <= a[0]; ++i)
        if (map[a[i]] != map[b[i]]) return FALSE;
    return TRUE;
}

Boolean NBPReadPkt(const unsigned char* packet, SInt32 length, NbpBuffer* buffer, UInt8 id,
                   const unsigned char* zone) {
    if (length < 2) return FALSE;
    UInt16 head = GetBE16(packet);
    // Function 3 with whatever tuple count passes, provided the id is the one asked for.
    if (head < 0x3000 || head > 0x3FFF || packet[1] != id) return FALSE;
    Boolean anyZone = IsAnyZone(zone);
    SInt32 tuples = packet[0] & 0x0F;
    SInt32 at = 2;
    for (SInt32 t = 0; t < tuples; ++t) {
        if (at > length) return FALSE;
        if (buffer->count >= buffer->limit) {
            // A limit of 0 marks the buffer full: later calls add nothing, as count can no longer
            // be below it.
            buffer->limit = 0;
            return TRUE;
        }
        // A tuple is 5 bytes and three names; each piece is checked against
        // the length before it is read.
        if (at + 5 > length) return FALSE;
        UInt32 address = GetBE32(packet + at);
        UInt8 enumerator = packet[at + 4];
        at += 5;
        const unsigned char* fields[3];
        for (const unsigned char*& f : fields) {
            // The length byte must itself lie inside the packet before it is used to check the
            // name.
            if (at >= length || at + 1 + packet[at] > length) return FALSE;
            f = packet + at;
            at += 1 + packet[at];
        }
        Boolean duplicate = FALSE;
        for (SInt32 i = 0; i < buffer->count && !cLaxTest; ++i)
            if (buffer->entries[i].address == address && buffer->entries[i].enumerator == enumerator) duplicate = TRUE;
        if (duplicate) continue;
        // Object and type into the names area.
        SInt32 need = 2 + fields[0][0] + fields[1][0];
        if (fields[0][0] > SNBPUtil::kMaxNBPField || fields[1][0] > SNBPUtil::kMaxNBPField || need > buffer->space)
            return FALSE;
        if (!anyZone && !EqualZoneName(fields[2], zone)) continue;  // dropped with its names
        unsigned char* out = buffer->names + buffer->namesCursor;
        // Names are packed in entry order without offsets, so names and entry must be added
        // together or NBPExtractNext would pair them wrongly.
        std::memcpy(out, fields[0], size_t(fields[0][0]) + 1);
        std::memcpy(out + 1 + fields[0][0], fields[1], size_t(fields[1][0]) + 1);
        buffer->namesCursor += need;
        buffer->space -= need;
        buffer->entries[buffer->count].address = address;
        buffer->entries[buffer->count].enumerator = enumerator;
        ++buffer->count;
    }
    if (buffer->count >= buffer->limit) buffer->limit = 0;
    return TRUE;
}

// Calling this again restarts the reading; filling anew takes NBPInitBuffer.
void NBPResetBuffer(NbpBuffer* buffer) {
    buffer->namesCursor = 0;
    buffer->limit = 0;
}

Boolean NBPExtractNext(NbpBuffer* buffer, UInt32* address, unsigned char* object, unsigned char* type) {
    // Before NBPResetBuffer a part-filled buffer has limit above count and so yields nothing.
    if (buffer->limit >= buffer->count) return FALSE;
    *address = buffer->entries[buffer->limit].address;
    const unsigned char* p = buffer->names + buffer->namesCursor;
    UString::CopyPString(p, object);
    p += 1 + p[0];
    UString::CopyPString(p, type);
    buffer->namesCursor += 2 + object[0] + type[0];
    ++buffer->limit;
    return TRUE;
}
