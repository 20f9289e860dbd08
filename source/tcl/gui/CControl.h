// A pane that wraps one control of the window system stand-in (XControls.h)
// and keeps it in step with the pane: place, size, visibility, activation,
// drawing and click tracking. The control record holds the value range,
// the highlight and the action procedure; the control's rectangle is the
// pane's interior in window coordinates, and a control draws with the
// port's origin at 0,0 (its drawing coordinates are window coordinates),
// clipped to its aperture grown by 5 pixels.
//
// Nothing draws or tracks a control for us: each kind says what its parts
// are (FindPart: 0 a miss, 1 to 128 buttons, above 128 indicators, which
// the mouse drags) and draws itself (DrawControl). TrackControl follows
// the mouse through the pane's window until the button comes up:
// a button part is highlighted while the mouse is in it and the action
// procedure is called at every step with the part under the mouse (0
// outside it); an indicator part moves the value with the mouse, calling
// the action procedure (when given) at every change. It answers the part
// when the button came up inside the part pressed, else 0.
//
// A successful click becomes DoGoodClick (button parts) or DoThumbDragged
// (an indicator moved without live feedback). The control record is the
// pane's: made by the initialiser, disposed with the pane. Calls on a pane
// whose control is gone are assertion failures ("macControl").
#pragma once

#include "CPane.h"
#include "XControls.h"

class CControl : public CPane {
public:
    static constexpr SInt16 kNoPart = 0;
    static constexpr SInt16 kUpButtonPart = 20;
    static constexpr SInt16 kDownButtonPart = 21;
    static constexpr SInt16 kPageUpPart = 22;
    static constexpr SInt16 kPageDownPart = 23;
    static constexpr SInt16 kIndicatorPart = 129;
    static constexpr UInt8 kInactiveHilite = 255;

    // A control of that kind at (hEncl, vEncl), value 0 in 0 to 1, sizing
    // sticky both ways, wanting clicks; visible as asked.
    void INewControl(SInt16 kind, SInt16 width, SInt16 height, SInt32 hEncl, SInt32 vEncl, Boolean visible,
                     CView* enclosure, CBureaucrat* supervisor);
    void Dispose() override;

    ControlRef GetMacControl() const { return macControl; }
    // Setting the value redraws the control and broadcasts change 3 with
    // the new value; the others broadcast nothing. Out-of-range values are
    // pinned into the range, as the window system does.
    virtual void SetValue(SInt16 value);
    virtual SInt16 GetValue();
    virtual void SetMaxValue(SInt16 value);
    virtual SInt16 GetMaxValue();
    virtual void SetMinValue(SInt16 value);
    virtual SInt16 GetMinValue();
    virtual void SetActionProc(ControlActionProc proc);
    virtual void GetControlBounds(Rect* bounds);
    virtual void DoThumbDragged(SInt16 /*delta*/) {}
    virtual void DoGoodClick(SInt16 /*part*/) {}
    virtual Boolean SupportsLiveFeedback() { return FALSE; }

    // The part at a point (window coordinates); 0 when inactive or hidden.
    virtual SInt16 FindPart(Point where);
    SInt16 TrackControl(Point start, ControlActionProc action);

    void Prepare() override;
    void DrawAll(Rect* area) override;
    void Draw(Rect* area) override;
    void DoClick(Point where, SInt16 modifiers, UInt32 when) override;
    void Activate() override;
    void Deactivate() override;
    void Show() override;
    void Hide() override;
    void Offset(SInt32 dh, SInt32 dv, Boolean redraw) override;
    void ChangeSize(const Rect* delta, Boolean redraw) override;

protected:
    ~CControl() override = default;

    // Draws the control as its record says (window coordinates); the plain
    // control is a frame.
    virtual void DrawControl();
    // An indicator's value for the mouse at `where`, dragged from `start`
    // with the value `startValue`; the plain control has no indicator.
    virtual SInt16 IndicatorValue(Point /*start*/, Point /*where*/, SInt16 startValue) { return startValue; }
    // Moves the control record to the pane's interior.
    void PlaceMacControl();
    void SetHilite(UInt8 hilite);

    ControlRef macControl = nullptr;
};
