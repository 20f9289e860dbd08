// The check box on a placard.
#include "CCheckboxPlacard.h"

#include "UCheckbox.h"
#include "XGraphics.h"
#include "UCarbon.h"

namespace {

// Keeps the port's clip region and puts it back.
class CheckboxPlacardClip {
public:
    // The port is captured here, because gXGraphics may be another one by the time the destructor
    // runs. With no port, no region is allocated and the destructor does nothing.
    CheckboxPlacardClip() : itsPort(gXGraphics) {
        if (!itsPort) return;
        itsSaved = NewRgn();
        itsPort->GetClip(itsSaved);
    }
    ~CheckboxPlacardClip() {
        if (!itsSaved) return;
        // The saved clip goes back only while its own port is still current; the region is
        // disposed either way.
        if (itsPort == gXGraphics) itsPort->SetClip(itsSaved);
        DisposeRgn(itsSaved);
    }
    // A copy would dispose the same region twice.
    CheckboxPlacardClip(const CheckboxPlacardClip&) = delete;
    CheckboxPlacardClip& operator=(const CheckboxPlacardClip&) = delete;

private:
    XGraphics* itsPort;
    RgnHandle itsSaved = nullptr;
};

}  // namespace

Rect CCheckboxPlacard::ControlRect() { return macControl ? macControl->bounds : Rect{0, 0, 0, 0}; }

Rect CCheckboxPlacard::PlacardRect(const Rect& frame) {
    // A frame of top 10, left 20, bottom 28, right 120 gives 8, 18, 30, 123.
    return Rect{SInt16(frame.top - 2), SInt16(frame.left - 2), SInt16(frame.bottom + 2), SInt16(frame.right + 3)};
}

template <typename Fn>
void CCheckboxPlacard::InCheckboxClip(Fn draw) {
    CheckboxPlacardClip keep;
    const Rect frame = ControlRect();
    const Rect clip = {SInt16(frame.top - 1), frame.left, SInt16(frame.bottom + 1), frame.right};
    if (gXGraphics) gXGraphics->ClipRect(&clip);
    draw();
}

void CCheckboxPlacard::Draw(Rect* area) {
    if (!gXGraphics || !macControl) return;
    const Rect placard = PlacardRect(ControlRect());
    {
        // This scope ends before the check box draws, so the placard's wider clip is gone by then
        // and the box lands on top.
        CheckboxPlacardClip keep;
        gXGraphics->ClipRect(&placard);
        UCheckbox::DrawPlacard(&placard, TRUE, FALSE);
    }
    InCheckboxClip([&] { CCheckBox::Draw(area); });
}

void CCheckboxPlacard::DoClick(Point hitPt, SInt16 modifierKeys, UInt32 when) {
    InCheckboxClip([&] { CCheckBox::DoClick(hitPt, modifierKeys, when); });
}
