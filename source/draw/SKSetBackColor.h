// Keeps the current surface's background colour for a scope and puts it
// back on every exit: SaveBackColor at construction (optionally setting a
// new one), RestoreBackColor at the end. The surface is the one current at
// construction, even if gXGraphics changes meanwhile. A surface without a
// background colour at construction has none to put back and keeps the one
// set in the scope.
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
        itsHadColor = itsSurface && itsSurface->IsBackgroundSet();
        if (itsHadColor) itsSurface->GetBackColor(&itsColor);
    }
    void RestoreBackColor() {
        // Every background colour takes a palette entry: "restoring" the
        // colour read from a fresh surface's empty palette would add a
        // black entry no pixel uses and make every picture's PNG deeper.
        if (itsHadColor) itsSurface->RGBBackColor(&itsColor);
    }

private:
    XGraphics* itsSurface;
    Boolean itsHadColor = FALSE;
    RGBColor itsColor = {0, 0, 0};
};
