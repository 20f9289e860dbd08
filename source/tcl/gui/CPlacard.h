// A placard: a small box beside a scroll bar (the scroll pane's corner)
// showing a 16 x 16 icon, a short text in font 3 at size 9, or both, and
// optionally a pop-up menu marked by the pop-up arrow. A click released on
// it swaps in the alternate icon (when there is one) and sends the command;
// with a menu, a click pops the menu up over the placard instead: the item
// chosen becomes the menu selection (when it is remembered), and the
// placard's own command is sent after any choice when it has one, else
// the item's command. Drawn in the theme's placard, always active.
//
// Errors: a pop-up without a menu fails its assertion ("itsMenuID").
#pragma once

#include <string>

#include "CPane.h"

class CPlacard : public CPane {
public:
    // At 0,0 of the scroll pane, following its left and top; wants clicks;
    // no icon, menu, selection or command; remembers the selection.
    void IPlacard(CView* scrollPane, CBureaucrat* supervisor, SInt16 width, SInt16 height);
    void Dispose() override;

    // Nothing when equal; the alternate icon swaps places with the icon;
    // another id becomes the icon. Drawn at once.
    void SetIconID(SInt16 iconID);
    SInt16 GetIconID() const { return itsIconID; }
    void SetAltIconID(SInt16 iconID);
    SInt16 GetAltIconID() const { return itsAltIconID; }
    // A placard without a command takes no clicks.
    void SetClickCmd(SInt32 command);
    SInt32 GetClickCmd() const { return itsClickCmd; }
    void SetText(const unsigned char* text);
    void SetMenuID(SInt16 menuID, Boolean rememberSelection);
    SInt16 GetMenuID() const { return itsMenuID; }
    void SetMenuSelection(SInt16 item) { itsMenuSelection = item; }
    SInt16 GetMenuSelection() const { return itsMenuSelection; }
    // Sized to its text: its width in font 3 size 9 plus 9 (no icon) or
    // 23 (with one), plus 12 with a menu.
    void AdjustPlacardSize();

    virtual void DrawPlacard(const Rect* rect, Boolean pressed);
    virtual void DrawLabel(const Rect* rect);
    virtual void DrawIcon(const Rect* rect);
    virtual void DrawPopupIcon(const Rect* rect);
    // Pressed while the mouse is inside; TRUE when released inside.
    virtual Boolean TrackClick();
    // The pop-up; TRUE when an item was chosen.
    virtual Boolean TrackClickInMenu();

    void Draw(Rect* area) override;
    void DoClick(Point where, SInt16 modifiers, UInt32 when) override;
    // The inspector writes the placard's text.
    std::string InspectedName() override;

protected:
    ~CPlacard() override = default;

    void DrawNow(Boolean pressed);
    SInt16 LabelWidth();

    SInt16 itsIconID = 0;
    SInt16 itsAltIconID = 0;
    SInt32 itsClickCmd = 0;
    Handle itsText = nullptr;
    SInt16 itsMenuSelection = 0;
    SInt16 itsMenuID = 0;
    Boolean itsRememberSelection = TRUE;
};
