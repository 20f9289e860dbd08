// The chain of command: keys, commands, menu updates and Apple events go
// to the gopher (gGopher) and climb from supervisor to supervisor until an
// object handles them.
//
// A bureaucrat also tells its supervisor about every change it broadcasts,
// before its own dependents hear of it, with the info exactly as given
// (NULL included). That is how a director learns which of its views took
// the gopher role.
#pragma once

#include "CCollaborator.h"

class CBureaucrat;
class CBartender;
class CTask;
class CAppleEvent;
struct EventRecord;

// The GUI framework's globals the chain uses.
extern CBureaucrat* gGopher;   // the first object of the chain, or NULL
extern SInt32 gSleepTime;      // ticks the event loop may sleep; 0 = idle again at once
extern CBartender* gBartender; // the menu bar, NULL where there is none

enum : SInt32 {
    kCmdClose = 4
};

enum : SInt32 {
    kBureaucratIsGopher = 1,
    kBureaucratIsNotGopher = 2
};

class CBureaucrat : public CCollaborator {
public:
    void IBureaucrat(CBureaucrat* supervisor);
    // Hands the gopher role to the supervisor first when this object has it.
    void Dispose() override;

    CBureaucrat* GetSupervisor() const { return itsSupervisor; }

    // The supervisor hears of the change first, then the dependents.
    void BroadcastChange(SInt32 reason, void* info) override;
    // Passes the change up to the supervisor, when there is one.
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;

    // These pass the call on to the supervisor, which must exist.
    virtual void Notify(CTask* task);
    virtual void NotifyClean(CTask* task);
    virtual void DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent);
    virtual void DoAutoKey(char theChar, UInt8 keyCode, EventRecord* macEvent);
    virtual void DoKeyUp(char theChar, UInt8 keyCode, EventRecord* macEvent);
    virtual void DoCommand(SInt32 theCommand);
    virtual void Dawdle(SInt32* maxSleep);
    virtual void UpdateMenus();
    // Passed on only when there is a supervisor.
    virtual void DoAppleEvent(CAppleEvent* event);
    // Taking the role (becoming TRUE) asks the previous gopher to resign;
    // if it refuses, it stays the gopher and the result is FALSE.
    // Broadcasts kBureaucratIsGopher or kBureaucratIsNotGopher.
    virtual Boolean BecomeGopher(Boolean becoming);

protected:
    ~CBureaucrat() override = default;

    CBureaucrat* itsSupervisor = nullptr;

private:
    void RequireSupervisor(SInt32 line) const;
};
