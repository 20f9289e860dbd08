// The application of a test whose panes pop up menus: its menu bar knows
// the menus' command numbers. A base listed before the window's and the
// supervisor's, so it is made first and gone last.
#pragma once

#include "CGenericApp.h"
#include "support/QtTestInput.h"

namespace guitest {

struct MenuBarApp {
    MenuBarApp() : source(qttest::Source()) {
        app = New<CGenericApp>(&CGenericApp::IGenericApp, FourCC("TQgt"), SInt32(-1));
    }
    ~MenuBarApp() { CObject::ForgetCObject(&app); }
    void* source;
    CGenericApp* app;
};

}  // namespace guitest
