/*
 * Text routines for web paths: percent escaping, its reverse, and the split of request paths.
 * Escaping looks each byte up in one of three tables built at compile time; the length-prefixed
 * forms and the std::string form share one Escape, while EscapeInto writes straight to the
 * caller's memory. The path parsers check the opening bytes, then let Split store and count the
 * parts, and the count decides whether the shape fits. The single-part getters go through
 * PerMapPart. Nothing is kept between calls.
 */
#include "UWebURL.h"

#include <cstring>

#include "UString.h"

void UWebURL::LookupStatusGifName(SInt16 level, unsigned char* out) {
    static const char* const kNames[] = {"!status_unknown.gif",     "!status_okay.gif",      "!status_warning_ack.gif",
                                         "!status_warning.gif",     "!status_alarm_ack.gif", "!status_alarm.gif",
                                         "!status_down_ack.gif",    "!status_down.gif"};
    out[0] = 0;
    // Level 1 is entry 0 and level 8 is entry 7; for other levels the name emptied above stands.
    if (level < 1 || level > 8) return;
    UString::CtoPcopy(kNames[level - 1], out);
}

// ---------------------------------------------------------------------------
// Escapes

namespace {

// The cast keeps a byte above 127 from arriving as a negative number where char is signed. A
// negative result means the byte is no hexadecimal digit.
SInt32 HexValue(char c) { return UString::HexValue(static_cast<unsigned char>(c)); }

// One look-up per byte: every device row of a page escapes its link. The
// sets hold the reserved characters, the control bytes and DEL; the second
// also every byte above "~"; the third only what no URL may hold as it is.
struct EscapeSets {
    Boolean ascii[256] = {};
    Boolean all[256] = {};
    Boolean url[256] = {};
    constexpr EscapeSets() {
        for (const char* c = " <>#%{}|\\^~[];/?:@=&\"'`"; *c != 0; c++) ascii[UInt8(*c)] = TRUE;
        for (int c = 0; c < 32; c++) ascii[c] = TRUE;
        ascii[127] = TRUE;
        // Copies the first set, so that one must be complete by now.
        for (int c = 0; c < 256; c++) all[c] = ascii[c] || c > 126;
        for (int c = 0; c < 256; c++) url[c] = c <= 32 || c >= 127;
        // "%" is not in this list, so an escape already present, such as "%20", is not escaped a
        // second time.
        for (const char* c = "\"<>\\^`{|}#"; *c != 0; c++) url[UInt8(*c)] = TRUE;
    }
};
constexpr EscapeSets kEscapeSets;

const char kHex[] = "0123456789ABCDEF";

// Appends the escaped bytes to *out; a byte that would not fit whole in
// `max` bytes ends the text there.
void Escape(const unsigned char* in, size_t n, const Boolean* escapes, std::string* out, size_t max) {
    for (size_t i = 0; i < n; i++) {
        unsigned char c = in[i];
        const size_t width = escapes[c] ? 3 : 1;
        // Ends the loop rather than skipping the byte, so the result is the escaped form of an
        // unbroken beginning of the input. With 253 bytes written and max 255, a blank needs 3
        // (256 > 255), and a letter after it is not taken either, though it would fit.
        if (out->size() + width > max) break;
        if (width == 1) {
            out->push_back(char(c));
            continue;
        }
        out->push_back('%');
        // High half first: "~" is 0x7E, giving digits 7 and 14, so "%7E".
        out->push_back(kHex[c >> 4]);
        out->push_back(kHex[c & 15]);
    }
}

void Escape(const unsigned char* in, unsigned char* out, const Boolean* escapes) {
    // The input is read to its end before out is touched, so in and out may be the same buffer.
    // The limit of 255 keeps the size within the length byte.
    std::string result;
    Escape(in + 1, in[0], escapes, &result, 255);
    out[0] = UInt8(result.size());
    memcpy(out + 1, result.data(), result.size());
}

}  // namespace

void UWebURL::UnescapeStr(std::string* text) {
    std::string& s = *text;
    // out never runs ahead of in, so the text can be rewritten in place. Decoded bytes are not
    // looked at again: "%2541" becomes "%41", not "A".
    size_t out = 0;
    for (size_t in = 0; in < s.size();) {
        // Both digits must lie inside the text; a "%4" at the end is copied as it is. In "a%2Fb"
        // the test holds at index 1 (3 < 5), and 2 * 16 + 15 = 47 is "/".
        if (s[in] == '%' && in + 2 < s.size() && HexValue(s[in + 1]) >= 0 &&
            HexValue(s[in + 2]) >= 0) {
            const int byte = HexValue(s[in + 1]) * 16 + HexValue(s[in + 2]);
            // A NUL would end the text early in every C string it reaches.
            if (byte != 0) {
                s[out++] = static_cast<char>(byte);
                in += 3;
                continue;
            }
        }
        s[out++] = s[in++];
    }
    s.resize(out);
}

void UWebURL::UnescapeStr(unsigned char* text) {
    std::string s(reinterpret_cast<const char*>(text + 1), text[0]);
    UnescapeStr(&s);
    // Unescaping never lengthens the text, so it still fits the buffer and its length byte.
    text[0] = UInt8(s.size());
    memcpy(text + 1, s.data(), s.size());
}

void UWebURL::EscapeStr(const unsigned char* in, unsigned char* out) { Escape(in, out, kEscapeSets.all); }

void UWebURL::EscapeURL(const unsigned char* in, unsigned char* out) { Escape(in, out, kEscapeSets.url); }

std::string UWebURL::EscapeURL(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    // With npos as the limit the cut in Escape is never reached.
    Escape(reinterpret_cast<const unsigned char*>(in.data()), in.size(), kEscapeSets.url, &out, std::string::npos);
    return out;
}

// Writes neither a length byte nor a terminator; the returned end is where the caller goes on
// writing. With n of 0 it returns to unchanged.
unsigned char* UWebURL::EscapeInto(const unsigned char* in, SInt32 n, unsigned char* to) {
    for (SInt32 i = 0; i < n; i++) {
        unsigned char c = in[i];
        if (!kEscapeSets.all[c]) {
            *to++ = c;
        } else {
            to[0] = '%';
            to[1] = UInt8(kHex[c >> 4]);
            to[2] = UInt8(kHex[c & 15]);
            to += 3;
        }
    }
    return to;
}

void UWebURL::EscapeAsciiStr(const unsigned char* in, unsigned char* out) { Escape(in, out, kEscapeSets.ascii); }

// ---------------------------------------------------------------------------
// Paths

namespace {

// The length is tested first, so bytes beyond a short string are not read.
Boolean StartsGlobal(const unsigned char* a) { return a[0] >= 2 && a[1] == '/' && a[2] == '~'; }

// A lone "/" passes here, but Split then finds no part from byte 2, so the parsers still answer
// FALSE.
Boolean StartsPerMap(const unsigned char* a) { return a[0] >= 1 && a[1] == '/' && !StartsGlobal(a); }

// The parts of the path from the byte at `from` (1-based); at most `max`
// are stored, the count of all is returned.
SInt32 Split(const unsigned char* a, SInt32 from, unsigned char* const* parts, SInt32 max) {
    // Counting goes on past max so that callers can refuse a path with too many parts:
    // "/m/c/i/x/y" counts 5 from byte 2, not the 4 a per-map path needs.
    SInt32 count = 0;
    if (from > a[0]) return 0;
    SInt32 index = from;
    Str255 token;
    while (UString::GetToken(a, '/', token, &index)) {
        if (count < max && parts[count] != nullptr) UString::CopyPString(token, parts[count]);
        count++;
    }
    return count;
}

}  // namespace

Boolean UWebURL::ParseWebArgumentGlobal(const unsigned char* argument, unsigned char* folder, unsigned char* name) {
    folder[0] = name[0] = 0;
    if (!StartsGlobal(argument)) return FALSE;
    unsigned char* parts[2] = {folder, name};
    // "/~guest/logo.gif" split from byte 3 gives "guest" and "logo.gif". For any other count Split
    // may already have stored parts, so both outputs are cleared again.
    if (Split(argument, 3, parts, 2) == 2) return TRUE;
    folder[0] = name[0] = 0;
    return FALSE;
}

Boolean UWebURL::ParseWebArgumentPerMap(const unsigned char* argument, unsigned char* map, unsigned char* className,
                                        unsigned char* instance, unsigned char* method) {
    unsigned char* parts[4] = {map, className, instance, method};
    for (unsigned char* p : parts) p[0] = 0;
    if (!StartsPerMap(argument)) return FALSE;
    // Parts are stored before the count is known, so after FALSE the outputs may hold some of
    // them; callers must go by the result.
    return Split(argument, 2, parts, 4) == 4;
}

Boolean UWebURL::ParseWebArgumentDocName(const unsigned char* argument, unsigned char* map) {
    map[0] = 0;
    if (!StartsPerMap(argument)) return FALSE;
    unsigned char* parts[1] = {map};
    // Only the first part has a slot; later ones are counted and dropped, so "/map/a/b" gives
    // "map".
    return Split(argument, 2, parts, 1) >= 1;
}

namespace {

Boolean PerMapPart(const unsigned char* argument, SInt32 which, unsigned char* out) {
    Str255 p[4];
    // Clearing out before the parse means it must not be the same buffer as argument. The parts go
    // to local strings, so out stays empty unless all four were found.
    out[0] = 0;
    if (!UWebURL::ParseWebArgumentPerMap(argument, p[0], p[1], p[2], p[3])) return FALSE;
    UString::CopyPString(p[which], out);
    return TRUE;
}

}  // namespace

Boolean UWebURL::GetEscapedDocName(const unsigned char* argument, unsigned char* out) {
    return PerMapPart(argument, 0, out);
}

Boolean UWebURL::GetEscapedClassName(const unsigned char* argument, unsigned char* out) {
    return PerMapPart(argument, 1, out);
}

Boolean UWebURL::GetEscapedInstanceName(const unsigned char* argument, unsigned char* out) {
    return PerMapPart(argument, 2, out);
}

Boolean UWebURL::GetEscapedMethodName(const unsigned char* argument, unsigned char* out) {
    return PerMapPart(argument, 3, out);
}

Boolean UWebURL::GetInstancePath(const unsigned char* argument, unsigned char* out) {
    Str255 map, cls, inst, method;
    out[0] = 0;
    if (!ParseWebArgumentPerMap(argument, map, cls, inst, method)) return FALSE;
    // The result is the argument without its last slash and method, so it is shorter than the
    // argument and fits in 255 bytes.
    UString::Printf(out, "%#s%#s/%#s/%#s", "/"_p, map, cls, inst);
    return TRUE;
}

Boolean UWebURL::IsPublicResource(const unsigned char* argument) {
    // The closing slash belongs to the prefix, so "/~guestbook/x" does not match. The text is
    // compared as it stands, without unescaping.
    return UString::HasPrefixCaseInsens(argument, "/~guest/"_p) || UString::HasPrefixCaseInsens(argument, "/~image/"_p);
}
