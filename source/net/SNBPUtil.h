// AppleTalk entity names (NBP) as text: object:type@zone.
//
// Each field is at most 32 characters. Inside a field a backslash before
// ':', '@' or another backslash stands for that character; a backslash
// before anything else stays as written. The zone is what follows the last
// unescaped '@'; object and type are split at the last unescaped ':' before
// it, and without one the whole part is the object and the type is "="
// (any type). The empty zone and "*" both mean the asking node's zone.
//
// Parsing refuses (false) a text without '@', a field over 32 characters
// (with a debug line) and a text holding a byte 0, 1 or 2, which the parser
// uses as its own markers. Nothing here throws on outside text.
#pragma once

#include "XTypes.h"

struct NBPEntityName {
    unsigned char objStr[34];
    unsigned char typeStr[34];
    unsigned char zoneStr[34];
};

class SNBPUtil {
public:
    enum : SInt32 { kMaxNBPField = 32 };
};

// Asserts "nbpName != NULL" and "ent != NULL".
Boolean SNBPStringToEntity(const unsigned char* nbpName, NBPEntityName* ent);
void SNBPEntityToString(const NBPEntityName* ent, unsigned char* text);
void SNBPObjTypeZoneToString(const unsigned char* object, const unsigned char* type, const unsigned char* zone,
                             unsigned char* text);
// Looks one name up on the AppleTalk network: sends a lookup and waits up to
// 1000 milliseconds for the first reply; true with the node's address
// (network << 16 | node << 8 | socket) and the entity's object and type as
// the node registered them. This kernel has no AppleTalk: only with the
// DDP-over-UDP stand-in switched on is anything sent; otherwise false.
Boolean SNBPLookupName(NBPEntityName* ent, UInt32* address);
// The NBP lookup of typed-in device addresses (CNodeAddr::SetNBPLookup):
// kSpecifyNotNBPName, kSpecifyNBPNotFound or kSpecifyNoError.
SInt16 SNBPSpecifyLookup(const unsigned char* name, UInt32* address);
