// The GUI's background keeper: the whole drawing state of the surface goes
// back, and the scope starts with plain black-on-white drawing. On a
// picture (a palette surface) it keeps the daemon's form, so that the
// picture's palette is the daemon's: only the background colour goes back,
// and the scope starts with the colours as they were.
#include "SKSetBackColor.h"

namespace {

constexpr RGBColor kBlack = {0, 0, 0};
constexpr RGBColor kWhite = {0xFFFF, 0xFFFF, 0xFFFF};

}  // namespace

SKSetBackColor::SKSetBackColor(const RGBColor* color) : itsSurface(gXGraphics) {
    SaveBackColor();
    if (color && itsSurface) itsSurface->RGBBackColor(color);
}

SKSetBackColor::~SKSetBackColor() { RestoreBackColor(); }

void SKSetBackColor::SaveBackColor() {
    if (!itsSurface) return;
    XGraphics& s = *itsSurface;
    itsState.hasBackColor = s.IsBackgroundSet();
    if (s.GetPalette()) {
        if (itsState.hasBackColor) s.GetBackColor(&itsState.back);
        itsSaved = TRUE;
        return;
    }
    s.GetForeColor(&itsState.fore);
    s.GetBackColor(&itsState.back);
    s.GetPenSize(&itsState.penWidth, &itsState.penHeight);
    s.GetPenPat(&itsState.penPat);
    itsState.penMode = s.GetPenMode();
    itsState.fontFamily = s.GetFontFamily();
    itsState.fontSize = s.GetFontSize();
    itsState.fontStyle = s.GetFontStyle();
    itsState.textMode = s.GetTextMode();
    itsSaved = TRUE;
    s.RGBForeColor(&kBlack);
    s.RGBBackColor(&kWhite);
    s.PenNormal();
}

void SKSetBackColor::RestoreBackColor() {
    if (!itsSaved) return;
    XGraphics& s = *itsSurface;
    itsSaved = FALSE;
    // Every background colour takes a palette entry: none for a picture
    // that had none.
    if (s.GetPalette()) {
        if (itsState.hasBackColor) s.RGBBackColor(&itsState.back);
        return;
    }
    s.RGBForeColor(&itsState.fore);
    s.RGBBackColor(&itsState.back);
    s.PenSize(itsState.penWidth, itsState.penHeight);
    s.PenPat(&itsState.penPat);
    s.PenMode(itsState.penMode);
    s.FontFamily(itsState.fontFamily);
    s.FontSize(itsState.fontSize);
    s.FontStyle(itsState.fontStyle);
    s.TextMode(itsState.textMode);
}
