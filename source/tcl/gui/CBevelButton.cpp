// Bevel buttons: drawing, clicks, and the pop-up menu they may carry.
#include "CBevelButton.h"

#include "CPopUpMenu.h"
#include "CWindow.h"
#include "UCarbon.h"
#include "XDateTime.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {

// A tick is a sixtieth of a second, so the press shows for about 0.13 seconds.
constexpr UInt32 kBevelPressTicks = 8;
// The pop-up's font: family 3 at size 9.
constexpr SInt16 kBevelMenuFont = 3;
constexpr SInt16 kBevelMenuSize = 9;

}  // namespace

void CBevelButton::IBevelButton(CView* enclosure, CBureaucrat* supervisor, SInt16 theWidth, SInt16 theHeight,
                                SInt32 theHEncl, SInt32 theVEncl, SizingOption theHSizing, SizingOption theVSizing) {
    IPane(enclosure, supervisor, theWidth, theHeight, theHEncl, theVEncl, theHSizing, theVSizing);
    // Starts as an empty block rather than null, so SetTitle can resize it and GetTitle can
    // measure it without a null test.
    itsTitle = XNewHandle(0);
    XThrowIfNULL(itsTitle);
    itsIcon = UCheckbox::kNoBevelIcon;
    itsClickCmd = 0;
    itsKind = kSmallBevelButton;
    itsMenuID = 0;
    wantsClicks = TRUE;
}

void CBevelButton::Dispose() {
    XForgetHandle(&itsTitle);
    CPane::Dispose();
}

void CBevelButton::SetTitle(const unsigned char* text) {
    // The handle holds the characters alone. The length byte of the Pascal string is dropped here
    // and rebuilt by GetTitle from the handle's size.
    XResizeHandle(itsTitle, text[0]);
    std::copy_n(text + 1, text[0], *itsTitle);
}

void CBevelButton::GetTitle(unsigned char* text) const {
    // A length byte cannot hold more than 255, so the caller's buffer needs at most 256 bytes.
    const SInt32 length = std::min<SInt32>(XGetHandleSize(itsTitle), 255);
    text[0] = UInt8(length);
    std::copy_n(*itsTitle, length, text + 1);
}

void CBevelButton::SetIcon(UCheckbox::BevelIcon icon) {
    if (icon == itsIcon) return;
    itsIcon = icon;
    Refresh();
}

void CBevelButton::SetMenuID(SInt16 menuID, Boolean) { itsMenuID = menuID; }

void CBevelButton::DrawButton(Boolean pressed) {
    Rect r;
    FrameToQDR(&itsFrame, &r);
    Str255 title;
    GetTitle(title);
    // The pop-up arrow depends on the menu id alone, so a button without one is drawn plain.
    UCheckbox::DrawBevelButton(&r, itsKind, active, pressed, title, itsIcon, nullptr, itsMenuID != 0);
}

void CBevelButton::Draw(Rect*) { DrawButton(FALSE); }

void CBevelButton::SendCommand(SInt32 command) {
    if (command != 0 && itsSupervisor) itsSupervisor->DoCommand(command);
}

void CBevelButton::DoClick(Point, SInt16, UInt32) {
    if (!active) return;
    if (itsMenuID != 0) {
        Prepare();
        // The button stays pressed while the menu is open and while the chosen command runs, since
        // DoPopUp sends it. An exception from either still redraws the button released before it
        // travels on.
        DrawButton(TRUE);
        try {
            DoPopUp();
        } catch (...) {
            Prepare();
            DrawButton(FALSE);
            throw;
        }
        Prepare();
        DrawButton(FALSE);
        return;
    }
    Prepare();
    Rect r;
    FrameToQDR(&itsFrame, &r);
    Str255 title;
    GetTitle(title);
    // True only when the mouse is released inside, so dragging off the button cancels the click.
    if (UCheckbox::TrackClickInBevelButton(&r, itsKind, title, itsIcon, nullptr)) SendCommand(itsClickCmd);
}

void CBevelButton::DoPopUp() {
    XAssertText(itsMenuID, "itsMenuID");
    // The menu object lives for one click and is disposed on both the normal and the throwing
    // path.
    CPopUpMenu* menu = New<CPopUpMenu>(&CPopUpMenu::IPopUpMenu, itsMenuID);
    try {
        menu->SetPopupFontAndSize(kBevelMenuFont, kBevelMenuSize);
        Rect global;
        FrameToGlobalR(&itsFrame, &global);
        // The menu goes back to its default state first, and the supervisor then adjusts it; the
        // other order would wipe out the supervisor's changes.
        if (gBartender) gBartender->DefaultOneMenu(itsMenuID);
        if (itsSupervisor) itsSupervisor->UpdateMenus();
        // A Point is vertical first: a frame with bottom 120 and left 40 opens the menu at v 120,
        // h 41.
        const SInt16 item = menu->PopUpSelect(Point{global.bottom, SInt16(global.left + 1)},
                                              CPopUpMenu::kRepositionOnScreen);
        // Item 0 means nothing was chosen, and no command is sent.
        if (item > 0 && gBartender) SendCommand(gBartender->FindCmdNumber(itsMenuID, item));
    } catch (...) {
        menu->Dispose();
        throw;
    }
    menu->Dispose();
}

void CBevelButton::SimulateClick() {
    if (!active) return;
    Prepare();
    DrawButton(TRUE);
    // Drawing goes to a buffered port. Without the flush the pressed look might not reach the
    // screen before the delay is over.
    if (XGraphics* port = GetPort()) UCarbon::QDFlushPortBuffer(port, nullptr);
    XDelay(kBevelPressTicks);
    Prepare();
    DrawButton(FALSE);
    if (XGraphics* port = GetPort()) UCarbon::QDFlushPortBuffer(port, nullptr);
    SendCommand(itsClickCmd);
}

void CBevelButton::Activate() {
    CPane::Activate();
    // The drawing depends on the active flag, so a change of state needs a redraw.
    Refresh();
}

void CBevelButton::Deactivate() {
    CPane::Deactivate();
    Refresh();
}
