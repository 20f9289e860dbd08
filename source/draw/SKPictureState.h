// The keepers of a picture drawn off screen.
//
// SKPictureState: everything a pane's SavePicture changes, put back on
// every exit: the surface's foreground colour, origin and clip (the region
// is the picture surface's, saved at its fresh origin, and is freed here),
// the page area, the printing flags of the pane and its direct subviews,
// and the prepared view. The previous surface is none of its business.
//
// SKRestoreSurface: frees whatever surface the scope left in gXGraphics
// and reinstates the one that was there at its start.
#pragma once

#include "CPane.h"
#include "XGraphics.h"

class SKPictureState {
public:
    SKPictureState(CPane* pane, XGraphics* surface, RgnHandle clip) : itsPane(pane), itsSurface(surface), itsClip(clip) {
        surface->GetForeColor(&itsFore);
    }
    ~SKPictureState() {
        itsSurface->RGBForeColor(&itsFore);
        itsSurface->SetOrigin(0, 0);
        itsSurface->SetClip(itsClip);
        itsSurface->DisposeRgn(itsClip);
        CPane::cPageArea = {0, 0, 0, 0};
        itsPane->SetPrinting(FALSE);
        for (CView* view : itsPane->GetSubviews())
            if (auto* pane = dynamic_cast<CPane*>(view)) pane->SetPrinting(FALSE);
        CView::cPreparedView = nullptr;
    }
    SKPictureState(const SKPictureState&) = delete;
    SKPictureState& operator=(const SKPictureState&) = delete;

private:
    CPane* itsPane;
    XGraphics* itsSurface;
    RgnHandle itsClip;
    RGBColor itsFore = {0, 0, 0};
};

class SKRestoreSurface {
public:
    SKRestoreSurface() : itsSaved(gXGraphics) {}
    ~SKRestoreSurface() {
        if (gXGraphics != itsSaved) delete gXGraphics;
        gXGraphics = itsSaved;
    }
    SKRestoreSurface(const SKRestoreSurface&) = delete;
    SKRestoreSurface& operator=(const SKRestoreSurface&) = delete;

private:
    XGraphics* itsSaved;
};
