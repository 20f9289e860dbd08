// A progress bar: a control drawn as the theme's progress bar, showing a
// 32-bit range on the control's 16-bit value (RProgressScale says how: a
// range too wide for the control is scaled to 0..32767).
//
// A bar starts indeterminate: a busy bar whose block moves one step each
// time it idles (Idle, or Dawdle while it is in the chain of command, or a
// step of DeltaCurrentValue while it does not know its range). A range of
// one value (min = max) makes it indeterminate again. Every change is
// drawn at once and shown on the screen, since the bar moves while a long
// operation holds the main loop; only a step that leaves the range's end
// unreached waits for the bar's next frame (RStepPace) to be drawn.
//
// A dialog item "@ProgressBar" is one, following the top left of its
// enclosure. It takes no clicks. The control record's value, minimum and maximum are
// the scale's control values, so whoever reads the control sees what the
// bar shows.
#pragma once

#include "CControl.h"
#include "RProgressScale.h"
#include "RStepPace.h"
#include "UDialogItems.h"

class CDLOGDialog;
struct DialogItemPlace;

class CProgressBar : public CControl {
public:
    // The theme's progress bar; this window system always has it, so the
    // older determinate and indeterminate definitions are never used.
    enum : SInt16 { kProgressBarProc = 80 };
    // How often an indeterminate bar asks to be idled, in ticks: three
    // times a second at the least.
    enum : SInt32 { kIdleTicks = 20 };

    // Visible, empty title, indeterminate, with the sizing given.
    void IProgressBar(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt32 left,
                      SInt32 top, SizingOption hSizing, SizingOption vSizing);

    // The value goes to min; min = max is indeterminate.
    virtual void SetMinMaxValues(SInt32 min, SInt32 max);
    virtual void SetCurrentValue(SInt32 value);
    // Indeterminate: the bar idles instead.
    virtual void DeltaCurrentValue(SInt32 delta);
    virtual void SetIndeterminate(Boolean indeterminate);
    // One step of the busy bar's block (nothing while determinate).
    virtual void Idle();
    Boolean IsDone() const { return itsScale.IsDone(); }
    Boolean IsIndeterminate() const { return itsScale.indeterminate; }
    const RProgressScale& GetScale() const { return itsScale; }
    // How far the busy bar's block has moved.
    UInt32 GetPhase() const { return itsPhase; }

    // The maker of the dialog item "@ProgressBar" (registered with the
    // dialogs' named items).
    static CPane* MakeDialogItem(CDLOGDialog* dialog, const DialogItemPlace& place,
                                 const UDialogItems::Overloaded& overloaded);

    void Dawdle(SInt32* maxSleep) override;
    SInt16 FindPart(Point) override { return kNoPart; }

protected:
    ~CProgressBar() override = default;

    void DrawControl() override;

private:
    // The record takes the scale's values, and the bar is drawn now.
    void ShowScale();
    // How far the bar is filled, in quarters of its width's pixels.
    SInt32 FilledQuarters() const;

    RProgressScale itsScale;
    UInt32 itsPhase = 0;
    // FilledQuarters when the bar was last drawn.
    SInt32 itsDrawnQuarters = -1;
    RStepPace itsDrawPace;
};
