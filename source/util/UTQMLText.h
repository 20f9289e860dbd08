// The system's styled-text markup: its grammar, shared by every reader (the
// web pages' HTML here, the GUI's help text), and its HTML rendering.
//
// Styled text is Mac Roman text in which style sections stand between
// bracket characters: 0xC7 or 0xB2 opens a section, 0xC8 or 0xB3 closes
// it (either opener pairs with either closer). Inside a section each byte
// is a command, letters in either case:
//
//     + -        next larger / smaller size of 9 12 18 24 36
//     0 1 2 3 4 5  black, red, blue, grey, light blue, green (kColors)
//     B I U      add bold, italic, underline
//     P          plain: clear bold, italic and underline
//     G M        font 3 / font 4, size 9
//     #xxxx      the next four bytes are a tag
//     =target    the rest of the section is the link target of the next run
//
// anything else is ignored. Styles carry over from section to section.
// An underlined run that starts with a letter becomes a link too: to the
// URL string list 800 pairs with its text, or to the text itself.
//
// The text comes from comments and labels that remote users can edit, so
// link targets are escaped for the attribute they go into, and a target
// with the javascript: scheme is not linked at all.
#pragma once

#include "XGeometry.h"
#include "XTypes.h"

class RHTMLWriter;

class UTQMLText {
public:
    enum : SInt16 { kStyleBold = 1, kStyleItalic = 2, kStyleUnderline = 4 };
    enum : SInt16 { kURLStringList = 800 };
    enum : SInt32 { kTextSizeCount = 5 };
    // The sizes + and - step through, and the colours of 0 to 5 (16-bit
    // components; HTML takes the high byte of each).
    static const SInt16 kTextSizes[kTextSizeCount];
    static const RGBColor kColors[6];

    static Boolean IsCommandOpener(UInt8 c) { return c == 0xC7 || c == 0xB2; }
    static Boolean IsCommandCloser(UInt8 c) { return c == 0xC8 || c == 0xB3; }
    // One byte of a section other than # and =, applied to a style: + - 0 to
    // 5 B I U P G M in either case; any other byte changes nothing. A size
    // not in kTextSizes steps from 9.
    static void ApplyStyleCommand(UInt8 c, SInt16* font, SInt16* size, SInt16* face, RGBColor* color);

    // The style while rendering.
    struct StyleElement {
        SInt16 itsFont = 4;
        SInt16 itsStyle = 0;
        SInt16 itsTextSize = 9;
        RGBColor itsColor = {0, 0, 0};
        UInt32 itsTag = 0;
        SInt32 itsInLink = 0;
        Str255 itsLink = {0};

        // One step through kTextSizes; the size must be one of them.
        void IncreaseTextSize();
        void DecreaseTextSize();
        Boolean IsTextBlack() const;
        Boolean IsTextBlue() const;
        void GetTextColor(RGBColor* color) const { *color = itsColor; }
        void SetTextColor(const RGBColor& color) { itsColor = color; }
        // The link target for the next run; false when there is none.
        Boolean GetURL(unsigned char* url) const;
    };

    static void ConvertToHTML(RHTMLWriter* write, const void* textPtr, SInt32 textLen, Boolean pre);
    static void ConvertToHTML(RHTMLWriter* write, Handle h, Boolean pre);

    // When string list 800 has the name (compared ignoring case) among its
    // odd items, the name is replaced by the item after it and the result
    // is true.
    static Boolean MapStringToURL(unsigned char* strP);

    // True for a relative target and for the schemes http, https, ftp,
    // mailto and telnet in any letter case; false for every other scheme
    // (javascript:, data:, vbscript:, file: ...), however it is padded the
    // way browsers ignore (leading blanks and control characters, tabs and
    // line ends anywhere).
    static Boolean IsSafeLinkTarget(const unsigned char* url);

    // Makes outside text (names, SNMP texts, comments, script output) safe
    // to print into styled text: each of the four bracket characters
    // becomes a plain one (0xB2 and 0xC7 '<', 0xB3 and 0xC8 '>'), so the
    // text cannot open a section and plant styles, tags or link targets.
    static void NeutralizeBrackets(void* text, SInt32 len);
    // The same on a copy of a length-prefixed string.
    static void NeutralizeBrackets(const unsigned char* text, unsigned char* out);
};
