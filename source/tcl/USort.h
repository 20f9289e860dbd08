// Sorting and searching over any block of fixed-size items.
#pragma once

#include "XTypes.h"

class USort {
public:
    // Negative, 0 or positive as a is less than, equal to or greater than b.
    typedef SInt32 (*CompareFunc)(const void* a, const void* b);

    // Ascending, in place; not stable.
    static void HeapSort(void* base, SInt32 count, SInt32 size, CompareFunc compare);
    // True when no item compares less than the item before it.
    static Boolean IsSorted(const void* base, SInt32 count, SInt32 size, CompareFunc compare);
    // The 0-based lower bound: the first item not less than key, count when
    // every item is less. Whether it equals key is the caller's to check.
    static SInt32 BinarySearch(const void* base, SInt32 count, const void* key, SInt32 size, CompareFunc compare);
};
