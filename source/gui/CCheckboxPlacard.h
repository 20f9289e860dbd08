// A check box on a placard (the foot of the event log windows): the
// placard's raised box reaches 2 pixels beyond the check box's frame at
// its top, left and bottom and 3 at its right; the check box draws and
// tracks inside its frame grown by 1 pixel at top and bottom, as any
// check box does. The drawing's clip is put back afterwards, also when an
// exception passes.
#pragma once

#include "CCheckBox.h"

class CCheckboxPlacard : public CCheckBox {
public:
    void Draw(Rect* area) override;
    void DoClick(Point hitPt, SInt16 modifierKeys, UInt32 when) override;

    // The placard's box for the check box's frame (drawing coordinates).
    static Rect PlacardRect(const Rect& frame);

protected:
    ~CCheckboxPlacard() override = default;
    // The control's rectangle in drawing coordinates.
    Rect ControlRect();
    // Runs `draw` clipped to the frame grown by 1 at top and bottom.
    template <typename Fn>
    void InCheckboxClip(Fn draw);
};
