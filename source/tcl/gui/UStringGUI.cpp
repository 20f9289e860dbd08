/*
 * Shortens a length-prefixed string in place, measuring the whole text once and then subtracting
 * the width of each character it drops.
 */
#include "UStringGUI.h"

#include "XGraphics.h"

namespace {
SInt16 MeasureWithSurface(const unsigned char* text, SInt16 count) {
    return gXGraphics ? gXGraphics->GetTextWidth(text, 0, count) : SInt16(0);
}
}  // namespace

void UStringGUI::ChopStringToFit(unsigned char* text, SInt16 maxWidth, MeasureFunc measure) {
    if (!measure) measure = MeasureWithSurface;
    if (maxWidth < 0 || text[0] == 0) {
        text[0] = 0;
        return;
    }
    SInt32 width = measure(text + 1, text[0]);
    if (width <= maxWidth) return;
    const unsigned char ellipsis = kEllipsis;
    SInt32 limit = maxWidth - measure(&ellipsis, 1);
    if (limit < 0) {
        text[0] = 0;
        return;
    }
    do {
        width -= measure(text + text[0], 1);
        --text[0];
    } while (width > limit && text[0] > 0);
    // The loop has dropped at least one character, so the ellipsis stays within the old length,
    // even for 255 bytes.
    text[++text[0]] = kEllipsis;
}
