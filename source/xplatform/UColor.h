// Colours the drawing code asks the window system for. Without a screen
// there is no highlight colour of the user's choosing: black.
#pragma once

#include "XGeometry.h"

class UColor {
public:
    static constexpr RGBColor kBlack = {0, 0, 0};
    static constexpr RGBColor kWhite = {0xFFFF, 0xFFFF, 0xFFFF};
    static RGBColor GetHilite() { return kBlack; }
};
