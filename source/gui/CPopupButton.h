// A small pane showing a number, a label and a 16 x 16 icon in a bevel
// frame at its right; a click on the icon pops up menu 500 (font 3, size
// 9) and the item chosen sends the click command to the supervisor, which
// reads the choice with GetLastSelection. A click left of the icon does
// nothing.
//
// Size: the label's width (none when smaller) + the digit widths of the
// number (at least 3; a number with more digits widens the pane) + 24 wide,
// 21 high, measured in font 3 size 12 bold (the text engine's metrics);
// the label is drawn right-aligned up to 4 pixels left of the icon after
// the number, the icon 2 below the pane's top and 18 left of its right.
//
// Assertions (source/gui/CPopupButton): "label[0] < sizeof(itsLabel) - 1"
// (a label of more than 62 bytes), "num >= 0".
#pragma once

#include "CPane.h"
#include "UCarbon.h"

class CPopupButton : public CPane {
public:
    enum : SInt16 { kMenuID = 500, kHeight = 21, kLabelFont = 3, kLabelSize = 12, kMenuFont = 3, kMenuSize = 9 };

    virtual void IPopupButton(CView* enclosure, CBureaucrat* supervisor, SInt16 iconID, const unsigned char* label);
    virtual SInt32 GetNumber() { return itsNumber; }
    // Redraws the label at once when shown. A number with more or fewer
    // digits than the width holds resizes the pane first (redrawn whole):
    // TRUE then, so the enclosure can place its panes again.
    virtual Boolean SetNumber(SInt32 num);
    virtual SInt16 GetLastSelection() { return itsLastSelection; }
    virtual void SetClickCmd(SInt32 cmd) { itsClickCmd = cmd; }
    // Only the number: narrower by the label's width (not redrawn).
    virtual void MakeSmaller(Boolean smaller);
    Boolean IsSmaller() const { return itsSmaller; }

    void Draw(Rect* area) override;
    void DoClick(Point hitPt, SInt16 modifierKeys, UInt32 when) override;

    virtual void HandleMouseDown();
    // Fills the fresh menu just before it pops up; here it stays as its
    // resource gives it.
    virtual void UpdateMenuItems(MenuHandle menu);
    // The icon's top-left, in the pane's drawing coordinates.
    virtual Point GetIconPos();
    virtual void DrawLabel(Point iconPos);
    virtual void DrawSys7Icon(Point iconPos, Boolean pressed);
    virtual void DrawIconFrame(Point iconPos, Boolean pressed);
    virtual void CalculatePaneSize(SInt16* width, SInt16* height);
    virtual SInt16 MaxDigitWidth();

protected:
    ~CPopupButton() override = default;
    // The label's width in the label's font (0 when smaller).
    SInt16 LabelWidth();
    void DrawIconPressed(Boolean pressed);

    SInt16 itsIconID = 0;
    Str63 itsLabel = {0};
    SInt32 itsNumber = 0;
    SInt32 itsClickCmd = 0;
    SInt16 itsLastSelection = 0;
    Boolean itsSmaller = FALSE;
};
