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
// Tracking decides by where the button came up, never by whether it is
// still down: a press, moves and the release may all wait in the queue
// before tracking starts, and the release's point is the one that counts.
//
// A successful click becomes DoGoodClick (button parts) or DoThumbDragged
// (an indicator moved without live feedback). The control record is the
// pane's: made by the initialiser, disposed with the pane. Calls on a pane
// whose control is gone are assertion failures ("macControl").
//
// A control template ('CNTL') is, high byte first: bounds (top, left,
// bottom, right; window coordinates), value, a visible byte and a filler
// byte, maximum, minimum, kind (16-bit each), a 32-bit reference and the
// title as a length-prefixed string. A missing template is -192, one
// shorter than its fields or its title -50; neither leaves a pane behind.
//
// The kinds drawn (the theme's look, XControls.h): 0 push button (368
// too), 1 check box (369), 2 radio button (370), each with 8 added to use
// the port's font (the window font) instead of the system font; a font
// style record with kControlUseFontMask overrides both. Parts: 10 a push
// button, 11 a check box or radio button.
#pragma once

#include "CPane.h"
#include "UDialogResource.h"
#include "XControls.h"

class CControl : public CPane {
public:
    static constexpr SInt16 kNoPart = 0;
    static constexpr SInt16 kUpButtonPart = 20;
    static constexpr SInt16 kDownButtonPart = 21;
    static constexpr SInt16 kPageUpPart = 22;
    static constexpr SInt16 kPageDownPart = 23;
    static constexpr SInt16 kIndicatorPart = 129;
    static constexpr SInt16 kButtonPart = 10;
    static constexpr SInt16 kCheckBoxPart = 11;
    static constexpr UInt8 kInactiveHilite = 255;
    enum : SInt16 {
        kPushButtonKind = 0,
        kCheckBoxKind = 1,
        kRadioButtonKind = 2,
        kUseWindowFont = 8,
        kThemePushButtonKind = 368,
        kThemeCheckBoxKind = 369,
        kThemeRadioButtonKind = 370
    };

    // From the control template resID: invisible until the template's
    // visible flag shows it, wanting clicks, sticky both ways, printing
    // clipped to the frame.
    void IControl(SInt16 resID, CView* enclosure, CBureaucrat* supervisor);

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
    // The title, Mac Roman (cut to 255 bytes).
    virtual void SetTitle(const unsigned char* title);
    virtual void GetTitle(unsigned char* title);
    virtual void SetActionProc(ControlActionProc proc);
    // Tagged data of the control record; the record's error is thrown.
    virtual void GetControlData(SInt16 part, UInt32 tag, void* buffer, SInt32* ioSize);
    virtual void SetControlData(SInt16 part, UInt32 tag, const void* buffer, SInt32 size);
    virtual void SetControlFontStyle(const ControlFontStyleRec* style);
    virtual void GetControlBounds(Rect* bounds);
    virtual void DoThumbDragged(SInt16 /*delta*/) {}
    virtual void DoGoodClick(SInt16 /*part*/) {}
    virtual Boolean SupportsLiveFeedback() { return FALSE; }

    // The part at a point (window coordinates); 0 when inactive or hidden.
    virtual SInt16 FindPart(Point where);
    SInt16 TrackControl(Point start, ControlActionProc action);
    // Shows a part highlighted (0: none, 255 inactive), as pressing it
    // does; drawn at the next update.
    void SetHilite(UInt8 hilite);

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

    // The pane's fields as IControl starts them.
    virtual void InitPaneMembers();
    // Makes the control record from the template resID (its mutable copy,
    // released again on every path); *visible is the template's flag.
    virtual void InitControlResource(SInt16 resID, Boolean* visible);
    // The record from a template's bytes; what InitControlResource of a
    // subclass calls once it has changed its copy.
    void MakeControlFromTemplate(Handle controlTemplate, Boolean* visible);
    // The record from a template's fields (hidden); an upside-down
    // rectangle is kErrParam.
    void MakeControl(const UDialogResource::Control& fields);
    // The theme's look of the record, for the kinds above.
    Boolean DrawThemeKind();

    // Draws the control as its record says (window coordinates); the plain
    // control is a frame.
    virtual void DrawControl();
    // An indicator's value for the mouse at `where`, dragged from `start`
    // with the value `startValue`; the plain control has no indicator.
    virtual SInt16 IndicatorValue(Point /*start*/, Point /*where*/, SInt16 startValue) { return startValue; }
    // Moves the control record to the pane's interior.
    void PlaceMacControl();

    ControlRef macControl = nullptr;
};
