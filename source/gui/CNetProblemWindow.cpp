// The "Device List" window (see CNetProblemWindow.h).
#include "CNetProblemWindow.h"

#include "CDesktop.h"
#include "CNetProblemTable.h"
#include "CTQWindow.h"
#include "SKForgetHandle.h"
#include "XByteOrder.h"
#include "XMemory.h"
#include "XPrefsReader.h"

CNetProblemWindow* gNetProblemWindow = nullptr;

namespace {
constexpr SInt32 kProblemRectLength = 8;
}  // namespace

void CNetProblemWindow::InitNetProblemWindow(CDirectorOwner* owner) {
    // A second call keeps the existing window. The global is assigned only once New returns, so
    // code that runs while the window is being built still finds it NULL.
    if (gNetProblemWindow) return;
    gNetProblemWindow = New<CNetProblemWindow>(&CNetProblemWindow::INetProblemWindow, owner,
                                               SInt16(kProblemWindowID));
}

void CNetProblemWindow::DisposeNetProblemWindow() {
    // The global is cleared before Dispose runs, so anything that looks at it during the teardown
    // finds NULL and not a half-disposed window.
    CNetProblemWindow* window = gNetProblemWindow;
    gNetProblemWindow = nullptr;
    if (window) window->Dispose();
}

void CNetProblemWindow::INetProblemWindow(CDirectorOwner* owner, SInt16 id) {
    IDirector(owner);
    BuildWindow(id);
    wasOpen = FALSE;
    // This comes last because it asserts the window and the table, both made by BuildWindow, and
    // may already show the window.
    LoadPrefSettings();
}

void CNetProblemWindow::BuildWindow(SInt16 id) {
    auto* window = New<CProblemWindow>(
        [&](CProblemWindow* w) { w->IWindow(id, FALSE, gDesktop, static_cast<CDirectorOwner*>(this)); });
    itsWindow = window;
    itsWindow->SetMinWindowSize(kMinWidth, kMinHeight);
    itsWindow->SetActClick(TRUE);
    itsTable = New<CNetProblemTable>(
        [&](CNetProblemTable* t) { t->IViewRes(FourCC("LTbl"), id, itsWindow, this); });
    itsGopher = itsTable;
}

CNetProblemList* CNetProblemWindow::GetProblemList() const { return itsTable ? itsTable->GetProblemList() : nullptr; }

void CNetProblemWindow::LoadPrefSettings() {
    XAssertText(itsWindow, "myWindow");
    XAssertText(itsTable, "itsTable");
    if (!gPrefsReader) return;
    if (Handle stored = gPrefsReader->GetPrefHandle(kPrefWindowRect)) {
        SKForgetHandle keep(stored);
        // The length is checked before eight bytes are read; a shorter block leaves the window
        // where its template put it.
        if (XGetHandleSize(stored) >= kProblemRectLength) {
            const auto* b = reinterpret_cast<const UInt8*>(*stored);
            // The values are signed and big-endian: the bytes FF F6 give -10, so a window placed
            // left of or above the main screen's origin keeps its position.
            const Rect r = {SInt16(GetBE16(b)), SInt16(GetBE16(b + 2)), SInt16(GetBE16(b + 4)),
                            SInt16(GetBE16(b + 6))};
            if (r.bottom > r.top && r.right > r.left) itsWindow->SetContentRect(&r);
        }
    }
    itsTable->LoadPrefSettings();
    if (gPrefsReader->GetPrefBoolean(kPrefWasOpen)) ShowWindow();
}

void CNetProblemWindow::SavePrefSettings() {
    if (!gPrefsReader || !itsWindow || !itsTable) return;
    Rect r;
    itsWindow->GetContentRect(&r);
    UInt8 bytes[kProblemRectLength];
    PutBE16(bytes, UInt16(r.top));
    PutBE16(bytes + 2, UInt16(r.left));
    PutBE16(bytes + 4, UInt16(r.bottom));
    PutBE16(bytes + 6, UInt16(r.right));
    Handle block = XNewHandle(bytes, kProblemRectLength);
    if (!block) XThrow(kErrMemFull);
    SKForgetHandle keep(block);
    gPrefsReader->SetPrefHandle(kPrefWindowRect, block);
    itsTable->SavePrefSettings();
    // Only Close(TRUE) records whether the window is open, so it must run before this when
    // quitting; otherwise FALSE is stored even for a visible window.
    gPrefsReader->SetPrefBoolean(kPrefWasOpen, wasOpen);
}

void CNetProblemWindow::SelectRouter(CRouter* router) {
    itsTable->SelectRouter(router);
    itsTable->ScrollToSelection();
}

void CNetProblemWindow::GetOptimalWindowSize(Rect* r) {
    SInt16 width = 0, height = 0;
    if (itsTable) itsTable->GetTotalSize(&width, &height);
    *r = Rect{0, 0, height, width};
}

Boolean CNetProblemWindow::Close(Boolean quitting) {
    // Visibility is read before CloseWind hides the window; afterwards it would read as closed.
    if (quitting) wasOpen = IsVisible();
    CloseWind(itsWindow);
    return TRUE;
}

void CNetProblemWindow::CloseWind(CWindow* window) {
    XAssertText(window, "theWindow");
    window->Hide();
}

void CProblemWindow::GetStandardRect(Rect* r) {
    if (CTQWindow::OptionHeld()) {
        CWindow::GetStandardRect(r);
        return;
    }
    auto* wind = dynamic_cast<CNetProblemWindow*>(GetDirector());
    XAssertText(wind, "(wind) && INSTANCEOF(wind, CNetProblemWindow)");
    wind->GetOptimalWindowSize(r);
}
