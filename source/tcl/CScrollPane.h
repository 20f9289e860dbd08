// The pane that shows one panorama, keeping the scroll arithmetic in step
// with it: extents, units (bar values stay 16-bit by counting hUnit or
// vUnit panorama units each), spans, steps and overlaps. Off screen there
// are no scroll bars and no size box: the interior is the whole frame and
// the parts a bar would report (20 and 21 arrows, 22 and 23 pages) are
// taken by DoHorizScroll and DoVertScroll directly. Assertions:
// "hExtent >= 0", "vExtent >= 0" (source/tcl/CScrollPane).
#pragma once

#include "CPane.h"

class CPanorama;

class CScrollPane : public CPane {
public:
    enum : SInt16 { kPartUpButton = 20, kPartDownButton = 21, kPartPageUp = 22, kPartPageDown = 23 };

    void IScrollPane(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt32 hEncl, SInt32 vEncl,
                     SizingOption hSizing, SizingOption vSizing);

    virtual void InstallPanorama(CPanorama* panorama);
    CPanorama* GetPanorama() const { return itsPanorama; }
    void ForgetPanorama() { itsPanorama = nullptr; }
    SInt16 GetHSpan() const { return hSpan; }
    SInt16 GetVSpan() const { return vSpan; }
    void GetUnits(SInt16* h, SInt16* v) const;
    virtual void SetSteps(SInt16 h, SInt16 v);
    virtual void GetSteps(SInt16* h, SInt16* v);
    virtual void SetOverlaps(SInt16 h, SInt16 v);
    void SetWhiteBackground(Boolean on) { whiteBackground = on; }

    void GetInterior(LongRect* interior) override { *interior = itsFrame; }
    void ChangeSize(const Rect* delta, Boolean redraw) override;
    void Draw(Rect* area) override;

    virtual void AdjustScrollMax();
    virtual void Calibrate();
    virtual void DoHorizScroll(SInt16 part);
    virtual void DoVertScroll(SInt16 part);
    virtual void DoScroll(SInt32 h, SInt32 v);

protected:
    ~CScrollPane() override = default;

    void DoAxisScroll(Boolean horizontal, SInt16 part);
    // The delta of one part on one axis, clamped to the extent.
    SInt32 PartDelta(SInt16 part, SInt32 step, SInt32 span, SInt32 overlap, SInt32 pos, SInt32 extent) const;

    CPanorama* itsPanorama = nullptr;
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
};
