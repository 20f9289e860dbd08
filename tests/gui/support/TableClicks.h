// A click on a pane of a window under test, pressed at one window point
// and released at another (the mouse moved there first), through the
// pane's own DoClick as the window's event would reach it.
#pragma once

#include "CPane.h"
#include "CWindow.h"
#include "support/PaneWindow.h"

namespace guitest {

inline void ClickPaneAt(CPane* pane, CWindow* window, Point press, Point release) {
    HeldMouse mouse;
    Point global = release;
    window->WindToGlobal(&global);
    mouse.onStep = [&](int step) {
        if (step == 1) mouse.mouse = global;
        if (step >= 2) mouse.Release();
    };
    LongPt at;
    pane->WindToFrame(press, &at);
    Point qd;
    pane->FrameToQD(&at, &qd);
    gClicks = 1;
    pane->DoClick(qd, 0, 0);
}

}  // namespace guitest
