// A pane's text settings, applied to the current surface around drawing.
#include "CTextEnvirons.h"

#include "XGraphics.h"

void CTextEnvirons::ITextEnvirons() {
    itsSettings = TextEnvRec{0, 0, 0, 0, 0};
    savedFont = savedSize = savedFace = savedMode = 0;
    saved = FALSE;
}

void CTextEnvirons::Restore() {
    XGraphics* surface = gXGraphics;
    if (!surface) return;
    savedFont = surface->GetFontFamily();
    savedSize = surface->GetFontSize();
    savedFace = surface->GetFontStyle();
    savedMode = surface->GetTextMode();
    saved = TRUE;
    const SInt16 mask = itsSettings.setMask;
    if (mask & kSetFont) surface->FontFamily(itsSettings.font);
    if (mask & kSetSize) surface->FontSize(itsSettings.size);
    if (mask & kSetFace) surface->FontStyle(itsSettings.face);
    if (mask & kSetMode) surface->TextMode(itsSettings.mode);
}

// Without a Restore there is nothing to put back: setting the zeroes of a
// fresh environment would leave the surface with a text size of 0.
void CTextEnvirons::PutBack() {
    XGraphics* surface = gXGraphics;
    if (!surface || !saved) return;
    surface->FontFamily(savedFont);
    surface->FontSize(savedSize);
    surface->FontStyle(savedFace);
    surface->TextMode(savedMode);
}
