// A pane that shows a window onto a larger picture: bounds (the whole
// picture, in panorama units), a scale in pixels per unit (never below 1)
// and a position (the unit shown at the frame's top-left). Scrolling moves
// frame, aperture and origin together, so frame coordinates of the content
// stay put while its window coordinates change.
//
// Scroll with redraw moves the pixels still in view through the pane's
// window and has the window draw the uncovered strip before it returns
// (a move of the pane's size or more draws it all again); without a window
// (the daemon's) it only keeps the bookkeeping (frame, origin, position,
// sticky subviews). AutoScroll scrolls at most one step toward a point
// (frame coordinates) outside the frame, within the bounds, and answers
// whether it scrolled. The scroll pane that
// shows the panorama (if any) hears of every change of extent
// (AdjustScrollMax) and position (Calibrate).
#pragma once

#include "CPane.h"

class CScrollPane;

class CPanorama : public CPane {
public:
    // printClipPage; bounds = the initial frame; position its top-left;
    // scales 1; no scroll pane.
    void IPanorama(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt32 hEncl, SInt32 vEncl,
                   SizingOption hSizing, SizingOption vSizing);
    // After the pane's part, 16-bit words: bounds (22: top, left, bottom,
    // right), hScale (30), vScale (32), position (34: v, h). Scales below
    // 1 become 1 and a right below left or bottom above top is raised to
    // it, as SetScales and SetBounds do. No scroll pane.
    void IViewTemp(CView* enclosure, CBureaucrat* supervisor, const RViewTemplate& viewData) override;
    enum : SInt32 { kPanoramaTemplateLength = 38 };

    virtual void GetExtent(SInt32* h, SInt32* v);
    void GetPixelExtent(SInt32* h, SInt32* v) override;
    virtual void GetFramePosition(SInt32* h, SInt32* v);
    virtual void GetFrameSpan(SInt16* h, SInt16* v);
    // Right below left and bottom above top are raised to them.
    virtual void SetBounds(const LongRect* bounds);
    void GetBounds(LongRect* bounds) const { *bounds = itsBounds; }
    virtual void SetPosition(const LongPt* position);
    void GetPosition(LongPt* position) const { *position = itsPosition; }
    // Values below 1 become 1.
    virtual void SetScales(SInt16 h, SInt16 v);
    void GetScales(SInt16* h, SInt16* v) const;
    virtual void SetScrollPane(CScrollPane* pane) { itsScrollPane = pane; }
    CScrollPane* GetScrollPane() const { return itsScrollPane; }
    virtual void GetSteps(SInt16* h, SInt16* v);
    virtual void GetHomePosition(LongPt* home);

    // In units.
    virtual void Scroll(SInt32 dh, SInt32 dv, Boolean redraw);
    virtual void ScrollTo(const LongPt* position, Boolean redraw);
    virtual void ScrollToSelection();
    virtual void ScrollToBeginning();
    virtual void ScrollToEnd();
    virtual Boolean AutoScroll(const LongPt* point);
    // Home and End scroll to the beginning and the end, Page Up and Page
    // Down by a page of the scroll pane; any other key goes up the chain.
    void DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) override;

    void ResizeFrame(const Rect* delta) override;
    // As many page-sized strips as cover the pixel extent (at least one
    // each way).
    void Paginate(CPrinter* printer, SInt16 pageWidth, SInt16 pageHeight) override;
    void AboutToPrint(SInt16* first, SInt16* last) override;
    // Scrolls (without drawing on screen) so that the page's area shows,
    // then draws it.
    void PrintPage(SInt16 page, SInt16 pageWidth, SInt16 pageHeight, CPrinter* printer) override;
    void DonePrinting() override;

protected:
    ~CPanorama() override = default;

    LongRect itsBounds = {0, 0, 0, 0};
    SInt16 hScale = 1;
    SInt16 vScale = 1;
    LongPt itsPosition = {0, 0};
    LongPt savedPosition = {0, 0};
    CScrollPane* itsScrollPane = nullptr;
};
