// Keeps the current surface's background colour for a scope and puts it
// back on every exit: SaveBackColor at construction (optionally setting a
// new one), RestoreBackColor at the end. The surface is the one current at
// construction, even if gXGraphics changes meanwhile.
#pragma once

#include "XGraphics.h"

class SKSetBackColor {
public:
    explicit SKSetBackColor(const RGBColor* color = nullptr) : itsSurface(gXGraphics) {
        SaveBackColor();
        if (color && itsSurface) itsSurface->RGBBackColor(color);
    }
    ~SKSetBackColor() { RestoreBackColor(); }
    SKSetBackColor(const SKSetBackColor&) = delete;
    SKSetBackColor& operator=(const SKSetBackColor&) = delete;

    void SaveBackColor() {
        if (itsSurface) itsSurface->GetBackColor(&itsColor);
    }
    void RestoreBackColor() {
        if (itsSurface) itsSurface->RGBBackColor(&itsColor);
    }

private:
    XGraphics* itsSurface;
    RGBColor itsColor = {0, 0, 0};
};
