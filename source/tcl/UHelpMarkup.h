// The light markup of help texts and device information texts, read into
// plain text, style runs and anchors.
//
// The text is Mac Roman in the markup whose grammar UTQMLText.h gives (the
// web pages render the same texts as HTML); the style commands go through
// its one interpreter. Here "#abcd" is a key anchor (the four bytes, the
// first the most significant) and "=url" a URL anchor (a URL longer than
// 255 bytes is cut), each at the current output offset. The text starts in
// font 4, size 9, plain, black.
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
    // Removes the markup from text and returns its style runs; anchors,
    // when not NULL, receive the anchors.
    static std::vector<XTextStyleRun> StripStyleRuns(Handle text, CAnchorList* anchors, XTextMetrics* metrics);
    // The same, the runs in the 'styl' data form in a new handle the
    // caller owns (throws -108 when memory is short).
    static Handle StripStyleInfo(Handle text, CAnchorList* anchors, XTextMetrics* metrics);
};
