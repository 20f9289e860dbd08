// A fixed-width fake font for tests of the text engine and the text panes:
// every byte of every style is 7 pixels wide; a size s has ascent s,
// descent s / 4 and leading 1, so size 12 gives lines 16 high with ascent
// 12, and size 24 lines 31 high with ascent 24. Font and face change
// nothing. Measure counts its calls.
#pragma once

#include <map>
#include <memory>

#include "XTextEngine.h"

class FixedTextMetrics : public XTextMetrics {
public:
    static constexpr SInt16 kCharWidth = 7;

    const XTextFontMeasures* Measure(SInt16 /*font*/, SInt16 size, SInt16 /*face*/) override {
        ++itsCalls;
        auto& slot = itsBySize[size];
        if (!slot) {
            slot = std::make_unique<XTextFontMeasures>();
            slot->ascent = size;
            slot->descent = SInt16(size / 4);
            slot->leading = 1;
            for (SInt16& w : slot->widths) w = kCharWidth;
        }
        return slot.get();
    }
    int Calls() const { return itsCalls; }

private:
    std::map<SInt16, std::unique_ptr<XTextFontMeasures>> itsBySize;
    int itsCalls = 0;
};
