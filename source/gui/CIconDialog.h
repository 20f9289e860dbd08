// The icon chooser (dialog 503, "Select an Icon"): a scrolling grid of the
// icons of one set (item 1, a CIconGrid in the scroll pane, drawn in the
// colour given), OK (2), Cancel (3), and the set pop-up (4, command 102):
// "Built-in Icons", a separator, then each icon set file of gIconDatabase
// in the store's order. Choosing a set shows its icons; a double click on
// an icon is OK.
//
// ChooseIcon: an invalid icon starts from the icon chosen last
// (cPreviousIconID, the numeric icon 0 at first); the answer is TRUE on
// OK with the selected icon in *icon. Whatever the ending, the icon left
// in *icon becomes cPreviousIconID (a Cancel keeps the one it started
// from). The colour is only shown.
//
// The window is resizable, at least 300 x 150: the grid follows it both
// ways, OK and Cancel keep to the bottom-right corner and the pop-up to
// the bottom-left. It reopens with the content rectangle it had when it
// last closed (cPreferredPos, empty until then). Assertions: "gIconDatabase",
// "( scp) && INSTANCEOF( scp, CScrollPane)", "( popup) && INSTANCEOF(
// popup, CPopUpControl)" (source/gui/CIconDialog).
#pragma once

#include "CGenericDLOGDirector.h"
#include "RIconID.h"

class CIconGrid;
class CPopUpControl;

class CIconDialog : public CGenericDLOGDirector {
public:
    enum : SInt16 { kDialogID = 503, kGridItem = 1, kOKItem = 2, kCancelItem = 3, kSetItem = 4 };
    enum : SInt16 { kBuiltInItem = 1, kFirstSetItem = 3 };
    enum : SInt32 { cmdIconSet = 102 };
    enum : SInt16 { kMinWidth = 300, kMinHeight = 150 };

    static Boolean ChooseIcon(RIconID* icon, RGBColor* color);
    virtual Boolean TalkToUser(RIconID* icon, RGBColor* color);
    void DoCommand(SInt32 theCommand) override;
    void Dispose() override;

    CIconGrid* GetIconGrid() const { return itsIconGrid; }

    static RIconID cPreviousIconID;
    static Rect cPreferredPos;

protected:
    ~CIconDialog() override = default;

    CPopUpControl* GetSetPopup();
    void BuildIconSetPopup();
    void UpdateIconSetName();

    CIconGrid* itsIconGrid = nullptr;
};
