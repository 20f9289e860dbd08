// The daemon's keyboard: there is none, so no key is ever held.
#include "TCLSystem.h"

Boolean TCLKeyIsDown(SInt16) { return FALSE; }
