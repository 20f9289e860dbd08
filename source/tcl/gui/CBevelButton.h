// A bevel button: a pane the framework draws (UCheckbox) and tracks
// itself, not a control. A click released inside sends the click command
// (0: none) to the supervisor. With a menu id it shows a pop-up arrow and
// a click pops that menu up below it instead (in font 3 at size 9, its
// items brought up to date by the supervisor first), sending the command
// of the item chosen; no click command then. An inactive button ignores
// clicks and SimulateClick.
#pragma once

#include "CPane.h"
#include "UCheckbox.h"

class CBevelButton : public CPane {
public:
    enum : SInt16 { kSmallBevelButton = 8 };

    // Kind 8, no menu, no icon, no title, no command; wants clicks.
    void IBevelButton(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt32 hEncl,
                      SInt32 vEncl, SizingOption hSizing, SizingOption vSizing);
    void Dispose() override;

    // The title is copied; nothing is drawn again until the next update.
    void SetTitle(const unsigned char* text);
    void GetTitle(unsigned char* text) const;
    void SetIcon(UCheckbox::BevelIcon icon);
    void SetButtonKind(SInt16 kind) { itsKind = kind; }
    void SetClickCmd(SInt32 command) { itsClickCmd = command; }
    SInt32 GetClickCmd() const { return itsClickCmd; }
    // The flag is not used.
    void SetMenuID(SInt16 menuID, Boolean flag);
    SInt16 GetMenuID() const { return itsMenuID; }
    void SimulateClick();

    void Draw(Rect* area) override;
    void DoClick(Point where, SInt16 modifiers, UInt32 when) override;
    void Activate() override;
    void Deactivate() override;

protected:
    ~CBevelButton() override = default;

    void DrawButton(Boolean pressed);
    void DoPopUp();
    void SendCommand(SInt32 command);

    Handle itsTitle = nullptr;
    UCheckbox::BevelIcon itsIcon = UCheckbox::kNoBevelIcon;
    SInt32 itsClickCmd = 0;
    SInt16 itsKind = kSmallBevelButton;
    SInt16 itsMenuID = 0;
};
