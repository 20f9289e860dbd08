/*
 * Keeps numbers in ascending unsigned order by inserting each where a binary search puts it.
 */
#include "CIntegerSet.h"

namespace {

// Unsigned order, so 0xFFFFFFFF is the largest value.
SInt32 compareInt(const void* a, const void* b) {
    UInt32 x = *static_cast<const UInt32*>(a), y = *static_cast<const UInt32*>(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

}  // namespace

void CIntegerSet::IIntegerSet() {
    IArray(sizeof(UInt32));
    SetBlockSize(50);
}

void CIntegerSet::AddInteger(UInt32 n) {
    InsertAtIndex(&n, BinarySearch(&n, compareInt));
    XAssertLine(IsArraySorted( (VoidCompareFunc) compareInt), 56);
}

Boolean CIntegerSet::FindInteger(UInt32 n) {
    SInt32 index = BinarySearch(&n, compareInt);
    // A value above all others gives an index past the end, so the bound is tested before the item
    // is read.
    return index <= numItems && GetInteger(index) == n;
}

UInt32 CIntegerSet::GetInteger(SInt32 index) const {
    UInt32 n;
    GetArrayItem(&n, index);
    return n;
}
