// The tokens of a typed list of device addresses and host names, as the
// add-devices dialog reads them, over the raw bytes of the text (Mac Roman;
// only ASCII bytes have a meaning here).
//
// Delimiters are the comma and white space (blank, tab, return, line feed,
// vertical tab, form feed); any run of them separates tokens and none is
// ever a token. A token that begins with a double quote runs to the next
// double quote not directly preceded by a backslash, without the quotes;
// backslashes stay in it, blanks and commas too. A quote that is never
// closed ends the list: the rest of the text gives no token. Any other
// token runs to the next delimiter, except that "Node" (any letter case)
// followed by blanks and digits is one token, "Node 17": the digits end it.
// "Node x" and "Nodes 7" are two tokens each.
//
// Tokens are copied cut to 255 bytes. Nothing here allocates or asserts on
// the text; offsets are 0-based and never leave [0, length].
#pragma once

#include "XTypes.h"

class UAddressListTokens {
public:
    enum : SInt32 { kMaxTokenLength = 255 };

    static Boolean IsTokenDelimiter(unsigned char c);

    // The next token at or after *next: TRUE with the token's bytes at
    // [*start, *end) and *next where the following search begins (past a
    // closing quote). FALSE when none is left.
    static Boolean NextToken(const unsigned char* text, SInt32 length, SInt32* next, SInt32* start, SInt32* end);

    // The token [start, end) as a length-prefixed string of at most 255
    // bytes.
    static void CopyToken(const unsigned char* text, SInt32 start, SInt32 end, unsigned char* token);

private:
    // Where an unquoted token beginning at start ends.
    static SInt32 FindEndOfToken(const unsigned char* text, SInt32 length, SInt32 start);
    // The closing quote's offset for a token whose first byte (after the
    // opening quote) is at start, or -1 when it is never closed.
    static SInt32 FindEndOfQuotedToken(const unsigned char* text, SInt32 length, SInt32 start);
    // With a blank at blank that follows "Node": the end past the digits
    // after the blanks, or blank itself when no digit follows.
    static SInt32 FindEndOfNodeToken(const unsigned char* text, SInt32 length, SInt32 blank);
};
