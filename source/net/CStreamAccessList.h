// The ordered rules that decide which client addresses may use a TCP
// server. Owned by its server (or map), which disposes it.
//
// A rule holds, for each of the four address octets, the lowest and
// highest value it matches, and whether it allows or denies. The first
// rule whose ranges hold an address decides; an address that no rule
// matches is refused. A new list holds one rule that denies every address
// ("*.*.*.*"), so a server refuses everyone until its owner loads rules.
//
// Address patterns: four parts joined by "."; each part a number 0 to 255,
// "*" (0 to 255) or a range "low-high" (swapped when given high first).
// Other characters are ignored, anything after the fourth part too, an
// empty part reads as 0; fewer than four parts, a number over 255, a digit
// after "*" or a second "-" is refused.
//
// The user, group and authentication fields of a rule are kept and written
// but not judged here.
#pragma once

#include "CArray.h"

class CStream;

enum StreamAccess : UInt8 { kAllow = 1, kDeny = 2 };
enum StreamUserType : UInt8 { kUserNone = 0, kUser = 1, kGroup = 2 };

struct StreamAccessItem {
    UInt8 low[4];
    UInt8 high[4];
    UInt8 ipAccess;
    UInt8 requiresAuth;
    UInt8 readWrite;
    UInt8 userType;
    unsigned char name[64];
    UInt8 reserved;
};

class CStreamAccessList : public CArray {
public:
    static constexpr SInt32 kMaxNameLength = 63;

    // One rule: deny "*.*.*.*".
    void IStreamAccessList();

    // Appends a rule; an unparsable pattern adds nothing, writes a debug
    // line and answers false.
    Boolean AddPermission(StreamAccess access, const unsigned char* pattern);
    // This list's rules become a copy of the other's.
    void CopyAccessList(CStreamAccessList* other);
    Boolean IsPermitted(UInt32 address) const;
    // The pattern text of the rule at the 1-based index.
    void NthAddress(SInt32 index, unsigned char* text) const;
    // "<accesslist>", one access element per rule, "</accesslist>".
    void SaveXML(CStream* stream) const;
    // The binary form of map files: the bytes 'AcLs', version 2, the rule
    // count (16-bit), and per rule the four low and four high octets, the
    // access, requires-authentication, read-write and user-type bytes
    // (version 3 adds the reserved byte) and the name as a tagged string.
    // Load takes versions 2 and 3, empties the list first and keeps at most
    // 63 name characters; another code or version, or a count the stream
    // cannot hold, fails with 2052 and leaves the list empty.
    void Save(CStream* stream) const;
    void Load(CStream* stream);

    // False when the pattern does not parse.
    static Boolean ParseAddress(const unsigned char* pattern, UInt8* low, UInt8* high);

protected:
    ~CStreamAccessList() override = default;

private:
    StreamAccessItem GetItem(SInt32 index) const;
};
