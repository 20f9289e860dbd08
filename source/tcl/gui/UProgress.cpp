/*
 * Passes progress calls on to one of two displays. Start, End and the updates look for the visible
 * start-up screen anew in each call and remember no choice, so the display can change between two
 * calls. The status calls skip that test.
 */
#include "UProgress.h"

#include "CProgressDialog.h"
#include "RStartupProgress.h"

// The GUI's progress: on the start-up screen while it is up, else in the
// one progress window. Status displays always use the window.

void UProgress::Start(SInt32 low, SInt32 high, SInt16 message, const unsigned char* text) {
    if (const RStartupProgress* screen = RStartupProgress::Visible())
        screen->update(low, high, message, text);
    else
        CProgressDialog::Start(low, high, message, text, message == 2);
}

void UProgress::End() {
    // Only the window is ended here; a visible start-up screen is left as it is.
    if (!RStartupProgress::Visible()) CProgressDialog::End();
}

void UProgress::UpdateMax(SInt32 count) {
    if (const RStartupProgress* screen = RStartupProgress::Visible())
        screen->updateMax(count);
    else
        CProgressDialog::UpdateMax(count);
}

void UProgress::UpdateDelta(SInt32 step) {
    if (const RStartupProgress* screen = RStartupProgress::Visible())
        screen->updateDelta(step);
    else
        CProgressDialog::UpdateDelta(step);
}

void UProgress::UpdateMessage(SInt16 message, const unsigned char* text) {
    if (const RStartupProgress* screen = RStartupProgress::Visible())
        screen->updateMessage(message, text);
    else
        CProgressDialog::UpdateMessage(message, text);
}

void UProgress::UpdateIdle() {
    // Asks for the installed screen, not the visible one; the progress window gets no idle call
    // from here.
    if (const RStartupProgress* screen = RStartupProgress::Installed()) screen->idle();
}

void UProgress::StatusStart(const unsigned char* text) { CProgressDialog::StatusStart(text); }

void UProgress::StatusEnd() { CProgressDialog::StatusEnd(); }
