// The styled status window: its window, text and fitting.
#include "CStylishPopupWindow.h"

#include <algorithm>

#include "CApplication.h"
#include "CDesktop.h"
#include "CEditText.h"
#include "CGenericHelpText.h"
#include "CHandleStream.h"
#include "CScrollPane.h"
#include "CWindow.h"
#include "LongRect.h"
#include "TCLSystem.h"
#include "UWindowSystem.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XTextEngine.h"

namespace {

constexpr SInt16 kStatusOptionKeyCode = 58;
// This limit is inclusive and is compared with the text height plus 2: a text 597 high gives 599
// and needs no bar, one 598 high gives 600 and gets it.
constexpr SInt16 kStatusFitsBelow = 599;
constexpr SInt16 kStatusSlack = 10;
constexpr SInt32 kStatusStreamBlock = 2048;

}  // namespace

// ---------------------------------------------------------------------------
// Making

void CStylishPopupWindow::IStylishPopupWindow(CDirectorOwner* owner, CBureaucrat*) {
    // Both panes stay null until BuildWindow makes them; the text and command methods test
    // itsMainPane for that.
    itsMainPane = nullptr;
    itsScrollPane = nullptr;
    itsLongInfo = TRUE;
    if (!owner) owner = gApplication;
    IDirector(owner);
    BuildWindow(this);
}

void CStylishPopupWindow::BuildWindow(CDirectorOwner* owner) {
    itsWindow = New<CWindow>(&CWindow::IWindow, SInt16(kWindowID), Boolean(TRUE), gDesktop, owner);
    // It floats over its map, which keeps the activation and the keys
    // (CTQDoc::ShowFloaters shows and hides it with the map's window).
    UWindowSystem::SetTakesFocus(itsWindow, FALSE);
    itsWindow->SetMinWindowSize(kMinSize, kMinSize);
    itsWindow->SetMaxWindowSize(kMaxWidth, kMaxHeight);
    itsWindow->SetZoomCmd(cmdMinimize);
    LongRect interior;
    itsWindow->GetInterior(&interior);
    // Both panes start at the window's interior size; their elastic sizing then lets them follow
    // it.
    const SInt16 w = SInt16(interior.right - interior.left), h = SInt16(interior.bottom - interior.top);
    itsScrollPane = New<CScrollPane>([&](CScrollPane* s) {
        s->IScrollPane(itsWindow, this, w, h, 0, 0, sizingElastic, sizingElastic, FALSE, TRUE, FALSE);
    });
    // Narrower by 5 at its left edge.
    const Rect narrower = {0, 5, 0, 0};
    itsScrollPane->ChangeSize(&narrower, FALSE);
    itsMainPane = New<CGenericHelpText>([&](CGenericHelpText* t) {
        t->IGenericHelpText(itsScrollPane, this, w, h, 0, 0, sizingElastic, sizingElastic, kLineWidth);
    });
    itsMainPane->Specify(FALSE, TRUE, TRUE);
    itsMainPane->SetFontNumber(kTextFont);
    itsMainPane->SetFontSize(kTextSize);
    itsMainPane->SetAnchorCmd(cmdAnchorClicked);
    itsScrollPane->InstallPanorama(itsMainPane);
}

void CStylishPopupWindow::Dispose() {
    // The window disposes of its panes.
    itsMainPane = nullptr;
    itsScrollPane = nullptr;
    // The pane pointers are cleared before this call, so code reached during the disposal finds
    // null and not a pane that is already gone.
    CDirector::Dispose();
}

// ---------------------------------------------------------------------------
// The text

void CStylishPopupWindow::StripTrailingCarriageReturns(Handle textHndl) {
    XAssertText(textHndl, "textHndl");
    const SInt32 size = XGetHandleSize(textHndl);
    // Scans back from the end to the last character that is not a carriage return. For "AB\r\r"
    // the size is 4, the scan stops at i = 1 and the handle is cut to 2 bytes. An empty text skips
    // the loop.
    for (SInt32 i = size - 1; i >= 1; --i) {
        if ((*textHndl)[i] == '\r') continue;
        // A text with nothing to cut is not resized, so it cannot fail here.
        if (i + 1 < size) {
            const SInt32 err = XResizeHandle(textHndl, i + 1);
            if (err != 0) XThrow(err);
        }
        return;
    }
}

void CStylishPopupWindow::SetTextHandle(Handle text) {
    XAssertText(itsWindow, "itsWindow");
    if (!itsMainPane) return;
    // Cut before loading, because the window is fitted to the pane's line count and trailing
    // returns would add empty lines to its height.
    StripTrailingCarriageReturns(text);
    itsMainPane->ClearText();
    itsMainPane->LoadTextFromHandle(text, !TCLKeyIsDown(kStatusOptionKeyCode));
    // The new text is loaded even when the window is collapsed; only the fitting is left out. A
    // hidden window is still fitted.
    if (itsWindow->IsVisible() && itsWindow->IsCollapsed()) return;
    FitWindow();
}

void CStylishPopupWindow::UpdateText() {
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, kStatusStreamBlock);
    try {
        if (itsLongInfo)
            PrintLongInfo(out);
        else
            PrintShortInfo(out);
        // The handle comes from the stream, so the stream is disposed only after the text has been
        // loaded, on the normal path and on the failing one.
        SetTextHandle(out->GetStreamHandle());
    } catch (...) {
        out->Dispose();
        throw;
    }
    out->Dispose();
}

// These four do nothing by default. Without an overriding print method, UpdateText passes on a
// stream to which nothing was written.
void CStylishPopupWindow::UpdateTitle() {}
void CStylishPopupWindow::PrintShortInfo(CStream*) {}
void CStylishPopupWindow::PrintLongInfo(CStream*) {}
void CStylishPopupWindow::HandleAnchorClick(UInt32) {}

// ---------------------------------------------------------------------------
// Fitting

CStylishPopupWindow::Fit CStylishPopupWindow::FitToText(SInt32 textWidth, SInt32 textHeight, SInt16 windowWidth,
                                                        SInt16 windowHeight) {
    SInt32 width = textWidth + 2;
    const SInt32 height = textHeight + 2;
    // A text too tall for the window needs room for the bar instead of the 2-pixel margin: 200
    // wide gives 213, not 202.
    if (height > kStatusFitsBelow) width = textWidth + kBarWidth;
    Fit fit;
    // The window's limits cap what it can be.
    fit.width = SInt16(std::clamp<SInt32>(width, kMinSize, kMaxWidth));
    // Only the resulting size is clamped. The bar is decided from the unclamped height, so a text
    // 700 high gives a window 600 high with its bar showing.
    fit.height = SInt16(std::clamp<SInt32>(height, kMinSize, kMaxHeight));
    // The slack keeps the window from changing with every small change of text. A text of 200 by
    // 100 wants 202 by 102, so a window of 205 by 110 stays, while one of 205 by 113 is resized
    // because 113 exceeds 112.
    fit.resize = !(fit.width <= windowWidth && windowWidth <= fit.width + kStatusSlack && fit.height <= windowHeight &&
                   windowHeight <= fit.height + kStatusSlack);
    fit.barHidden = height <= kStatusFitsBelow;
    return fit;
}

void CStylishPopupWindow::MeasureText(SInt32* width, SInt32* height) {
    *width = 0;
    *height = 0;
    // Without a pane or an engine both results stay 0, which FitToText raises to the minimum of 10
    // by 10.
    XTextEngine* engine = itsMainPane ? itsMainPane->GetMacTE() : nullptr;
    if (!engine) return;
    const SInt32 lines = engine->GetLineCount();
    *height = engine->GetHeight(1, lines);
    // An empty text keeps the height just measured but has width 0, and there is no last character
    // to look up.
    if (engine->GetLength() == 0) return;
    LongRect dest;
    engine->GetDestRect(&dest);
    const UInt8* bytes = reinterpret_cast<const UInt8*>(*itsMainPane->GetTextHandle());
    for (SInt32 line = 0; line < lines; ++line) {
        // Lines count from 0 here. The next line's start marks the end of this one, so the loop
        // also asks for the start at index lines, one past the last line.
        const SInt32 start = engine->GetLineStart(line), next = engine->GetLineStart(line + 1);
        if (next <= start) continue;
        // The end of its last character: its carriage return's place, or
        // past the character where the line wraps.
        LongPt end;
        if (bytes[next - 1] == '\r') {
            engine->GetPoint(next - 1, &end);
        } else {
            engine->GetPoint(next - 1, &end);
            XTextStyle style;
            itsMainPane->GetCharStyle(next - 1, &style);
            // GetPoint gives the place where the character begins, so its own width in its own
            // style is added: a character at 120 that is 6 wide ends the line at 126.
            end.h += CEditText::GetTextMetrics()->Measure(style.font, style.size, style.face)->widths[bytes[next - 1]];
        }
        *width = std::max<SInt32>(*width, end.h - dest.left);
    }
}

void CStylishPopupWindow::FitWindow() {
    SInt32 w = 0, h = 0;
    MeasureText(&w, &h);
    LongRect interior;
    itsWindow->GetInterior(&interior);
    const Fit fit = FitToText(w, h, SInt16(interior.right - interior.left), SInt16(interior.bottom - interior.top));
    // Returning here leaves the scroll pane as the last fitting set it, bar position included.
    if (!fit.resize) return;
    itsWindow->ChangeSize(fit.width, fit.height, FALSE);
    // The pane is first brought back to the window's size, so that the widening below starts from
    // there each time and does not add up over repeated fittings.
    itsScrollPane->FitToEnclosure(TRUE, TRUE);
    if (fit.barHidden) {
        // Only the right edge moves, by the bar's 13 pixels, which pushes the bar outside the
        // window.
        const Rect wider = {0, 0, 0, kBarWidth};
        itsScrollPane->ChangeSize(&wider, FALSE);
    }
}

// ---------------------------------------------------------------------------
// Commands

void CStylishPopupWindow::MinimizeWindow() {
    XAssertText(itsWindow, "itsWindow");
    // The flag must change before UpdateText, which picks the form to print from it.
    itsLongInfo = !itsLongInfo;
    UpdateText();
    UpdateTitle();
}

void CStylishPopupWindow::DoCommand(SInt32 theCommand) {
    switch (theCommand) {
        case cmdMinimize:
            MinimizeWindow();
            break;
        case cmdAnchorClicked:
            // The key is read from the pane because the command itself carries none; without a
            // pane the handler gets 0.
            HandleAnchorClick(itsMainPane ? itsMainPane->GetLastAnchor() : 0);
            break;
        default:
            CDirector::DoCommand(theCommand);
            break;
    }
}

Boolean CStylishPopupWindow::BecomeGopher(Boolean isBecoming) {
    // The scroll pane, and with it the text, takes the keyboard.
    if (isBecoming && itsWindow && itsWindow->NthSubview(1)) return itsWindow->NthSubview(1)->BecomeGopher(TRUE);
    return CDirector::BecomeGopher(isBecoming);
}
