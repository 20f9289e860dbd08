// A map picture's pixels, read back from the surface the graph drew.
#pragma once

#include <vector>

#include "CGraphPane.h"
#include "XGraphics.h"
#include "XPaletteImage.h"

namespace tqtest {

// A picture's pixels as palette colours (0xRRGGBB).
struct Picture {
    int width = 0, height = 0;
    std::vector<UInt32> rgb;
    UInt32 At(int x, int y) const { return rgb[size_t(y) * size_t(width) + size_t(x)]; }
};

inline constexpr UInt32 kWhite = 0xFFFFFF, kBlack = 0x000000;

inline Picture TakePicture(CGraphPane* graph, const LongRect* area = nullptr) {
    XGraphics* before = gXGraphics;
    graph->SavePicture(area);
    Picture p;
    tqgd::gdImage* im = gXGraphics->GetImage();
    p.width = im->sx;
    p.height = im->sy;
    for (int y = 0; y < im->sy; ++y)
        for (int x = 0; x < im->sx; ++x) {
            int i = im->pixels[size_t(y) * size_t(im->sx) + size_t(x)];
            p.rgb.push_back(UInt32(im->red[i]) << 16 | UInt32(im->green[i]) << 8 | UInt32(im->blue[i]));
        }
    delete gXGraphics;
    gXGraphics = before;
    return p;
}

}  // namespace tqtest
