// The pane that shows one panorama, keeping the scroll arithmetic in step
// with it: extents, units (bar values stay 16-bit by counting hUnit or
// vUnit panorama units each), spans, steps and overlaps; and, when the
// pane has them, its scroll bars' values and ranges, its size box, small
// panes beside the bars and a ruler above the content that scrolls
// horizontally with it.
//
// Bars and size boxes are the GUI's: the pane makes them through the makers
// the GUI installs (SetPartMakers), and asks its bars only what
// CScrollPaneBar offers. Without makers (the daemon) a pane has no bars
// and no size box: its interior is the whole frame, and the parts a bar
// would report (20 and 21 arrows, 22 and 23 pages, 129 the thumb) are taken
// by DoHorizScroll and DoVertScroll directly. Assertions: "hExtent >= 0",
// "vExtent >= 0", "hUnit != 0", "vUnit != 0", "sbar",
// "GetBorder() == NULL" (source/tcl/CScrollPane).
#pragma once

#include "CPane.h"

class CPanorama;
class CScrollPane;

// What a scroll pane asks of one of its bars (values in bar units).
class CScrollPaneBar {
public:
    virtual CPane* GetBarPane() = 0;
    virtual SInt16 GetBarValue() = 0;
    virtual void SetBarValue(SInt16 value) = 0;
    virtual SInt16 GetBarMin() = 0;
    virtual SInt16 GetBarMax() = 0;
    virtual void SetBarMax(SInt16 value) = 0;
    virtual void SetBarViewSize(SInt16 units) = 0;

protected:
    ~CScrollPaneBar() = default;
};

class CScrollPane : public CPane {
public:
    enum : SInt16 {
        kPartUpButton = 20,
        kPartDownButton = 21,
        kPartPageUp = 22,
        kPartPageDown = 23,
        kPartThumb = 129
    };
    // A bar of the given length at (hEncl, vEncl) of the pane, wired to the
    // pane's scrolling; a size box in the pane's bottom-right corner.
    typedef CScrollPaneBar* (*BarMaker)(CScrollPane* pane, Boolean vertical, SInt16 length, SInt32 hEncl,
                                        SInt32 vEncl);
    typedef CPane* (*SizeBoxMaker)(CScrollPane* pane);
    // NULL makers: no bars and no size box.
    static void SetPartMakers(BarMaker bar, SizeBoxMaker sizeBox);

    // Units 1, spans 0, steps 1, overlaps 1; wants clicks; the bars and
    // the size box asked for (when the makers are installed).
    void IScrollPane(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt32 hEncl, SInt32 vEncl,
                     SizingOption hSizing, SizingOption vSizing, Boolean hasHoriz, Boolean hasVert, Boolean hasSizeBox);
    // Without bars or size box.
    void IScrollPane(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt32 hEncl, SInt32 vEncl,
                     SizingOption hSizing, SizingOption vSizing);
    // After the pane's part, 16-bit words: hStep (22), vStep (24),
    // hOverlap (26), vOverlap (28), then, non-zero true: horizontal bar
    // (30), vertical bar (32), size box (34), white background (36) and a
    // list-box border (38). Units, spans and extents start at 0 (installing
    // a panorama computes them).
    void IViewTemp(CView* enclosure, CBureaucrat* supervisor, const RViewTemplate& viewData) override;
    enum : SInt32 { kScrollPaneTemplateLength = 40 };
    virtual void IScrollPaneX(Boolean hasHoriz, Boolean hasVert, Boolean hasSizeBox);
    // Parts asked for after the pane was made (a pane made standing alone,
    // then moved into a window and sized there): each one it lacks is made
    // for its size now, and the bars are set from the panorama.
    // RemoveScrollParts disposes them again (the pane leaves its window).
    void AddScrollParts(Boolean hasHoriz, Boolean hasVert, Boolean hasSizeBox);
    void RemoveScrollParts();
    // A new scroll pane, not yet initialised, for panes made by class name
    // (the caller runs an initialiser or disposes it); NULL without memory.
    static CObject* Constructor();

    virtual void InstallPanorama(CPanorama* panorama);
    CPanorama* GetPanorama() const { return itsPanorama; }
    void ForgetPanorama() { itsPanorama = nullptr; }
    CScrollPaneBar* GetHorizScrollBar() const { return itsHorizSBar; }
    CScrollPaneBar* GetVertScrollBar() const { return itsVertSBar; }
    CPane* GetSizeBox() const { return itsSizeBox; }
    SInt16 GetHSpan() const { return hSpan; }
    SInt16 GetVSpan() const { return vSpan; }
    void GetUnits(SInt16* h, SInt16* v) const;
    virtual void SetSteps(SInt16 h, SInt16 v);
    virtual void GetSteps(SInt16* h, SInt16* v);
    virtual void SetOverlaps(SInt16 h, SInt16 v);
    void SetWhiteBackground(Boolean on) { whiteBackground = on; }
    Boolean GetWhiteBackground() const { return whiteBackground; }
    void SetInteriorBorder(Boolean on) { interiorBorder = on; }
    // Asserts that there is none yet; a list-box frame inside the frame.
    void CreateBorder(SInt32 flags);

    // Small panes beside the bars, and a ruler above the content; each
    // asserts its bar ("sbar").
    void InstallHorizSubpaneLeft(CPane* pane, SInt16 vOffset);
    void InstallHorizSubpaneRight(CPane* pane, SInt16 vOffset);
    void InstallVertSubpaneTop(CPane* pane, SInt16 hOffset);
    void InstallRulerTop(CPanorama* ruler);
    CPanorama* GetRuler() const { return itsRuler; }

    // The frame inset by 1, less the bars' 15 and the ruler's height; the
    // whole frame for a pane without bars, size box or ruler.
    void GetInterior(LongRect* interior) override;
    void ChangeSize(const Rect* delta, Boolean redraw) override;
    void Draw(Rect* area) override;

    virtual void AdjustScrollMax();
    virtual void Calibrate();
    virtual void DoHorizScroll(SInt16 part);
    virtual void DoVertScroll(SInt16 part);
    // Live thumb movement, in bar units.
    virtual void DoThumbDrag(SInt16 dh, SInt16 dv);
    virtual void DoScroll(SInt32 h, SInt32 v);

protected:
    ~CScrollPane() override = default;

    void DoAxisScroll(Boolean horizontal, SInt16 part);
    // The delta of one part on one axis, clamped to the extent.
    SInt32 PartDelta(SInt16 part, SInt32 step, SInt32 span, SInt32 overlap, SInt32 pos, SInt32 extent) const;

    CPanorama* itsPanorama = nullptr;
    CPanorama* itsRuler = nullptr;
    CScrollPaneBar* itsHorizSBar = nullptr;
    CScrollPaneBar* itsVertSBar = nullptr;
    CPane* itsSizeBox = nullptr;
    SInt32 hExtent = 0;
    SInt32 vExtent = 0;
    SInt16 hUnit = 1;
    SInt16 vUnit = 1;
    SInt16 hSpan = 0;
    SInt16 vSpan = 0;
    SInt16 hStep = 1;
    SInt16 vStep = 1;
    SInt16 hOverlap = 1;
    SInt16 vOverlap = 1;
    Boolean whiteBackground = FALSE;
    Boolean interiorBorder = FALSE;

private:
    // The bars' ranges and values for one axis.
    void AdjustBarMax(CScrollPaneBar* bar, SInt16 unit, SInt32 pos, SInt32 extent, SInt16 span);
};
