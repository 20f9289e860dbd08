// A font set on the drawing surface for as long as it lives.
#pragma once

#include <memory>

#include "XGraphics.h"

// The surface whose font measures the text: the current one, or a scratch
// one when nothing draws yet (a map read without a server core). The font
// family, size and style it had are put back.
class SKMeasuringFont {
public:
    SKMeasuringFont(SInt16 font, SInt16 size, SInt16 style) {
        if (!gXGraphics) itsScratch = std::make_unique<XGraphics>(1, 1);
        itsSurface = gXGraphics ? gXGraphics : itsScratch.get();
        itsFont = itsSurface->GetFontFamily();
        itsSize = itsSurface->GetFontSize();
        itsStyle = itsSurface->GetFontStyle();
        itsSurface->FontFamily(font);
        itsSurface->FontSize(size);
        itsSurface->FontStyle(style);
    }
    ~SKMeasuringFont() {
        itsSurface->FontFamily(itsFont);
        itsSurface->FontSize(itsSize);
        itsSurface->FontStyle(itsStyle);
    }
    SKMeasuringFont(const SKMeasuringFont&) = delete;
    SKMeasuringFont& operator=(const SKMeasuringFont&) = delete;
    XGraphics* operator->() const { return itsSurface; }

private:
    std::unique_ptr<XGraphics> itsScratch;
    XGraphics* itsSurface = nullptr;
    SInt16 itsFont = 0, itsSize = 0, itsStyle = 0;
};
