/*
 * Forwards the main loop's poll to UCollabDestroyer, keeping no state.
 */
#include "UTQGlobals.h"

#include "UCollabDestroyer.h"

void UTQGlobals::PollGlobals() { UCollabDestroyer::Poll(); }
