// The icon chooser's grid: every icon of one icon set of gIconDatabase (the
// built-in set when the set name is empty), in cells of 64 x 64 pixels
// without grid lines, row by row in the store's order, each drawn centred
// in its cell over the grid's colour (the device's colour the icon is
// chosen for). Item n is the set's n-th icon.
//
// The grid is as wide as its frame: columns = width / 64 (at least one),
// rows = the icon count / columns rounded up (at least one), recomputed
// when the frame is resized and when the set changes. A point in an empty
// cell of the last row, or past the last column, is no item; a selection
// outside 1..count is ignored. A double click sends the supervisor 100
// (OK). Highlighting draws the icon selected and a 2-pixel frame inset 12
// pixels in its cell in XOR mode, so highlighting and un-highlighting
// toggle it.
//
// Made by IIconGrid from the pane template 'IcGd' of the id given (its
// size; a missing template throws -192), or by class name ("CIconGrid")
// from a dialog item's template, in black. Main thread only.
#pragma once

#include "CGridSelector.h"
#include "RIconID.h"

class CIconGrid : public CGridSelector {
public:
    enum : SInt16 { kCellSize = 64, kTemplateID = 128, kFrameInset = 12, kFrameSize = 2 };
    static constexpr ResType kTemplateType = FourCC("IcGd");
    enum : SInt32 { cmdChoose = 100 };

    // Registers the class for dialog items that name it.
    static void RegisterClass();

    void IIconGrid(SInt16 templateID, CView* enclosure, CBureaucrat* supervisor, const RGBColor* color);
    void IViewTemp(CView* enclosure, CBureaucrat* supervisor, const RViewTemplate& viewData) override;

    void Draw(Rect* area) override;
    void Scroll(SInt32 dh, SInt32 dv, Boolean redraw) override;
    void DrawItem(SInt16 item, const Rect* box) override;
    void HiliteItem(SInt16 item, SInt16 state) override;
    void ChangeSelection(SInt16 item) override;
    SInt16 FindItem(Point point) override;
    void ScrollToSelection() override;
    void DoDoubleClick() override;
    void ResizeFrame(const Rect* delta) override;

    // The selected icon; invalid when none is selected.
    RIconID GetIconID() const;
    // Shows the icon's set and selects the icon in it.
    void SetIconID(RIconID icon);
    void GetFileName(unsigned char* set) const;
    // Shows that set (empty: the built-in icons): recounts, lays the grid
    // out again for the current width and redraws.
    void SetFileName(const unsigned char* set);
    SInt32 GetIconCount() const { return itsIconCount; }
    void GetColor(RGBColor* color) const { *color = itsColor; }

protected:
    ~CIconGrid() override = default;

    // Columns and rows for the frame's width and the icon count.
    void LayOut();
    RIconID GetNthIcon(SInt16 item) const;
    void DrawIcon(SInt16 item, Boolean selected);

    RGBColor itsColor = {0, 0, 0};
    Str255 itsFileName = {0};
    SInt32 itsIconCount = 0;
};
