// The event source over Qt: the wait for the next event runs Qt's event
// dispatcher until our queue holds an event or the sleep is over; the idle
// timer is a QTimer on Qt's loop, so it fires while the wait sleeps (and
// only then: never inside the handling of an event unless that handling
// waits or pumps). Qt's handlers (the canvas windows') only translate and
// post; only the framework's loops dispatch. An event already queued is
// handed out without a pass of Qt's dispatcher unless Qt last delivered
// more than a few milliseconds ago. Where the mouse is comes from the mouse
// events Qt delivers, so that a quiet loop never waits on the display.
//
// It makes the QApplication when the process has none and disposes it with
// itself. After PostQuitOnTermination, SIGTERM reaches the queue as a quit
// Apple event through a pipe (a signal handler may only write a byte).
#pragma once

#include <memory>
#include <string>

#include "XEventSource.h"

class XQtEventSource : public XEventSource {
public:
    // What keeps the window system from starting, in a line for the user
    // ("" when nothing does): on the X platform (Qt's choice when
    // QT_QPA_PLATFORM names no other), no display named, or none there
    // to open. Qt itself would abort the program.
    static std::string MissingDisplay();
    // argc and argv must outlive this object (Qt keeps them).
    XQtEventSource(int& argc, char** argv);
    ~XQtEventSource() override;

    Boolean WaitNextEvent(UInt16 mask, XQueuedEvent* out, UInt32 sleep) override;
    void PumpEvents() override;
    Point GetMouse() override;
    // From the mouse events Qt delivered to any of the program's windows;
    // the window system is asked only before the first of them.
    Point GetLastMouse() override;
    Boolean StillDown() override;
    // How many times the window system was asked where the mouse is, each
    // a round trip to the display (for tests).
    static UInt32 CountPointerQueries();
    // The style's double-click interval.
    UInt32 GetDoubleClickTime() override;
    UInt32 GetCaretTime() override;
    OSErr InstallIdleTimer(UInt32 milliseconds, IdleProc proc, void* data) override;
    OSErr RemoveIdleTimer() override;
    // The descriptors are watched by Qt's own wait (socket notifiers).
    void WatchDescriptors(const std::vector<pollfd>& descriptors) override;
    Boolean DescriptorsMayBeReady() const override;

    // The version of the Qt library the program runs on, in the four-byte
    // version form (major in bits 24-31, minor 20-23, patch 16-19; a
    // release): the toolbox version the framework shows.
    static UInt32 GetToolkitVersion();

    void PostQuitOnTermination();
    // Posts the quit Apple event (what SIGTERM does).
    void PostQuit();

private:
    struct Impl;
    std::unique_ptr<Impl> itsImpl;
};
