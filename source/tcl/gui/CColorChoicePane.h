// A colour swatch: a small bevel button filled with the pane's colour. A
// click released on it opens the window system's colour picker on a copy
// of the colour, centred on the main screen; a confirmed colour becomes
// the pane's. No command is sent: the owner reads the colour when it
// needs it. Setting the colour it already has redraws nothing.
//
// Colours are 16 bits a component (default black).
#pragma once

#include "CPane.h"
#include "UDialogItems.h"

struct DialogItemPlace;
class CDLOGDialog;

class CColorChoicePane : public CPane {
public:
    // Wants clicks; black.
    void IColorChoicePane(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt32 hEncl,
                          SInt32 vEncl, SizingOption hSizing, SizingOption vSizing);

    void GetColor(RGBColor* color) const { *color = itsColor; }
    // Stores and refreshes, unless the colour is the same in all three
    // components.
    virtual void SetColor(const RGBColor* color);
    // Another tracker: frames the rectangle while the mouse is in it and
    // clears the frame when it leaves; TRUE when released inside (frame
    // cleared).
    virtual Boolean TrackMouseClick(const Rect* rect);
    // The picker on a copy of the colour; a confirmed colour is set.
    virtual void PickColor();

    void Draw(Rect* area) override;
    void DoClick(Point where, SInt16 modifiers, UInt32 when) override;

    // The dialog item "@ColorChoicePane": a swatch at the item's place.
    static CPane* MakeDialogItem(CDLOGDialog* dialog, const DialogItemPlace& place,
                                 const UDialogItems::Overloaded& overloaded);

protected:
    ~CColorChoicePane() override = default;

    RGBColor itsColor = {0, 0, 0};
};
