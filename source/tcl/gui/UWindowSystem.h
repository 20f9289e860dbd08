// What the application asks of the window system, through the framework:
// its event source for the length of main (SKWindowSystem), and a
// window's standing there (UWindowSystem).
#pragma once

#include <memory>
#include <string>

#include "XTypes.h"

class CWindow;
class XQtEventSource;
class XWaitSet;

class UWindowSystem {
public:
    // The window system has the window active now: not while another
    // program's window or a dialog of the window system's own is in front.
    static Boolean HasActivation(const CWindow* window);
    // A floating window that never takes the keyboard from the window that
    // has it: shown without being activated. Before it is first shown;
    // nothing for a window without a canvas.
    static void SetTakesFocus(CWindow* window, Boolean takes);
    // The alert sound of a refused action.
    static void Beep();
    // A wait set's descriptors for the loop's wait to watch, and whether
    // one of them may be ready since (or an event was handled since):
    // XEventSource::WatchDescriptors.
    static void WatchDescriptors(const XWaitSet& set);
    static Boolean DescriptorsMayBeReady();
};

// For the length of a GUI program's main: the window system's event
// source, installed as the one the framework's loops use, with SIGTERM
// reaching the queue as a quit Apple event. The built-in source without a
// window system is put back when it goes. argc and argv must outlive it.
class SKWindowSystem {
public:
    // Why the window system cannot start here, in a line for the user
    // ("" when it can): no display to open.
    static std::string MissingDisplay();
    SKWindowSystem(int& argc, char** argv);
    ~SKWindowSystem();
    SKWindowSystem(const SKWindowSystem&) = delete;
    SKWindowSystem& operator=(const SKWindowSystem&) = delete;

private:
    std::unique_ptr<XQtEventSource> itsSource;
};
