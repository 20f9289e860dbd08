// The pop-up button: its size, drawing and menu.
#include "CPopupButton.h"

#include <algorithm>
#include <cstring>

#include "CEditText.h"
#include "CPopUpMenu.h"
#include "CWindow.h"
#include "SKSetTextFont.h"
#include "UCarbon.h"
#include "UCheckbox.h"
#include "UPrintf.h"
#include "XGraphics.h"
#include "XPlatform.h"
#include "XPointRect.h"
#include "XTextEngine.h"

namespace {

// The icon's place: 2 below the top, 18 left of the right edge; its bevel
// frame 2 pixels larger each side.
constexpr SInt16 kPopupIconTop = 2, kPopupIconFromRight = 18, kPopupIconSize = 16, kPopupFrameOutset = 2, kPopupLabelGap = 4;
// Where the menu opens from the icon's top-left.
constexpr SInt16 kPopupMenuBelow = 17, kPopupMenuLeft = 2;

}  // namespace

// ---------------------------------------------------------------------------
// Making and sizes

void CPopupButton::IPopupButton(CView* enclosure, CBureaucrat* supervisor, SInt16 iconID,
                                const unsigned char* label) {
    XAssertText(label[0] < sizeof(itsLabel) - 1, "label[0] < sizeof(itsLabel) - 1");
    // The length byte is copied along with the text, hence the + 1.
    memcpy(itsLabel, label, size_t(label[0]) + 1);
    itsIconID = iconID;
    itsNumber = 0;
    itsClickCmd = 0;
    itsLastSelection = 0;
    itsSmaller = FALSE;
    SInt16 w = 0, h = 0;
    // The size is worked out from the label, the number and itsSmaller, so all three must be set
    // before this.
    CalculatePaneSize(&w, &h);
    IPane(enclosure, supervisor, w, h, 0, 2, sizingFollowLeft, sizingFollowTop);
    wantsClicks = TRUE;
}

SInt16 CPopupButton::MaxDigitWidth() {
    // The width of "0" stands for every digit, so the room needed depends on how many digits there
    // are and not on which.
    return CEditText::GetTextMetrics()->Measure(kLabelFont, kLabelSize, bold)->widths[UInt8('0')];
}

SInt16 CPopupButton::LabelWidth() {
    if (itsSmaller) return 0;
    const XTextFontMeasures& m = *CEditText::GetTextMetrics()->Measure(kLabelFont, kLabelSize, bold);
    SInt32 w = 0;
    // Starts at 1 because byte 0 of a Pascal string is its length.
    for (SInt32 i = 1; i <= itsLabel[0]; ++i) w += m.widths[itsLabel[i]];
    return SInt16(w);
}

void CPopupButton::CalculatePaneSize(SInt16* w, SInt16* h) {
    // 0 to 9 count as one digit and 30,000 divides down four times to give five. As at least three
    // are reserved, every number up to 999 gives the same width.
    SInt32 digits = 1;
    for (SInt32 n = itsNumber; n >= 10; n /= 10) ++digits;
    *w = SInt16(LabelWidth() + std::max<SInt32>(digits, 3) * MaxDigitWidth() + 24);
    *h = kHeight;
}

void CPopupButton::MakeSmaller(Boolean smaller) {
    if (Boolean(smaller) == itsSmaller) return;
    itsSmaller = smaller;
    SInt16 w = 0, h = 0;
    CalculatePaneSize(&w, &h);
    // Only the right edge moves; the difference is negative when the pane gets narrower.
    const Rect delta = {0, 0, 0, SInt16(w - width)};
    ChangeSize(&delta, FALSE);
}

Boolean CPopupButton::SetNumber(SInt32 num) {
    XAssertText(num >= 0, "num >= 0");
    if (num == itsNumber) return FALSE;
    itsNumber = num;
    // 30,000 in the room of three digits would lose its first ones.
    SInt16 w = 0, h = 0;
    // Going from 5 to 999 leaves the width alone; going from 999 to 1,000 adds one digit's width
    // and takes the resizing path, which does no drawing of the label here.
    CalculatePaneSize(&w, &h);
    if (w != width) {
        const Rect delta = {0, 0, 0, SInt16(w - width)};
        ChangeSize(&delta, TRUE);
        return TRUE;
    }
    // A pane that is not showing only keeps the number; the next Draw picks it up.
    if (!ReallyVisible() || !GetPort() || !itsWindow || !itsWindow->IsVisible()) return FALSE;
    Prepare();
    DrawLabel(GetIconPos());
    // This drawing happens outside a window update, so the port's buffer is flushed to bring it to
    // the screen at once.
    UCarbon::QDFlushPortBuffer(GetPort(), nullptr);
    return FALSE;
}

// ---------------------------------------------------------------------------
// Drawing

Point CPopupButton::GetIconPos() {
    Rect r;
    FrameToQDR(&itsFrame, &r);
    // The icon ends 2 pixels short of the right edge, which leaves just the room its frame takes
    // on that side.
    return Point{SInt16(r.top + kPopupIconTop), SInt16(r.right - kPopupIconFromRight)};
}

void CPopupButton::Draw(Rect*) {
    const Point icon = GetIconPos();
    DrawIconFrame(icon, FALSE);
    DrawSys7Icon(icon, FALSE);
    DrawLabel(icon);
}

void CPopupButton::DrawIconFrame(Point iconPos, Boolean pressed) {
    const Rect frame = {SInt16(iconPos.v - kPopupFrameOutset), SInt16(iconPos.h - kPopupFrameOutset),
                        SInt16(iconPos.v + kPopupIconSize + kPopupFrameOutset), SInt16(iconPos.h + kPopupIconSize + kPopupFrameOutset)};
    UCheckbox::DrawBevelButton(&frame, 0, TRUE, pressed, nullptr, UCheckbox::kNoBevelIcon, nullptr, FALSE);
}

void CPopupButton::DrawSys7Icon(Point iconPos, Boolean pressed) {
    if (itsIconID == 0) return;
    const Rect box = {iconPos.v, iconPos.h, SInt16(iconPos.v + kPopupIconSize), SInt16(iconPos.h + kPopupIconSize)};
    try {
        UCheckbox::DrawIcon(&box, itsIconID, pressed, FALSE);
    } catch (const XPlatform_Exception& e) {
        // A missing icon leaves its frame empty.
        if (e.code != kErrResNotFound) throw;
    }
}

// Writes the number followed by the label as one string. The area is erased first, since a shorter
// number would otherwise leave digits of the old one standing at the left.
void CPopupButton::DrawLabel(Point iconPos) {
    XGraphics* port = gXGraphics;
    if (!port) return;
    Str255 text;
    text[0] = 0;
    UPrintf::Format(UPrintf::AppendToPString, text, "%ld", long(itsNumber));
    if (!itsSmaller) {
        // Keeps the joined text within the 255 bytes a Pascal string can count.
        const size_t n = std::min<size_t>(itsLabel[0], 255 - text[0]);
        memcpy(text + 1 + text[0], itsLabel + 1, n);
        text[0] = UInt8(text[0] + n);
    }
    Rect r;
    FrameToQDR(&itsFrame, &r);
    const Rect area = {iconPos.v, r.left, SInt16(iconPos.v + kPopupIconSize), SInt16(iconPos.h - kPopupLabelGap)};
    port->EraseRect(&area);
    // Font, size and face are set before measuring, because both the right alignment and the
    // baseline below depend on them.
    SKSetTextFont font(kLabelFont);
    SKSetTextSize size(kLabelSize);
    SKSetTextFace face(bold);
    const SInt16 w = port->GetStringWidth(text);
    port->MoveTo(SInt16(area.right - w), SInt16(area.top + port->GetFontAscent()));
    port->DrawString(text);
}

// ---------------------------------------------------------------------------
// Clicks and the menu

void CPopupButton::DrawIconPressed(Boolean pressed) {
    if (!GetPort()) return;
    Prepare();
    const Point icon = GetIconPos();
    DrawIconFrame(icon, pressed);
    DrawSys7Icon(icon, pressed);
    UCarbon::QDFlushPortBuffer(GetPort(), nullptr);
}

// Only the horizontal position is tested, so a click above or below the icon in its column opens
// the menu too. The icon is drawn released again on both ways out, also when the menu throws.
void CPopupButton::DoClick(Point hitPt, SInt16, UInt32) {
    // Both in drawing coordinates.
    if (hitPt.h < GetIconPos().h) return;
    DrawIconPressed(TRUE);
    try {
        HandleMouseDown();
    } catch (...) {
        DrawIconPressed(FALSE);
        throw;
    }
    DrawIconPressed(FALSE);
}

void CPopupButton::HandleMouseDown() {
    // The menu is made anew for each click and disposed before the command goes out, so whatever
    // UpdateMenuItems changes does not carry over through this object.
    CPopUpMenu* menu = New<CPopUpMenu>(&CPopUpMenu::IPopUpMenu, SInt16(kMenuID));
    SInt16 chosen = 0;
    try {
        menu->SetPopupFontAndSize(kMenuFont, kMenuSize);
        UpdateMenuItems(menu->GetMenuHandle());
        const Point icon = GetIconPos();
        LongPt inFrame;
        QDToFrame(icon, &inFrame);
        // An empty rectangle at the wanted point, used only because the conversion to global
        // coordinates takes a rectangle.
        const LongRect at = {inFrame.v + kPopupMenuBelow, inFrame.h - kPopupMenuLeft, inFrame.v + kPopupMenuBelow,
                             inFrame.h - kPopupMenuLeft};
        Rect global;
        FrameToGlobalR(&at, &global);
        chosen = menu->PopUpSelect(Point{global.top, global.left}, 0);
    } catch (...) {
        menu->Dispose();
        throw;
    }
    menu->Dispose();
    // Stored before the command is sent, since the supervisor reads it while handling that
    // command. A menu left without a choice stores 0, replacing the earlier selection, and sends
    // nothing.
    itsLastSelection = chosen;
    if (chosen != 0 && itsClickCmd != 0 && itsSupervisor) itsSupervisor->DoCommand(itsClickCmd);
}

void CPopupButton::UpdateMenuItems(MenuHandle) {}
