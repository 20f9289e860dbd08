// The window of a running auto-discovery.
#include "CDiscoverStatusWindow.h"

#include "CButton.h"
#include "CControl.h"
#include "CDesktop.h"
#include "CDiscoverStatus.h"
#include "CStaticText.h"
#include "CWindow.h"
#include "UCollabDestroyer.h"
#include "UString.h"
#include "UWindowSystem.h"
#include "XPlatform.h"

namespace {

// Places in the window, pixels from its content's top-left.
constexpr SInt16 kStatusMargin = 10;
constexpr SInt16 kStatusMessageHeight = 27;
constexpr SInt16 kStatusLineHeight = 14;
constexpr SInt16 kStatusLabelWidth = 170;
constexpr SInt16 kStatusNumberWidth = 50;
constexpr SInt16 kStatusButtonHeight = 20;
constexpr SInt16 kStatusPauseWidth = 120;
constexpr SInt16 kStatusStopWidth = 70;
// The bordered number fields.
constexpr SInt32 kStatusNumberBorder = 79;
constexpr SInt32 kStatusRuleBorder = 15;

}  // namespace

// New runs IDiscoverStatusWindow, so the window already exists and shows its first numbers when it
// is moved to the map and selected. A null mapWindow is allowed and leaves it where it was made; a
// null status is not.
CDiscoverStatusWindow* CDiscoverStatusWindow::OpenFor(CDirectorOwner* owner, CDiscoverStatus* status,
                                                      CWindow* mapWindow) {
    XAssertText(status, "status");
    auto* window = New<CDiscoverStatusWindow>(&CDiscoverStatusWindow::IDiscoverStatusWindow, owner, status);
    window->PositionWindow(mapWindow);
    window->GetWindow()->Select();
    return window;
}

// BuildWindow has to come before DependUpon, because a broadcast leads to ShowStatus, which writes
// into the texts made there. The last call fills in the present state, so the window does not wait
// for the first change, and it also covers a discovery that has already finished.
void CDiscoverStatusWindow::IDiscoverStatusWindow(CDirectorOwner* owner, CDiscoverStatus* status) {
    XAssertText(status, "status");
    IDirector(owner);
    itsStatus = status;
    BuildWindow();
    DependUpon(status);
    status->SetShown(TRUE);
    ShowStatus();
}

void CDiscoverStatusWindow::Dispose() {
    // Withdraws a disposal still pending from DisposeSoon, so the destroyer does not come back to
    // this object.
    UCollabDestroyer::Remove(this);
    // Takes back the TRUE given at initialization. When the status went first, ProviderChanged has
    // already done this and cleared the pointer.
    if (itsStatus) itsStatus->SetShown(FALSE);
    itsStatus = nullptr;
    // The window disposes of its panes.
    itsStatusText = itsQueueText = itsSubnetText = nullptr;
    itsStopButton = itsPauseButton = nullptr;
    CDirector::Dispose();
}

// ---------------------------------------------------------------------------
// The window

CStaticText* CDiscoverStatusWindow::MakeText(SInt16 left, SInt16 top, SInt16 width, SInt16 height,
                                             const unsigned char* text) {
    CStaticText* label = New<CStaticText>([&](CStaticText* t) {
        t->IEditText(itsWindow, this, width, height, left, top, sizingFollowLeft, sizingFollowTop, -1);
    });
    label->SetFontNumber(kTextFont);
    label->SetFontSize(kTextSize);
    label->SetTextString(text);
    return label;
}

// Lays out the panes from the top down, with a running top edge that moves past each row by its
// height plus a gap. With the constants above, the message starts at 10, the queue row at 10 + 27
// + 4 = 41, the subnet row at 61, the rule at 83 and the buttons at 92, ending at 112. A changed
// height therefore moves everything below it, but the window itself is not resized.
void CDiscoverStatusWindow::BuildWindow() {
    itsWindow = New<CWindow>(&CWindow::IWindow, SInt16(kWindowID), Boolean(TRUE), gDesktop,
                             static_cast<CDirectorOwner*>(this));
    // The map behind keeps the activation and the keys (Return ends a
    // finished discovery there): a window that took them would deactivate
    // its map, and so hide itself, and nothing would give them back.
    UWindowSystem::SetTakesFocus(itsWindow, FALSE);
    // Never active in the window system's eyes: Pause and Stop answer the
    // first click.
    itsWindow->SetActClick(TRUE);
    LongRect interior;
    itsWindow->GetInterior(&interior);
    const SInt16 width = SInt16(interior.right - interior.left);
    // One margin comes off each side: an interior 300 pixels wide leaves 280.
    const SInt16 inner = SInt16(width - 2 * kStatusMargin);
    SInt16 top = kStatusMargin;
    itsStatusText = MakeText(kStatusMargin, top, inner, kStatusMessageHeight, ""_p);
    top = SInt16(top + kStatusMessageHeight + 4);

    // The numbers start where the label column ends, at 10 + 170 = 180, and reach to 230.
    const SInt16 numberLeft = SInt16(kStatusMargin + kStatusLabelWidth);
    // The label's pointer is not kept, because its text stays the same; only the fields that
    // ShowStatus rewrites are members.
    MakeText(kStatusMargin, top, kStatusLabelWidth, kStatusLineHeight, "Number of addresses in queue:"_p);
    itsQueueText = MakeText(numberLeft, top, kStatusNumberWidth, kStatusLineHeight, "0"_p);
    top = SInt16(top + kStatusLineHeight + 6);
    MakeText(kStatusMargin, top, kStatusLabelWidth, kStatusLineHeight, "Number of subnets being scanned:"_p);
    itsSubnetText = MakeText(numberLeft, top, kStatusNumberWidth, kStatusLineHeight, "0"_p);
    for (CStaticText* number : {itsQueueText, itsSubnetText}) {
        number->SetBorder(New<CPaneBorder>(&CPaneBorder::IPaneBorder, kStatusNumberBorder));
        number->SetAlignCmd(CStaticText::kAlignRight);
    }
    top = SInt16(top + kStatusLineHeight + 8);

    CPane* rule = New<CPane>(&CPane::IPane, static_cast<CView*>(itsWindow), static_cast<CBureaucrat*>(this), inner,
                             SInt16(1), SInt32(kStatusMargin), SInt32(top), sizingFollowLeft, sizingFollowTop);
    rule->SetBorder(New<CPaneBorder>(&CPaneBorder::IPaneBorder, kStatusRuleBorder));
    rule->SetWantsClicks(FALSE);
    top = SInt16(top + 9);

    itsPauseButton = New<CButton>([&](CButton* b) {
        b->INewButton(CControl::kPushButtonKind, kStatusPauseWidth, kStatusButtonHeight, kStatusMargin, top,
                      "Pause Discovery"_p, TRUE, itsWindow, this);
    });
    // This director is the button's supervisor, so the command arrives in DoCommand below.
    itsPauseButton->SetClickCmd(cmdPause);
    // Stop is placed from the right edge: in an interior 300 pixels wide it starts at 300 - 10 -
    // 70 = 220.
    itsStopButton = New<CButton>([&](CButton* b) {
        b->INewButton(CControl::kPushButtonKind, kStatusStopWidth, kStatusButtonHeight,
                      SInt32(width - kStatusMargin - kStatusStopWidth), top, "Stop"_p, TRUE, itsWindow, this);
    });
    itsStopButton->SetClickCmd(cmdStop);
}

void CDiscoverStatusWindow::PositionWindow(CWindow* mapWindow) {
    if (!mapWindow || !itsWindow) return;
    Rect content;
    mapWindow->GetContentRect(&content);
    // The top-left corner goes onto that of the map's content, so the window covers the map's
    // upper left part.
    itsWindow->Move(content.left, content.top);
}

// Rewrites all three texts from the status, once at initialization and again at each
// kStatusChanged. Without a status or a window it does nothing.
void CDiscoverStatusWindow::ShowStatus() {
    if (!itsStatus || !itsWindow) return;
    Str255 text;
    itsStatus->GetDiscoveryMessage(text);
    itsStatusText->SetTextString(text);
    // The cast to long matches %ld, whichever type SInt32 is on the platform.
    UString::Printf(text, "%ld", long(itsStatus->GetQueueCount()));
    itsQueueText->SetTextString(text);
    UString::Printf(text, "%ld", long(itsStatus->GetSubnetCount()));
    itsSubnetText->SetTextString(text);
    // itsShowsEnd makes this a single step, however many changes are reported after the end. Only
    // the title changes: the button keeps cmdStop, so Done takes the same path as Stop and hands
    // the status to disposal.
    if (itsStatus->IsFinished() && !itsShowsEnd) {
        itsShowsEnd = TRUE;
        itsStopButton->SetTitle("Done"_p);
        itsStopButton->SetDefault(TRUE);
        itsPauseButton->Deactivate();
    }
    for (CPane* shown : {static_cast<CPane*>(itsStatusText), static_cast<CPane*>(itsQueueText),
                         static_cast<CPane*>(itsSubnetText)})
        shown->Refresh();
}

// ---------------------------------------------------------------------------
// Commands and changes

void CDiscoverStatusWindow::DoCommand(SInt32 theCommand) {
    switch (theCommand) {
        case cmdPause:
            if (itsStatus) itsStatus->PauseDiscovery();
            break;
        case cmdStop:
            // Not inside the button's click: the status takes this window
            // with it.
            if (itsStatus && itsStatus->GetMapMaker()) UCollabDestroyer::DisposeSoon(itsStatus);
            break;
        default: CDirector::DoCommand(theCommand); break;
    }
}

void CDiscoverStatusWindow::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    // The null test matters once the status has gone: a null provider would otherwise match and be
    // taken for it.
    if (provider == itsStatus && itsStatus && reason == CDiscoverStatus::kStatusChanged) {
        ShowStatus();
        return;
    }
    // Shown while the map's window is active, hidden while another is.
    if (provider == itsStatus && itsStatus && reason == CDiscoverStatus::kStatusPaneActivated) {
        if (itsWindow && !itsWindow->IsVisible()) itsWindow->Show();
        return;
    }
    if (provider == itsStatus && itsStatus && reason == CDiscoverStatus::kStatusPaneDeactivated) {
        // Hiding leaves the dependency in place and ShowStatus does not ask for visibility, so the
        // numbers keep up while hidden and are current when the window is shown again.
        if (itsWindow && itsWindow->IsVisible()) itsWindow->Hide();
        return;
    }
    if (provider == itsStatus && itsStatus && reason == CDiscoverStatus::kStatusGoing) {
        // Still telling its dependents: the dependency ends with it.
        itsStatus->SetShown(FALSE);
        // Cleared now because Dispose runs later from the destroyer, when the status no longer
        // exists; until then Pause and Stop find null and do nothing.
        itsStatus = nullptr;
        // Hidden at once, since the disposal itself waits and the window would stay on screen
        // until then.
        if (itsWindow) itsWindow->Hide();
        UCollabDestroyer::DisposeSoon(this);
        return;
    }
    CDirector::ProviderChanged(provider, reason, info);
}
