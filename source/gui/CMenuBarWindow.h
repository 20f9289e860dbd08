// The program's menu bar when none of its windows is up. Menus live in the
// document windows here (there is no bar on the screen of its own), so a
// program whose maps are all open without windows, or that has closed its
// last window, would have no menu left to choose from, not even Quit. This
// window, titled "Topowatcher" (template 128, a document window with its
// menu bar and a content one line high, no close box), keeps the menus
// within reach; quitting closes it with the rest.
//
// At most one exists (GetMenuBarWindow); ShowIfAlone makes and shows it
// when no other window is visible, and brings it to the front when it is
// the only one.
#pragma once

#include "CDirector.h"

class CMenuBarWindow : public CDirector {
public:
    enum : SInt16 { kMenuBarWindowID = 128 };

    static void ShowIfAlone(CDirectorOwner* owner);
    static CMenuBarWindow* GetMenuBarWindow() { return cMenuBarWindow; }

    void IMenuBarWindow(CDirectorOwner* owner);
    void Dispose() override;

protected:
    ~CMenuBarWindow() override = default;

private:
    static CMenuBarWindow* cMenuBarWindow;
};
