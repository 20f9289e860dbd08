// A window manager on a test's virtual X server, as a user's desktop has
// one: openbox with the configuration Debian gives every user
// (/etc/xdg/openbox/rc.xml: a title bar to drag, click to focus, new
// windows focused), its own settings and cache folders, stopped by its
// pid when the object goes. The readings of what it did (a window's frame,
// the stacking order) are its own hints on the windows it manages, read
// with xprop and xwininfo.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "XTypes.h"
#include "support/XvfbServer.h"

namespace qttest {

class WindowManager {
public:
    // Started on the server's display and waited for (a bound that only
    // ends a failing wait) until it manages the screen.
    explicit WindowManager(XvfbServer& server, int boundSeconds = 60);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // It has taken the screen: the root window names its check window.
    Boolean Running() const { return itsRunning; }

    // The frame the manager put around a window (xdotool's decimal id),
    // title bar included: the client grown by the frame's extents as the
    // manager reports them (_NET_FRAME_EXTENTS); empty when the window has
    // none yet.
    Rect Frame(const std::string& windowId) const;
    // The managed windows from the bottom to the top of the stack
    // (_NET_CLIENT_LIST_STACKING), as decimal ids.
    std::vector<std::string> StackingOrder() const;
    // The window lies above the other in the stack.
    Boolean Above(const std::string& windowId, const std::string& otherId) const;
    // The screen's area the manager leaves to windows (_NET_WORKAREA of
    // the first desktop); empty when it says none.
    Rect WorkArea() const;

private:
    const XvfbServer& itsServer;
    tqtest::TempDir itsHome;
    pid_t itsPid = -1;
    Boolean itsRunning = FALSE;
};

}  // namespace qttest
