// The controller of one window and of subordinate directors.
//
// While active it remembers which of its bureaucrats took the gopher role
// (itsGopher, the director itself at first) and gives the role back to it
// when its window is activated again. It closes its subordinates before
// itself, deepest first, and any of them may refuse, which stops the
// whole close. Left without a window and without subordinates, it closes
// itself.
#pragma once

#include <vector>

#include "CDirectorOwner.h"

class CWindow;
class CPane;

class CDirector : public CDirectorOwner {
public:
    // Registers with the owner, which becomes the supervisor.
    void IDirector(CDirectorOwner* owner);
    // Disposes its window, leaves its owner, then disposes its subordinates.
    void Dispose() override;

    CWindow* GetWindow() const { return itsWindow; }
    Boolean OwnsWindow(CWindow* window) const;
    CBureaucrat* GetGopher() const { return itsGopher; }

    void DoCommand(SInt32 theCommand) override;
    void UpdateMenus() override;
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;

    void ActivateDirector(CDirector* director) override;
    void DeactivateDirector(CDirector* director) override;
    void RemoveDirector(CDirector* director) override;
    void Suspend() override;
    void Resume() override;
    Boolean Close(Boolean quitting) override;

    virtual void Activate();
    virtual void Deactivate();
    virtual void CloseWind(CWindow* window);
    // Its own window (not floating) activated: active, and the gopher role
    // given back, even when a subordinate's activation already made it
    // count as active.
    virtual void ActivateWind(CWindow* window);
    virtual void DeactivateWind(CWindow* window);
    virtual CPane* FindViewByID(SInt32 id);
    virtual Boolean IsVisible();
    virtual Boolean IsFloatingWindow();
    virtual void ShowWindow();
    virtual void HideWindow();
    // The name a document is listed by (empty until set); a document's
    // class answers its own.
    virtual void GetName(unsigned char* name);
    void SetName(const unsigned char* name);

    // When the application is suspended with oldWind active but is to come
    // back with newWind active.
    static void SwapActivateOnResume(CWindow* oldWind, CWindow* newWind);
    // A bureaucrat is going away: every director that would make it the
    // gopher again falls back to itself.
    static void ForgetGopher(CBureaucrat* gone);

protected:
    ~CDirector() override = default;

    CWindow* itsWindow = nullptr;
    CBureaucrat* itsGopher = nullptr;
    Boolean deactivatedOnSuspend = FALSE;
    Boolean closing = FALSE;
    Str255 itsName = {0};

private:
    static std::vector<CDirector*>& LiveDirectors();
    Boolean HasNothingToDirect() const { return itsWindow == nullptr && itsDirectors == nullptr; }
    CDirectorOwner* Owner() const { return static_cast<CDirectorOwner*>(itsSupervisor); }
};

// Hands the gopher role to a bureaucrat for a scope (a modal window that
// takes every key while it runs) without asking the one that has it to
// resign, and gives the role back at the end to the one that had it,
// unless that one went away meanwhile (then nobody has it) or the role
// moved on from the holder (then it stays where it went).
class SKGopher {
public:
    explicit SKGopher(CBureaucrat* holder);
    ~SKGopher();
    SKGopher(const SKGopher&) = delete;
    SKGopher& operator=(const SKGopher&) = delete;

private:
    friend class CDirector;
    static std::vector<SKGopher*>& Live();
    CBureaucrat* itsHolder;
    CBureaucrat* itsPrevious;
};

