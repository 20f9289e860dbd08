// The group border of a dialog: an etched frame around a group of items,
// broken along its top edge where the group's title crosses it. On first
// draw it finds the title: every sibling view that crosses its top edge
// (top <= edge < bottom) and lies inside it horizontally (left >= its
// left, right < its right) widens the gap, which runs from their left - 2
// to their right + 2 (no gap when none crosses). A border 9 pixels high or
// less is a line along its top; 9 wide or less a line along its left.
// Hidden (SetBorderVisible(FALSE)) it draws nothing.
#pragma once

#include "CPane.h"

// The record the border draws from, in local coordinates.
struct DlogBorder {
    SInt16 top, left, bottom, right, titleLeft, titleRight;
};

class CGenericDlogBorder : public CPane {
public:
    // Wants clicks; title not yet located; border visible.
    void IGenericDlogBorder(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt32 left,
                            SInt32 top, SizingOption hSizing, SizingOption vSizing);
    // From a pane template: the same, but wanting clicks as the template
    // says.
    void IViewTemp(CView* enclosure, CBureaucrat* supervisor, const RViewTemplate& viewData) override;
    void SetBorderVisible(Boolean on);
    Boolean IsBorderVisible() const { return itsBorderVisible; }
    // The title gap, local coordinates; -1, -1 until first drawn; 0, 0 for
    // none.
    SInt16 GetTitleLeft() const { return itsTitleLeft; }
    SInt16 GetTitleRight() const { return itsTitleRight; }

    void Draw(Rect* area) override;
    // Draws the etched frame of the record in the current port.
    static void DrawDlogBorder(const DlogBorder& border);

protected:
    ~CGenericDlogBorder() override = default;

    void LocateTitle();

    SInt16 itsTitleLeft = -1;
    SInt16 itsTitleRight = -1;
    Boolean itsBorderVisible = TRUE;
};
