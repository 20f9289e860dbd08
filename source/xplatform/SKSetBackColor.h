// Keeps the current surface's drawing state for a scope and puts it back on
// every exit, also when an exception passes: SaveBackColor at construction
// (then, optionally, a new background colour), RestoreBackColor at the
// end. The surface is the one current at construction, even if gXGraphics
// changes meanwhile; with no current surface the keeper does nothing.
//
// Each program links one body (as it does of XGraphics):
// - the daemon's (source/headless) keeps the background colour alone. A
//   surface without a background colour at construction has none to put
//   back and keeps the one set in the scope (every background colour
//   takes a palette entry).
// - the GUI's (source/xplatform/qt) keeps the colours, the pen (size,
//   pattern, mode) and the text settings, and starts the scope with plain
//   drawing: black on white, a normal pen.
#pragma once

#include "XGraphics.h"

class SKSetBackColor {
public:
    explicit SKSetBackColor(const RGBColor* color = nullptr);
    ~SKSetBackColor();
    SKSetBackColor(const SKSetBackColor&) = delete;
    SKSetBackColor& operator=(const SKSetBackColor&) = delete;

    void SaveBackColor();
    void RestoreBackColor();

    // What a scope found on its surface; each body fills its part.
    struct State {
        Boolean hasBackColor;
        RGBColor fore, back;
        SInt16 penWidth, penHeight, penMode;
        Pattern penPat;
        SInt16 fontFamily, fontSize, fontStyle, textMode;
    };

private:
    XGraphics* itsSurface;
    Boolean itsSaved = FALSE;
    State itsState = {};
};
