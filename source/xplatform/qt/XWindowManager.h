// The program's windows under an X window manager, where the display has
// one: the manager's moment of holding the keyboard is no change of focus,
// a floating window stays above the document window it belongs to in the
// manager's stack, and a new window is placed knowing the frame the manager
// will put around it. Off X, or on an X display without a window manager,
// each of these does nothing and the frame is none.
#pragma once

#include <QMargins>

class QWidget;

class XWindowManager {
public:
    // From the first call on, for the application's life: while another
    // client holds the keyboard for a moment (a window manager moving or
    // sizing one of the program's windows by its frame, or switching
    // windows), the window that had the focus keeps it. X tells its
    // window of the grab and of its end as a focus out and a focus in;
    // those two are not passed on to Qt, which would deactivate the
    // window in between (its floating windows would hide, and the move
    // the manager was making would end with them). A grab of the
    // program's own (its pop-up menus) is Qt's and goes through.
    static void WatchGrabs();

    // The window stays above `over` in the manager's stack, as a transient
    // of it: set before the window shows, or changed while it shows (TRUE
    // then: a manager need not restack it at once, so the caller raises
    // it).
    static bool KeepAbove(QWidget* window, QWidget* over);

    // The widths of the frame, title bar included, that the window manager
    // puts around a window of this widget's kind, for a window not shown
    // yet: asked of the manager (_NET_REQUEST_FRAME_EXTENTS) once for each
    // kind of window and kept. None without a manager, or from one that
    // does not answer.
    static QMargins FrameToCome(QWidget* window);
};
