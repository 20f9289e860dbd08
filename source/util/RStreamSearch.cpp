#include "RStreamSearch.h"

#include <cstring>

#include "UString.h"

namespace {

Boolean EqualBytes(const unsigned char* a, const unsigned char* b, SInt32 n, Boolean ignoreCase) {
    if (!ignoreCase) return memcmp(a, b, size_t(n)) == 0;
    return UString::LongestCommonPrefixCaseInsens(a, b, n) == n;
}

unsigned char Fold(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c; }

}  // namespace

Boolean RStreamSearch::Search(const unsigned char* pattern, SInt32 patternLength, Boolean ignoreCase,
                              const unsigned char* data, SInt32 length) {
    const SInt32 m = patternLength > kMaxPattern ? SInt32(kMaxPattern) : patternLength;
    if (length < 0) length = 0;
    RBitSet64 carried;
    Boolean matched = FALSE;
    // Heads left by earlier pieces: finished here, or still open when this
    // piece is shorter than the rest of the pattern.
    if (!itsPartial.IsEmpty()) {
        for (SInt32 k = 1; k < m && !matched; ++k) {
            if (!itsPartial.TestBit(k)) continue;
            const SInt32 rest = m - k;
            if (length >= rest) {
                matched = EqualBytes(data, pattern + k, rest, ignoreCase);
            } else if (EqualBytes(data, pattern + k, length, ignoreCase)) {
                carried.SetBit(k + length);
            }
        }
    }
    if (!matched)
        matched = (ignoreCase ? UString::FindSubTextCaseInsens(data, length, pattern, m, 0)
                              : UString::FindSubTextExactMatch(data, length, pattern, m, 0)) >= 0;
    if (matched) {
        itsPartial.ClearAllBits();
        return TRUE;
    }
    // The heads of the pattern this piece ends with; only places that hold
    // the pattern's first byte can start one.
    const unsigned char first = ignoreCase && m > 0 ? Fold(pattern[0]) : (m > 0 ? pattern[0] : 0);
    for (SInt32 k = 1; k < m && k <= length; ++k) {
        const unsigned char c = ignoreCase ? Fold(data[length - k]) : data[length - k];
        if (c == first && EqualBytes(data + length - k, pattern, k, ignoreCase)) carried.SetBit(k);
    }
    itsPartial = carried;
    return FALSE;
}
