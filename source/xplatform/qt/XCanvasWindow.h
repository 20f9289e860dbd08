// A top-level window of the GUI: a Qt widget showing a backing image that
// the program draws into (XQtPort), of a fixed size.
//
// Its handlers translate the window system's input into events on the
// current event source and nothing more: mouse downs and ups (global
// coordinates; the right button marks the down kMouseContextual), keys
// through the key table, committed input-method text, activation, and an
// update event whenever the window system exposes it or InvalRect asks.
// Events name the window by its number (the message of update and activate
// events); FromNumber finds it again, NULL once it is gone.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "XGeometry.h"
#include "XGraphics.h"
#include "XTypes.h"

class XCanvasWindow {
public:
    XCanvasWindow(const std::string& title, SInt16 width, SInt16 height);
    ~XCanvasWindow();
    XCanvasWindow(const XCanvasWindow&) = delete;
    XCanvasWindow& operator=(const XCanvasWindow&) = delete;

    UInt32 GetNumber() const { return itsNumber; }
    static XCanvasWindow* FromNumber(UInt32 number);
    // Front to back as last shown or activated.
    static std::vector<XCanvasWindow*> AllWindows();

    void SetRefCon(void* refCon) { itsRefCon = refCon; }
    void* GetRefCon() const { return itsRefCon; }
    void SetKind(SInt16 kind) { itsKind = kind; }
    SInt16 GetKind() const { return itsKind; }
    const std::string& GetTitle() const { return itsTitle; }

    void Show();
    void Hide();
    Boolean IsVisible() const;
    // The window system's id of the window (X11: the window id), 0 before
    // it is shown.
    UInt64 GetNativeId() const;
    // Global coordinates of the content.
    Rect GetScreenBounds() const;
    SInt16 GetWidth() const { return itsWidth; }
    SInt16 GetHeight() const { return itsHeight; }

    // Posts an update event for the window (drawing happens when the
    // loop dispatches it).
    void InvalRect(const Rect* r);
    // Shows what was drawn into the backing image now, within r (NULL:
    // all of it).
    void Flush(const Rect* r);
    // The backing image as a PNG file; FALSE when it cannot be written.
    Boolean SaveImage(const std::string& path) const;
    // The window's own drawing surface, on its backing image (made on
    // first use, gone with the window).
    XGraphics* GetPort();

    // The QImage* and QWidget* behind the window, for the port and tests
    // of the stand-in folder.
    void* GetImage() const;
    void* GetWidget() const;

private:
    struct Impl;
    std::unique_ptr<Impl> itsImpl;
    std::unique_ptr<XGraphics> itsPort;
    UInt32 itsNumber;
    void* itsRefCon = nullptr;
    SInt16 itsKind = 0;
    std::string itsTitle;
    SInt16 itsWidth;
    SInt16 itsHeight;
};
