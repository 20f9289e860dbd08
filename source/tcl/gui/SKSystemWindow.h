// For the length of a window of the window system's own (a file chooser,
// a print dialog, the save-changes question): the desktop knows one is up
// (floating windows stay, menus stand aside) and no idle turn runs, so
// polling pauses until it goes, whatever loop the dialog runs. The arrow
// shows. Does nothing to a desktop or switchboard that does not exist.
#pragma once

class CDesktop;
class CSwitchboard;

class SKSystemWindow {
public:
    SKSystemWindow();
    ~SKSystemWindow();
    SKSystemWindow(const SKSystemWindow&) = delete;
    SKSystemWindow& operator=(const SKSystemWindow&) = delete;

private:
    CDesktop* itsDesktop;
    CSwitchboard* itsSwitchboard;
    bool itsWasUsing = false;
};
