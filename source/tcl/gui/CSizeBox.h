// The 16 x 16 grow box in the bottom-right corner of a scroll pane: it
// follows the corner as the pane grows, draws the grow mark while active
// and an empty frame while inactive (at once, so a window going to the
// back shows it without an update), and keeps the arrow cursor over it.
// Resizing itself is the window's: the box takes clicks so that nothing
// behind it does.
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

protected:
    ~CSizeBox() override = default;
};
