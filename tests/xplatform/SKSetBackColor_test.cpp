#include "SKSetBackColor.h"

#include <gtest/gtest.h>

#include "XPaletteImage.h"

namespace {

const RGBColor kWhite = {65535, 65535, 65535};
const RGBColor kRed = {65535, 0, 0};
const RGBColor kBlue = {0, 0, 65535};

// The keeper puts back the colour a surface had; a fresh surface had none,
// and its palette gains no entry for one on the way out.
TEST(SKSetBackColor, PutsBackTheColourTheSurfaceHad) {
    struct Case {
        const char* name;
        const RGBColor* before;  // NULL: a fresh surface
        UInt32 after;            // background colour after the scope, 0xRRGGBB
        int entries;             // palette entries after the scope
    };
    const Case cases[] = {
        {"fresh", nullptr, 0xFFFFFF, 1},
        {"red", &kRed, 0xFF0000, 3},
    };
    XGraphics* previous = gXGraphics;
    for (const Case& c : cases) {
        XGraphics surface(4, 4);
        gXGraphics = &surface;
        if (c.before) surface.RGBBackColor(c.before);
        {
            SKSetBackColor white(&kWhite);
            // The keeper stays with its surface when the current one changes.
            XGraphics other(2, 2);
            gXGraphics = &other;
            other.RGBBackColor(&kBlue);
        }
        gXGraphics = previous;
        EXPECT_TRUE(surface.IsBackgroundSet()) << c.name;
        RGBColor back;
        surface.GetBackColor(&back);
        UInt32 rgb = UInt32(back.red >> 8) << 16 | UInt32(back.green >> 8) << 8 | UInt32(back.blue >> 8);
        EXPECT_EQ(rgb, c.after) << c.name;
        EXPECT_EQ(surface.GetImage()->colorsTotal, c.entries) << c.name;
    }
}

}  // namespace
