// The two-state icon pane: drawing, the toggle and the pop-up.
#include "CGenericICONPane.h"

#include "CDLOGDialog.h"
#include "CMenuBartender.h"
#include "CPopUpMenu.h"
#include "UCarbon.h"
#include "UCheckbox.h"
#include "XPlatform.h"
#include "XPointRect.h"

namespace {

// The pop-up's font: family 3 at size 9, as a bevel button's.
constexpr SInt16 kGenericIconMenuFont = 3;
constexpr SInt16 kGenericIconMenuSize = 9;

}  // namespace

// All ids start at 0, and DrawCurrentIcon returns at once for 0, so the pane stays blank until
// SelectIcons or UpdateIcon supplies an icon.
void CGenericICONPane::IGenericICONPane(CView* enclosure, CBureaucrat* supervisor, SInt16 theWidth,
                                        SInt16 theHeight, SInt32 theHEncl, SInt32 theVEncl,
                                        SizingOption theHSizing, SizingOption theVSizing) {
    IPane(enclosure, supervisor, theWidth, theHeight, theHEncl, theVEncl, theHSizing, theVSizing);
    itsIconID = itsActiveIconID = itsCurrentIconID = 0;
    itsClickPopupMenuID = 0;
    itsClickCmd = 0;
}

// Only the fields change here; nothing is drawn. A caller changing a pane already on screen must
// have it redrawn, whereas UpdateIcon draws for itself.
void CGenericICONPane::SelectIcons(SInt16 iconID, SInt16 activeIconID) {
    itsIconID = iconID;
    itsActiveIconID = activeIconID;
    itsCurrentIconID = iconID;
}

void CGenericICONPane::SetIconID(SInt16 iconID, Boolean force) {
    XAssertText((iconID == itsIconID) || (iconID == itsActiveIconID),
                "(iconID == itsIconID) || (iconID == itsActiveIconID)");
    // The unforced path saves a redraw when the state is already current. TrackMouseClick forces
    // it, because the screen then still shows the hilited icon, which has to be replaced even if
    // both states share one id.
    if (!force && iconID == itsCurrentIconID) return;
    itsCurrentIconID = iconID;
    Prepare();
    DrawCurrentIcon(FALSE);
}

void CGenericICONPane::UpdateIcon(SInt16 iconID) {
    // With all three ids equal, SetIconID's assertion accepts only this id, and a later click
    // turns the icon over to itself.
    itsIconID = itsActiveIconID = itsCurrentIconID = iconID;
    Prepare();
    const Rect r = IconRect();
    // The old icon is wiped first, since the new one need not cover the same pixels. With id 0 the
    // erase is all that happens, leaving the place empty.
    if (XGraphics* port = GetPort()) port->EraseRect(&r);
    DrawCurrentIcon(FALSE);
}

void CGenericICONPane::SetClickCmd(SInt32 command) {
    itsClickCmd = command;
    wantsClicks = command != 0;
}

void CGenericICONPane::SetClickPopupMenuID(SInt16 menuID) {
    itsClickPopupMenuID = menuID;
    wantsClicks = menuID != 0;
}

Rect CGenericICONPane::IconRect() {
    Rect frame;
    FrameToQDR(&itsFrame, &frame);
    // For a frame from 0 to 32 both ways the middle is 16, giving top 9, left 8, bottom 25 and
    // right 24: always 16 by 16, whatever the frame's size.
    const SInt16 h = SInt16((frame.left + frame.right) / 2), v = SInt16((frame.top + frame.bottom) / 2);
    return Rect{SInt16(v - 7), SInt16(h - 8), SInt16(v + 9), SInt16(h + 8)};
}

void CGenericICONPane::DrawCurrentIcon(Boolean hilited) {
    if (itsCurrentIconID == 0) return;
    const Rect r = IconRect();
    UCheckbox::DrawIcon(&r, itsCurrentIconID, hilited, FALSE);
}

void CGenericICONPane::Draw(Rect*) { DrawCurrentIcon(FALSE); }

void CGenericICONPane::DoClick(Point, SInt16, UInt32) {
    // The menu takes precedence: while a menu id is set, the click command is not sent and the
    // icon does not change state.
    if (itsClickPopupMenuID != 0) {
        TrackMousePopup();
        return;
    }
    if (TrackMouseClick()) DoGoodClick();
}

void CGenericICONPane::DoGoodClick() {
    if (itsClickCmd != 0 && itsSupervisor) itsSupervisor->DoCommand(itsClickCmd);
}

Boolean CGenericICONPane::TrackMouseClick() {
    Prepare();
    Rect frame;
    FrameToQDR(&itsFrame, &frame);
    // The flush puts each change on the screen at once, as the loop below does not return to the
    // caller until the button is up.
    auto show = [&](Boolean hilited) {
        DrawCurrentIcon(hilited);
        if (XGraphics* port = GetPort()) UCarbon::QDFlushPortBuffer(port, nullptr);
    };
    Boolean inside = TRUE;
    show(TRUE);
    Point where;
    for (Boolean held = TRUE; held;) {
        held = UCheckbox::TrackMouseDown(&where);
        const Boolean now = PtInRect(where, &frame);
        // The pass that sees the release updates inside but skips the redraw, because both
        // branches after the loop draw the final icon themselves.
        if (held && now != inside) show(now);
        inside = now;
    }
    if (inside)
        SetIconID(itsCurrentIconID == itsIconID ? itsActiveIconID : itsIconID, TRUE);
    else
        show(FALSE);
    return inside;
}

Boolean CGenericICONPane::TrackMousePopup() {
    XAssertText(itsClickPopupMenuID != 0, "itsClickPopupMenuID != 0");
    Prepare();
    DrawCurrentIcon(TRUE);
    // The menu lives only for this call, so both the normal path and the catch block dispose of
    // it.
    CPopUpMenu* menu = New<CPopUpMenu>(&CPopUpMenu::IPopUpMenu, itsClickPopupMenuID);
    SInt32 command = 0;
    try {
        menu->SetPopupFontAndSize(kGenericIconMenuFont, kGenericIconMenuSize);
        Rect global;
        FrameToGlobalR(&itsFrame, &global);
        // The supervisor's update follows the defaulting, so that its settings are the ones in
        // force when the menu opens.
        if (gBartender) gBartender->DefaultOneMenu(itsClickPopupMenuID);
        if (itsSupervisor) itsSupervisor->UpdateMenus();
        const SInt16 item =
            menu->PopUpSelect(Point{global.top, global.left}, CPopUpMenu::kRepositionOnScreen);
        // With no item chosen the command stays 0, and nothing is sent below.
        if (item > 0 && gBartender) command = gBartender->FindCmdNumber(itsClickPopupMenuID, item);
    } catch (...) {
        menu->Dispose();
        Prepare();
        DrawCurrentIcon(FALSE);
        throw;
    }
    menu->Dispose();
    // The command goes out after the menu is gone and outside the try block, so an exception from
    // it cannot lead to a second Dispose.
    if (command != 0 && itsSupervisor) itsSupervisor->DoCommand(command);
    // The command may have drawn elsewhere, so the pane is prepared again before its icon is drawn
    // unhilited.
    Prepare();
    DrawCurrentIcon(FALSE);
    return TRUE;
}

CPane* CGenericICONPane::MakeDialogItem(CDLOGDialog* dialog, const DialogItemPlace& place,
                                        const UDialogItems::Overloaded&) {
    // The dialog becomes the supervisor and so receives the pane's commands. Icons, command and
    // menu are left for the dialog to set.
    return New<CGenericICONPane>([&](CGenericICONPane* pane) {
        pane->IGenericICONPane(place.enclosure, dialog, place.width, place.height, place.left, place.top,
                               sizingFollowLeft, sizingFollowTop);
    });
}

namespace {

// The constant exists for its initializer, which registers the item name during static
// initialization.
const bool gGenericICONPaneItemRegistered = [] {
    CDLOGDialog::RegisterNamedItem("GenericICONPane", &CGenericICONPane::MakeDialogItem);
    return true;
}();

}  // namespace
