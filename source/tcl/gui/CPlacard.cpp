// The placard: drawing, the click and its pop-up menu.
#include "CPlacard.h"

#include <algorithm>

#include "CMenuBartender.h"
#include "CPopUpMenu.h"
#include "SKSetTextFont.h"
#include "UCarbon.h"
#include "UCheckbox.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XPointRect.h"

namespace {

// The label's and the menu's font: family 3 at size 9, plain.
constexpr SInt16 kPlacardFont = 3;
constexpr SInt16 kPlacardSize = 9;

}  // namespace

void CPlacard::IPlacard(CView* scrollPane, CBureaucrat* supervisor, SInt16 theWidth, SInt16 theHeight) {
    IPane(scrollPane, supervisor, theWidth, theHeight, 0, 0, sizingFollowLeft, sizingFollowTop);
    // Clicks are wanted although the click command is still 0, so a placard with a menu can send
    // its items' own commands; an explicit SetClickCmd(0) turns them off.
    wantsClicks = TRUE;
    itsIconID = itsAltIconID = 0;
    itsMenuID = itsMenuSelection = 0;
    itsClickCmd = 0;
    itsRememberSelection = TRUE;
    itsText = nullptr;
}

void CPlacard::Dispose() {
    XForgetHandle(&itsText);
    CPane::Dispose();
}

// ---------------------------------------------------------------------------
// Settings

void CPlacard::SetIconID(SInt16 iconID) {
    if (iconID == itsIconID) return;
    // Choosing the alternate icon exchanges the two: with 10 shown and 20 as alternate,
    // SetIconID(20) shows 20 and keeps 10 as the alternate. TrackClick relies on this to toggle.
    if (iconID == itsAltIconID) itsAltIconID = itsIconID;
    itsIconID = iconID;
    DrawNow(FALSE);
}

void CPlacard::SetAltIconID(SInt16 iconID) {
    // The same exchange from the other side, so the two numbers do not become equal by taking the
    // shown icon as alternate.
    if (iconID == itsIconID) itsIconID = itsAltIconID;
    itsAltIconID = iconID;
}

void CPlacard::SetClickCmd(SInt32 command) {
    itsClickCmd = command;
    if (command == 0) wantsClicks = FALSE;
}

void CPlacard::SetText(const unsigned char* text) {
    if (!itsText) {
        itsText = XNewHandle(0);
        XThrowIfNULL(itsText);
    }
    // The handle holds the characters alone, without the length byte. It is dereferenced only
    // after the resize, which may move its block.
    XResizeHandle(itsText, text[0]);
    std::copy_n(text + 1, text[0], *itsText);
    Refresh();
}

void CPlacard::SetMenuID(SInt16 menuID, Boolean rememberSelection) {
    itsMenuID = menuID;
    itsRememberSelection = rememberSelection;
}

SInt16 CPlacard::LabelWidth() {
    Str255 label;
    // The label's length must fit the one length byte of a Str255.
    const SInt32 length = itsText ? std::min<SInt32>(XGetHandleSize(itsText), 255) : 0;
    label[0] = UInt8(length);
    if (length > 0) std::copy_n(*itsText, length, label + 1);
    // Falls back on the current port when the pane has none; without either the width is 0.
    XGraphics* port = GetPort() ? GetPort() : gXGraphics;
    if (!port) return 0;
    XGraphics* previous = gXGraphics;
    gXGraphics = port;
    SInt16 width = 0;
    {
        // These settings end with the block, before gXGraphics is put back, so they are undone
        // while the port they were made in is still current.
        SKSetTextFont font(kPlacardFont);
        SKSetTextSize size(kPlacardSize);
        SKSetTextFace face(0);
        width = port->GetStringWidth(label);
    }
    gXGraphics = previous;
    return width;
}

void CPlacard::AdjustPlacardSize() {
    if (!itsText) return;
    // DrawLabel starts the text at 19 with an icon and at 5 without, so both sums leave 4 pixels
    // after it. The menu's arrow takes 12 more: a label 40 wide with icon and menu wants 40 + 23 +
    // 12 = 75, and a pane of 60 grows by 15.
    SInt16 wanted = SInt16(LabelWidth() + (itsIconID > 0 ? 23 : 9));
    if (itsMenuID > 0) wanted = SInt16(wanted + 12);
    const Rect delta = {0, 0, 0, SInt16(wanted - width)};
    ChangeSize(&delta, TRUE);
}

// ---------------------------------------------------------------------------
// Drawing

void CPlacard::DrawNow(Boolean pressed) {
    // Draws at once instead of waiting for an update, hence the port check, Prepare and the flush
    // at the end, which brings the pressed look to the screen while the mouse is still held.
    if (!GetPort()) return;
    Prepare();
    Rect r;
    FrameToQDR(&itsFrame, &r);
    DrawPlacard(&r, pressed);
    UCarbon::QDFlushPortBuffer(GetPort(), nullptr);
}

void CPlacard::Draw(Rect*) {
    Rect r;
    FrameToQDR(&itsFrame, &r);
    DrawPlacard(&r, FALSE);
}

void CPlacard::DrawPlacard(const Rect* rect, Boolean pressed) {
    // One pixel taller: the placard's bottom edge lies under the scroll
    // bar's.
    Rect box = *rect;
    // Only the background gets the extra pixel; icon and label are placed by the unchanged
    // rectangle.
    box.bottom = SInt16(box.bottom + 1);
    UCheckbox::DrawPlacard(&box, TRUE, pressed);
    DrawIcon(rect);
    DrawLabel(rect);
}

void CPlacard::DrawIcon(const Rect* rect) {
    if (itsIconID <= 0) return;
    const Rect icon = {SInt16(rect->top + 1), SInt16(rect->left + 1), SInt16(rect->top + 17), SInt16(rect->left + 17)};
    UCheckbox::DrawIcon(&icon, itsIconID, FALSE, FALSE);
}

void CPlacard::DrawLabel(const Rect* rect) {
    XGraphics* port = gXGraphics;
    if (port && itsText && XGetHandleSize(itsText) > 0) {
        Str255 label;
        const SInt32 length = std::min<SInt32>(XGetHandleSize(itsText), 255);
        label[0] = UInt8(length);
        std::copy_n(*itsText, length, label + 1);
        SKSetTextFont font(kPlacardFont);
        SKSetTextSize size(kPlacardSize);
        SKSetTextFace face(0);
        const SInt16 h = SInt16(rect->left + (itsIconID > 0 ? 19 : 5));
        // The pen is set on the baseline, one ascent plus one descent below the top edge.
        port->MoveTo(h, SInt16(rect->top + port->GetFontAscent() + port->GetFontDescent()));
        port->DrawString(label);
    }
    if (itsMenuID > 0) DrawPopupIcon(rect);
}

void CPlacard::DrawPopupIcon(const Rect* rect) {
    // The icon's box is 16 pixels square and reaches 4 past the right edge; the 12 inside match
    // the room AdjustPlacardSize adds.
    const Rect arrow = {SInt16(rect->top + 7), SInt16(rect->right - 12), SInt16(rect->top + 23),
                        SInt16(rect->right + 4)};
    UCheckbox::DrawIcon(&arrow, UCheckbox::kPopupArrowIconID, FALSE, FALSE);
}

std::string CPlacard::InspectedName() {
    if (!itsText) return std::string();
    return std::string(*itsText, size_t(XGetHandleSize(itsText)));
}

// ---------------------------------------------------------------------------
// Clicks

void CPlacard::DoClick(Point, SInt16, UInt32) {
    const Boolean chosen = itsMenuID > 0 ? TrackClickInMenu() : TrackClick();
    // With a menu, this command replaces the item's own: TrackClickInMenu looks that up only when
    // itsClickCmd is 0, so one choice does not send two commands.
    if (chosen && itsClickCmd != 0 && itsSupervisor) itsSupervisor->DoCommand(itsClickCmd);
}

Boolean CPlacard::TrackClick() {
    Rect frame;
    FrameToQDR(&itsFrame, &frame);
    Boolean inside = TRUE;
    DrawNow(TRUE);
    Point where;
    for (Boolean held = TRUE; held;) {
        Prepare();
        held = UCheckbox::TrackMouseDown(&where);
        const Boolean now = PtInRect(where, &frame);
        // Redrawn only when the mouse crosses the edge, to avoid drawing on each round. The
        // release is left out because the plain look is drawn after the loop.
        if (held && now != inside) DrawNow(now);
        inside = now;
    }
    // Only a release inside switches icons; SetIconID makes the old one the alternate, so the next
    // click switches back.
    if (inside && itsAltIconID > 0) SetIconID(itsAltIconID);
    DrawNow(FALSE);
    return inside;
}

Boolean CPlacard::TrackClickInMenu() {
    XAssertText(itsMenuID, "itsMenuID");
    DrawNow(TRUE);
    CPopUpMenu* menu = New<CPopUpMenu>(&CPopUpMenu::IPopUpMenu, itsMenuID);
    SInt16 item = 0;
    SInt32 command = 0;
    try {
        menu->SetPopupFontAndSize(kPlacardFont, kPlacardSize);
        SInt16 menuWidth = 0, menuHeight = 0;
        menu->CalcSize(&menuWidth, &menuHeight);
        Rect global;
        FrameToGlobalR(&itsFrame, &global);
        // The menu's top left corner, in screen coordinates. For a placard 100 wide at 200 and a
        // menu 60 wide, h becomes 200 + 100 - 60 - 1 = 239.
        Point at = {global.top, global.left};
        // Right edges aligned when the menu is the narrower; above the
        // placard when it sits at the bottom of its enclosure.
        if (menuWidth < width) at.h = SInt16(at.h + width - menuWidth - 1);
        if (vSizing == sizingFollowBottom) at.v = SInt16(at.v - menuHeight);
        if (gBartender) gBartender->DefaultOneMenu(itsMenuID);
        if (itsSupervisor) itsSupervisor->UpdateMenus();
        // The mark is set last, after the calls that may change the menu's items.
        if (itsMenuSelection != 0) menu->SetMenuItemChecked(itsMenuSelection, TRUE);
        item = menu->PopUpSelect(at, CPopUpMenu::kRepositionOnScreen);
        // No item chosen leaves the remembered selection as it was.
        if (item > 0) {
            if (itsRememberSelection) itsMenuSelection = item;
            if (itsClickCmd == 0 && gBartender) command = gBartender->FindCmdNumber(itsMenuID, item);
        }
    } catch (...) {
        // The menu is this method's to dispose of, so it goes and the placard is drawn released
        // before the exception travels on.
        menu->Dispose();
        DrawNow(FALSE);
        throw;
    }
    menu->Dispose();
    // Sent after the menu is gone, so a command that runs long or throws leaves no menu behind.
    if (command != 0 && itsSupervisor) itsSupervisor->DoCommand(command);
    DrawNow(FALSE);
    return item > 0;
}
