/*
 * Steps through an encoded identifier one group at a time, keeping only a pointer to it and the
 * position where the next group begins.
 */
#include "RSNMPObjectIDIterator.h"

#include "XPlatform.h"

RSNMPObjectIDIterator::RSNMPObjectIDIterator(const RSNMPObjectID* oid) : itsOID(oid), itsPosition(1) {
    XAssert(oid);
}

Boolean RSNMPObjectIDIterator::NextSubid(UInt32& value) {
    SInt32 len = itsOID->GetDataLen();
    if (itsPosition > len) return FALSE;
    SInt32 offset = itsPosition - 1;
    // The decoder's byte count moves the position to the next group; if it throws, the position
    // stays.
    itsPosition += RSNMPObjectID::BERDecodeSubid(itsOID->GetDataPtr() + offset, len - offset, value);
    return TRUE;
}
