// Walks the sub-identifiers of an object identifier, first group (the two
// first arcs as 40 * X + Y) first. The identifier is not owned and must not
// change during the walk; the walk stops at its content end.
#pragma once

#include "RSNMPObjectID.h"

class RSNMPObjectIDIterator {
public:
    explicit RSNMPObjectIDIterator(const RSNMPObjectID* oid);

    // False once the walk has passed the last group; else the next group's
    // value and true.
    Boolean NextSubid(UInt32& value);

private:
    const RSNMPObjectID* itsOID;
    SInt32 itsPosition;  // 1 = first content byte
};
