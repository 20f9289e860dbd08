// A framework window on a canvas with one top pane filling it, and an
// event source whose mouse the test moves and whose button the test lets
// go: tracking loops run to the end without a display or a clock.
#pragma once

#include <functional>

#include "CPane.h"
#include "CWindow.h"
#include "XCanvasWindow.h"
#include "XEventSource.h"
#include "XQtGraphics.h"
#include "XQtPort.h"
#include "XRegion.h"
#include "support/QtTestInput.h"

namespace guitest {

class TopPane : public CPane {
public:
    void ITopPane(SInt16 w, SInt16 h) { IPane(nullptr, nullptr, w, h, 0, 0, sizingFollowLeft, sizingFollowTop); }

protected:
    ~TopPane() override = default;
};

// Counts the updates asked of it and draws nothing, so what waits to be
// drawn stays to be seen.
class CountingWindow : public CWindow {
public:
    void Update() override { ++updates; }
    int updates = 0;

protected:
    ~CountingWindow() override = default;
};

class PaneWindow {
public:
    PaneWindow(SInt16 w, SInt16 h) : application(qttest::Source() != nullptr), canvas("Panes", w, h) {
        window = New<CountingWindow>(&CWindow::IBareWindow, static_cast<CDirectorOwner*>(nullptr), Boolean(FALSE));
        canvas.SetRefCon(window);
        top = New<TopPane>(&TopPane::ITopPane, w, h);
        top->SetWindow(window);
    }
    ~PaneWindow() {
        top->Dispose();
        CObject::ForgetCObject(&window);
        CView::ForceNextPrepare();
    }
    // A window point in global coordinates.
    Point Global(SInt16 h, SInt16 v) const {
        Rect content = canvas.GetScreenBounds();
        return Point{SInt16(v + content.top), SInt16(h + content.left)};
    }
    Rect UpdateBounds() const {
        RgnHandle rgn = NewRgn();
        canvas.GetUpdateRgn(rgn);
        Rect r;
        GetRegionBounds(rgn, &r);
        DisposeRgn(rgn);
        return r;
    }
    // Nothing drawn: the whole window white, so whatever the panes draw
    // shows.
    void Whiten() {
        XGraphics* port = canvas.GetPort();
        port->SetOrigin(0, 0);
        Rect all = {0, 0, canvas.GetHeight(), canvas.GetWidth()};
        port->ClipRect(&all);
        const RGBColor white = {0xFFFF, 0xFFFF, 0xFFFF};
        port->RGBBackColor(&white);
        port->EraseRect(&all);
        CView::ForceNextPrepare();
    }
    // Red, green and blue added at a window point of the surface: 0 black,
    // kWhiteShade white. The origin the last drawing left is undone.
    enum { kWhiteShade = 3 * 65535 };
    int Shade(SInt16 h, SInt16 v) {
        canvas.GetPort()->SetOrigin(0, 0);
        CView::ForceNextPrepare();
        RGBColor c;
        XQtGraphics::PortOf(canvas.GetPort())->GetCPixel(h, v, &c);
        return c.red + c.green + c.blue;
    }
    // A mouse-down at a window point, dispatched from the top pane as the
    // window does (the point in window coordinates).
    void Click(SInt16 h, SInt16 v) {
        EventRecord e = {mouseDown, 0, XEventTicks(), Point{v, h}, 0};
        top->DispatchClick(&e);
    }

    // The window system first: the canvas needs it.
    bool application;
    XCanvasWindow canvas;
    CountingWindow* window;
    TopPane* top;
};

// Installed for its lifetime. Each step of a tracking loop waits once for
// the release: onStep(step) runs first and may move the mouse or let go
// of the button (a mouse-up at the mouse, seen by the next step).
class HeldMouse : public XEventSource {
public:
    HeldMouse() { previous = SetEventSource(this); }
    ~HeldMouse() override {
        SetEventSource(previous);
        // The windows' updates and activations posted meanwhile wait in
        // the program's queue, as they would have without the stand-in.
        XQueuedEvent e;
        while (Queue().Take(EventMaskOf(updateEvt) | EventMaskOf(activateEvt), &e))
            if (e.event.what != updateEvt || !previous->Queue().Holds(updateEvt, e.event.message))
                previous->Queue().Post(e.event, std::move(e.appleEvent));
    }
    Boolean WaitNextEvent(UInt16 mask, XQueuedEvent* out, UInt32 sleep) override {
        ++steps;
        if (onStep) onStep(steps);
        Boolean got = XEventSource::WaitNextEvent(mask, out, sleep);
        if (!got && pending) {
            pending = FALSE;
            Post(EventRecord{mouseUp, 0, 0, mouse, 0});
        }
        return got;
    }
    Point GetMouse() override { return mouse; }
    void Release() { pending = TRUE; }

    Point mouse = {0, 0};
    int steps = 0;
    std::function<void(int)> onStep;

private:
    Boolean pending = FALSE;
    XEventSource* previous;
};

}  // namespace guitest
