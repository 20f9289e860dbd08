/*
 * Sorts and searches an array of items known only by their address, size and a compare callback.
 * The heap sort works in place, so it swaps items byte by byte and needs no second buffer. The
 * binary search relies on ascending order under the same callback, which IsSorted can confirm.
 */
#include "USort.h"

namespace {
// Items are addressed 1-based here, as the heap arithmetic reads best.
inline char* Item(void* base, SInt64 k, SInt32 size) { return static_cast<char*>(base) + (k - 1) * size; }

void Exchange(char* a, char* b, SInt32 size) {
    for (SInt32 i = 0; i < size; ++i) {
        char t = a[i];
        a[i] = b[i];
        b[i] = t;
    }
}
}  // namespace

void USort::HeapSort(void* base, SInt32 count, SInt32 size, CompareFunc compare) {
    // Build a max-heap by sifting each item up.
    for (SInt64 i = 2; i <= count; ++i) {
        // Parent of k is k / 2, so item 5 is compared with 2, then 1.
        SInt64 k = i;
        while (k > 1 && compare(Item(base, k, size), Item(base, k / 2, size)) > 0) {
            Exchange(Item(base, k, size), Item(base, k / 2, size), size);
            k /= 2;
        }
    }
    // Move the largest behind the heap and sift the new root down.
    for (SInt64 len = SInt64(count) - 1; len >= 1; --len) {
        Exchange(Item(base, 1, size), Item(base, len + 1, size), size);
        SInt64 b = 1;
        for (;;) {
            SInt64 child = 2 * b;
            if (child > len) break;
            // The larger child must rise, or it would end up below a smaller sibling.
            if (child + 1 <= len && compare(Item(base, child, size), Item(base, child + 1, size)) < 0) ++child;
            if (compare(Item(base, child, size), Item(base, b, size)) <= 0) break;
            Exchange(Item(base, child, size), Item(base, b, size), size);
            b = child;
        }
    }
}

Boolean USort::IsSorted(const void* base, SInt32 count, SInt32 size, CompareFunc compare) {
    const char* items = static_cast<const char*>(base);
    for (SInt64 i = 1; i < count; ++i)
        if (compare(items + i * size, items + (i - 1) * size) < 0) return FALSE;
    return TRUE;
}

SInt32 USort::BinarySearch(const void* base, SInt32 count, const void* key, SInt32 size, CompareFunc compare) {
    const char* items = static_cast<const char*>(base);
    SInt32 lo = 0, hi = count;
    while (lo < hi) {
        SInt32 mid = lo + (hi - lo) / 2;
        // Equal items move hi down, so duplicates give the first: key 4 in 2 4 4 7 gives 1.
        if (compare(key, items + SInt64(mid) * size) > 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}
