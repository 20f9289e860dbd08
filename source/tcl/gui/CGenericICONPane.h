// A 16 x 16 icon with two states, or a pop-up. The icon sits centred
// across the frame, from the middle minus 8 to plus 8, and from the middle
// minus 7 to plus 9 down. With a click command a click released on the
// pane turns the icon over to its other state and sends the command; with
// a pop-up menu id a click pops that menu up from the frame's top-left
// instead (in font 3 at size 9, its items brought up to date by the
// supervisor first) and sends the command of the item chosen. The pane
// wants clicks only while it has a command or a menu.
//
// Errors: SetIconID with an id that is neither of the two states, or a
// pop-up without a menu id, fails its assertion; a missing icon is -192
// (UCheckbox::DrawIcon).
#pragma once

#include "CPane.h"
#include "UDialogItems.h"

struct DialogItemPlace;
class CDLOGDialog;

class CGenericICONPane : public CPane {
public:
    // All ids and the command 0.
    void IGenericICONPane(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt32 hEncl,
                          SInt32 vEncl, SizingOption hSizing, SizingOption vSizing);

    virtual SInt16 GetIconID() const { return itsCurrentIconID; }
    // One of the two states becomes current: drawn when forced or new.
    virtual void SetIconID(SInt16 iconID, Boolean force);
    // Both states and the current icon become id; erased and drawn.
    virtual void UpdateIcon(SInt16 iconID);
    // The two states; the first becomes current.
    virtual void SelectIcons(SInt16 iconID, SInt16 activeIconID);
    virtual void SetClickCmd(SInt32 command);
    virtual void SetClickPopupMenuID(SInt16 menuID);
    // The current icon (none for 0) in the icon's rectangle.
    virtual void DrawCurrentIcon(Boolean hilited);
    // Hilited while the mouse is in the frame; released inside, the other
    // state becomes current. TRUE when released inside.
    virtual Boolean TrackMouseClick();
    // The pop-up; TRUE.
    virtual Boolean TrackMousePopup();
    // Sends the click command when it is not 0.
    virtual void DoGoodClick();

    void Draw(Rect* area) override;
    void DoClick(Point where, SInt16 modifiers, UInt32 when) override;

    SInt16 GetActiveIconID() const { return itsActiveIconID; }

    // The dialog item "@GenericICONPane": a pane at the item's place.
    static CPane* MakeDialogItem(CDLOGDialog* dialog, const DialogItemPlace& place,
                                 const UDialogItems::Overloaded& overloaded);

protected:
    ~CGenericICONPane() override = default;

    Rect IconRect();

    SInt16 itsIconID = 0;
    SInt16 itsActiveIconID = 0;
    SInt16 itsCurrentIconID = 0;
    SInt16 itsClickPopupMenuID = 0;
    SInt32 itsClickCmd = 0;
};
