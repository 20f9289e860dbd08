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
//
// A window keeps an update region, the part of it to be drawn again, in
// window coordinates (the content's top-left is 0,0): an expose or an
// invalidation adds to it, a validation takes from it. It also keeps its
// attributes (which boxes its frame has), its collapsed state and its two
// zoom rectangles (global coordinates).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "XGeometry.h"
#include "XGraphics.h"
#include "XTypes.h"

// Window attributes.
enum : UInt32 {
    kWindowCloseBoxAttribute = 1u << 0,
    kWindowHorizontalZoomAttribute = 1u << 1,
    kWindowVerticalZoomAttribute = 1u << 2,
    kWindowFullZoomAttribute = kWindowHorizontalZoomAttribute | kWindowVerticalZoomAttribute,
    kWindowCollapseBoxAttribute = 1u << 3
};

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
    // Global coordinates of the content, and of the whole window with the
    // frame the window system puts around it.
    Rect GetScreenBounds() const;
    Rect GetStructureBounds() const;
    void SetAttributes(UInt32 attributes) { itsAttributes = attributes; }
    UInt32 GetAttributes() const { return itsAttributes; }
    // Collapsing minimises the window (a hidden one stays hidden).
    void SetCollapsed(Boolean collapsed);
    Boolean IsCollapsed() const;
    // The zoomed (standard) and unzoomed (user) rectangles: as set, else
    // the screen's free area and the content's bounds now.
    Rect GetStandardState() const;
    Rect GetUserState() const;
    void SetStandardState(const Rect& r);
    void SetUserState(const Rect& r);
    SInt16 GetWidth() const { return itsWidth; }
    SInt16 GetHeight() const { return itsHeight; }

    // Adds r (NULL: the whole window) or a region to the update region
    // and posts an update event for the window (drawing happens when the
    // loop dispatches it).
    void InvalRect(const Rect* r);
    void InvalRgn(RgnHandle rgn);
    // Takes r (NULL: the whole window) from the update region.
    void ValidRect(const Rect* r);
    // The update region, copied.
    void GetUpdateRgn(RgnHandle rgn) const;
    Boolean IsUpdatePending() const;
    // The update bracket: between the two, drawing through the window's
    // port lands only in what was to be drawn again (the port's visible
    // region is cut to it), and the update region is empty from the
    // beginning on; the end gives the port its visible region back. Not
    // nested.
    void BeginUpdate();
    void EndUpdate();
    // Shows what was drawn into the backing image now, within r or the
    // region (NULL: all of it).
    void Flush(const Rect* r);
    void FlushRgn(RgnHandle rgn);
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
    UInt32 itsAttributes = 0;
    Boolean itsStandardStateSet = FALSE;
    Boolean itsUserStateSet = FALSE;
    Rect itsStandardState = {0, 0, 0, 0};
    Rect itsUserState = {0, 0, 0, 0};
    std::string itsTitle;
    SInt16 itsWidth;
    SInt16 itsHeight;
};
