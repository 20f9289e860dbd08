// Colours the drawing code asks the window system for.
//
// GetHilite has one body per program. The daemon's (source/headless) has
// no screen and no highlight colour of the user's choosing: black. The
// GUI's (source/tcl/gui) is the window system's highlight colour.
#pragma once

#include "XGeometry.h"

class UColor {
public:
    static constexpr RGBColor kBlack = {0, 0, 0};
    static constexpr RGBColor kWhite = {0xFFFF, 0xFFFF, 0xFFFF};
    // Inactive titles; the light and dark sides of raised and sunken boxes.
    static constexpr RGBColor kDarkGray = {0x7000, 0x7000, 0x7000};
    static constexpr RGBColor kGrayLightShadow = {0xFFFF, 0xFFFF, 0xFFFF};
    static constexpr RGBColor kGrayDarkShadow = {0xAAAA, 0xAAAA, 0xAAAA};
    static RGBColor GetHilite();
};
