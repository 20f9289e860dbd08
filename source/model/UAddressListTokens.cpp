// The tokens of a typed address list.
#include "UAddressListTokens.h"

#include <algorithm>
#include <cstring>

namespace {

Boolean IsAddressListDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// ASCII only and independent of the locale; bytes above 127 pass through unchanged.
unsigned char AddressListUpper(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// The four bytes before offset spell "NODE" in any letter case.
Boolean FollowsNodeWord(const unsigned char* text, SInt32 start, SInt32 offset) {
    // Keeps the four-byte look-back inside the current token, so it can't read before the text or
    // into an earlier token.
    if (offset - start < 4) return FALSE;
    static const char kNode[] = "NODE";
    for (SInt32 i = 0; i < 4; ++i)
        if (AddressListUpper(text[offset - 4 + i]) != UInt8(kNode[i])) return FALSE;
    return TRUE;
}

}  // namespace

Boolean UAddressListTokens::IsTokenDelimiter(unsigned char c) {
    return c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

Boolean UAddressListTokens::NextToken(const unsigned char* text, SInt32 length, SInt32* next, SInt32* start,
                                      SInt32* end) {
    if (!text || length <= 0) return FALSE;
    SInt32 at = std::max<SInt32>(*next, 0);
    while (at < length && IsTokenDelimiter(text[at])) ++at;
    // Leaving *next at length makes every further call on the same text return FALSE too.
    if (at >= length) {
        *next = length;
        return FALSE;
    }
    if (text[at] == '"') {
        const SInt32 close = FindEndOfQuotedToken(text, length, at + 1);
        if (close < 0) {
            *next = length;
            return FALSE;
        }
        *start = at + 1;
        *end = close;
        *next = close + 1;
        // For "a b",c the token is [1, 4) and *next is 5, the comma. An empty pair of quotes still
        // returns TRUE, with *start equal to *end.
        return TRUE;
    }
    *start = at;
    *end = FindEndOfToken(text, length, at);
    // The search goes on at the token's end: a delimiter there is skipped
    // by the next search, and a byte that is none (after "Node 12") starts
    // the next token instead of being lost.
    *next = *end;
    return TRUE;
}

void UAddressListTokens::CopyToken(const unsigned char* text, SInt32 start, SInt32 end, unsigned char* token) {
    // The token buffer needs room for 256 bytes: the length byte and up to 255 more. A reversed
    // range gives an empty string.
    const SInt32 n = std::clamp<SInt32>(end - start, 0, kMaxTokenLength);
    token[0] = UInt8(n);
    if (n > 0) std::memcpy(token + 1, text + start, size_t(n));
}

SInt32 UAddressListTokens::FindEndOfToken(const unsigned char* text, SInt32 length, SInt32 start) {
    for (SInt32 at = start; at < length; ++at) {
        const unsigned char c = text[at];
        // Must come before the delimiter test, which would end the token at this blank. In "Node
        // 17,x" the blank is at 4 and the token ends at 7.
        if (c == ' ' && FollowsNodeWord(text, start, at)) return FindEndOfNodeToken(text, length, at);
        if (IsTokenDelimiter(c)) return at;
    }
    return length;
}

SInt32 UAddressListTokens::FindEndOfQuotedToken(const unsigned char* text, SInt32 length, SInt32 start) {
    // Only the byte directly before counts, so a quote after two backslashes doesn't close the
    // token either.
    for (SInt32 at = start; at < length; ++at)
        if (text[at] == '"' && !(at > start && text[at - 1] == '\\')) return at;
    return -1;
}

SInt32 UAddressListTokens::FindEndOfNodeToken(const unsigned char* text, SInt32 length, SInt32 blank) {
    SInt32 at = blank;
    while (at < length && text[at] == ' ') ++at;
    // Only blanks are skipped, so a tab before the digits also leaves "Node" as a token by itself.
    if (at >= length || !IsAddressListDigit(text[at])) return blank;
    while (at < length && IsAddressListDigit(text[at])) ++at;
    return at;
}
