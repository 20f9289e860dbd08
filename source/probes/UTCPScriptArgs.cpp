/*
 * Picks numbers, quoted strings and words out of one filled script line, held as a Pascal string.
 * A Reader walks the line with two independent positions, so numbers and strings can be asked for
 * in any order without disturbing each other; it relies on ReadNumberAt and ScanString, and
 * ScanString passes the raw text between the quotes to Unescape. The word readers keep no state
 * and scan the line afresh on each call.
 */
#include "UTCPScriptArgs.h"

#include "UString.h"

namespace {

constexpr SInt32 kMaxDigits = 30;
// Clamping after every digit keeps the next step, at most this limit times 10 plus 9, far inside
// 64 bits.
constexpr SInt64 kLimit = 0x7FFFFFFF;

Boolean IsBlank(unsigned char c) { return c == ' ' || c == '\t'; }

}  // namespace

UTCPScriptArgs::Number UTCPScriptArgs::ReadNumberAt(const unsigned char* text, SInt32 len, SInt32 pos,
                                                    SInt32* next) {
    Number n;
    SInt32 p = pos + 1;
    Boolean negative = FALSE;
    if (p < len && (text[p] == '+' || text[p] == '-')) {
        n.relative = TRUE;
        negative = text[p] == '-';
        ++p;
    }
    // Thirty digits overflow any integer: the value saturates instead, so
    // a peer's long number in a filled line reads as a large one, never as
    // a wrapped small or negative one.
    SInt64 value = 0;
    SInt32 digits = 0;
    // Digits after the thirtieth are left unread, and *next then points at the first of them.
    while (p < len && IsDigit(text[p]) && digits < kMaxDigits) {
        value = value * 10 + (text[p] - '0');
        // For "#99999999999" the tenth digit makes 9999999999, which is cut to 2147483647; the
        // eleventh digit exceeds the limit again and is cut to the same value.
        if (value > kLimit) value = kLimit;
        ++p;
        ++digits;
    }
    n.digits = digits > 0;
    // The clamp applies before the sign, so the lowest result is -2147483647 and the negation
    // cannot overflow.
    n.value = SInt32(negative ? -value : value);
    if (next) *next = p;
    return n;
}

UTCPScriptArgs::Number UTCPScriptArgs::FailureArgument(const unsigned char* line, Boolean* found) {
    const unsigned char* text = line + 1;
    SInt32 len = line[0];
    for (SInt32 i = len - 1; i >= 0; --i) {
        if (text[i] != '#') continue;
        *found = TRUE;
        Number n = ReadNumberAt(text, len, i, nullptr);
        // "#" alone as a failure argument is the line itself.
        if (!n.digits) n.relative = TRUE;
        return n;
    }
    *found = FALSE;
    return Number();
}

UTCPScriptArgs::Number UTCPScriptArgs::Reader::NextNumber() {
    if (itsNumbersDone) return Number();
    const unsigned char* text = itsLine + 1;
    SInt32 len = itsLine[0];
    for (SInt32 i = itsNumberPos; i < len; ++i) {
        if (text[i] != '#') continue;
        // Only the "#" is stepped over, not its digits, which cannot match the search anyway. In
        // "#5 #+2" the first call stops at 0 and the second at 3. Quotes are not considered, so a
        // "#" inside a string counts too.
        itsNumberPos = i + 1;
        return ReadNumberAt(text, len, i, nullptr);
    }
    itsNumbersDone = TRUE;
    return Number();
}

UTCPScriptArgs::String UTCPScriptArgs::Reader::NextString() {
    String s;
    SInt32 len = itsLine[0];
    if (itsStringPos >= len) return s;
    SInt32 next = ScanString(itsLine + 1, len, itsStringPos, &s);
    // Without a further quote the position jumps to the end, so later calls return at once.
    itsStringPos = next < 0 ? len : next;
    return s;
}

SInt32 UTCPScriptArgs::ScanString(const unsigned char* text, SInt32 len, SInt32 start, String* out) {
    out->text[0] = 0;
    out->regex = out->ignoreCase = out->found = FALSE;
    SInt32 open = start;
    while (open < len && text[open] != '"') ++open;
    if (open >= len) return -1;
    out->found = TRUE;
    if (open > 0 && (text[open - 1] == 'm' || text[open - 1] == 'M')) out->regex = TRUE;
    // In an empty string the byte before the closing quote is the opening quote, not a backslash,
    // so the scan ends at once with length 0.
    SInt32 close = open + 1;
    while (close < len && !(text[close] == '"' && text[close - 1] != '\\')) ++close;
    if (close >= len) {
        // No closing quote: up to the last byte, which is left out.
        SInt32 end = len - 1;
        // The test keeps the length from going negative when the opening quote is the last byte of
        // the line.
        Unescape(text + open + 1, end > open + 1 ? end - open - 1 : 0, out->text);
        return len;
    }
    Unescape(text + open + 1, close - open - 1, out->text);
    // "ok"ri sets both flags, while in "ok" i the blank ends the look-ahead before the i is seen.
    for (SInt32 k = 1; k <= 2 && close + k < len; ++k) {
        unsigned char c = text[close + k];
        if (c == 'r' || c == 'R') out->regex = TRUE;
        if (c == 'i' || c == 'I') out->ignoreCase = TRUE;
        if (IsBlank(c)) break;
    }
    // The flag bytes are not skipped, so in "a"m"b" the m is still there to mark the second
    // string.
    return close + 1;
}

// A backslash as the very last byte has nothing to escape and is kept as it is. For \P the whole
// raw length counts: \pabc is five bytes long and yields a byte of 3, the length of abc.
void UTCPScriptArgs::Unescape(const unsigned char* raw, SInt32 len, unsigned char* out) {
    out[0] = 0;
    for (SInt32 i = 0; i < len; ++i) {
        unsigned char c = raw[i];
        if (c != '\\' || i + 1 >= len) {
            UString::ConcatPChar(out, c);
            continue;
        }
        c = raw[++i];
        switch (c) {
            case 'a': case 'A': UString::ConcatPChar(out, 7); break;
            case 'b': case 'B': UString::ConcatPChar(out, 8); break;
            case 't': case 'T': UString::ConcatPChar(out, 9); break;
            case 'n': case 'N': UString::ConcatPChar(out, 10); break;
            case 'v': case 'V': UString::ConcatPChar(out, 11); break;
            case 'f': case 'F': UString::ConcatPChar(out, 12); break;
            case 'r': case 'R': UString::ConcatPChar(out, 13); break;
            // The length of the text as written, less the two bytes of
            // this escape: a length prefix for what follows it.
            case 'p': case 'P': UString::ConcatPChar(out, static_cast<unsigned char>(len - 2)); break;
            case 'x': case 'X': {
                SInt32 value = 0;
                // Stops at the first byte that is no hex digit: \x41B gives the byte 65 and then a
                // plain B, and \x without digits gives a zero byte.
                for (SInt32 k = 0; k < 2 && i + 1 < len && UString::HexValue(raw[i + 1]) >= 0; ++k)
                    value = value * 16 + UString::HexValue(raw[++i]);
                UString::ConcatPChar(out, static_cast<unsigned char>(value));
                break;
            }
            default:
                if (c >= '0' && c <= '7') {
                    SInt32 value = c - '0';
                    for (SInt32 k = 1; k < 3 && i + 1 < len && raw[i + 1] >= '0' && raw[i + 1] <= '7'; ++k)
                        value = value * 8 + (raw[++i] - '0');
                    // Three octal digits reach 511, so the cast keeps the low eight bits: \101
                    // gives 65, \400 gives 0.
                    UString::ConcatPChar(out, static_cast<unsigned char>(value));
                } else {
                    UString::ConcatPChar(out, c);
                }
        }
    }
}

void UTCPScriptArgs::CommandWord(const unsigned char* line, unsigned char* word) {
    word[0] = 0;
    SInt32 len = line[0];
    SInt32 i = 1;
    while (i <= len && !IsLetter(line[i])) ++i;
    while (i <= len && IsLetter(line[i])) UString::ConcatPChar(word, line[i++]);
}

void UTCPScriptArgs::WordArgument(const unsigned char* line, unsigned char* word) {
    word[0] = 0;
    SInt32 len = line[0];
    // Index 5 is text position 4, because byte 0 holds the length. A shorter line leaves the word
    // empty.
    SInt32 i = 5;
    while (i <= len && IsBlank(line[i])) ++i;
    while (i <= len && !IsBlank(line[i])) UString::ConcatPChar(word, line[i++]);
}

void UTCPScriptArgs::StatusWord(const unsigned char* line, unsigned char* word) {
    word[0] = 0;
    SInt32 len = line[0];
    SInt32 i = 5;
    while (i <= len && !IsLetter(line[i])) ++i;
    while (i <= len && IsLetter(line[i])) UString::ConcatPChar(word, line[i++]);
    // A longer run is rejected, not cut: DOWN is kept, while ALARMS gives an empty word.
    if (word[0] != 4) word[0] = 0;
}
