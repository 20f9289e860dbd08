#include "XQtEventSource.h"

#include <algorithm>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QMouseEvent>
#include <QSocketNotifier>
#include <QStyleHints>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/epoll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include "XAppleEvents.h"
#include "XPlatform.h"

namespace {

int sTermPipe[2] = {-1, -1};

void OnTerminate(int) {
    char byte = 'q';
    // Nothing else is safe here; the loop reads the byte.
    [[maybe_unused]] ssize_t n = write(sTermPipe[1], &byte, 1);
}

// Notes where each mouse event Qt delivers leaves the pointer, whichever
// object it goes to. Enter events are left out: the offscreen platform
// gives them the window's own coordinates; the next move brings the place
// up to date.
class PointerWatch : public QObject {
public:
    void See(QEvent* event) {
        switch (event->type()) {
            case QEvent::MouseMove:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
                Note(static_cast<QMouseEvent*>(event)->globalPosition());
                break;
            default:
                break;
        }
    }
    // On an application made elsewhere, as its event filter.
    bool eventFilter(QObject* watched, QEvent* event) override {
        See(event);
        return QObject::eventFilter(watched, event);
    }
    void Note(QPointF global) {
        last = Point{SInt16(global.y()), SInt16(global.x())};
        known = true;
    }
    Point last = {0, 0};
    bool known = false;
};

// The application this source makes sees every event on its way in, as an
// event filter would; an application's event filter is called for every
// event, the idle timer's too, which costs an idle turn more than the
// look.
class WatchedApplication : public QApplication {
public:
    WatchedApplication(int& argc, char** argv, PointerWatch* watch) : QApplication(argc, argv), itsWatch(watch) {}
    bool notify(QObject* receiver, QEvent* event) override {
        itsWatch->See(event);
        return QApplication::notify(receiver, event);
    }

private:
    PointerWatch* itsWatch;
};

UInt32 sPointerQueries = 0;

}  // namespace

struct XQtEventSource::Impl {
    // Before the application, which uses it until it is gone.
    PointerWatch pointer;
    std::unique_ptr<QApplication> application;
    QTimer idleTimer;
    std::unique_ptr<QSocketNotifier> termNotifier;
    QElapsedTimer sincePump;  // since Qt was last let deliver what it holds
    // The end of a wait's deadline; one timer for every wait, stopped when
    // the wait ends. When it goes off (asked of the clock once, not of
    // the dispatcher on every turn).
    QTimer wake;
    QDeadlineTimer wakeAt;
    // The descriptors watched for the program (WatchDescriptors), each
    // with what it is watched for, and whether one may be ready. They are
    // registered with one epoll descriptor, which the wait watches: the
    // window system's poll on every turn then looks at one descriptor
    // for all of them, not at each.
    std::vector<pollfd> watched;
    int epoll = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    bool mayBeReady = true;

    ~Impl() {
        notifier.reset();
        if (epoll >= 0) close(epoll);
    }
    void StopWatching() {
        mayBeReady = true;
        if (notifier) notifier->setEnabled(false);
    }
    // An event handed out other than an update or a null event.
    void Handed(const XQueuedEvent& e) {
        if (e.event.what != updateEvt && e.event.what != nullEvent && !mayBeReady) StopWatching();
    }
};

namespace {

// How long queued events may be handed out without letting Qt deliver.
constexpr qint64 kPumpIntervalMs = 4;

}  // namespace

std::string XQtEventSource::MissingDisplay() {
    const char* platform = getenv("QT_QPA_PLATFORM");
    if (platform && *platform && strncmp(platform, "xcb", 3) != 0) return "";
    const char* display = getenv("DISPLAY");
    if (!display || !*display) {
        // Qt may reach a Wayland session without X.
        const char* wayland = getenv("WAYLAND_DISPLAY");
        if (wayland && *wayland && !platform) return "";
        return "DISPLAY is not set (start it from a desktop session)";
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool opened = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    if (opened) return "";
    return std::string("cannot open the display \"") + display + "\"";
}

XQtEventSource::XQtEventSource(int& argc, char** argv) : itsImpl(std::make_unique<Impl>()) {
    if (!QCoreApplication::instance())
        itsImpl->application = std::make_unique<WatchedApplication>(argc, argv, &itsImpl->pointer);
    else
        QCoreApplication::instance()->installEventFilter(&itsImpl->pointer);
    QObject::connect(&itsImpl->idleTimer, &QTimer::timeout, [this] { FireIdleTimer(); });
    itsImpl->wake.setSingleShot(true);
    itsImpl->wake.setTimerType(Qt::PreciseTimer);
}

XQtEventSource::~XQtEventSource() {
    itsImpl->idleTimer.stop();
    if (!itsImpl->application && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(&itsImpl->pointer);
    if (itsImpl->termNotifier) {
        signal(SIGTERM, SIG_DFL);
        itsImpl->termNotifier.reset();
        close(sTermPipe[0]);
        close(sTermPipe[1]);
        sTermPipe[0] = sTermPipe[1] = -1;
    }
}

Boolean XQtEventSource::WaitNextEvent(UInt16 mask, XQueuedEvent* out, UInt32 sleep) {
    ReleaseLaunchEvents();
    itsIdleFired = FALSE;
    // The queue is first in, first out: what Qt would translate now goes
    // behind an event already waiting, so that event is handed out without
    // a pass of Qt's dispatcher (a poll of all its sources, which costs
    // more than a click's whole translation). Qt is still let deliver at
    // least every few milliseconds, so that a loop whose every dispatch
    // posts another event cannot starve the window system, its timers or
    // the termination pipe.
    if (itsImpl->sincePump.isValid() && !itsImpl->sincePump.hasExpired(kPumpIntervalMs) &&
        itsQueue.Take(mask, out)) {
        itsImpl->Handed(*out);
        return TRUE;
    }
    // With an event queued, or no time to wait, Qt is let deliver first;
    // otherwise the wait below lets it, and a pass of its own here would
    // only poll all its sources once more on every idle turn.
    if (!itsQueue.IsEmpty() || sleep == 0) {
        PumpEvents();
        if (itsQueue.Take(mask, out)) {
            itsImpl->Handed(*out);
            return TRUE;
        }
    }
    QDeadlineTimer deadline(qint64(sleep) * 1000 / 60);
    // The dispatcher returns after anything it handled: a window's input,
    // the idle timer (after which the wait ends with a null event, the
    // idle turn done), the deadline's own timer.
    // The wake timer is precise and started again whenever it has gone off
    // short of the deadline: a coarse timer may fire a little early, and a
    // wait left with no timer would sleep until the next input, for ever
    // on a quiet display. It is left running after the wait: the main
    // loop's waits all have the same far deadline, and one that goes off
    // between waits only ends a wait early, which then waits again. A wait
    // with a nearer deadline starts it anew.
    QTimer& wake = itsImpl->wake;
    while (!itsQueue.Take(mask, out)) {
        if (deadline.hasExpired() || itsIdleFired) {
            *out = XQueuedEvent{EventRecord{nullEvent, 0, XEventTicks(), GetLastMouse(), 0}, nullptr};
            return FALSE;
        }
        const qint64 remaining = std::clamp<qint64>(deadline.remainingTime(), 1, 0x7FFFFFFF);
        if (!wake.isActive() || itsImpl->wakeAt.deadline() > deadline.deadline()) {
            wake.start(int(remaining));
            itsImpl->wakeAt = deadline;
        }
        QAbstractEventDispatcher::instance()->processEvents(QEventLoop::WaitForMoreEvents);
        itsImpl->sincePump.start();
    }
    itsImpl->Handed(*out);
    return TRUE;
}

void XQtEventSource::PumpEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    itsImpl->sincePump.start();
}

Point XQtEventSource::GetMouse() {
    ++sPointerQueries;
    QPoint p = QCursor::pos();
    itsImpl->pointer.Note(p);
    return itsImpl->pointer.last;
}

Point XQtEventSource::GetLastMouse() { return itsImpl->pointer.known ? itsImpl->pointer.last : GetMouse(); }

UInt32 XQtEventSource::CountPointerQueries() { return sPointerQueries; }

Boolean XQtEventSource::StillDown() { return QGuiApplication::mouseButtons() != Qt::NoButton; }

UInt32 XQtEventSource::GetDoubleClickTime() {
    return UInt32(std::max(0, QApplication::doubleClickInterval())) * 60 / 1000;
}

// A flash time of 0 (or less) means a caret that does not blink: the
// longest sleep a text pane allows then is a second.
UInt32 XQtEventSource::GetCaretTime() {
    int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (flash <= 0) return 60;
    return std::max<UInt32>(1, UInt32(flash / 2) * 60 / 1000);
}

OSErr XQtEventSource::InstallIdleTimer(UInt32 milliseconds, IdleProc proc, void* data) {
    XEventSource::InstallIdleTimer(milliseconds, proc, data);
    itsImpl->idleTimer.start(int(milliseconds));
    return 0;
}

OSErr XQtEventSource::RemoveIdleTimer() {
    itsImpl->idleTimer.stop();
    return XEventSource::RemoveIdleTimer();
}

void XQtEventSource::WatchDescriptors(const std::vector<pollfd>& descriptors) {
    Impl& i = *itsImpl;
    if (i.epoll < 0) {
        i.epoll = epoll_create1(EPOLL_CLOEXEC);
        if (i.epoll < 0) XThrow(kErrParam);
        i.notifier = std::make_unique<QSocketNotifier>(qintptr(i.epoll), QSocketNotifier::Read);
        i.notifier->setEnabled(false);
        QObject::connect(i.notifier.get(), &QSocketNotifier::activated, [&i] { i.StopWatching(); });
    }
    // The registrations follow the set each time, the same numbers too: a
    // descriptor closed since is gone from epoll, and one opened since
    // under its number is another socket.
    for (const pollfd& old : i.watched)
        if (std::none_of(descriptors.begin(), descriptors.end(), [&](const pollfd& d) { return d.fd == old.fd; }))
            epoll_ctl(i.epoll, EPOLL_CTL_DEL, old.fd, nullptr);
    // One that epoll cannot watch (a file, which poll finds always ready;
    // a closed one) is taken as ready.
    bool watchable = true;
    for (const pollfd& d : descriptors) {
        epoll_event wanted = {};
        wanted.events = ((d.events & POLLIN) ? EPOLLIN : 0u) | ((d.events & POLLOUT) ? EPOLLOUT : 0u);
        wanted.data.fd = d.fd;
        if (epoll_ctl(i.epoll, EPOLL_CTL_MOD, d.fd, &wanted) == 0) continue;
        if (errno != ENOENT || epoll_ctl(i.epoll, EPOLL_CTL_ADD, d.fd, &wanted) != 0) watchable = false;
    }
    i.watched = descriptors;
    i.notifier->setEnabled(watchable);
    i.mayBeReady = !watchable;
}

Boolean XQtEventSource::DescriptorsMayBeReady() const { return itsImpl->mayBeReady; }

UInt32 XQtEventSource::GetToolkitVersion() {
    // The library's own version at run time, "6.4.2".
    unsigned major = 0, minor = 0, patch = 0;
    sscanf(qVersion(), "%u.%u.%u", &major, &minor, &patch);
    return (std::min(major, 255u) << 24) | (std::min(minor, 15u) << 20) | (std::min(patch, 15u) << 16) | (0x80 << 8);
}

void XQtEventSource::PostQuitOnTermination() {
    if (itsImpl->termNotifier) return;
    if (pipe2(sTermPipe, O_CLOEXEC | O_NONBLOCK) != 0) XThrow(kErrParam);
    itsImpl->termNotifier = std::make_unique<QSocketNotifier>(sTermPipe[0], QSocketNotifier::Read);
    QObject::connect(itsImpl->termNotifier.get(), &QSocketNotifier::activated, [this] {
        char bytes[16];
        while (read(sTermPipe[0], bytes, sizeof bytes) > 0) {
        }
        PostQuit();
    });
    struct sigaction action = {};
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
}

void XQtEventSource::PostQuit() {
    Post(EventRecord{kHighLevelEvent, kCoreEventClass, 0, Point{0, 0}, 0},
         std::make_shared<XAEDesc>(XAEMakeEvent(kCoreEventClass, kAEQuitApplication)));
}
