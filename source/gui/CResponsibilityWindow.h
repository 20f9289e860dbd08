// The responsibility window's static entry: shows the devices a recipient
// is responsible for.
//
// The window itself is not in this program yet: until it is, no window is
// installed, IsAvailable answers FALSE (the command that shows it is
// disabled) and the entry does nothing. Tests install a window of their
// own.
#pragma once

#include "XTypes.h"

class CUser;

class CResponsibilityWindow {
public:
    using Window = void (*)(CUser* user);

    // Returns the window it replaces.
    static Window SetWindow(Window window);
    static Boolean IsAvailable();
    static void ShowResponsibilityWindow(CUser* user);
};
