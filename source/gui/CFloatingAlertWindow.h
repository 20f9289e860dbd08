// A notice that floats above the windows without blocking: a window owned
// by `owner` (the application) that shows its text in help-text markup and
// draws at once. A NULL text is an assertion.
//
// Only the operations the server-core reporters call are declared here;
// the window's body comes with the application's own windows. Until then a
// program that reports through it links its own body (the tests' records
// the markup).
#pragma once

#include "CObject.h"

class CDirectorOwner;

class CFloatingAlertWindow : public CObject {
public:
    void IFloatingAlertWindow(CDirectorOwner* owner, const unsigned char* markupText);

protected:
    ~CFloatingAlertWindow() override = default;
};
