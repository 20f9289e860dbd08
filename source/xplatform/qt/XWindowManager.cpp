#include "XWindowManager.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QByteArray>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

#include "XX11Connection.h"

namespace {

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

// The 32-bit items of a window's property of that type (at most `most`);
// none when it is not set.
std::vector<uint32_t> Property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                               uint32_t most) {
    std::vector<uint32_t> items;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, most), nullptr);
    if (reply && reply->format == 32 && reply->type == type) {
        const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        items.assign(values, values + xcb_get_property_value_length(reply) / 4);
    }
    free(reply);
    return items;
}

xcb_window_t RootOf(xcb_connection_t* c, xcb_window_t window) {
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    const xcb_window_t root = geometry ? geometry->root : xcb_window_t(XCB_WINDOW_NONE);
    free(geometry);
    return root;
}

// The window manager's check window, as EWMH has a manager show that it
// runs: the root names it, and it names itself (a manager that ended
// leaves the root's word stale). None without a manager.
xcb_window_t ManagerCheck(xcb_connection_t* c, xcb_window_t root) {
    const xcb_atom_t check = Atom(c, "_NET_SUPPORTING_WM_CHECK");
    const std::vector<uint32_t> named = Property(c, root, check, XCB_ATOM_WINDOW, 1);
    if (named.size() != 1) return XCB_WINDOW_NONE;
    const std::vector<uint32_t> self = Property(c, named[0], check, XCB_ATOM_WINDOW, 1);
    return self.size() == 1 && self[0] == named[0] ? named[0] : xcb_window_t(XCB_WINDOW_NONE);
}

bool Supports(xcb_connection_t* c, xcb_window_t root, xcb_atom_t hint) {
    for (uint32_t atom : Property(c, root, Atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 4096))
        if (atom == hint) return true;
    return false;
}

// Another client's keyboard grab, and its end, as the focused window
// hears of them: held back from Qt (see WatchGrabs).
class GrabFilter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const uint8_t kind = event->response_type & 0x7F;
        if (kind != XCB_FOCUS_IN && kind != XCB_FOCUS_OUT) return false;
        // Focus in and out share their layout.
        const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
        if (kind == XCB_FOCUS_OUT && focus->mode == XCB_NOTIFY_MODE_GRAB && !itsHeld &&
            focus->detail != XCB_NOTIFY_DETAIL_POINTER && !QApplication::activePopupWidget()) {
            itsHeld = focus->event;
            return true;
        }
        if (focus->event != itsHeld) return false;
        if (focus->mode == XCB_NOTIFY_MODE_GRAB || focus->mode == XCB_NOTIFY_MODE_UNGRAB) {
            // The grab's end gives the focus back where it was.
            if (kind == XCB_FOCUS_IN && focus->mode == XCB_NOTIFY_MODE_UNGRAB) itsHeld = XCB_WINDOW_NONE;
            return true;
        }
        // The focus moved for real while the keyboard was held: from here
        // on Qt hears of it as it comes.
        itsHeld = XCB_WINDOW_NONE;
        return false;
    }

private:
    xcb_window_t itsHeld = XCB_WINDOW_NONE;
};

}  // namespace

void XWindowManager::WatchGrabs() {
    static GrabFilter* filter = nullptr;
    if (filter || !XX11Connection() || !QCoreApplication::instance()) return;
    filter = new GrabFilter;
    QCoreApplication::instance()->installNativeEventFilter(filter);
}

bool XWindowManager::KeepAbove(QWidget* window, QWidget* over) {
    xcb_connection_t* c = XX11Connection();
    if (!c || !window || !over || window == over) return false;
    window->winId();
    over->winId();
    QWindow* handle = window->windowHandle();
    QWindow* parent = over->windowHandle();
    if (!handle || !parent || handle->transientParent() == parent) return false;
    // Qt writes the window's transient hint as it shows the window.
    handle->setTransientParent(parent);
    if (!window->isVisible()) return false;
    const xcb_window_t parentId = xcb_window_t(parent->winId());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(handle->winId()), XCB_ATOM_WM_TRANSIENT_FOR,
                        XCB_ATOM_WINDOW, 32, 1, &parentId);
    xcb_flush(c);
    return true;
}

QMargins XWindowManager::FrameToCome(QWidget* window) {
    xcb_connection_t* c = XX11Connection();
    if (!c || !window) return QMargins();
    const Qt::WindowFlags flags = window->windowFlags();
    const Qt::WindowType kind = Qt::WindowType(int(flags & Qt::WindowType_Mask));
    // Pop-ups and help windows pass the manager by.
    if (kind == Qt::Popup || kind == Qt::ToolTip || (flags & Qt::FramelessWindowHint)) return QMargins();
    const xcb_window_t id = xcb_window_t(window->winId());
    const xcb_window_t root = RootOf(c, id);
    const xcb_window_t manager = root ? ManagerCheck(c, root) : xcb_window_t(XCB_WINDOW_NONE);
    if (!manager) return QMargins();

    // What a manager answered, for each kind of window it frames.
    static xcb_window_t answeredBy = XCB_WINDOW_NONE;
    static std::map<int, QMargins> frames;
    if (answeredBy != manager) {
        frames.clear();
        answeredBy = manager;
    }
    if (auto known = frames.find(int(kind)); known != frames.end()) return known->second;

    const xcb_atom_t extents = Atom(c, "_NET_FRAME_EXTENTS"), request = Atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    QMargins frame;
    if (request != XCB_ATOM_NONE && Supports(c, root, request)) {
        xcb_client_message_event_t message;
        memset(&message, 0, sizeof message);
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = request;
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(c);
        // The manager sets the estimate on the window when it has read the
        // request; the bound only ends the wait for one that never does.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        for (;;) {
            // Left, right, top, bottom.
            const std::vector<uint32_t> widths = Property(c, id, extents, XCB_ATOM_CARDINAL, 4);
            if (widths.size() == 4) {
                frame = QMargins(int(widths[0]), int(widths[2]), int(widths[1]), int(widths[3]));
                break;
            }
            if (std::chrono::steady_clock::now() > end) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    frames[int(kind)] = frame;
    return frame;
}
