// A view with geometry: a size, a place in its enclosure, rules for
// following the enclosure when it is resized or scrolled, a frame and an
// aperture in 32-bit frame coordinates, an origin that maps them to 16-bit
// window coordinates, an optional border, and the drawing and printing
// protocol every pane, panorama and map vertex uses.
//
// Coordinates: window = frame - origin. Drawing coordinates are what the
// surface uses after Prepare: the surface's origin is the pane's origin cut
// to 16 bits, or, with usingLongCoord, the origin's remainder of division
// by 8192 (C++ %, so 20000 gives 3616 and -20000 gives -3616); drawing
// coordinates then stay small while frame coordinates run to 2^31.
//
// Panes draw into gXGraphics. A pane shown in a window of the GUI has the
// window's surface as its port (the window is taken from the enclosure),
// and Prepare makes it current; a pane without a port (the daemon's) draws into the
// surface current at the time. A pane may stand
// without an enclosure (a map canvas of the daemon); a NULL enclosure is
// then the absence of one: location and origin (0, 0), and the surface's
// aperture bounds the pane's own. Plain pane borders compute their
// rectangle but draw nothing.
//
// The window's side (CWindow): refreshing invalidates the shown part of
// a rectangle in the window, a resize with redraw validates what it left
// in place, a new border redraws only the border's area, and TrackMouse
// follows the mouse through the window until the button comes up. A pane
// without a window (the daemon's) invalidates nothing, and its TrackMouse
// begins and ends its task at the start point. Assertions: "theWidth >= 0", "theHeight >= 0",
// "itsEnvironment == NULL", "theTask" (source/tcl/CPane).
#pragma once

#include "CView.h"

class CPrinter;

class CEnvironment;
class CMouseTask;
class CPaneBorder;
class CWindow;
class XGraphics;

enum SizingOption : SInt32 {
    sizingFollowLeft = 0,
    sizingFollowRight = 1,
    sizingFollowTop = 2,
    sizingFollowBottom = 3,
    sizingSticky = 4,
    sizingElastic = 5
};

enum ClipOption : SInt32 { printClipAperture = 0, printClipFrame = 1, printClipPage = 2 };

class CPane : public CView {
public:
    // Registers with the enclosure (when there is one), computes frame and
    // aperture; visible and active, printClipFrame, autoRefresh.
    void IPane(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt32 hEncl, SInt32 vEncl,
               SizingOption hSizing, SizingOption vSizing);
    // After the view's part, 16-bit words: width (6), height (8), hEncl
    // (10) and vEncl (12), signed; hSizing (14), vSizing (16), autoRefresh
    // (18), printClip (20). Registers with the enclosure as IPane does.
    void IViewTemp(CView* enclosure, CBureaucrat* supervisor, const RViewTemplate& viewData) override;
    enum : SInt32 { kPaneTemplateLength = 22 };
    void Dispose() override;

    // The window rectangle of the page being printed; all zero outside
    // printing (the whole 16-bit plane while a picture is drawn).
    static Rect cPageArea;

    // --- Accessors
    void GetFrame(LongRect* frame) override { *frame = itsFrame; }
    void GetAperture(LongRect* aperture) override { *aperture = itsAperture; }
    void GetOrigin(SInt32* h, SInt32* v) override;
    void GetLengths(SInt16* width, SInt16* height) const;
    virtual void GetPixelExtent(SInt32* h, SInt32* v);
    SInt32 GetHEncl() const { return hEncl; }
    SInt32 GetVEncl() const { return vEncl; }
    CPaneBorder* GetBorder() const { return itsBorder; }
    void SetPrintClip(ClipOption clip) { printClip = clip; }
    Boolean IsPrinting() const { return printing; }
    void SetPrinting(Boolean on) { printing = on; }
    void SetSizing(SizingOption h, SizingOption v) { hSizing = h; vSizing = v; }
    // The window the pane shows in (a pane takes its enclosure's); NULL
    // off screen.
    CWindow* GetWindow() const { return itsWindow; }
    void SetWindow(CWindow* window) { itsWindow = window; }
    // The surface the pane draws on: its own, taken from its enclosure or
    // set; else its window's; NULL for one that draws on whichever is
    // current.
    XGraphics* GetPort() const;
    void SetPort(XGraphics* port);
    Boolean IsUndimmed() const { return undimmed; }
    void SetUndimmed(Boolean on) { undimmed = on; }
    // Owns the border from here; the old one is disposed.
    virtual void SetBorder(CPaneBorder* border);
    // Owns the environment from here (a pane has one at most: a second
    // fails "itsEnvironment == NULL"). Prepare restores it, the end of
    // DrawAll puts it back, Dispose disposes it.
    virtual void AppendEnvironment(CEnvironment* environment);
    CEnvironment* GetEnvironment() const { return itsEnvironment; }

    // --- Geometry
    virtual void SetFrameOrigin(SInt32 h, SInt32 v);
    virtual void SetLengths(SInt16 width, SInt16 height, Boolean redraw);
    virtual void Place(SInt32 h, SInt32 v, Boolean redraw);
    virtual void Offset(SInt32 dh, SInt32 dv, Boolean redraw);
    // delta: how far each edge moves (top, left, bottom, right).
    virtual void ChangeSize(const Rect* delta, Boolean redraw);
    virtual void AdjustToEnclosure(const Rect* delta);
    // The enclosure scrolled by (dh, dv) pixels: see CPane.cpp.
    virtual void EnclosureScrolled(SInt32 dh, SInt32 dv);
    virtual void FitToEnclosure(Boolean horiz, Boolean vert);
    virtual void FitToEnclFrame(Boolean horiz, Boolean vert);
    virtual void FitToEnclRect(const LongRect* rect, Boolean horiz, Boolean vert);
    virtual void CenterWithinEnclosure(Boolean horiz, Boolean vert);
    // A pane made standing alone (or in another enclosure) moves into the
    // enclosure, in front, with a new supervisor; it and the panes inside it
    // take the enclosure's window and surface. The frame keeps its place in
    // its new enclosure's coordinates.
    virtual void MoveInto(CView* enclosure, CBureaucrat* supervisor);
    virtual void CalcFrame();
    virtual void ResizeFrame(const Rect* delta);
    virtual void CalcAperture();
    Boolean ReallyVisible() override;
    Boolean Contains(Point point) override;
    void Show() override;
    void Hide() override;

    // --- Conversions
    virtual void WindToFrame(Point point, LongPt* frame);
    virtual void WindToFrameR(const Rect* rect, LongRect* frame);
    virtual void FrameToWind(const LongPt* frame, Point* point);
    virtual void FrameToWindR(const LongRect* frame, Rect* rect);
    virtual void EnclToFrame(LongPt* point);
    virtual void EnclToFrameR(LongRect* rect);
    virtual void FrameToEncl(LongPt* point);
    virtual void FrameToEnclR(LongRect* rect);
    virtual void QDToFrame(Point point, LongPt* frame);
    virtual void QDToFrameR(const Rect* rect, LongRect* frame);
    virtual void FrameToQD(const LongPt* frame, Point* point);
    virtual void FrameToQDR(const LongRect* frame, Rect* rect);
    void FrameToGlobalR(const LongRect* frame, Rect* global) override;
    // The aperture's part of the rectangle in drawing coordinates, TRUE;
    // or all zero and FALSE when nothing of it shows.
    virtual Boolean SectAperture(const LongRect* rect, Rect* qd);
    // The surface origin this pane draws with (see the header).
    void GetPortOrigin(SInt16* h, SInt16* v) const;

    // --- Drawing
    void Prepare() override;
    virtual void PrepareToPrint();
    // area in drawing coordinates; nothing in CPane.
    virtual void Draw(Rect* area);
    // area in window coordinates: the pane, then its subviews.
    virtual void DrawAll(Rect* area);
    // The subviews inside an area in window coordinates, in order.
    virtual void DrawSubviews(Rect* area);
    // One subview inside an area in window coordinates.
    static void Pane_Draw(CView* pane, Rect* area);
    virtual void Refresh();
    virtual void RefreshRect(const Rect* rect);
    virtual void RefreshLongRect(const LongRect* rect);
    virtual void RefreshBorder();
    // Ask the environment, when there is one, to apply itself and to put
    // back what it changed.
    virtual void RestoreEnvironment();
    virtual void PutBackEnvironment();

    // --- Printing
    // One page: the printer gets one strip each way.
    virtual void Paginate(CPrinter* printer, SInt16 pageWidth, SInt16 pageHeight);
    virtual void AboutToPrint(SInt16* first, SInt16* last);
    // Draws the page's part of the pane on the current surface, with
    // cPageArea set to the printer's area of the page while it does.
    virtual void PrintPage(SInt16 page, SInt16 pageWidth, SInt16 pageHeight, CPrinter* printer);
    virtual void DonePrinting();

    // --- Mouse
    virtual void TrackMouse(CMouseTask* task, LongPt* start, const LongRect* pin);

protected:
    ~CPane() override = default;

    // The common tail of IPane and IViewTemp: no border, registered with
    // the enclosure and sharing its window and port, frame and aperture
    // computed, not printing, undimmed.
    void IPaneX();
    void GrayOut(const Rect* area);
    // The first half of Prepare: makes the pane's port current and this
    // pane the prepared view; FALSE when nothing is left to set up (it was
    // prepared already, it prints, or there is no surface).
    Boolean TakePort();

    SInt16 width = 0;
    SInt16 height = 0;
    SInt32 hEncl = 0;
    SInt32 vEncl = 0;
    SizingOption hSizing = sizingFollowLeft;
    SizingOption vSizing = sizingFollowTop;
    Boolean autoRefresh = FALSE;
    LongRect itsFrame = {0, 0, 0, 0};
    LongRect itsAperture = {0, 0, 0, 0};
    SInt32 hOrigin = 0;
    SInt32 vOrigin = 0;
    ClipOption printClip = printClipFrame;
    Boolean printing = FALSE;
    CPaneBorder* itsBorder = nullptr;
    CEnvironment* itsEnvironment = nullptr;
    Boolean undimmed = TRUE;
    CWindow* itsWindow = nullptr;
    XGraphics* itsPort = nullptr;

private:
    void EnclosureOrigin(SInt32* h, SInt32* v) const;
    // Invalidates the border's rectangle around a frame (window coordinates).
    void InvalBorderRect(CPaneBorder* border, Rect frame);
};

// The border a pane may own. Flags: sides 1 left, 2 top, 4 right, 8
// bottom; 15 a frame; 16 an oval; 32 a rounded rectangle; 64 the colour
// between fore- and background; 256 a 3D inset, 512 a list box, 768 an
// edit-text frame. penSize is (v, h); margin is added edge by edge.
class CPaneBorder : public CObject {
public:
    void IPaneBorder(SInt32 flags);
    void SetPenSize(SInt16 h, SInt16 v) { penSize = Point{v, h}; }
    void SetMargin(const Rect* margin) { itsMargin = *margin; }
    SInt32 GetBorderFlags() const { return borderFlags; }

    // rect: the pane's frame in window coordinates.
    virtual void CalcBorderRect(Rect* rect);
    // Off screen a plain border computes its rectangle and draws nothing.
    virtual void DrawBorder(const Rect* rect);

protected:
    ~CPaneBorder() override = default;

    SInt32 borderFlags = 0;
    Point penSize = {1, 1};
    Rect itsMargin = {0, 0, 0, 0};
};
