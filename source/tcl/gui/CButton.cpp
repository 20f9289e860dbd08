// Push buttons: the click command, the default ring and the click a key
// stands in for.
#include "CButton.h"

#include "CWindow.h"
#include "UCarbon.h"
#include "XDateTime.h"
#include "XPlatform.h"

namespace {

// How long a button shows pressed when a key clicks it.
constexpr UInt32 kSimulatedPressTicks = 8;

}  // namespace

void CButton::IButton(SInt16 resID, CView* enclosure, CBureaucrat* supervisor) {
    IControl(resID, enclosure, supervisor);
    clickCmd = 0;
    wantsClicks = TRUE;
}

void CButton::INewButton(SInt16 kind, SInt16 theWidth, SInt16 theHeight, SInt32 theHEncl, SInt32 theVEncl,
                         const unsigned char* title, Boolean isVisible, CView* enclosure, CBureaucrat* supervisor) {
    INewControl(kind, theWidth, theHeight, theHEncl, theVEncl, isVisible, enclosure, supervisor);
    // A Pascal string: the first byte is the length, the text follows it. A null title leaves the
    // control's own title alone.
    if (title) macControl->title.assign(reinterpret_cast<const char*>(title + 1), title[0]);
    clickCmd = 0;
    wantsClicks = TRUE;
}

void CButton::SetDefault(Boolean isDefault) {
    const UInt8 flag = isDefault ? 1 : 0;
    // The flag travels as a single byte, hence the UInt8 and the size of 1; part 0 addresses the
    // control as a whole.
    SetControlData(0, kControlPushButtonDefaultTag, &flag, 1);
}

void CButton::SimulateClick() {
    if (!active) return;
    Prepare();
    SetHilite(1);
    // Waiting for the next update event would be too late, as the delay below blocks the program.
    // The window is therefore redrawn at once and flushed to the screen, both for the press and
    // for the release.
    if (itsWindow) itsWindow->Update();
    if (XGraphics* port = GetPort()) UCarbon::QDFlushPortBuffer(port, nullptr);
    XDelay(kSimulatedPressTicks);
    SetHilite(0);
    if (itsWindow) itsWindow->Update();
    if (XGraphics* port = GetPort()) UCarbon::QDFlushPortBuffer(port, nullptr);
    // Goes through the virtual method, so a key press on a subclass such as a check box also
    // changes its value.
    DoGoodClick(kButtonPart);
}

void CButton::DoGoodClick(SInt16) { SendClickCmd(); }

void CButton::SendClickCmd() {
    if (clickCmd != 0 && itsSupervisor) itsSupervisor->DoCommand(clickCmd);
}

void CButton::Activate() {
    const Boolean was = active;
    CControl::Activate();
    // Compared with the state before the call, so activating an already active button does not
    // redraw its border.
    if (active != was) RefreshBorder();
}

void CButton::Deactivate() {
    const Boolean was = active;
    CControl::Deactivate();
    if (active != was) RefreshBorder();
}
