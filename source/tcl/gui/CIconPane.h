// A 32 x 32 icon that can be clicked. It keeps a copy of its black-and-
// white icon's image ('ICN#' of its id) and, when asked to use colour, the
// colour icon of that id (the picture 'PNGf', which may be missing). Drawn
// from the pane's top-left: icon 128 is the application's own icon; any
// other the colour icon when there is one, else the black-and-white image
// over its mask (the mask computed from the image: every pixel the outside
// cannot reach through clear pixels), inverted inside its outline when
// hilited. A click released on the icon sends the click command to the
// supervisor, 0 included.
//
// Errors: an id with neither a black-and-white nor a colour icon is -192.
#pragma once

#include "CPane.h"

class CIconPane : public CPane {
public:
    enum : SInt16 { kApplicationIconID = 128 };

    // The position comes before the size here.
    void IIconPane(CView* enclosure, CBureaucrat* supervisor, SInt32 hEncl, SInt32 vEncl, SInt16 width,
                   SInt16 height, SizingOption hSizing, SizingOption vSizing, SInt16 iconID, Boolean useColor);
    // After the pane's part: the icon id (16-bit at 22), use-colour (byte at
    // 24) and the click command (32-bit at 26).
    void IViewTemp(CView* enclosure, CBureaucrat* supervisor, const RViewTemplate& viewData) override;
    void Dispose() override;

    virtual void SetClickCmd(SInt32 command) { itsClickCmd = command; }
    virtual SInt32 GetClickCmd() const { return itsClickCmd; }
    SInt16 GetIconID() const { return itsIconID; }
    virtual void DrawIcon(Boolean hilited);
    // Hilited while the mouse is over the icon, normal at the end; TRUE
    // when released over it.
    virtual Boolean Track();

    void Draw(Rect* area) override;
    void DoClick(Point where, SInt16 modifiers, UInt32 when) override;

protected:
    ~CIconPane() override = default;

    // The common end of both initialisers.
    void IIconPaneX(Boolean useColor);
    // The icon's rectangle: 32 x 32 at the frame's top-left.
    Rect IconRect();

    SInt16 itsIconID = 0;
    UInt8 itsIconImage[128] = {};
    Boolean itsHasImage = FALSE;
    // The colour icon's picture bytes (a copy), or none.
    Handle itsColorIcon = nullptr;
    SInt32 itsClickCmd = 0;
};
