// NBP lookup packets: the requests the name-resolution tasks send and the
// replies they read, on the shared AppleTalk DDP socket.
//
// Packet (big-endian): byte 0 the function (1 BrRq, 2 LkUp, 3 lookup
// reply) in the high nibble and the tuple count in the low one; byte 1 the
// NBP ID; then the tuples: network (2 bytes), node, socket, enumerator, and
// object, type and zone as length-prefixed strings.
//
// A reply buffer collects the accepted tuples of replies: for each its
// packed address (network << 16 | node << 8 | socket) and enumerator, and
// its object and type in a names area. Its capacity is what a buffer of the
// given total size holds: `limit` entries of 6 bytes, 16 bytes of its own
// fields, and the rest for names. Reading a reply never reads outside the
// given length and never writes outside the buffer; a malformed reply is
// refused (false) and leaves the buffer as it was before the faulty tuple.
#pragma once

#include "SNBPUtil.h"
#include "XTypes.h"

class CSocket;

enum : UInt8 { kNBPBrRq = 1, kNBPLkUp = 2, kNBPLkUpReply = 3 };
enum : UInt8 { kNBPSocket = 2, kNBPDDPType = 2 };

struct NbpBuffer {
    enum : SInt32 { kMaxEntries = 8, kMaxSize = 1024, kOwnFields = 16, kEntrySize = 6 };
    struct Entry {
        UInt32 address;
        UInt8 enumerator;
    };
    SInt16 count = 0;
    // While reading: the most tuples to accept (0 once reached). After
    // NBPResetBuffer: the index of the next tuple to extract.
    SInt16 limit = 0;
    SInt32 namesSize = 0;   // bytes of the names area
    SInt32 namesCursor = 0; // where the next name is written or read
    SInt32 space = 0;       // bytes left in the names area
    Entry entries[kMaxEntries];
    unsigned char names[kMaxSize];
};

// Sets the DDP socket used for sending (none: nothing can be sent).
void NBPSetSocket(CSocket* socket);
CSocket* NBPGetSocket();
// Builds one request with one tuple carrying the sender's own network,
// node and socket, enumerator 0 and the entity; returns its length (10 plus
// the lengths of the three names). `packet` holds at least 106 bytes.
SInt32 NBPBuildPkt(UInt8 function, const NBPEntityName* entity, UInt8 id, UInt16 ownNetwork, UInt8 ownNode,
                   UInt8 ownSocket, unsigned char* packet);
// Sends one request from the NBP socket to socket 2 of the destination
// node with DDP type 2; asserts "cSock != NULL". The sender's own network
// and node come from the network services (their error is thrown), the
// socket is the NBP socket's.
void NBPSendPkt(UInt8 function, UInt32 destination, const NBPEntityName* entity, UInt8 id);
// Empties a buffer of `size` bytes (at most kMaxSize) taking `limit`
// entries (at most kMaxEntries).
void NBPInitBuffer(NbpBuffer* buffer, SInt32 size, SInt16 limit);
// Adds the tuples of a lookup reply with this ID; an empty zone or "*"
// accepts every zone. False for another function or ID, or a malformed
// tuple.
Boolean NBPReadPkt(const unsigned char* packet, SInt32 length, NbpBuffer* buffer, UInt8 id,
                   const unsigned char* zone);
void NBPResetBuffer(NbpBuffer* buffer);
// The next accepted tuple; false when all are taken.
Boolean NBPExtractNext(NbpBuffer* buffer, UInt32* address, unsigned char* object, unsigned char* type);
// Equal when either zone is empty or "*"; otherwise compared without
// regard to case.
Boolean EqualZoneName(const unsigned char* a, const unsigned char* b);
