/*
 * Runs two kinds of idle work through Perform, each using what its own initialiser stored: a poll
 * of the application, and the placing of a torn-off menu's window.
 */
#include "CGenericChore.h"

#include "CDirector.h"
#include "CGenericApp.h"
#include "CWindow.h"

void CGenericChore::IGenericChore(SInt32 maxSleep) {
    XAssert(dynamic_cast<CGenericApp*>(gApplication) != nullptr);
    XAssert(maxSleep > 0);
    itsMaxSleep = maxSleep;
}

void CGenericChore::Perform(SInt32* maxSleep) {
    // The static cast relies on the dynamic_cast asserted in IGenericChore.
    static_cast<CGenericApp*>(gApplication)->Poll();
    *maxSleep = itsMaxSleep;
}

void CTearChore::ITearChore(CDirector* director, Point where) {
    itsDirector = director;
    itsPoint = where;
}

void CTearChore::Perform(SInt32*) {
    CWindow* window = itsDirector ? itsDirector->GetWindow() : nullptr;
    XAssert(window != nullptr);
    window->Move(itsPoint.h, itsPoint.v);
    window->Select();
}
