// A modal alert box: a message (Mac Roman), an icon by kind (0 stop, 1
// note, 2 caution, 3 none) and one to three buttons, the first the
// default. It runs until a button is pressed and answers that button's
// number (1 to 3). Without a GUI application (no display) nothing can be
// shown: it answers the default button, 1. Escape presses the last button
// when there are several.
#pragma once

#include <string>
#include <vector>

#include "XTypes.h"

class XQtAlert {
public:
    static SInt16 Run(SInt16 kind, const unsigned char* message, const std::vector<std::string>& buttons);
    // Whether a box can be shown at all (a GUI application exists).
    static Boolean CanShow();
};
