/*
 * Converts AppleTalk entity names to and from text and asks the network for the address behind a
 * name. Parsing first swaps escaped characters for marker bytes, so that the search for separators
 * sees only real ones, and CopyField turns the markers back; AppendEscaped adds the backslashes
 * again on the way out. SNBPSpecifyLookup parses the text and hands the entity to SNBPLookupName,
 * which broadcasts one request on a socket of its own and polls until a usable reply or the
 * deadline. The counter cLookupID gives successive requests different IDs.
 */
#include "SNBPUtil.h"

#include <poll.h>

#include <cstring>

#include "CNodeAddr.h"
#include "NBPUtil.h"
#include "UString.h"
#include "XDateTime.h"
#include "XPlatform.h"
#include "XSocketDDP.h"

namespace {

// Markers that stand for escaped characters while the text is split.
constexpr unsigned char kMarkBackslash = 0;
constexpr unsigned char kMarkColon = 1;
constexpr unsigned char kMarkAt = 2;

// Expects a length the caller has already held to 32, so prefix and characters fit the 34-byte
// fields of NBPEntityName.
void CopyField(const unsigned char* from, SInt32 length, unsigned char* field) {
    field[0] = UInt8(length);
    for (SInt32 i = 0; i < length; ++i) {
        unsigned char c = from[i];
        if (c == kMarkBackslash)
            c = '\\';
        else if (c == kMarkColon)
            c = ':';
        else if (c == kMarkAt)
            c = '@';
        field[i + 1] = c;
    }
}

// An object A:B is written as A\:B, which SNBPStringToEntity reads back as A:B.
void AppendEscaped(unsigned char* text, const unsigned char* field) {
    for (SInt32 i = 1; i <= field[0]; ++i) {
        unsigned char c = field[i];
        if (c == ':' || c == '@' || c == '\\') UString::ConcatPChar(text, '\\');
        UString::ConcatPChar(text, c);
    }
}

}  // namespace

Boolean SNBPStringToEntity(const unsigned char* nbpName, NBPEntityName* ent) {
    XAssertText(nbpName != NULL, "nbpName != NULL");
    XAssertText(ent != NULL, "ent != NULL");
    unsigned char work[256];
    SInt32 length = 0;
    for (SInt32 i = 1; i <= nbpName[0]; ++i) {
        unsigned char c = nbpName[i];
        // The text may come from a user or a file: a byte the parser uses
        // as its own marker makes it no name, not an assertion.
        if (c <= kMarkAt) return FALSE;
        // A backslash that is the last character has nothing to escape and is kept as written.
        if (c == '\\' && i < nbpName[0]) {
            unsigned char next = nbpName[i + 1];
            if (next == ':' || next == '@' || next == '\\') {
                work[length++] = next == ':' ? kMarkColon : next == '@' ? kMarkAt : kMarkBackslash;
                ++i;
                continue;
            }
        }
        work[length++] = c;
    }
    // Both searches run backwards. For a:b:c@d@e the last '@' is at 7 and the last ':' before it
    // at 3, which gives object a:b, type c@d and zone e.
    SInt32 at = length - 1;
    while (at >= 0 && work[at] != '@') --at;
    if (at < 0) return FALSE;
    SInt32 colon = at - 1;
    while (colon >= 0 && work[colon] != ':') --colon;

    SInt32 objectLength = colon >= 0 ? colon : at;
    SInt32 typeLength = colon >= 0 ? at - colon - 1 : 1;
    SInt32 zoneLength = length - at - 1;
    if (objectLength > SNBPUtil::kMaxNBPField || typeLength > SNBPUtil::kMaxNBPField ||
        zoneLength > SNBPUtil::kMaxNBPField) {
        gDebug->Printf("SNBPConvertName error: obj, type or zone field too long!\r");
        return FALSE;
    }
    CopyField(work, objectLength, ent->objStr);
    if (colon >= 0)
        CopyField(work + colon + 1, typeLength, ent->typeStr);
    else
        UString::CopyPString("="_p, ent->typeStr);
    CopyField(work + at + 1, zoneLength, ent->zoneStr);
    return TRUE;
}

void SNBPObjTypeZoneToString(const unsigned char* object, const unsigned char* type, const unsigned char* zone,
                             unsigned char* text) {
    // Three escaped fields of 32 characters and two separators stay far
    // below 255 characters.
    text[0] = 0;
    AppendEscaped(text, object);
    UString::ConcatPChar(text, ':');
    AppendEscaped(text, type);
    UString::ConcatPChar(text, '@');
    AppendEscaped(text, zone);
}

void SNBPEntityToString(const NBPEntityName* ent, unsigned char* text) {
    SNBPObjTypeZoneToString(ent->objStr, ent->typeStr, ent->zoneStr, text);
}

// ---------------------------------------------------------------------------
// Looking a name up

namespace {

constexpr UInt32 kBroadcastNBP = 0x0000FF00 | kNBPSocket;  // network 0 (this one), node 255
constexpr SInt32 kLookupMilliseconds = 1000;
UInt8 cLookupID = 0;

}  // namespace

Boolean SNBPLookupName(NBPEntityName* ent, UInt32* address) {
    if (XSocketDDP::GetOverUDP() == 0) return FALSE;
    try {
        XSocketDDP socket;
        UInt32 local = socket.Open(0);
        // The ID is one byte and wraps from 255 to 0.
        UInt8 id = ++cLookupID;
        unsigned char packet[128];
        SInt32 length = NBPBuildPkt(kNBPLkUp, ent, id, UInt16(local >> 16), UInt8(local >> 8), UInt8(local), packet);
        socket.Send(kBroadcastNBP, kNBPDDPType, packet, UInt16(length));
        UInt64 deadline = XMonotonicNanoseconds() + UInt64(kLookupMilliseconds) * 1000000;
        for (;;) {
            UInt64 now = XMonotonicNanoseconds();
            if (now >= deadline) return FALSE;
            pollfd p{socket.GetSocketID(), POLLIN, 0};
            // The division rounds down, so one is added: with half a millisecond left, poll would
            // otherwise get 0 and the loop would spin. A timeout or an interrupted poll goes back
            // to the deadline test.
            if (poll(&p, 1, int((deadline - now) / 1000000) + 1) <= 0) continue;
            UInt32 from;
            UInt8 ddpType;
            unsigned char reply[XSocketDDP::kMaxDDPDataLength];
            XTimeStamp when;
            SInt32 n = socket.Receive(&from, &ddpType, reply, sizeof reply, &when);
            // Other traffic is passed over, and since the deadline is fixed it cannot lengthen the
            // wait.
            if (n < 0 || ddpType != kNBPDDPType) continue;
            // The reply buffer takes one tuple, of the zone asked for.
            NbpBuffer buffer;
            NBPInitBuffer(&buffer, 106, 1);
            if (!NBPReadPkt(reply, n, &buffer, id, ent->zoneStr) || buffer.count == 0) continue;
            NBPResetBuffer(&buffer);
            Str255 object, type;
            if (!NBPExtractNext(&buffer, address, object, type)) continue;
            // The entity is changed only once a reply has been accepted, and its zone stays as the
            // caller gave it.
            UString::CopyPString(object, ent->objStr);
            UString::CopyPString(type, ent->typeStr);
            return TRUE;
        }
    } catch (...) {
        // A socket that cannot be opened or used ends like a name nobody answers for, apart from
        // the log entry.
        XCatchLog();
        return FALSE;
    }
}

SInt16 SNBPSpecifyLookup(const unsigned char* name, UInt32* address) {
    NBPEntityName ent;
    if (!SNBPStringToEntity(name, &ent)) return kSpecifyNotNBPName;
    if (!SNBPLookupName(&ent, address)) return kSpecifyNBPNotFound;
    return kSpecifyNoError;
}
