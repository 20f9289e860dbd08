/*
 * Provides text operations for strings whose first byte is their length (at most 255), for
 * NUL-terminated strings, for raw byte ranges and for text kept in handles. Many public methods
 * only adapt one form to another and pass on to a few local helpers: SetPString stores with a cut
 * at 255, EqualBytes and CompareBytes compare, FindSubText searches, SplitAt and SpliceP cut and
 * replace. Formatting and scanning go through UPrintf and UScanf. Text positions count from 1 in
 * length-prefixed strings and from 0 in byte ranges and handles. The character-set conversions at
 * the end work through tables for Mac Roman and Windows bytes.
 */
#include "UString.h"

#include <algorithm>
#include <cstring>

#include "SKHandleLock.h"
#include "XMemory.h"
#include "XPlatform.h"

// Reports from this file name the string functions' home in the platform
// layer, where the rest of the system looks for them.
#undef XSOURCE_FILE
#define XSOURCE_FILE "source/xplatform/UString"

namespace {

constexpr SInt32 kMaxPString = 255;

inline Boolean IsWhiteSpace(unsigned char c) { return (c >= 0x09 && c <= 0x0D) || c == 0x20; }
inline Boolean IsControl(unsigned char c) { return c <= 0x1F || c == 0x7F; }
// Folding covers ASCII letters only. Accented Mac Roman letters pass through unchanged, so 0x8A
// (U+00E4) and 0x80 (U+00C4) stay different even in the case-insensitive comparisons.
inline unsigned char FoldUpper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c; }
inline unsigned char FoldLower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

inline const unsigned char* Bytes(const void* p) { return static_cast<const unsigned char*>(p); }
inline unsigned char* Bytes(void* p) { return static_cast<unsigned char*>(p); }

inline SInt32 Min(SInt32 a, SInt32 b) { return a < b ? a : b; }

// Length-prefixed strings built from a byte range, cut at 255. The source
// may overlap the destination.
void SetPString(unsigned char* dest, const void* bytes, SInt32 len) {
    // The length byte goes in last because the source may begin at dest itself, as when a C string
    // is converted in its own buffer; writing it first would destroy the first character. With
    // nothing to copy, `bytes` is not touched and may be null.
    if (len < 0) len = 0;
    if (len > kMaxPString) len = kMaxPString;
    if (len > 0) memmove(dest + 1, bytes, size_t(len));
    dest[0] = static_cast<unsigned char>(len);
}

// The byte-range compare behind every P and C comparison: signed or
// unsigned bytes, optionally folded; the shorter orders first on a common
// prefix.
SInt32 CompareBytes(const unsigned char* a, SInt32 aLen, const unsigned char* b, SInt32 bLen, Boolean fold,
                    Boolean asSigned) {
    SInt32 n = Min(aLen, bLen);
    for (SInt32 i = 0; i < n; ++i) {
        unsigned char ca = fold ? FoldUpper(a[i]) : a[i];
        unsigned char cb = fold ? FoldUpper(b[i]) : b[i];
        if (ca == cb) continue;
        // As signed bytes, 0x80 to 0xFF order before ASCII: 0x8E is -114 and sorts ahead of 'a'
        // (97). As unsigned bytes it is 142 and sorts after. Folding has already been applied at
        // this point.
        if (asSigned) return SInt8(ca) < SInt8(cb) ? -1 : 1;
        return ca < cb ? -1 : 1;
    }
    if (aLen == bLen) return 0;
    return aLen < bLen ? -1 : 1;
}

Boolean EqualBytes(const unsigned char* a, const unsigned char* b, SInt32 len, Boolean fold) {
    for (SInt32 i = 0; i < len; ++i) {
        if (fold ? FoldUpper(a[i]) != FoldUpper(b[i]) : a[i] != b[i]) return FALSE;
    }
    return TRUE;
}

// Returns the zero-based place of the leftmost match at or after `start`, or -1. `start` must not
// be negative; the callers assert that or pass 0. A start beyond the last place where `sub` could
// fit simply finds nothing.
SInt32 FindSubText(const unsigned char* bytes, SInt32 len, const unsigned char* sub, SInt32 subLen, SInt32 start,
                   Boolean fold) {
    if (subLen > 0 && start <= len - subLen) {
        // The same leftmost place, found faster: the C library's search
        // for exact matches, and a look at the first byte before the rest
        // when case is folded.
        if (!fold) {
            const void* at = memmem(bytes + start, size_t(len - start), sub, size_t(subLen));
            return at ? SInt32(static_cast<const unsigned char*>(at) - bytes) : -1;
        }
        const unsigned char first = FoldUpper(sub[0]);
        for (SInt32 pos = start; pos <= len - subLen; ++pos) {
            if (FoldUpper(bytes[pos]) == first && EqualBytes(bytes + pos + 1, sub + 1, subLen - 1, TRUE)) return pos;
        }
        return -1;
    }
    // Only an empty `sub` can match here, since a longer one that still fits was handled above. It
    // matches at `start` itself as long as start is no greater than len.
    for (SInt32 pos = start; pos <= len - subLen; ++pos) {
        if (EqualBytes(bytes + pos, sub, subLen, fold)) return pos;
    }
    return -1;
}

// Head, replacement, tail: every step cut at 255. The range is clipped to
// the string, so a caller's miscount cannot read past the buffer.
void SpliceP(unsigned char* str, SInt32 start0, SInt32 len, const unsigned char* repl) {
    // For "abcdef" with start0 2, len 3 and a replacement of "XY", the scratch string grows from
    // "ab" to "abXY" to "abXYf". When the result would pass 255 bytes, the tail is lost first.
    // `str` is rewritten only at the end, so `repl` may be the same string.
    SInt32 strLen = str[0];
    if (start0 > strLen) start0 = strLen;
    if (len > strLen - start0) len = strLen - start0;
    Str255 scratch;
    SetPString(scratch, str + 1, start0);
    UString::ConcatPStrings(scratch, repl);
    UString::ConcatPStrings(scratch, str + 1 + start0 + len, strLen - start0 - len);
    UString::CopyPString(scratch, str);
}

// An empty `find` matches at position 0 with length 0, so the replacement is put in front of the
// text and the result is TRUE.
Boolean ReplaceOnce(unsigned char* str, const unsigned char* find, const unsigned char* repl, Boolean fold) {
    SInt32 pos = FindSubText(str + 1, str[0], find + 1, find[0], 0, fold);
    if (pos < 0) return FALSE;
    SpliceP(str, pos, find[0], repl);
    return TRUE;
}

// Splits a length-prefixed string around the byte at `pos` (or reports
// "not found" for -1), honouring outputs that alias the source.
Boolean SplitAt(const unsigned char* s, SInt32 pos, unsigned char* before, unsigned char* after) {
    // An output that is the source itself is left alone when nothing is found, so a caller that
    // peels pieces off a string in place still has the last piece in it.
    if (pos < 0) {
        if (before && before != s) before[0] = 0;
        if (after && after != s) after[0] = 0;
        return FALSE;
    }
    // Both halves are cut from a copy, since storing `before` into the source would spoil the
    // bytes `after` still needs. For "a=b" and pos 1, `before` gets 1 byte and `after` gets 3 - 1
    // - 1 = 1 byte; the separator goes to neither.
    Str255 source;
    UString::CopyPString(s, source);
    if (before) SetPString(before, source + 1, pos);
    if (after) SetPString(after, source + 1 + pos + 1, source[0] - pos - 1);
    return TRUE;
}

// A separator of -1 stands for white space of any kind, so the byte 0xFF cannot be asked for by
// itself. Other high bytes arrive as negative numbers and are cast back before comparing: -54
// matches 0xCA.
inline Boolean IsSeparator(unsigned char c, SInt8 sep) {
    return sep == -1 ? IsWhiteSpace(c) : c == static_cast<unsigned char>(sep);
}

SInt32 FindSep(const unsigned char* s, SInt8 sep, Boolean last) {
    SInt32 len = s[0];
    if (last) {
        for (SInt32 i = len - 1; i >= 0; --i)
            if (IsSeparator(s[1 + i], sep)) return i;
    } else {
        for (SInt32 i = 0; i < len; ++i)
            if (IsSeparator(s[1 + i], sep)) return i;
    }
    return -1;
}

// Removes the bytes for which `drop` holds; returns the new length.
template <typename Pred>
SInt32 RemoveBytes(unsigned char* bytes, SInt32 len, Pred drop) {
    // The write index never passes the read index, so compacting in place cannot overwrite a byte
    // that has not been examined yet. Kept bytes stay in order, and those past the returned length
    // are leftovers.
    SInt32 out = 0;
    for (SInt32 i = 0; i < len; ++i)
        if (!drop(bytes[i])) bytes[out++] = bytes[i];
    return out;
}

SInt32 LeadingWhiteSpace(const unsigned char* bytes, SInt32 len) {
    SInt32 n = 0;
    while (n < len && IsWhiteSpace(bytes[n])) ++n;
    return n;
}

// Only measures: returns the length without the trailing white space, which is 0 when the whole
// text is blank.
SInt32 TrailingEnd(const unsigned char* bytes, SInt32 len) {
    while (len > 0 && IsWhiteSpace(bytes[len - 1])) --len;
    return len;
}

struct CBuffer {
    char* pos;
};

// Each call continues where the last one stopped by moving the shared position. There is no limit
// here, so the buffer given to VPrintfC must hold the whole formatted text and its terminator.
void AppendToCBuffer(void* data, const char* bytes, SInt32 len) {
    CBuffer* b = static_cast<CBuffer*>(data);
    memcpy(b->pos, bytes, size_t(len));
    b->pos += len;
}

}  // namespace

// ---------------------------------------------------------------------------
// Copying and converting between the forms

void UString::CopyPString(const unsigned char* src, unsigned char* dest) {
    XAssert(src);
    XAssert(dest);
    // Exactly the length byte and the text are copied, so `dest` needs src[0] + 1 bytes, not a
    // full 256.
    if (src != dest) memmove(dest, src, size_t(src[0]) + 1);
}

void UString::CopyPString(const unsigned char* src, unsigned char* dest, SInt32 maxlen) {
    XAssert(src);
    XAssert(dest);
    XAssert(maxlen >= 0);
    SetPString(dest, src + 1, Min(src[0], maxlen));
}

void UString::CopyCString(const char* src, char* dest) {
    XAssert(src);
    XAssert(dest);
    if (src != dest) memmove(dest, src, strlen(src) + 1);
}

void UString::CopyCString(const char* src, char* dest, SInt32 maxlen) {
    XAssert(src);
    XAssert(dest);
    XAssert(maxlen >= 0);
    // Here maxlen counts characters without the terminator, and the rest of the buffer is zeroed
    // through dest[maxlen]. With maxlen 8, "abc" writes 3 characters and 6 zeros, so `dest` must
    // have maxlen + 1 bytes.
    SInt32 n = SInt32(strnlen(src, size_t(maxlen)));
    memmove(dest, src, size_t(n));
    memset(dest + n, 0, size_t(maxlen - n) + 1);
}

void UString::CopyPStringToC(const unsigned char* srcP, char* destC) {
    // The length is read before anything moves, because `destC` may be the same buffer: shifting
    // the text down by one overwrites the length byte. The destination needs n + 1 bytes, at most
    // 256.
    SInt32 n = srcP[0];
    memmove(destC, srcP + 1, size_t(n));
    destC[n] = 0;
}

void UString::PtoCcopy(const unsigned char* srcP, char* destC) { CopyPStringToC(srcP, destC); }

void UString::CopyCStringToP(const char* srcC, unsigned char* destP, SInt32 maxlen) {
    XAssert(maxlen <= 255);
    if (maxlen < 0) maxlen = 0;
    // strnlen keeps the read within maxlen bytes, so the source needs a terminator only if it is
    // shorter than that.
    SetPString(destP, srcC, SInt32(strnlen(srcC, size_t(maxlen))));
}

void UString::CtoPcopy(const char* srcC, unsigned char* destP) {
    SetPString(destP, srcC, SInt32(strnlen(srcC, kMaxPString)));
}

// Stops at a NUL or after `len` bytes, whichever comes first. CopyFromVoidPtr differs in taking
// NUL bytes as ordinary data.
void UString::CtoPcopy(const char* srcC, SInt32 len, unsigned char* destP) {
    XAssert(len >= 0);
    SetPString(destP, srcC, SInt32(strnlen(srcC, size_t(Min(len, kMaxPString)))));
}

void UString::CopyFromVoidPtr(const void* src, SInt32 len, unsigned char* destP) {
    XAssert(len >= 0);
    XAssert(src != NULL || len == 0);
    SetPString(destP, src, len);
}

// Writes the text alone, with neither a length nor a terminator, so the caller has to work out the
// count from srcP[0] and maxlen.
void UString::CopyToVoidPtr(const unsigned char* srcP, void* dest, SInt32 maxlen) {
    SInt32 n = Min(srcP[0], maxlen);
    if (n > 0) memmove(dest, srcP + 1, size_t(n));
}

// Converts within the caller's buffer: the text moves up one byte, over its own terminator, and
// the length takes the freed first byte. "abc" fills 4 bytes before and after. Text past 255
// characters is cut, and the returned pointer is the same memory.
unsigned char* UString::ConvertCtoP(char* strC) {
    unsigned char* p = reinterpret_cast<unsigned char*>(strC);
    SInt32 n = SInt32(strnlen(strC, kMaxPString));
    memmove(p + 1, p, size_t(n));
    p[0] = static_cast<unsigned char>(n);
    return p;
}

// The reverse of ConvertCtoP, with the same space: the text moves down over the length byte and
// the terminator lands in the byte that becomes free at the end.
char* UString::ConvertPtoC(unsigned char* strP) {
    SInt32 n = strP[0];
    memmove(strP, strP + 1, size_t(n));
    strP[n] = 0;
    return reinterpret_cast<char*>(strP);
}

// ---------------------------------------------------------------------------
// Concatenation

void UString::ConcatPStrings(unsigned char* dest, const unsigned char* src) {
    // Read the length first: src may be dest itself.
    SInt32 n = src[0];
    ConcatPStrings(dest, src + 1, n);
}

void UString::ConcatPStrings(unsigned char* dest, const void* bytes, SInt32 len) {
    // Only the room that is left is filled: 250 bytes plus 10 more takes the first 5. The same
    // test makes a negative `len` or a full string a no-op.
    SInt32 n = Min(len, kMaxPString - dest[0]);
    if (n <= 0) return;
    memmove(dest + 1 + dest[0], bytes, size_t(n));
    dest[0] = static_cast<unsigned char>(dest[0] + n);
}

void UString::ConcatPChar(unsigned char* dest, unsigned char c) {
    if (dest[0] >= kMaxPString) return;
    dest[0]++;
    dest[dest[0]] = c;
}

// `first` must have room for both texts and one terminator. The length of `second` is taken before
// any byte is written, so appending a string to itself works.
void UString::ConcatCStrings(char* first, const char* second) {
    size_t n = strlen(first);
    memmove(first + n, second, strlen(second) + 1);
}

// The limit is on the joined text, not on the part added, and the buffer needs maxlen + 1 bytes:
// "abc" plus "xyz" with maxlen 5 gives "abcxy". Text already at the limit is left as it is.
void UString::ConcatCStrings(char* first, const char* second, SInt32 maxlen) {
    SInt32 have = SInt32(strnlen(first, size_t(maxlen < 0 ? 0 : maxlen)));
    if (have >= maxlen) return;
    SInt32 add = SInt32(strnlen(second, size_t(maxlen - have)));
    memmove(first + have, second, size_t(add));
    first[have + add] = 0;
}

// ---------------------------------------------------------------------------
// Handles

void UString::CopyFromStringHandle(Handle h, unsigned char* dest) {
    XAssert(dest != NULL);
    // Cleared before the early returns, so a null or empty handle reads as an empty string.
    dest[0] = 0;
    if (!h) return;
    SKHandleLock lock(h);
    SInt32 size = XGetHandleSize(h);
    if (size < 1) return;
    // A handle read from a file may claim more text than it holds.
    SInt32 len = Min(static_cast<unsigned char>((*h)[0]), size - 1);
    SetPString(dest, *h + 1, len);
}

// An empty string is kept as no handle at all, in keeping with CopyFromStringHandle, which reads a
// null handle as empty. Otherwise the block holds the length byte followed by the text, src[0] + 1
// bytes, and failure to store it throws.
void UString::CopyToStringHandle(const unsigned char* src, Handle* h) {
    SInt32 size = src[0] + 1;
    if (src[0] == 0) {
        XForgetHandle(h);
        return;
    }
    if (!*h) {
        *h = XNewHandle(src, size);
        XThrowIfNULL(*h);
        return;
    }
    XThrowIfError(XSetHandleContents(*h, src, size));
}

void UString::CopyFromTextHandle(Handle h, unsigned char* dest) {
    dest[0] = 0;
    if (!h) return;
    // Unlike a string handle, a text handle has no length byte: the block's size is the text's
    // length, and SetPString cuts it at 255.
    SKHandleLock lock(h);
    SetPString(dest, *h, XGetHandleSize(h));
}

void UString::CopyToTextHandle(const unsigned char* src, Handle* h) { CopyToTextHandle(src + 1, src[0], h); }

void UString::CopyToTextHandle(Handle src, Handle* h) {
    // A null source counts as empty text, so the destination is forgotten rather than left with
    // its old contents.
    if (!src) {
        CopyToTextHandle(nullptr, 0, h);
        return;
    }
    // Source and destination are already the same block; going on would set its contents from its
    // own bytes.
    if (src == *h) return;
    SKHandleLock lock(src);
    CopyToTextHandle(*src, XGetHandleSize(src), h);
}

// Text of length 0 is stored by forgetting the handle. When *h already exists its contents are
// replaced and *h is not reassigned, so other holders of that handle see the new text.
void UString::CopyToTextHandle(const void* bytes, SInt32 len, Handle* h) {
    XAssert(len >= 0);
    if (len == 0) {
        XForgetHandle(h);
        return;
    }
    if (!*h) {
        *h = XNewHandle(bytes, len);
        return;
    }
    XThrowIfError(XSetHandleContents(*h, bytes, len));
}

// The block starts with a big-endian 16-bit count, followed by length-prefixed strings end to end;
// `index` counts from 1. With bytes 00 02 02 'a' 'b' 01 'c', index 2 steps from offset 2 to 2 + 1
// + 2 = 5 and yields "c". A missing entry leaves `dest` empty.
void UString::CopyIndStringFromHandle(Handle h, SInt32 index, unsigned char* dest) {
    dest[0] = 0;
    if (!h || index < 1) return;
    SKHandleLock lock(h);
    SInt32 size = XGetHandleSize(h);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(*h);
    if (size < 2) return;
    SInt32 count = (SInt32(p[0]) << 8) | p[1];
    if (index > count) return;
    SInt32 offset = 2;
    for (SInt32 i = 1; i < index; ++i) {
        // Checked before each length byte is read, since the count in the block may promise more
        // strings than its size holds.
        if (offset >= size) return;
        offset += 1 + p[offset];
    }
    // The first test must come first: it makes sure the length byte exists before the second uses
    // it to check that the string's text ends inside the block.
    if (offset >= size || offset + 1 + p[offset] > size) return;
    SetPString(dest, p + offset + 1, p[offset]);
}

// The comparison ignores ASCII case, and a null handle equals the empty string.
Boolean UString::EqualsStringHandle(const unsigned char* s, Handle h) {
    Str255 text;
    CopyFromStringHandle(h, text);
    return EqualsCaseInsens(s, text);
}

// ---------------------------------------------------------------------------
// Case

void UString::CopyToUpperCase(const unsigned char* src, unsigned char* dest) {
    // Each byte is read before the same position is written, so `src` and `dest` may be the same
    // string.
    SInt32 n = src[0];
    dest[0] = src[0];
    for (SInt32 i = 1; i <= n; ++i) dest[i] = FoldUpper(src[i]);
}

void UString::CopyToLowerCase(const unsigned char* src, unsigned char* dest) {
    SInt32 n = src[0];
    dest[0] = src[0];
    for (SInt32 i = 1; i <= n; ++i) dest[i] = FoldLower(src[i]);
}

void UString::ConvertToUpperCase(unsigned char* str, SInt32 len) {
    // A negative or excessive `len` means the whole string; otherwise only the first `len`
    // characters change. The string's length stays the same either way.
    SInt32 n = (len < 0 || len > str[0]) ? str[0] : len;
    for (SInt32 i = 1; i <= n; ++i) str[i] = FoldUpper(str[i]);
}

void UString::ConvertToLowerCase(unsigned char* str, SInt32 len) {
    SInt32 n = (len < 0 || len > str[0]) ? str[0] : len;
    for (SInt32 i = 1; i <= n; ++i) str[i] = FoldLower(str[i]);
}

// ---------------------------------------------------------------------------
// Clean-up

void UString::RemoveWhiteSpace(unsigned char* str) {
    str[0] = static_cast<unsigned char>(RemoveWhiteSpace(str + 1, str[0]));
}

// Drops white space everywhere, including between words, and returns the new length; the caller
// has to keep it, since a raw byte range has nowhere to store it.
SInt32 UString::RemoveWhiteSpace(void* bytes, SInt32 len) { return RemoveBytes(Bytes(bytes), len, IsWhiteSpace); }

void UString::RemovePrecedingWhiteSpace(unsigned char* str) {
    str[0] = static_cast<unsigned char>(RemovePrecedingWhiteSpace(str + 1, str[0]));
}

SInt32 UString::RemovePrecedingWhiteSpace(void* bytes, SInt32 len) {
    // The count of leading blanks is also the distance the rest moves down. For an all-blank range
    // it equals `len`, so nothing is left to move and the result is 0.
    SInt32 skip = LeadingWhiteSpace(Bytes(bytes), len);
    if (skip > 0) memmove(bytes, Bytes(bytes) + skip, size_t(len - skip));
    return len - skip;
}

void UString::RemoveTrailingWhiteSpace(unsigned char* str) {
    str[0] = static_cast<unsigned char>(TrailingEnd(str + 1, str[0]));
}

// The bytes themselves are not changed; the trimmed text exists only through the returned length.
SInt32 UString::RemoveTrailingWhiteSpace(void* bytes, SInt32 len) { return TrailingEnd(Bytes(bytes), len); }

// Tabs and line breaks count as control characters and are removed too, which can join words that
// only they kept apart. BlankControlCharacters keeps the length by putting spaces instead.
void UString::RemoveControlCharacters(unsigned char* str) {
    str[0] = static_cast<unsigned char>(RemoveBytes(str + 1, str[0], IsControl));
}

void UString::BlankControlCharacters(void* bytes, SInt32 len) {
    unsigned char* p = static_cast<unsigned char*>(bytes);
    for (SInt32 i = 0; i < len; ++i)
        if (IsControl(p[i])) p[i] = ' ';
}

void UString::ConvertCurlyQuotes(unsigned char* str) {
    // The four codes are Mac Roman, which the table below maps to U+201C, U+201D, U+2018 and
    // U+2019; text in another character set must be converted first.
    for (SInt32 i = 1; i <= str[0]; ++i) {
        if (str[i] == 0xD2 || str[i] == 0xD3)
            str[i] = '"';
        else if (str[i] == 0xD4 || str[i] == 0xD5)
            str[i] = '\'';
    }
}

// Makes the text fit one field by removing the tab and line breaks that would separate columns and
// rows. Apply it once only: a line break becomes 0x0B, itself a control character, so a second
// pass would turn it into '~'. CR LF gives two 0x0B bytes.
void UString::ConvertToTabDelimited(unsigned char* str) {
    for (SInt32 i = 1; i <= str[0]; ++i) {
        unsigned char c = str[i];
        if (c == '\t')
            str[i] = ' ';
        else if (c == '\r' || c == '\n')
            str[i] = 0x0B;
        else if (IsControl(c))
            str[i] = '~';
    }
}

// Looks at the first byte alone; an empty range is never a formula. ConvertToSpreadsheetCell has
// to call it before changing the text.
Boolean UString::StartsSpreadsheetFormula(const void* bytes, SInt32 len) {
    if (len <= 0) return FALSE;
    switch (*static_cast<const unsigned char*>(bytes)) {
        case '=':
        case '+':
        case '-':
        case '@':
        case '\t':
        case '\r':
            return TRUE;
        default:
            return FALSE;
    }
}

void UString::ConvertToSpreadsheetCell(unsigned char* str) {
    // Decided on the text as it came: its leading tab or CR is blanked
    // below, but a spreadsheet that trims the blank would see what follows.
    const Boolean quote = StartsSpreadsheetFormula(str + 1, str[0]);
    ConvertToTabDelimited(str);
    if (!quote) return;
    // The added apostrophe needs a byte, so a full string of 255 loses its last character. The
    // text moves up before the apostrophe overwrites position 1: "=A1" with length 3 becomes
    // "'=A1" with length 4.
    const SInt32 kept = std::min<SInt32>(str[0], 254);
    std::memmove(str + 2, str + 1, size_t(kept));
    str[1] = '\'';
    str[0] = UInt8(kept + 1);
}

void UString::ChopStringOneLine(unsigned char* str, Boolean withEllipsis) {
    // Cuts at the first line break. The ellipsis, 0xC9 in Mac Roman, takes the break's own place,
    // so the string never grows: "ab", CR, "cd" becomes 3 bytes with it and 2 without. A string
    // with no break gets no ellipsis.
    for (SInt32 i = 1; i <= str[0]; ++i) {
        if (str[i] == '\r' || str[i] == '\n') {
            if (withEllipsis) {
                str[i] = 0xC9;
                str[0] = static_cast<unsigned char>(i);
            } else {
                str[0] = static_cast<unsigned char>(i - 1);
            }
            return;
        }
    }
}

void UString::ChopStringOneWord(unsigned char* str) {
    // Leading white space is not skipped, so a string that begins with a blank becomes empty.
    for (SInt32 i = 1; i <= str[0]; ++i) {
        if (IsWhiteSpace(str[i])) {
            str[0] = static_cast<unsigned char>(i - 1);
            return;
        }
    }
}

void UString::PadStringWithChar(unsigned char* str, SInt32 newStringLen, unsigned char c) {
    // The limit is what lets the loop end: ConcatPChar refuses to grow a string past 255, so a
    // larger target would never be reached. A string already long enough is not shortened.
    XAssert(newStringLen <= 255);
    while (str[0] < newStringLen) ConcatPChar(str, c);
}

// ---------------------------------------------------------------------------
// Replacing

void UString::ReplacePStringRange(unsigned char* str, SInt32 txtStart, SInt32 txtLen, const unsigned char* repl) {
    // The start counts from 1 and must lie on an existing character, so this can neither work on
    // an empty string nor append after the last character. A txtLen running past the end is
    // clipped by SpliceP.
    XAssert(txtStart > 0);
    XAssert(txtStart <= str[0]);
    XAssert(txtLen >= 0);
    SpliceP(str, txtStart - 1, txtLen, repl);
}

Boolean UString::ReplacePStringExactMatchOnce(unsigned char* str, const unsigned char* find,
                                              const unsigned char* repl) {
    return ReplaceOnce(str, find, repl, FALSE);
}

Boolean UString::ReplacePStringCaseInsensOnce(unsigned char* str, const unsigned char* find,
                                              const unsigned char* repl) {
    return ReplaceOnce(str, find, repl, TRUE);
}

void UString::ReplacePStringChar(unsigned char* str, unsigned char from, unsigned char to) {
    for (SInt32 i = 1; i <= str[0]; ++i)
        if (str[i] == from) str[i] = to;
}

void UString::ReplaceHandleRange(Handle h, SInt32 start, SInt32 len, const void* bytes, SInt32 byteLen) {
    XAssert(h);
    SInt32 size = XGetHandleSize(h);
    XAssert(start >= 0 && len >= 0 && byteLen >= 0);
    XAssert(start + len <= size);
    SInt32 tail = size - start - len;
    // Computed in 64 bits because the sum can pass the 32-bit range before it is tested. With size
    // 10, start 2, len 3 and byteLen 5 the new size is 12, and the 5 tail bytes move from offset 5
    // to 7.
    SInt64 wanted = SInt64(size) - len + byteLen;
    if (wanted > 0x7FFFFFFF) XThrow(kErrMemFull);
    SInt32 newSize = SInt32(wanted);
    // The order differs by direction: growing needs the new room before the tail can move up,
    // while shrinking must move the tail down before the end is cut off. *h is read again after
    // each resize, as the block may have moved.
    if (newSize > size) {
        XThrowIfError(XResizeHandle(h, newSize));
        memmove(*h + start + byteLen, *h + start + len, size_t(tail));
    } else if (newSize < size) {
        memmove(*h + start + byteLen, *h + start + len, size_t(tail));
        XThrowIfError(XResizeHandle(h, newSize));
    }
    // Copied last, into the gap the tail left. `bytes` must therefore not point into this handle,
    // whose contents may have been shifted or moved by now.
    if (byteLen > 0) memmove(*h + start, bytes, size_t(byteLen));
}

SInt32 UString::ReplaceHandleCaseInsensAll(Handle h, const unsigned char* find, const unsigned char* repl) {
    // An empty `find` would match at each position tried, so the loop would not come to an end.
    XAssert(find[0] > 0);
    SInt32 count = 0;
    SInt32 pos = 0;
    while ((pos = FindSubstringCaseInsens(h, find, pos)) >= 0) {
        ReplaceHandleRange(h, pos, find[0], repl + 1, repl[0]);
        // Stepping over the replacement keeps it from being searched again. Replacing "a" by "aa"
        // in "aba" goes on at 2, finds the next at 3, and ends with "aabaa" and a count of 2.
        pos += repl[0];
        ++count;
    }
    return count;
}

// ---------------------------------------------------------------------------
// Splitting and tokens

Boolean UString::SplitAtFirstChar(const unsigned char* s, SInt8 c, unsigned char* before, unsigned char* after) {
    return SplitAt(s, FindSep(s, c, FALSE), before, after);
}

Boolean UString::SplitAtFirstWhiteSpace(const unsigned char* s, unsigned char* before, unsigned char* after) {
    return SplitAtFirstChar(s, -1, before, after);
}

// The choice of end matters when the separator repeats: "a,b,c" splits here into "a,b" and "c",
// while SplitAtFirstChar gives "a" and "b,c".
Boolean UString::SplitAtLastChar(const unsigned char* s, SInt8 c, unsigned char* before, unsigned char* after) {
    return SplitAt(s, FindSep(s, c, TRUE), before, after);
}

Boolean UString::SplitAtLastWhiteSpace(const unsigned char* s, unsigned char* before, unsigned char* after) {
    return SplitAtLastChar(s, -1, before, after);
}

Boolean UString::GetToken(const unsigned char* s, SInt8 sep, unsigned char* token, SInt32* index) {
    // *index is the 1-based position where the next token starts; begin with 1 and call until
    // FALSE. In "ab,c" the first token ends at zero-based 2, so *index becomes 4, the character
    // after the comma. Adjacent separators give an empty token, but a separator at the very end
    // does not add one.
    XAssert(*index >= 1);
    SInt32 start = *index - 1;
    SInt32 end;
    if (!GetTokenPtr(s + 1, s[0], sep, &start, &end)) return FALSE;
    SetPString(token, s + 1 + start, end - start);
    *index = end + 2;
    return TRUE;
}

Boolean UString::GetToken(Handle h, SInt8 sep, unsigned char* token, SInt32* index) {
    // Here the index counts from 0, so it starts at 0 and moves to end + 1. A token over 255 bytes
    // is stored cut, yet the index still passes the whole of it.
    XAssert(*index >= 0);
    if (!h) return FALSE;
    SKHandleLock lock(h);
    SInt32 start = *index;
    SInt32 end;
    if (!GetTokenPtr(*h, XGetHandleSize(h), sep, &start, &end)) return FALSE;
    SetPString(token, *h + start, end - start);
    *index = end + 1;
    return TRUE;
}

// Finds the end of the token beginning at *start without copying it; *end is the separator's
// place, or `len` for the last token. *start is not advanced: the caller sets it to *end + 1
// before the next call.
Boolean UString::GetTokenPtr(const void* bytes, SInt32 len, SInt8 sep, SInt32* start, SInt32* end) {
    if (*start >= len) return FALSE;
    const unsigned char* p = Bytes(bytes);
    SInt32 i = *start;
    while (i < len && !IsSeparator(p[i], sep)) ++i;
    *end = i;
    return TRUE;
}

Boolean UString::GetTokenPtrWhiteSpace(const void* bytes, SInt32 len, SInt32* start, SInt32* end) {
    return GetTokenPtr(bytes, len, -1, start, end);
}

// Works like GetTokenPtr but stops at whichever character of `delimiters` comes first. A NUL byte
// in the text also ends the token.
Boolean UString::FindToken(const void* bytes, SInt32 len, const char* delimiters, SInt32* start, SInt32* end) {
    if (*start >= len) return FALSE;
    const unsigned char* p = Bytes(bytes);
    SInt32 i = *start;
    while (i < len && p[i] != 0 && !strchr(delimiters, p[i])) ++i;
    *end = i;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Formatting

void UString::Print(unsigned char* dest, const char* text) { CtoPcopy(text, dest); }

void UString::PrintC(char* dest, const char* text) { CopyCString(text, dest); }

void UString::VPrintf(unsigned char* str, const char* format, const UPrintf::ArgList& args) {
    XAssert(str);
    // The destination is emptied before the arguments are read, so it must not be one of them: it
    // would print as empty. VConcatf leaves out this step and so appends.
    str[0] = 0;
    UPrintf::VFormat(UPrintf::AppendToPString, str, format, args);
}

void UString::VConcatf(unsigned char* str, const char* format, const UPrintf::ArgList& args) {
    XAssert(str);
    UPrintf::VFormat(UPrintf::AppendToPString, str, format, args);
}

void UString::VPrintfC(char* str, const char* format, const UPrintf::ArgList& args) {
    XAssert(str);
    CBuffer b{str};
    UPrintf::VFormat(AppendToCBuffer, &b, format, args);
    *b.pos = 0;
}

SInt32 UString::VScanf(const unsigned char* s, const char* format, const UScanf::ArgList& args) {
    // The length byte bounds the scan, so the text needs no terminator.
    return UScanf::VScan(reinterpret_cast<const char*>(s + 1), s[0], format, args);
}

SInt32 UString::VScanfC(const char* s, const char* format, const UScanf::ArgList& args) {
    return UScanf::VScan(s, SInt32(strlen(s)), format, args);
}

// ---------------------------------------------------------------------------
// Comparison

Boolean UString::EqualsExactMatch(const unsigned char* a, const unsigned char* b) {
    // Lengths are compared first, which also keeps EqualBytes from reading beyond the shorter
    // string.
    return a[0] == b[0] && EqualBytes(a + 1, b + 1, a[0], FALSE);
}

Boolean UString::EqualsCaseInsens(const unsigned char* a, const unsigned char* b) {
    return a[0] == b[0] && EqualBytes(a + 1, b + 1, a[0], TRUE);
}

Boolean UString::EqualsExactMatchC(const char* a, const char* b) { return strcmp(a, b) == 0; }

Boolean UString::EqualsCaseInsensC(const char* a, const char* b) { return CompareCaseInsensC(a, b) == 0; }

// Bytes compare as signed, so characters from 0x80 up order before ASCII. Data sorted this way
// must be searched with the same order.
SInt32 UString::CompareExactMatch(const unsigned char* a, const unsigned char* b) {
    return CompareBytes(a + 1, a[0], b + 1, b[0], FALSE, TRUE);
}

SInt32 UString::CompareCaseInsens(const unsigned char* a, const unsigned char* b) {
    return CompareBytes(a + 1, a[0], b + 1, b[0], TRUE, TRUE);
}

// The one comparison here that uses unsigned bytes: 0x8E comes after 'a', where the other three
// put it before. Its order must not be mixed with CompareCaseInsensC's on text with high bytes.
SInt32 UString::CompareExactMatchC(const char* a, const char* b) {
    return CompareBytes(Bytes(a), SInt32(strlen(a)), Bytes(b), SInt32(strlen(b)), FALSE, FALSE);
}

SInt32 UString::CompareCaseInsensC(const char* a, const char* b) {
    return CompareBytes(Bytes(a), SInt32(strlen(a)), Bytes(b), SInt32(strlen(b)), TRUE, TRUE);
}

Boolean UString::HasPrefixExactMatch(const unsigned char* s, const unsigned char* prefix) {
    return prefix[0] <= s[0] && EqualBytes(s + 1, prefix + 1, prefix[0], FALSE);
}

Boolean UString::HasPrefixCaseInsens(const unsigned char* s, const unsigned char* prefix) {
    return prefix[0] <= s[0] && EqualBytes(s + 1, prefix + 1, prefix[0], TRUE);
}

Boolean UString::HasPrefixExactMatchC(const char* s, const char* prefix) {
    size_t n = strlen(prefix);
    // strnlen reads at most n bytes of `s`, so a long string is not walked to its end just to
    // learn that it is long enough. An empty prefix matches any string.
    return strnlen(s, n) == n && EqualBytes(Bytes(s), Bytes(prefix), SInt32(n), FALSE);
}

Boolean UString::HasPrefixCaseInsensC(const char* s, const char* prefix) {
    size_t n = strlen(prefix);
    return strnlen(s, n) == n && EqualBytes(Bytes(s), Bytes(prefix), SInt32(n), TRUE);
}

Boolean UString::HasSuffixExactMatch(const unsigned char* s, const unsigned char* suffix) {
    // The length test keeps the start of the tail inside `s`. For "report.txt" and ".txt" the
    // comparison begins at s + 1 + 10 - 4 = s + 7, the point.
    return suffix[0] <= s[0] && EqualBytes(s + 1 + s[0] - suffix[0], suffix + 1, suffix[0], FALSE);
}

Boolean UString::HasSuffixCaseInsens(const unsigned char* s, const unsigned char* suffix) {
    return suffix[0] <= s[0] && EqualBytes(s + 1 + s[0] - suffix[0], suffix + 1, suffix[0], TRUE);
}

// ---------------------------------------------------------------------------
// Searching

SInt32 UString::FindSubstringExactMatch(const unsigned char* s, const unsigned char* sub, SInt32 start) {
    // Converts between positions counted from 1 and FindSubText's from 0: "l" in "hello" from 4
    // searches from 3 and returns 4. Not found is -1, not 0. An empty `sub` returns `start`, up to
    // one past the last character.
    XAssert(start >= 1);
    SInt32 pos = FindSubText(s + 1, s[0], sub + 1, sub[0], start - 1, FALSE);
    return pos < 0 ? -1 : pos + 1;
}

SInt32 UString::FindSubstringCaseInsens(const unsigned char* s, const unsigned char* sub, SInt32 start) {
    XAssert(start >= 1);
    SInt32 pos = FindSubText(s + 1, s[0], sub + 1, sub[0], start - 1, TRUE);
    return pos < 0 ? -1 : pos + 1;
}

SInt32 UString::FindSubstringCaseInsens(const void* bytes, SInt32 len, const unsigned char* sub, SInt32 start) {
    XAssert(start >= 0);
    return FindSubText(Bytes(bytes), len, sub + 1, sub[0], start, TRUE);
}

SInt32 UString::FindSubstringCaseInsens(Handle h, const unsigned char* sub, SInt32 start) {
    XAssert(start >= 0);
    // A null handle is searched as text of length 0, so an empty `sub` at start 0 is still found,
    // just as in an empty block.
    if (!h) {
        static const unsigned char kEmpty = 0;
        return FindSubText(&kEmpty, 0, sub + 1, sub[0], start, TRUE);
    }
    SKHandleLock lock(h);
    return FindSubText(Bytes(*h), XGetHandleSize(h), sub + 1, sub[0], start, TRUE);
}

SInt32 UString::FindSubstringExactMatchC(const char* s, const char* sub, SInt32 start) {
    XAssert(start >= 0);
    return FindSubText(Bytes(s), SInt32(strlen(s)), Bytes(sub), SInt32(strlen(sub)), start, FALSE);
}

SInt32 UString::FindSubstringCaseInsensC(const char* s, const char* sub, SInt32 start) {
    XAssert(start >= 0);
    return FindSubText(Bytes(s), SInt32(strlen(s)), Bytes(sub), SInt32(strlen(sub)), start, TRUE);
}

SInt32 UString::FindSubTextExactMatch(const void* bytes, SInt32 len, const void* sub, SInt32 subLen, SInt32 start) {
    XAssert(start >= 0);
    return FindSubText(Bytes(bytes), len, Bytes(sub), subLen, start, FALSE);
}

SInt32 UString::FindSubTextCaseInsens(const void* bytes, SInt32 len, const void* sub, SInt32 subLen, SInt32 start) {
    XAssert(start >= 0);
    return FindSubText(Bytes(bytes), len, Bytes(sub), subLen, start, TRUE);
}

// Both ranges must hold at least `len` bytes; the result is the number of equal leading bytes,
// from 0 up to `len`.
SInt32 UString::LongestCommonPrefixExactMatch(const void* a, const void* b, SInt32 len) {
    SInt32 n = 0;
    while (n < len && Bytes(a)[n] == Bytes(b)[n]) ++n;
    return n;
}

SInt32 UString::LongestCommonPrefixCaseInsens(const void* a, const void* b, SInt32 len) {
    SInt32 n = 0;
    while (n < len && FoldUpper(Bytes(a)[n]) == FoldUpper(Bytes(b)[n])) ++n;
    return n;
}

SInt32 UString::FindNonWhiteSpace(const void* bytes, SInt32 len, SInt32 start) {
    for (SInt32 i = start < 0 ? 0 : start; i < len; ++i)
        if (!IsWhiteSpace(Bytes(bytes)[i])) return i;
    return -1;
}

SInt32 UString::FindWhiteSpace(const void* bytes, SInt32 len, SInt32 start) {
    for (SInt32 i = start < 0 ? 0 : start; i < len; ++i)
        if (IsWhiteSpace(Bytes(bytes)[i])) return i;
    return -1;
}

SInt32 UString::FindCharacter(const void* bytes, SInt32 len, unsigned char c, SInt32 start) {
    for (SInt32 i = start < 0 ? 0 : start; i < len; ++i)
        if (Bytes(bytes)[i] == c) return i;
    return -1;
}

SInt32 UString::FindNonWhiteSpaceBackwards(const void* bytes, SInt32 ptrLen, SInt32 start) {
    // The search begins on an existing byte and runs down to 0, so an empty range is not allowed;
    // callers must test for it first.
    XAssert(start >= 0);
    XAssert(start < ptrLen);
    for (SInt32 i = start; i >= 0; --i)
        if (!IsWhiteSpace(Bytes(bytes)[i])) return i;
    return -1;
}

// ---------------------------------------------------------------------------
// Hexadecimal text

SInt32 UString::HexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void UString::PtrToHex(const void* bytes, SInt32 n, char* out, SInt32* outLen) {
    static const char kDigits[] = "0123456789ABCDEF";
    // Each byte writes three characters, the last being a space, so `out` needs 3 * n bytes,
    // although *outLen leaves out the final space. Bytes 4A 0F give "4A 0F" and a length of 5. No
    // terminator is written.
    for (SInt32 i = 0; i < n; ++i) {
        unsigned char b = Bytes(bytes)[i];
        out[3 * i] = kDigits[b >> 4];
        out[3 * i + 1] = kDigits[b & 0x0F];
        out[3 * i + 2] = ' ';
    }
    *outLen = n > 0 ? 3 * n - 1 : 0;
}

void UString::PtrToHexString(const void* bytes, SInt32 n, unsigned char* dest, SInt32 maxLen) {
    // Past 255 characters the digits would run off the end of the string.
    if (maxLen > kMaxPString) maxLen = kMaxPString;
    // Three characters are counted for each byte, the final space included, so maxLen 8 shows 2
    // bytes as 5 characters. The ceiling of 255 / 3 = 85 bytes is also the size of the scratch
    // buffer below.
    SInt32 use = maxLen > 0 ? Min(n, maxLen / 3) : 0;
    if (use < 0) use = 0;
    char text[3 * 85];
    SInt32 len;
    PtrToHex(bytes, use, text, &len);
    SetPString(dest, text, len);
}

void UString::PtrToHexString(const unsigned char* src, unsigned char* dest) {
    Str255 source;
    CopyPString(src, source);
    PtrToHexString(source + 1, source[0], dest, kMaxPString);
}

// *count is the room in `out` on entry and the number of bytes stored on return. Characters that
// are not hex digits are skipped, even between the two digits of a pair: "4 A" gives the single
// byte 4A.
void UString::HexToPtr(const void* text, SInt32 len, void* out, SInt32* count) {
    SInt32 room = *count;
    SInt32 stored = 0;
    SInt32 high = -1;
    for (SInt32 i = 0; i < len && stored < room; ++i) {
        SInt32 d = HexValue(Bytes(text)[i]);
        if (d < 0) continue;
        if (high < 0) {
            high = d;
        } else {
            Bytes(out)[stored++] = static_cast<unsigned char>(high * 16 + d);
            high = -1;
        }
    }
    // A digit left without a partner becomes the high half of a last byte, so "ABC" gives AB C0.
    if (high >= 0 && stored < room) Bytes(out)[stored++] = static_cast<unsigned char>(high * 16);
    *count = stored;
}

void UString::HexToPtrString(const unsigned char* src, unsigned char* dest) {
    // Read from a copy, because `src` may be `dest`, whose length byte and text are being
    // replaced.
    Str255 source;
    CopyPString(src, source);
    SInt32 count = kMaxPString;
    HexToPtr(source + 1, source[0], dest + 1, &count);
    dest[0] = static_cast<unsigned char>(count);
}

// Checks text that HexToPtr would accept without complaint. Only a space is allowed between
// digits; another character, such as a tab, sets *bad, but counting goes on to the end.
SInt32 UString::CountHexDigits(const void* text, SInt32 len, Boolean* bad) {
    *bad = FALSE;
    SInt32 count = 0;
    for (SInt32 i = 0; i < len; ++i) {
        unsigned char c = Bytes(text)[i];
        if (HexValue(c) >= 0)
            ++count;
        else if (c != ' ')
            *bad = TRUE;
    }
    return count;
}

// ---------------------------------------------------------------------------
// Numbers

SInt32 UString::ParseNumber(const unsigned char* str) {
    // A failed scan and the number zero both return 0, so callers that must tell them apart need
    // Scanf. Text after the digits is ignored: "12abc" gives 12.
    SInt32 value = 0;
    if (str[0] == 0 || Scanf(str, "%ld", &value) != 1) return 0;
    return value;
}

UInt32 UString::ParseUnsigned(const unsigned char* str) {
    // No sign is accepted, so "-5" gives 0, and values past the range wrap modulo 2^32.
    UInt32 value = 0;
    if (str[0] == 0 || Scanf(str, "%lu", &value) != 1) return 0;
    return value;
}

UInt32 UString::ParseHexNumber(const unsigned char* str) {
    // The digits must come without a prefix: in "0x1F" the scan stops at the "x" and the result is
    // 0.
    UInt32 value = 0;
    if (str[0] == 0 || Scanf(str, "%lx", &value) != 1) return 0;
    return value;
}

void UString::NumToString(SInt32 n, unsigned char* dest) { Printf(dest, "%ld", n); }

// ---------------------------------------------------------------------------
// Character sets

// Apple's Mac OS Roman to Unicode mapping, in the version with the euro
// sign at 0xDB and the Apple logo (private use) at 0xF0.
const UInt16 UString::cMacRomanToUnicode[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,  // 0x80
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,  // 0x88
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,  // 0x90
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,  // 0x98
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,  // 0xA0
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,  // 0xA8
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,  // 0xB0
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,  // 0xB8
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,  // 0xC0
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,  // 0xC8
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,  // 0xD0
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,  // 0xD8
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,  // 0xE0
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,  // 0xE8
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,  // 0xF0
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,  // 0xF8
};

// Windows code page 1252 at 0x80-0x9F; the five unassigned bytes give the
// replacement character.
const UInt16 UString::cWindowsLatin1ToUnicode[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,  // 0x88
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,  // 0x98
};

UInt16 UString::MacRomanToUnicode(unsigned char c) { return c < 0x80 ? c : cMacRomanToUnicode[c - 0x80]; }

// One bit per byte, bit (c & 7) of entry c >> 3: the bytes whose character
// is a Unicode letter or digit (written from Python's mac_roman codec).
static const UInt8 cMacRomanLetterOrDigitBits[32] = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x03, 0xFE, 0xFF, 0xFF, 0x07, 0xFE, 0xFF, 0xFF, 0x07,
    0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0xC0, 0x20, 0xFA, 0x10, 0xF8, 0x00, 0xC3, 0xE0, 0xFF, 0x7E, 0x80};

// c >> 3 picks the entry and c & 7 the bit, so 0x41 looks at bit 1 of entry 8.
Boolean UString::IsLetterOrDigit(unsigned char c) { return (cMacRomanLetterOrDigitBits[c >> 3] >> (c & 7)) & 1; }

unsigned char UString::UnicodeToMacRoman(UInt16 u) {
    if (u < 0x80) return static_cast<unsigned char>(u);
    // A linear search of the upper half serves as the inverse table. What it lacks becomes 0xA5,
    // which is also the real code of U+2022, so a caller that cares about loss has to look at `u`
    // as well.
    for (SInt32 i = 0; i < 128; ++i)
        if (cMacRomanToUnicode[i] == u) return static_cast<unsigned char>(0x80 + i);
    return 0xA5;
}

UInt16 UString::WindowsLatin1ToUnicode(unsigned char c) {
    return (c >= 0x80 && c <= 0x9F) ? cWindowsLatin1ToUnicode[c - 0x80] : c;
}

namespace {

// Appends one character's encoding whole, or reports that it no longer
// fits: a cut text never ends in part of a UTF-8 sequence or reference.
Boolean AppendWhole(unsigned char* dest, const unsigned char* bytes, SInt32 len) {
    if (dest[0] + len > kMaxPString) return FALSE;
    for (SInt32 i = 0; i < len; ++i) UString::ConcatPChar(dest, bytes[i]);
    return TRUE;
}

}  // namespace

void UString::MacRomanToLatin1(unsigned char* str) {
    // Built apart from the source, since one character may become several and would overwrite
    // those not yet read.
    Str255 result;
    result[0] = 0;
    for (SInt32 i = 1; i <= str[0]; ++i) {
        UInt16 u = MacRomanToUnicode(str[i]);
        Str255 encoded;
        if (u < 0x100) {
            encoded[0] = 1;
            encoded[1] = static_cast<unsigned char>(u);
        } else {
            Printf(encoded, "&%4.4x;", u);
        }
        // Stopping at the first character that does not fit keeps the result a true beginning of
        // the text; going on could let a shorter, later one slip in.
        if (!AppendWhole(result, encoded + 1, encoded[0])) break;
    }
    CopyPString(result, str);
}

namespace {

// The UTF-8 bytes of one Mac Roman character: 1 to 3.
SInt32 EncodeUTF8(unsigned char c, unsigned char* encoded) {
    // The table holds 16-bit values, so three bytes are enough. 0x8E is U+00E9 and gives C3 A9;
    // 0xA5 is U+2022 and gives E2 80 A2.
    UInt16 u = UString::MacRomanToUnicode(c);
    if (u < 0x80) {
        encoded[0] = static_cast<unsigned char>(u);
        return 1;
    }
    if (u < 0x800) {
        encoded[0] = static_cast<unsigned char>(0xC0 | (u >> 6));
        encoded[1] = static_cast<unsigned char>(0x80 | (u & 0x3F));
        return 2;
    }
    encoded[0] = static_cast<unsigned char>(0xE0 | (u >> 12));
    encoded[1] = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
    encoded[2] = static_cast<unsigned char>(0x80 | (u & 0x3F));
    return 3;
}

// The code point of the well-formed sequence at text[0..len), and its
// length in *used; -1 when text[0] begins none.
SInt32 DecodeUTF8(const unsigned char* text, SInt32 len, SInt32* used) {
    // `len` must be at least 1. The lead byte sets the sequence length, its payload bits and the
    // least value that needs that length. When -1 is returned *used is not written, so the
    // caller's preset stays in force.
    unsigned char c = text[0];
    SInt32 n, code, least;
    if (c < 0x80) {
        *used = 1;
        return c;
    } else if (c >= 0xC2 && c <= 0xDF) {
        n = 2, code = c & 0x1F, least = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3, code = c & 0x0F, least = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4, code = c & 0x07, least = 0x10000;
    } else {
        return -1;
    }
    if (len < n) return -1;
    for (SInt32 i = 1; i < n; ++i) {
        if ((text[i] & 0xC0) != 0x80) return -1;
        code = (code << 6) | (text[i] & 0x3F);
    }
    // `least` refuses values spelled with more bytes than they need: E0 80 AF would decode to
    // 0x2F, below 0x800. Surrogates and values above U+10FFFF are not characters in UTF-8 either.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return -1;
    *used = n;
    return code;
}

}  // namespace

void UString::MacRomanToUTF8(unsigned char* str) {
    Str255 result;
    result[0] = 0;
    for (SInt32 i = 1; i <= str[0]; ++i) {
        unsigned char encoded[3];
        // Text whose UTF-8 form is longer than 255 bytes is cut between characters, so the result
        // is still well formed.
        if (!AppendWhole(result, encoded, EncodeUTF8(str[i], encoded))) break;
    }
    CopyPString(result, str);
}

SInt32 UString::MacRomanToUTF8(const unsigned char* str, char* dest) {
    // Writes no terminator and checks no limit: `dest` must have room for three bytes per
    // character, 765 for a full string. The return value is the number of bytes written.
    SInt32 n = 0;
    for (SInt32 i = 1; i <= str[0]; ++i) n += EncodeUTF8(str[i], reinterpret_cast<unsigned char*>(dest + n));
    return n;
}

Boolean UString::UTF8ToMacRoman(const void* utf8, SInt32 len, unsigned char* dest) {
    const unsigned char* text = static_cast<const unsigned char*>(utf8);
    Boolean exact = TRUE;
    // Written before the input is read, so `dest` must not overlap the UTF-8 text.
    dest[0] = 0;
    SInt32 at = 0;
    while (at < len) {
        // Tested only while input remains, so text of exactly 255 characters can still return
        // TRUE; one character more is dropped and reported as inexact.
        if (dest[0] == kMaxPString) return FALSE;
        // Preset to 1 so that a malformed byte is passed over singly and decoding resumes right
        // behind it. A cut-off E2 80 at the end therefore yields two replacement characters.
        SInt32 used = 1;
        // Code points above 0xFFFF must not reach the 16-bit lookup: U+10041 would wrap to 0x0041
        // and come out as "A" instead of the replacement.
        SInt32 code = DecodeUTF8(text + at, len - at, &used);
        // 0xA5 is itself the bullet, U+2022: only other characters that
        // come out as it were lost.
        unsigned char c = code < 0 || code > 0xFFFF ? 0xA5 : UnicodeToMacRoman(UInt16(code));
        if (c == 0xA5 && code != 0x2022) exact = FALSE;
        dest[++dest[0]] = c;
        at += used;
    }
    return exact;
}
