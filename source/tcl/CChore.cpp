/*
 * Hands an urgent chore to one shared sink, or runs it at once when the sink is NULL.
 */
#include "CChore.h"

#include "XPlatform.h"

namespace {
UrgentChoreSink gSink = nullptr;
}

UrgentChoreSink SetUrgentChoreSink(UrgentChoreSink sink) {
    UrgentChoreSink old = gSink;
    gSink = sink;
    return old;
}

void AssignUrgentChore(CChore* chore) {
    XAssert(chore);
    if (gSink)
        gSink(chore);
    else
        PerformAndDisposeChore(chore);
}

void PerformAndDisposeChore(CChore* chore) {
    SInt32 maxSleep = 0;
    try {
        chore->Perform(&maxSleep);
    } catch (...) {
        // The chore is disposed before the rethrow, so a failure does not leak it.
        CObject::ForgetCObject(&chore);
        throw;
    }
    CObject::ForgetCObject(&chore);
}
