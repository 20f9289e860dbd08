/*
 * Links objects into a chain through itsSupervisor: key, command and menu calls go one step up by
 * default, and an override decides whether the climb goes on. The chain starts at the shared
 * gGopher, which BecomeGopher changes by asking the old holder to resign and which Dispose gives
 * up before the object goes away.
 */
#include "CBureaucrat.h"

#include "CDirector.h"

CBureaucrat* gGopher = nullptr;
SInt32 gSleepTime = 0;
CBartender* gBartender = nullptr;

void CBureaucrat::IBureaucrat(CBureaucrat* supervisor) {
    ICollaborator();
    itsSupervisor = supervisor;
}

void CBureaucrat::Dispose() {
    if (gGopher == this) {
        // The supervisor in turn calls this object's BecomeGopher(FALSE), so the object must still
        // be whole here.
        if (itsSupervisor) itsSupervisor->BecomeGopher(TRUE);
        // Nobody above took the role (or this object would not let go of
        // it): the role must not stay with an object that is going away.
        if (gGopher == this) gGopher = nullptr;
    }
    // Directors that remembered this object as the one to make gopher
    // again go back to themselves.
    CDirector::ForgetGopher(this);
    CCollaborator::Dispose();
}

// A failed assertion reports the number the caller gave, which tells the forwarding methods apart.
void CBureaucrat::RequireSupervisor(SInt32 line) const { XAssertLine(itsSupervisor, line); }

void CBureaucrat::BroadcastChange(SInt32 reason, void* info) {
    if (itsSupervisor) itsSupervisor->ProviderChanged(this, reason, info);
    CCollaborator::BroadcastChange(reason, info);
}

void CBureaucrat::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    // The provider stays the object that changed, however many supervisors pass the news on.
    if (itsSupervisor) itsSupervisor->ProviderChanged(provider, reason, info);
}

void CBureaucrat::Notify(CTask* task) {
    RequireSupervisor(99);
    itsSupervisor->Notify(task);
}

void CBureaucrat::NotifyClean(CTask* task) {
    RequireSupervisor(115);
    itsSupervisor->NotifyClean(task);
}

void CBureaucrat::DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) {
    RequireSupervisor(__LINE__);
    itsSupervisor->DoKeyDown(theChar, keyCode, macEvent);
}

void CBureaucrat::DoAutoKey(char theChar, UInt8 keyCode, EventRecord* macEvent) {
    RequireSupervisor(__LINE__);
    itsSupervisor->DoAutoKey(theChar, keyCode, macEvent);
}

void CBureaucrat::DoKeyUp(char theChar, UInt8 keyCode, EventRecord* macEvent) {
    RequireSupervisor(__LINE__);
    itsSupervisor->DoKeyUp(theChar, keyCode, macEvent);
}

void CBureaucrat::DoCommand(SInt32 theCommand) {
    RequireSupervisor(__LINE__);
    itsSupervisor->DoCommand(theCommand);
}

void CBureaucrat::Dawdle(SInt32*) {}

void CBureaucrat::UpdateMenus() {
    RequireSupervisor(__LINE__);
    itsSupervisor->UpdateMenus();
}

void CBureaucrat::DoAppleEvent(CAppleEvent* event) {
    if (itsSupervisor) itsSupervisor->DoAppleEvent(event);
}

Boolean CBureaucrat::BecomeGopher(Boolean becoming) {
    gSleepTime = 0;
    if (!becoming) {
        BroadcastChange(kBureaucratIsNotGopher, nullptr);
        return TRUE;
    }
    if (gGopher == this) return TRUE;
    CBureaucrat* previous = gGopher;
    // The role changes hands before the old gopher is asked, so its resignation broadcast already
    // finds the new one in gGopher. From A to B the order is: gGopher = B, A broadcasts, B
    // broadcasts.
    gGopher = this;
    if (previous && !previous->BecomeGopher(FALSE)) {
        gGopher = previous;
        return FALSE;
    }
    BroadcastChange(kBureaucratIsGopher, nullptr);
    return TRUE;
}
