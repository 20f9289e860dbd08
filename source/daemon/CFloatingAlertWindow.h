// A notice that floats above the windows without blocking. The daemon has
// no windows: nothing is shown, and the text is neither shown nor logged.
// The object exists only so that shared code can make and dispose it.
#pragma once

#include "CObject.h"

class CDirectorOwner;

class CFloatingAlertWindow : public CObject {
public:
    void IFloatingAlertWindow(CDirectorOwner* /*owner*/, const unsigned char* /*text*/) {}
    void IFloatingAlertWindow(CDirectorOwner* /*owner*/, SInt16 /*stringListID*/, SInt16 /*index*/) {}
    void DrawImmediately() {}
    void BuildWindow() {}

protected:
    ~CFloatingAlertWindow() override = default;
};
