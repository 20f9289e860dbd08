// The map canvas: a panorama whose bounds follow its content (the
// subviews it encloses) plus the visible frame, inside +/-30000.
//
// SavePicture draws the canvas into a new off-screen image and leaves that
// image in gXGraphics; the caller must have remembered the previous
// surface and puts it back after writing the picture (WriteMapPicture in
// UMapPicture.h does the whole round). The picture covers the given area,
// else the content area, else the frame; it is white with black corner
// marks and no heading, and it is never larger than kMaxPictureSide on a
// side (a larger area is cut from its top-left, with a Debug line). An
// exception while drawing leaves the printing flags, cPageArea, the clip,
// the heading flag and both colours as they were before.
//
// Screen depth is 256 off screen. Bit scrolling belongs to the GUI. A
// printed page (only the GUI prints) carries a footer line with the
// document's name and the date and time it printed.
#pragma once

#include "CPanorama.h"

class CInfinitePanorama : public CPanorama {
public:
    static constexpr SInt32 kMaxBound = 30000;
    static constexpr SInt32 kMaxPictureSide = 8192;
    // The printed footer's font family and size.
    enum : SInt16 { kFooterFont = 3, kFooterSize = 9 };

    void IInfinitePanorama(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt32 hEncl,
                           SInt32 vEncl, SizingOption hSizing, SizingOption vSizing);

    virtual void GetMaxBounds(LongRect* bounds);
    void GetHomePosition(LongPt* home) override;
    SInt16 GetScreenDepth() const { return 256; }
    // UpdateContentRect, then the content rectangle.
    virtual void GetContentArea(LongRect* area);
    virtual void UpdateContentRect();
    // Visible subviews with their borders, grown by 10; (0, 0, 0, 0)
    // without subviews, so an empty canvas has (-10, -10, 10, 10).
    virtual void CalcContentRect(LongRect* rect);
    // The content rectangle joined with the frame becomes the bounds.
    virtual void UpdateBounds();
    virtual void UpdateScrollBars();
    virtual void GetPrintWidths(SInt32* width, SInt32* height);
    Boolean IsAutoScrollLoc(const LongPt* point) const;
    // Within 5 pixels of an edge, or past it: a step toward the point
    // that grows with the distance (2, 3, 4, then 8 pixels) and repeats
    // at most every 8, 4, 1 or 0 ticks, never past the maximum bounds.
    Boolean AutoScroll(const LongPt* point) override;
    Boolean GetPrintFooter() const { return printFooter; }

    // Draws the picture into a new gXGraphics (see above). area may be
    // NULL or empty. Returns NULL, as the daemon's form does.
    virtual void* SavePicture(const LongRect* area);

    // The arrow keys scroll one step (the scroll pane's arrows); Home and
    // End do nothing on a canvas without a beginning or an end; the other
    // keys are the panorama's.
    void DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) override;
    void Scroll(SInt32 dh, SInt32 dv, Boolean redraw) override;
    void ResizeFrame(const Rect* delta) override;
    // While printing: the footer (when printFooter) and the page's corner
    // marks.
    void Draw(Rect* area) override;
    void DrawAll(Rect* area) override;
    // The footer line at the bottom of the printed bounds: the document's
    // name in bold underlined, then in bold " <long date> at <time>.".
    virtual void DrawFooter();
    // The name the footer gives; the map pane gives its map's.
    virtual void GetDocumentName(unsigned char* name);
    // Moves the content to start at (0, 0) for good, and leaves room for
    // the footer.
    void AboutToPrint(SInt16* first, SInt16* last) override;
    void DonePrinting() override;

protected:
    ~CInfinitePanorama() override = default;

    LongRect contentRect = {0, 0, 0, 0};
    SInt16 screenDepth = 256;
    Boolean printFooter = TRUE;
    SInt16 lastHDelta = 0, lastVDelta = 0;
    UInt32 lastHTick = 0, lastVTick = 0;
};
