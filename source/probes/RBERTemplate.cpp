/*
 * Turns a one-line text template into BER bytes, or reads BER bytes against such a template. Both
 * directions walk the text once from left to right, carrying a pending tag that the next element
 * uses up. Encode calls itself for each brace pair, because a constructed element's length must be
 * known before its contents are written. Decode stays in one loop and one buffer and only counts
 * the open braces, handing what it reads to the caller's variable map.
 */
#include "RBERTemplate.h"

#include "CTCPStringMap.h"
#include "RBERBuf.h"
#include "UString.h"
#include "UTCPScriptArgs.h"

namespace {

// Lies outside 0 to 255 because 0 is itself a tag that a template can ask for.
constexpr SInt32 kNoTag = -1;

Boolean IsSeparator(unsigned char c) { return c == ' ' || c == ',' || c == ']'; }

// "[" and one or two hex digits at i: the tag and the position behind it;
// -1 when no digit follows.
SInt32 ReadTag(const unsigned char* text, SInt32 len, SInt32 i, SInt32* tag) {
    SInt32 p = i + 1;
    if (p >= len || UString::HexValue(text[p]) < 0) return -1;
    SInt32 value = UString::HexValue(text[p++]);
    // The second digit is optional: "[30" gives 3 * 16 + 0 = 48 (0x30), while "[4 " stops at the
    // blank and gives 4.
    if (p < len && UString::HexValue(text[p]) >= 0) value = value * 16 + UString::HexValue(text[p++]);
    *tag = value;
    return p;
}

// The position of the brace that closes the one at open (nesting counted),
// or len when it is never closed.
SInt32 MatchingBrace(const unsigned char* text, SInt32 len, SInt32 open) {
    SInt32 depth = 0;
    // For "{a{b}c}" the depth runs 1, 2, 1, 0, so the result is 6, the last brace, and not the
    // inner one at 4.
    for (SInt32 i = open; i < len; ++i) {
        if (text[i] == '{') ++depth;
        if (text[i] == '}' && --depth == 0) return i;
    }
    return len;
}

// The cast loses nothing, as ReadTag yields at most two hex digits, 0 to 255.
UInt8 TagOr(SInt32 pending, UInt8 fallback) { return pending == kNoTag ? fallback : UInt8(pending); }

void StoreNumber(CTCPStringMap* vars, const unsigned char* name, SInt32 value) {
    Str255 text;
    UString::Printf(text, "%ld", value);
    vars->Add(name, text);
}

}  // namespace

void RBERTemplate::Encode(const unsigned char* text, SInt32 len, RBERBuf& out) {
    SInt32 pending = kNoTag;
    SInt32 i = 0;
    while (i < len) {
        unsigned char c = text[i];
        if (c == '"') {
            UTCPScriptArgs::String s;
            SInt32 next = UTCPScriptArgs::ScanString(text, len, i, &s);
            out.EncodeTag(TagOr(pending, 4));
            out.EncodeLV(s.text + 1, s.text[0]);
            pending = kNoTag;
            i = next + 1;
        } else if (c == '#') {
            SInt32 next;
            UTCPScriptArgs::Number n = UTCPScriptArgs::ReadNumberAt(text, len, i, &next);
            out.EncodeTag(TagOr(pending, 2));
            out.EncodeLV(n.value);
            pending = kNoTag;
            i = next;
        } else if (c == '[') {
            SInt32 tag;
            SInt32 next = ReadTag(text, len, i, &tag);
            pending = next < 0 ? kNoTag : tag;
            i = next < 0 ? i + 1 : next;
        } else if (c == '{') {
            SInt32 close = MatchingBrace(text, len, i);
            // The inner text is unescaped before it is encoded, so escapes
            // inside nested braces are read once per level. Unescaping
            // never lengthens the text, so the depth stays bounded by the
            // 255-byte line.
            Str255 inner;
            // Without a closing brace, close is len: the rest of the line becomes the contents,
            // and the scan ends after this element.
            UTCPScriptArgs::Unescape(text + i + 1, close - i - 1, inner);
            // The contents get a buffer of their own so that GetWritten can supply the length. For
            // "{#5}" the integer element is finished first, then tag 0x30 and the integer's byte
            // count go into out ahead of it.
            RBERBuf contents(kMessageSize);
            Encode(inner + 1, inner[0], contents);
            out.EncodeTag(TagOr(pending, 0x30));
            out.EncodeLength(contents.GetWritten());
            out.Concat(contents);
            pending = kNoTag;
            i = close + 1;
        } else {
            // In [A0]"abc" the bracket is a separator, so the string goes out with tag 0xA0; in
            // [A0 x "abc" the x drops the tag and the string gets 4.
            if (!IsSeparator(c)) pending = kNoTag;
            ++i;
        }
    }
}

Boolean RBERTemplate::Decode(const unsigned char* text, SInt32 len, const unsigned char* data, SInt32 dataLen,
                             CTCPStringMap* vars) {
    // The reader never writes: the cast only fits the buffer's interface.
    RBERBuf in(const_cast<unsigned char*>(data), dataLen);
    SInt32 pending = kNoTag;
    Str255 anyTagName = {0};
    Boolean anyTag = FALSE;
    SInt32 level = 0;
    SInt32 i = 0;
    // anyTagName may keep its old text, since it is read only while anyTag is set.
    auto elementDone = [&]() {
        pending = kNoTag;
        anyTag = FALSE;
    };
    // Example: {#0,#version} against 30 06 02 01 00 02 01 01 enters the 0x30 element, finds the
    // fixed 0, stores "1" in version and returns TRUE at the closing brace.
    while (i < len) {
        unsigned char c = text[i];
        if (c == '"') {
            UTCPScriptArgs::String name;
            SInt32 next = UTCPScriptArgs::ScanString(text, len, i, &name);
            in.ExpectTag(anyTag ? 0xFF : TagOr(pending, 4));
            unsigned char* bytes;
            SInt32 n;
            in.DecodeLV(bytes, n);
            // An empty name still consumes the element, so "" checks the tag and steps over the
            // contents.
            if (name.text[0] > 0) {
                Str255 value;
                UString::CopyFromVoidPtr(bytes, n, value);
                vars->Add(name.text, value);
            }
            elementDone();
            i = next + 1;
        } else if (c == '#') {
            in.ExpectTag(anyTag ? 0xFF : TagOr(pending, 2));
            SInt32 value;
            in.DecodeLV(value);
            elementDone();
            SInt32 p = i + 1;
            while (p < len && text[p] == ' ') ++p;
            Str255 word = {0};
            while (p < len && (UTCPScriptArgs::IsLetter(text[p]) || UTCPScriptArgs::IsDigit(text[p])) && word[0] < 255)
                word[++word[0]] = text[p++];
            i = p;
            // A bare # has already checked and consumed its integer; there is just nothing to
            // compare or store.
            if (word[0] == 0) continue;
            if (UTCPScriptArgs::IsDigit(word[1])) {
                if (UString::ParseNumber(word) != value) return FALSE;
            } else {
                StoreNumber(vars, word, value);
            }
        } else if (c == '[') {
            if (i + 1 < len && text[i + 1] == '"') {
                UTCPScriptArgs::String name;
                SInt32 next = UTCPScriptArgs::ScanString(text, len, i + 1, &name);
                UString::CopyPString(name.text, anyTagName);
                anyTag = TRUE;
                pending = kNoTag;
                i = next + 1;
                continue;
            }
            SInt32 tag;
            SInt32 next = ReadTag(text, len, i, &tag);
            // The latest bracket wins: a hex tag cancels an earlier any-tag mark, just as the
            // quoted form clears the pending tag.
            anyTag = FALSE;
            pending = next < 0 ? kNoTag : tag;
            i = next < 0 ? i + 1 : next;
        } else if (c == '{') {
            if (anyTag) {
                UInt8 tag;
                in.DecodeTag(tag);
                if (anyTagName[0] > 0) StoreNumber(vars, anyTagName, tag);
            } else {
                in.ExpectTag(TagOr(pending, 0x30));
            }
            SInt32 contents;
            in.DecodeLength(contents, TRUE);
            elementDone();
            ++level;
            ++i;
        } else if (c == '}' && level > 0) {
            // A closing brace consumes no data. With no brace open it is not handled here but
            // falls to the last branch, where it merely drops the tag.
            if (--level == 0) return TRUE;
            elementDone();
            ++i;
        } else {
            if (!IsSeparator(c)) elementDone();
            ++i;
        }
    }
    return TRUE;
}
