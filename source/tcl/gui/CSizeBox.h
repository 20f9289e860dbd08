// The 16 x 16 grow box in the bottom-right corner of a scroll pane: it
// follows the corner as the pane grows, draws the grow mark while active
// and an empty frame while inactive (at once, so a window going to the
// back shows it without an update), and keeps the arrow cursor over it.
// A press on it resizes the window while the button is held: the content's
// bottom-right corner keeps the place it had from the mouse at the press,
// within the window's size limits and on its steps; the window draws at
// each size. Idle turns go on while the box is held (the maps are polled);
// when one of them closes the window the resize ends there.
#pragma once

#include "CPane.h"

class CSizeBox : public CPane {
public:
    enum : SInt16 { kSize = 16 };

    void ISizeBox(CView* enclosure, CBureaucrat* supervisor);

    void Draw(Rect* area) override;
    void Activate() override;
    void Deactivate() override;
    void AdjustCursor(Point point, RgnHandle mouseRgn) override;
    void DoClick(Point where, SInt16 modifiers, UInt32 when) override;

protected:
    ~CSizeBox() override = default;
};
