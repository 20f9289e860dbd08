// The daemon's background keeper: only the background colour goes back.
#include "SKSetBackColor.h"

SKSetBackColor::SKSetBackColor(const RGBColor* color) : itsSurface(gXGraphics) {
    SaveBackColor();
    if (color && itsSurface) itsSurface->RGBBackColor(color);
}

SKSetBackColor::~SKSetBackColor() { RestoreBackColor(); }

void SKSetBackColor::SaveBackColor() {
    itsState.hasBackColor = itsSurface && itsSurface->IsBackgroundSet();
    if (itsState.hasBackColor) itsSurface->GetBackColor(&itsState.back);
    itsSaved = itsSurface != nullptr;
}

void SKSetBackColor::RestoreBackColor() {
    // Every background colour takes a palette entry: "restoring" the colour
    // read from a fresh surface's empty palette would add a black entry no
    // pixel uses and make every picture's PNG deeper.
    if (itsSaved && itsState.hasBackColor) itsSurface->RGBBackColor(&itsState.back);
    itsSaved = FALSE;
}
