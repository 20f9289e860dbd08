// What only the GUI asks of the system.
#include "TCLSystem.h"

#include "XKeyTable.h"

// The platform has no application menu of its own: the program's menus
// keep Quit and Preferences.
Boolean TCLSystem::HasApplicationMenu() { return FALSE; }

Boolean TCLKeyIsDown(SInt16 keyCode) { return XKeyIsDown(keyCode); }
