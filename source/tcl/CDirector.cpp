#include "CDirector.h"

#include <algorithm>
#include <cstring>

#include "CList.h"
#include "CPane.h"
#include "CWindow.h"

void CDirector::IDirector(CDirectorOwner* owner) {
    IDirectorOwner(owner);
    itsWindow = nullptr;
    itsGopher = this;
    active = FALSE;
    deactivatedOnSuspend = FALSE;
    closing = FALSE;
    LiveDirectors().push_back(this);
    if (owner) owner->AddDirector(this);
}

// Every director from its initialiser to its disposal, so a bureaucrat
// going away can be forgotten without walking pointers that may be stale.
std::vector<CDirector*>& CDirector::LiveDirectors() {
    static std::vector<CDirector*> directors;
    return directors;
}

void CDirector::Dispose() {
    // From here on a subordinate leaving must not start a close of this
    // director: it is ending already.
    closing = TRUE;
    auto& live = LiveDirectors();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    if (OwnsWindow(itsWindow)) CObject::ForgetCObject(&itsWindow);
    itsWindow = nullptr;
    if (Owner()) Owner()->RemoveDirector(this);
    CDirectorOwner::Dispose();
}

Boolean CDirector::OwnsWindow(CWindow* window) const {
    return window != nullptr && window->GetDirector() == this;
}

void CDirector::DoCommand(SInt32 theCommand) {
    if (theCommand == kCmdClose)
        Close(FALSE);
    else
        CBureaucrat::DoCommand(theCommand);
}

void CDirector::UpdateMenus() {
    CBureaucrat::UpdateMenus();
    if (!HasNothingToDirect() && gBartender) gBartender->EnableCmd(kCmdClose);
}

void CDirector::Activate() {
    if (!active) {
        active = TRUE;
        if (itsWindow && !itsWindow->IsFloating()) {
            if (!itsGopher->BecomeGopher(TRUE)) return;
        }
        gSleepTime = 0;
    }
    if (Owner()) Owner()->ActivateDirector(this);
}

void CDirector::Deactivate() {
    if (active) {
        active = FALSE;
        if (gGopher == this && itsSupervisor && !itsSupervisor->BecomeGopher(TRUE)) return;
    }
    if (Owner()) Owner()->DeactivateDirector(this);
}

void CDirector::ActivateDirector(CDirector* director) {
    CDirectorOwner::ActivateDirector(director);
    if (Owner()) Owner()->ActivateDirector(this);
}

void CDirector::DeactivateDirector(CDirector* director) {
    CDirectorOwner::DeactivateDirector(director);
    if (Owner()) Owner()->DeactivateDirector(this);
}

void CDirector::RemoveDirector(CDirector* director) {
    CDirectorOwner::RemoveDirector(director);
    if (HasNothingToDirect()) Close(FALSE);
}

void CDirector::Suspend() {
    CDirectorOwner::Suspend();
    if (active && itsWindow && itsWindow->IsActive()) {
        itsWindow->Deactivate();
        deactivatedOnSuspend = TRUE;
    }
}

void CDirector::Resume() {
    CDirectorOwner::Resume();
    if (active && OwnsWindow(itsWindow) && deactivatedOnSuspend) {
        deactivatedOnSuspend = FALSE;
        active = FALSE;
    }
}

Boolean CDirector::Close(Boolean quitting) {
    if (closing) return FALSE;
    closing = TRUE;
    try {
        if (!CDirectorOwner::Close(quitting)) {
            closing = FALSE;
            return FALSE;
        }
        Dispose();
    } catch (...) {
        // Still open, and able to close later.
        closing = FALSE;
        throw;
    }
    return TRUE;
}

void CDirector::CloseWind(CWindow* window) {
    if (window == itsWindow) {
        Close(FALSE);
        return;
    }
    CObject::ForgetCObject(&window);
    if (HasNothingToDirect()) Close(FALSE);
}

void CDirector::ActivateWind(CWindow* window) {
    // A floating window of a subordinate (a map's discovery status) makes
    // this director count as active through ActivateDirector while its own
    // window is not: its own window's activation must still give the
    // gopher role back, or the keys and commands stay with the supervisor.
    // The role already held in this window stays where it is.
    if (active && window == itsWindow && window && !window->IsFloating() && gGopher != this) {
        auto* pane = dynamic_cast<CPane*>(gGopher);
        if (!pane || pane->GetWindow() != itsWindow) active = FALSE;
    }
    Activate();
}

void CDirector::DeactivateWind(CWindow*) { Deactivate(); }

CPane* CDirector::FindViewByID(SInt32 id) { return itsWindow ? itsWindow->FindViewByID(id) : nullptr; }

// A director without a window (every director of the daemon) shows
// nothing: it is never visible, and showing or hiding it does nothing.
Boolean CDirector::IsVisible() { return itsWindow ? itsWindow->IsVisible() : FALSE; }

Boolean CDirector::IsFloatingWindow() { return itsWindow ? itsWindow->IsFloating() : FALSE; }

void CDirector::ShowWindow() {
    if (itsWindow == nullptr) return;
    if (itsWindow->IsFloating())
        itsWindow->Show();
    else
        itsWindow->Select();
}

void CDirector::HideWindow() {
    if (itsWindow) itsWindow->Hide();
}

void CDirector::SwapActivateOnResume(CWindow* oldWind, CWindow* newWind) {
    XAssertLine(oldWind, 577);
    XAssertLine(newWind, 578);
    if (auto* director = dynamic_cast<CDirector*>(oldWind->GetDirector())) director->deactivatedOnSuspend = FALSE;
    if (auto* director = dynamic_cast<CDirector*>(newWind->GetDirector())) director->deactivatedOnSuspend = TRUE;
}

void CDirector::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    auto* bureaucrat = dynamic_cast<CBureaucrat*>(provider);
    if (!active || reason != kBureaucratIsGopher || bureaucrat == nullptr) {
        CBureaucrat::ProviderChanged(provider, reason, info);
        return;
    }
    if (dynamic_cast<CDirector*>(bureaucrat)) return;
    if (auto* pane = dynamic_cast<CPane*>(bureaucrat)) {
        if (OwnsWindow(pane->GetWindow())) itsGopher = pane;
        return;
    }
    itsGopher = bureaucrat;
}

void CDirector::ForgetGopher(CBureaucrat* gone) {
    for (CDirector* director : LiveDirectors())
        if (director->itsGopher == gone) director->itsGopher = director;
    for (SKGopher* keeper : SKGopher::Live())
        if (keeper->itsPrevious == gone) keeper->itsPrevious = nullptr;
}

// ---------------------------------------------------------------------------
// The gopher role lent for a scope

std::vector<SKGopher*>& SKGopher::Live() {
    static std::vector<SKGopher*> keepers;
    return keepers;
}

SKGopher::SKGopher(CBureaucrat* holder) : itsHolder(holder), itsPrevious(gGopher) {
    Live().push_back(this);
    gGopher = holder;
}

SKGopher::~SKGopher() {
    auto& live = Live();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    if (gGopher == itsHolder) gGopher = itsPrevious;
}

void CDirector::GetName(unsigned char* name) { memcpy(name, itsName, size_t(itsName[0]) + 1); }

void CDirector::SetName(const unsigned char* name) { memcpy(itsName, name, size_t(name[0]) + 1); }
