// The light markup of help texts and device information texts, read into
// plain text, style runs and anchors.
//
// The text is Mac Roman. A command starts with 0xB2 or 0xC7 and ends with
// 0xB3 or 0xC8; everything outside commands is visible text (a closing
// byte outside a command included). Inside a command each byte is an
// order, letters in either case:
//
//     + -           next larger / smaller size of 9 12 18 24 36 (stops at
//                   either end)
//     0 1 2 3 4 5   black, red, blue, dark grey, light blue, green
//     B I U         add bold, italic, underline
//     P             plain
//     G M           font 3 / font 4, size 9
//     #abcd         a key anchor: the next four bytes, the first the most
//                   significant, at the current output offset
//     =url          a URL anchor: the rest of the command, at the current
//                   output offset (a URL longer than 255 bytes is cut)
//
// anything else is ignored. Styles carry over from command to command. The
// text starts in font 4, size 9, plain, black.
//
// The markup comes from device data as well as from our own resources: a
// text that ends inside a "#" before its four bytes, or inside a "=" before
// the command's end, ends there; nothing of it is recorded.
//
// Reading removes the commands in place (the handle shrinks to the visible
// text; a failure to shrink throws) and yields a run at offset 0 and one
// before the first visible character after each command, each with the
// line height and ascent of its font, measured through the metrics. A text
// with no visible character gives one run at 0 in the style its commands
// left.
#pragma once

#include <vector>

#include "XTextEngine.h"
#include "XTypes.h"

class CAnchorList;

class UHelpMarkup {
public:
    // The sizes "+" and "-" step through.
    static const SInt16 cSizeTable[5];

    enum : UInt8 { kOpen1 = 0xB2, kOpen2 = 0xC7, kClose1 = 0xB3, kClose2 = 0xC8 };

    // Removes the markup from text and returns its style runs; anchors,
    // when not NULL, receive the anchors.
    static std::vector<XTextStyleRun> StripStyleRuns(Handle text, CAnchorList* anchors, XTextMetrics* metrics);
    // The same, the runs in the 'styl' data form in a new handle the
    // caller owns (throws -108 when memory is short).
    static Handle StripStyleInfo(Handle text, CAnchorList* anchors, XTextMetrics* metrics);

    static Boolean IsCommandStart(UInt8 c) { return c == kOpen1 || c == kOpen2; }
    static Boolean IsCommandEnd(UInt8 c) { return c == kClose1 || c == kClose2; }
};
