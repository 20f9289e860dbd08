// The scroll bar of a scroll pane: a control 16 pixels across, arrows at
// both ends (parts 20 and 21), the track before and after the thumb (page
// parts 22 and 23) and the thumb (129), which the mouse drags with live
// feedback. The thumb is proportional to the view size when one is set
// (never shorter than 16 pixels); a bar whose maximum is not above its
// minimum, or an inactive one, shows no thumb and answers no part.
//
// Every bar shares one action procedure, which sends the part under the
// mouse (not 0) to the supervisor scroll pane's DoHorizScroll or
// DoVertScroll by orientation; the thumb function, when set, hears every
// thumb movement made without live feedback. Neither lets an exception
// reach the control's tracking: it is logged. The control's reference is
// the bar. Scroll panes make their bars and size boxes through
// CScrollBar::MakeForScrollPanes, which the application installs at
// start-up.
#pragma once

#include <string>

#include "CControl.h"
#include "CScrollPane.h"

class CScrollBar : public CControl, public CScrollPaneBar {
public:
    enum Orientation : SInt16 { kHorizontal = 0, kVertical = 1 };
    static constexpr SInt16 kBarWidth = 16;
    static constexpr SInt16 kLiveKind = 386;
    static constexpr SInt16 kPlainKind = 16;
    typedef void (*ThumbFunc)(CScrollBar* bar, SInt16 delta);

    // Horizontal: length wide, 16 high, elastic and following the bottom;
    // vertical: 16 wide, length high, following the right and elastic.
    void IScrollBar(CView* enclosure, CBureaucrat* supervisor, Orientation orientation, SInt16 length, SInt32 hEncl,
                    SInt32 vEncl);

    Orientation GetOrientation() const { return orientation; }
    void SetThumbFunc(ThumbFunc func) { thumbFunc = func; }
    void DoThumbDragged(SInt16 delta) override;
    // The visible amount, in bar units (the proportional thumb's length).
    void SetViewSize(SInt16 units);
    Boolean SupportsLiveFeedback() override { return TRUE; }
    SInt16 FindPart(Point where) override;
    void DoClick(Point where, SInt16 modifiers, UInt32 when) override;
    // The inspector writes the bar's value, least and greatest values
    // ("12 0 340").
    std::string InspectedName() override;

    // Makes scroll panes build their bars and size boxes from this class.
    static void MakeForScrollPanes();

    // What the scroll pane asks of its bars.
    CPane* GetBarPane() override { return this; }
    SInt16 GetBarValue() override { return GetValue(); }
    void SetBarValue(SInt16 value) override { SetValue(value); }
    SInt16 GetBarMin() override { return GetMinValue(); }
    SInt16 GetBarMax() override { return GetMaxValue(); }
    void SetBarMax(SInt16 value) override { SetMaxValue(value); }
    void SetBarViewSize(SInt16 units) override { SetViewSize(units); }

protected:
    ~CScrollBar() override = default;

    void DrawControl() override;
    SInt16 IndicatorValue(Point start, Point where, SInt16 startValue) override;

private:
    // The track between the arrows and the thumb in it (window
    // coordinates); FALSE when the bar shows no thumb.
    Boolean GetThumb(Rect* track, Rect* thumb);
    // Along the bar: h for a horizontal one, v for a vertical one.
    SInt16 Along(Point p) const { return orientation == kHorizontal ? p.h : p.v; }

    Orientation orientation = kHorizontal;
    ThumbFunc thumbFunc = nullptr;
};
