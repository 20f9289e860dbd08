// A unit of deferred work: the application performs it once at the end of
// the current turn of its loop (an urgent chore) and then disposes it.
// `maxSleep` may be lowered to ask the loop to turn again sooner.
#pragma once

#include "CObject.h"

class CChore : public CObject {
public:
    virtual void Perform(SInt32* maxSleep) = 0;

protected:
    ~CChore() override = default;
};

// Where urgent chores go: the application installs its queue at start-up
// (and NULL at its end). Without one, a chore runs at once and is disposed,
// so code below the application works the same in tools and tests.
typedef void (*UrgentChoreSink)(CChore* chore);
UrgentChoreSink SetUrgentChoreSink(UrgentChoreSink sink);
void AssignUrgentChore(CChore* chore);
// Performs the chore and disposes it, also when it throws (then rethrows),
// so a failing chore never runs twice.
void PerformAndDisposeChore(CChore* chore);
