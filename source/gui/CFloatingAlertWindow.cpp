// The floating notice: its window, text and icon.
#include "CFloatingAlertWindow.h"

#include "CDesktop.h"
#include "CGenericHelpText.h"
#include "CPane.h"
#include "CWindow.h"
#include "LongRect.h"
#include "UCarbon.h"
#include "XPlatform.h"

namespace {

// The note icon of the theme, as alerts show it.
class CFloatingAlertIcon : public CPane {
public:
    void Draw(Rect*) override {
        XGraphics* port = GetPort();
        // Without a port there is nothing to draw into, so the icon is left out.
        if (!port) return;
        Rect box;
        FrameToQDR(&itsFrame, &box);
        DrawThemeAlertIcon(port, box, CFloatingAlertWindow::kNoteIconKind);
    }

protected:
    ~CFloatingAlertIcon() override = default;
};

}  // namespace

// The order is fixed: BuildWindow makes the text pane that the message is loaded into, and
// ShowNotice paints at once, so the text must be in by then. A null message is caught before any
// window exists.
void CFloatingAlertWindow::IFloatingAlertWindow(CDirectorOwner* owner, const unsigned char* message) {
    XAssertText(message, "message");
    IDirector(owner);
    BuildWindow();
    itsText->LoadTextFromStr255(message, TRUE);
    ShowNotice();
}

void CFloatingAlertWindow::IFloatingAlertWindow(CDirectorOwner* owner, Handle textH) {
    XAssertText(textH, "textH");
    IDirector(owner);
    BuildWindow();
    itsText->LoadTextFromHandle(textH, TRUE);
    ShowNotice();
}

void CFloatingAlertWindow::BuildWindow() {
    itsWindow = New<CWindow>(&CWindow::IWindow, SInt16(kFloatingAlertWindowID), Boolean(TRUE), gDesktop,
                             static_cast<CDirectorOwner*>(this));
    LongRect interior;
    itsWindow->GetInterior(&interior);
    // The interior sets the layout: 306 x 111 gives a text pane of 242 x 91 at 52, 10, which
    // leaves 12 pixels free at the right and 10 below. The icon ends at 42, 10 pixels short of the
    // text.
    const SInt32 width = interior.right - interior.left, height = interior.bottom - interior.top;
    itsText = New<CGenericHelpText>([&](CGenericHelpText* text) {
        text->IGenericHelpText(itsWindow, this, SInt16(width - 64), SInt16(height - 20), 52, 10, sizingElastic,
                               sizingElastic, -1);
    });
    itsIcon = New<CFloatingAlertIcon>([&](CFloatingAlertIcon* icon) {
        icon->IPane(itsWindow, this, 32, 32, 10, 10, sizingFollowLeft, sizingFollowTop);
    });
    // Clicks on the icon are not taken by its pane.
    itsIcon->SetWantsClicks(FALSE);
}

void CFloatingAlertWindow::ShowNotice() {
    itsWindow->Select();
    DrawImmediately();
}

void CFloatingAlertWindow::DrawImmediately() {
    XGraphics* port = itsWindow->GetPort();
    XAssertText(port, "port");
    LongRect frame;
    itsWindow->GetFrame(&frame);
    const Rect all = {SInt16(frame.top), SInt16(frame.left), SInt16(frame.bottom), SInt16(frame.right)};
    // The whole frame is marked invalid first because Update redraws only what is invalid.
    itsWindow->InvalRect(&all);
    itsWindow->Update();
    // Drawing goes to the window's buffer; the flush brings it to the screen now, without waiting
    // for the event loop.
    UCarbon::QDFlushPortBuffer(port, nullptr);
}

void CFloatingAlertWindow::Dispose() {
    // The window disposes of its panes.
    itsText = nullptr;
    // The pointers are only cleared, not disposed, as the window does that; a dispose here would
    // free the panes twice.
    itsIcon = nullptr;
    CDirector::Dispose();
}
