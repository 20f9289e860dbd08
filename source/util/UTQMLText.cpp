/*
 * Turns styled text into HTML in one forward pass. ConvertToHTML alternates between bracketed
 * sections, whose bytes only change a StyleElement, and the runs between them, each written as
 * BeginStyle, the text, EndStyle. The style must not change between those two calls, because
 * EndStyle works out from it which tags are open. A link target, given with '=' or taken from an
 * underlined run, has to pass IsSafeLinkTarget before WriteLinkStart escapes and writes it.
 */
#include "UTQMLText.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "CStream.h"
#include "RHTMLWriter.h"
#include "SKHandleLock.h"
#include "UResource.h"
#include "UString.h"
#include "XMemory.h"
#include "XPlatform.h"

#undef XSOURCE_FILE
#define XSOURCE_FILE "source/server/UTQMLText"

namespace {

inline Boolean IsOpener(unsigned char c) { return UTQMLText::IsCommandOpener(c); }
inline Boolean IsCloser(unsigned char c) { return UTQMLText::IsCommandCloser(c); }
inline Boolean IsASCIILetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

void Put(RHTMLWriter* write, const char* text) { write->GetStream()->Put(text, SInt32(strlen(text))); }

void ApplyCommand(UTQMLText::StyleElement& style, unsigned char c) {
    UTQMLText::ApplyStyleCommand(c, &style.itsFont, &style.itsTextSize, &style.itsStyle, &style.itsColor);
}

// An underlined run links to the URL string list 800 gives its text, or
// to the text itself; a run that does not start with a letter, and the
// word Reset, are not links.
Boolean IsURL(const unsigned char* run, SInt32 len, unsigned char* url) {
    if (len <= 0 || !IsASCIILetter(run[0])) return FALSE;
    // The length byte limits the copy to 255 bytes; longer runs are cut. MapStringToURL rewrites
    // url in place and its result is ignored, since a text without an entry is its own target. The
    // Reset test therefore sees the mapped string.
    UString::CopyFromVoidPtr(run, len > 255 ? 255 : len, url);
    UTQMLText::MapStringToURL(url);
    return !UString::EqualsCaseInsens(url, "Reset"_p);
}

// The target goes between double quotes: the characters that could end
// the attribute, open a tag or start a reference are written as entities.
void WriteLinkStart(RHTMLWriter* write, const unsigned char* url) {
    CStream* stream = write->GetStream();
    stream->Put("<A HREF=\"", 9);
    // start is the first byte not yet written, so ordinary bytes go out in stretches. For a&b, i =
    // 2 writes "a" and the entity, start becomes 3, and the last Put writes 4 - 3 = 1 byte.
    SInt32 start = 1;
    for (SInt32 i = 1; i <= url[0]; ++i) {
        const char* repl = nullptr;
        switch (url[i]) {
            case '"': repl = "&quot;"; break;
            case '<': repl = "&lt;"; break;
            case '>': repl = "&gt;"; break;
            case '&': repl = "&amp;"; break;
            default: continue;
        }
        if (i > start) stream->Put(url + start, i - start);
        stream->Put(repl, SInt32(strlen(repl)));
        start = i + 1;
    }
    if (url[0] + 1 > start) stream->Put(url + start, url[0] + 1 - start);
    stream->Put("\">", 2);
}

void BeginStyle(RHTMLWriter* write, UTQMLText::StyleElement& style, const unsigned char* run, SInt32 len) {
    // A target given with '=' serves the next run only, and wins over the
    // run's own text.
    Str255 url;
    Boolean link = style.GetURL(url);
    // Cleared before the target is judged, so a refused target is used up too. link stays true in
    // that case, which keeps the run's own text from being tried instead.
    style.itsLink[0] = 0;
    if (!link && (style.itsStyle & UTQMLText::kStyleUnderline)) link = IsURL(run, len, url);
    // The test reads the raw target and WriteLinkStart then escapes each '&', so the browser
    // decodes the same bytes that were tested: a&#58;b stays relative instead of becoming a:b. A
    // linked run gets no colour or face tags; a refused one falls through to them.
    if (link && UTQMLText::IsSafeLinkTarget(url)) {
        WriteLinkStart(write, url);
        style.itsInLink = TRUE;
        return;
    }

    if (!style.IsTextBlack()) {
        // Only this local copy changes: unlinked underlined blue prints as #000000, while itsColor
        // stays blue, so EndStyle still closes the FONT tag. Grey takes the plain path: 20480 >> 8
        // is 80, giving #505050.
        UInt16 blue = style.itsColor.blue;
        if (style.IsTextBlue() && (style.itsStyle & UTQMLText::kStyleUnderline)) blue = 0;
        write->GetStream()->Printf("<FONT COLOR=\"#%2.2X%2.2X%2.2X\">", style.itsColor.red >> 8, style.itsColor.green >> 8,
                                   blue >> 8);
    }
    if (style.itsStyle & UTQMLText::kStyleBold) Put(write, "<B>");
    if (style.itsStyle & UTQMLText::kStyleUnderline) Put(write, "<U>");
    if (style.itsStyle & UTQMLText::kStyleItalic) Put(write, "<I>");
}

// Closes in the reverse order of BeginStyle, so the tags nest. itsInLink records which branch
// BeginStyle took; a link opened nothing but its A tag.
void EndStyle(RHTMLWriter* write, UTQMLText::StyleElement& style) {
    if (style.itsInLink) {
        Put(write, "</A>");
        style.itsInLink = FALSE;
        return;
    }
    if (style.itsStyle & UTQMLText::kStyleItalic) Put(write, "</I>");
    if (style.itsStyle & UTQMLText::kStyleUnderline) Put(write, "</U>");
    if (style.itsStyle & UTQMLText::kStyleBold) Put(write, "</B>");
    if (!style.IsTextBlack()) Put(write, "</FONT>");
}

}  // namespace

const SInt16 UTQMLText::kTextSizes[kTextSizeCount] = {9, 12, 18, 24, 36};
const RGBColor UTQMLText::kColors[6] = {
    {0, 0, 0}, {65535, 0, 0}, {0, 0, 65535}, {20480, 20480, 20480}, {16384, 16384, 61166}, {4096, 32768, 4096},
};

void UTQMLText::ApplyStyleCommand(UInt8 c, SInt16* font, SInt16* size, SInt16* face, RGBColor* color) {
    SInt32 index = 0;
    while (index < kTextSizeCount && kTextSizes[index] != *size) ++index;
    // A size outside the table counts as index 0, so 10 becomes 12 on '+' and 9 on '-'. At the
    // ends, 36 and 9 stay put.
    if (index == kTextSizeCount) index = 0;
    switch (c) {
        case '+': *size = kTextSizes[index + 1 < kTextSizeCount ? index + 1 : index]; break;
        case '-': *size = kTextSizes[index > 0 ? index - 1 : 0]; break;
        case '0': case '1': case '2': case '3': case '4': case '5': *color = kColors[c - '0']; break;
        case 'B': case 'b': *face |= kStyleBold; break;
        case 'I': case 'i': *face |= kStyleItalic; break;
        case 'U': case 'u': *face |= kStyleUnderline; break;
        case 'P': case 'p': *face &= SInt16(~(kStyleBold | kStyleItalic | kStyleUnderline)); break;
        // The size is reset with the font, so order matters: G+ ends at 12, +G at 9.
        case 'G': case 'g':
            *font = 3;
            *size = 9;
            break;
        case 'M': case 'm':
            *font = 4;
            *size = 9;
            break;
        default: break;
    }
}

void UTQMLText::StyleElement::IncreaseTextSize() {
    XAssertText(std::find(kTextSizes, kTextSizes + kTextSizeCount, itsTextSize) != kTextSizes + kTextSizeCount,
                "index >= 0");
    ApplyStyleCommand('+', &itsFont, &itsTextSize, &itsStyle, &itsColor);
}

void UTQMLText::StyleElement::DecreaseTextSize() {
    XAssertText(std::find(kTextSizes, kTextSizes + kTextSizeCount, itsTextSize) != kTextSizes + kTextSizeCount,
                "index >= 0");
    ApplyStyleCommand('-', &itsFont, &itsTextSize, &itsStyle, &itsColor);
}

Boolean UTQMLText::StyleElement::IsTextBlack() const {
    return itsColor.red == 0 && itsColor.green == 0 && itsColor.blue == 0;
}

Boolean UTQMLText::StyleElement::IsTextBlue() const {
    return itsColor.red == 0 && itsColor.green == 0 && itsColor.blue == 65535;
}

Boolean UTQMLText::StyleElement::GetURL(unsigned char* url) const {
    if (itsLink[0] == 0) return FALSE;
    UString::CopyPString(itsLink, url);
    return TRUE;
}

void UTQMLText::ConvertToHTML(RHTMLWriter* write, const void* textPtr, SInt32 textLen, Boolean pre) {
    XAssert(write);
    XAssert(textPtr);
    XAssert(textLen >= 0);
    const unsigned char* text = static_cast<const unsigned char*>(textPtr);
    StyleElement style;
    if (pre) Put(write, "<pre>");

    Boolean inSection = FALSE;
    SInt32 inp = 0;
    while (inp < textLen) {
        unsigned char c = text[inp];
        if (!inSection) {
            if (IsOpener(c)) {
                inSection = TRUE;
                ++inp;
                continue;
            }
            // text[inp] is no opener here, so the run holds at least one byte. A closer outside a
            // section is ordinary text and stays in the run.
            SInt32 end = inp;
            while (end < textLen && !IsOpener(text[end])) ++end;
            BeginStyle(write, style, text + inp, end - inp);
            write->Write(text + inp, end - inp);
            EndStyle(write, style);
            inp = end;
        } else if (IsCloser(c)) {
            inSection = FALSE;
            ++inp;
        } else if (c == '#') {
            ++inp;
            // The text may end inside a tag: like an unclosed section, the
            // tag then takes the rest of the text.
            if (inp + 4 > textLen) break;
            // The first byte goes highest, whatever the machine's byte order: abcd gives
            // 0x61626364. A closer among the four is taken as tag data and does not end the
            // section.
            style.itsTag = (UInt32(text[inp]) << 24) | (UInt32(text[inp + 1]) << 16) |
                           (UInt32(text[inp + 2]) << 8) | UInt32(text[inp + 3]);
            inp += 4;
        } else if (c == '=') {
            // Stops at the closer without consuming it, so the next pass leaves the section. Other
            // commands must come before '=', or they are read as part of the target. An empty
            // target cancels one still waiting.
            SInt32 end = inp + 1;
            while (end < textLen && !IsCloser(text[end])) ++end;
            SInt32 n = end - (inp + 1);
            UString::CopyFromVoidPtr(text + inp + 1, n > 255 ? 255 : n, style.itsLink);
            inp = end;
        } else {
            ApplyCommand(style, c);
            ++inp;
        }
    }

    if (pre) Put(write, "</pre>");
}

void UTQMLText::ConvertToHTML(RHTMLWriter* write, Handle h, Boolean pre) {
    if (!h) {
        ConvertToHTML(write, nullptr, 0, pre);
        return;
    }
    // Held until the call returns, because the scan keeps a raw pointer into the block while it
    // writes.
    SKHandleLock lock(h);
    ConvertToHTML(write, *h, XGetHandleSize(h), pre);
}

Boolean UTQMLText::MapStringToURL(unsigned char* strP) {
    SInt16 count = UResource::GetIndStringCount(kURLStringList);
    // Stopping below count keeps i + 1 within the list: with 5 items, i takes 1 and 3, and the
    // unpaired fifth is skipped. The first match wins, and strP needs room for a whole Str255.
    for (SInt16 i = 1; i < count; i += 2) {
        Str255 name;
        UResource::GetIndString(name, kURLStringList, i);
        if (UString::EqualsCaseInsens(name, strP)) {
            UResource::GetIndString(strP, kURLStringList, SInt16(i + 1));
            return TRUE;
        }
    }
    return FALSE;
}

Boolean UTQMLText::IsSafeLinkTarget(const unsigned char* url) {
    static const char* const kAllowed[] = {"http", "https", "ftp", "mailto", "telnet"};
    // The scheme is read the way a browser reads it, or a padded
    // "java\tscript:" would pass: leading blanks and control characters
    // skipped, tabs and line ends dropped anywhere.
    SInt32 i = 1;
    while (i <= url[0] && url[i] <= 0x20) ++i;
    // A padded " Java\tScript:x" builds "javascript", which is not in the list, and gives false.
    // "/a:b" stops at the slash and "1a:b" at the digit; both count as relative and give true.
    std::string scheme;
    for (; i <= url[0]; ++i) {
        unsigned char c = url[i];
        if (c == '\t' || c == '\n' || c == '\r') continue;
        if (c == ':') break;
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + ('a' - 'A'));
        const bool letter = c >= 'a' && c <= 'z';
        const bool later = c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9');
        // A letter first, then letters, digits, "+", "-" and ".": anything
        // else before the colon makes the target relative.
        if (!letter && !(later && !scheme.empty())) return TRUE;
        scheme += char(c);
    }
    if (i > url[0] || scheme.empty()) return TRUE;
    for (const char* allowed : kAllowed)
        if (scheme == allowed) return TRUE;
    return FALSE;
}

void UTQMLText::NeutralizeBrackets(void* text, SInt32 len) {
    unsigned char* p = static_cast<unsigned char*>(text);
    for (SInt32 i = 0; i < len; ++i) {
        if (IsOpener(p[i]))
            p[i] = '<';
        else if (IsCloser(p[i]))
            p[i] = '>';
    }
}

// The length byte must be left out of the replacement: a length of 178 or 199 has the same value
// as an opener and would be overwritten.
void UTQMLText::NeutralizeBrackets(const unsigned char* text, unsigned char* out) {
    UString::CopyPString(text, out);
    NeutralizeBrackets(out + 1, out[0]);
}
