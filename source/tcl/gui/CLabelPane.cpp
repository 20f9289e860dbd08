/*
 * Shows one line of text in a pane that is measured from that text, and lets it act as a link.
 * Changes to text or font end in ResizeToLabel, which sets the font through Prepare, measures and
 * resizes. Clicks run through TrackHilite, which inverts the pane and leaves it inverted on a
 * release inside; the caller then has to call UnHilite. The hilited flag must match what is on
 * screen, because inverting twice restores the picture.
 */
#include "CLabelPane.h"

#include <algorithm>

#include "RViewTemplate.h"
#include "UCarbon.h"
#include "UCheckbox.h"
#include "UGraphics.h"
#include "UString.h"
#include "XGraphics.h"
#include "XPointRect.h"

void CLabelPane::ILabelPane(CView* enclosure, CBureaucrat* supervisor, SInt32 theHEncl, SInt32 theVEncl) {
    IPane(enclosure, supervisor, 1, 1, theHEncl, theVEncl, sizingSticky, sizingSticky);
    wantsClicks = TRUE;
    theLabel[0] = 0;
    itsFont = 1;
    itsFace = 0;
    itsSize = 12;
    itsCommand = 0;
    hilited = FALSE;
}

void CLabelPane::IViewTemp(CView* enclosure, CBureaucrat* supervisor, const RViewTemplate& viewData) {
    // The whole part is checked before anything is made: the template is
    // outside input.
    viewData.Require(kLabelTemplateLength + 1);
    // The length byte is read only after the first check has covered it. A label of 5 bytes then
    // needs 28 + 1 + 5 = 34 bytes in all.
    const SInt32 length = viewData.GetByte(kLabelTemplateLength);
    viewData.Require(kLabelTemplateLength + 1 + length);
    CPane::IViewTemp(enclosure, supervisor, viewData);
    itsFont = viewData.GetShort(22);
    itsFace = viewData.GetByte(25);
    itsSize = viewData.GetShort(26);
    itsCommand = 0;
    hilited = FALSE;
    Str255 s;
    UString::CopyFromVoidPtr(viewData.GetBytes() + kLabelTemplateLength + 1, length, s);
    // Comes last because SetLabel measures the text in the font, face and size read above.
    SetLabel(s, FALSE);
}

// ---------------------------------------------------------------------------
// The label and its font

void CLabelPane::SetLabel(const unsigned char* s, Boolean redraw) {
    XAssertText(s != nullptr, "s != NULL");
    UString::CopyPString(s, theLabel, kMaxLabelLength);
    ResizeToLabel(redraw);
}

void CLabelPane::GetLabel(unsigned char* s) const {
    XAssertText(s != nullptr, "s != NULL");
    UString::CopyPString(theLabel, s);
}

void CLabelPane::SetIntegerLabel(SInt32 n, Boolean redraw) {
    Str255 s;
    UString::NumToString(n, s);
    SetLabel(s, redraw);
}

void CLabelPane::SetTextFont(SInt16 font, Boolean redraw) {
    itsFont = font;
    ResizeToLabel(redraw);
}

void CLabelPane::SetTextFace(SInt16 face, Boolean redraw) {
    itsFace = face;
    ResizeToLabel(redraw);
}

void CLabelPane::SetTextSize(SInt16 size, Boolean redraw) {
    itsSize = size;
    ResizeToLabel(redraw);
}

void CLabelPane::ResizeToLabel(Boolean redraw) {
    // Puts the label's own font into the port; otherwise the width and ascent below would be those
    // of whatever font was set before.
    Prepare();
    // Without any surface (nothing to measure with) the size stays.
    if (!gXGraphics) return;
    const SInt16 w = gXGraphics->GetStringWidth(theLabel);
    // Down to the descent below the baseline Draw uses (the text size),
    // where an underline goes: a font whose ascent is less than its size
    // would otherwise lose both.
    const SInt16 h = SInt16(std::max<SInt16>(gXGraphics->GetFontAscent(), itsSize) + gXGraphics->GetFontDescent());
    // With ascent 9, size 12 and descent 3 the height is 12 + 3 = 15. Negative results become 0.
    SetLengths(w > 0 ? w : 0, h > 0 ? h : 0, redraw);
}

// ---------------------------------------------------------------------------
// Drawing

void CLabelPane::Prepare() {
    CPane::Prepare();
    if (!gXGraphics) return;
    gXGraphics->FontFamily(itsFont);
    gXGraphics->FontStyle(itsFace);
    gXGraphics->FontSize(itsSize);
}

void CLabelPane::Draw(Rect*) {
    gXGraphics->MoveTo(0, itsSize);
    gXGraphics->DrawString(theLabel);
    // Drawn again while hilited (its command may redraw the window before
    // the click ends), it stays hilited: the un-hilite inverts it back.
    if (hilited) {
        Rect r = {0, 0, height, width};
        UGraphics::InvertRect(&r);
    }
}

void CLabelPane::Hilite() {
    // A second inversion would undo the first, so a call in the same state must do nothing.
    if (hilited) return;
    hilited = TRUE;
    Rect r = {0, 0, height, width};
    UGraphics::InvertRect(&r);
}

void CLabelPane::UnHilite() {
    if (!hilited) return;
    hilited = FALSE;
    Rect r = {0, 0, height, width};
    UGraphics::InvertRect(&r);
}

void CLabelPane::Select() { SetTextFace(underline, TRUE); }

// Clears the whole face, so a bold set earlier through SetTextFace is gone too.
void CLabelPane::UnSelect() { SetTextFace(0, TRUE); }

// ---------------------------------------------------------------------------
// Clicks

Boolean CLabelPane::TrackHilite() {
    Prepare();
    const Rect r = {0, 0, height, width};
    Hilite();
    // Brings the inversion to the screen now, as the loop below may wait for the mouse.
    if (gXGraphics) UCarbon::QDFlushPortBuffer(gXGraphics, nullptr);
    Point where;
    Boolean held = TRUE;
    while (held) {
        // The pass in which the button comes up still tests its point, so the result tells where
        // the release happened.
        held = UCheckbox::TrackMouseDown(&where);
        Prepare();
        if (PtInRect(where, &r))
            Hilite();
        else
            UnHilite();
        if (gXGraphics) UCarbon::QDFlushPortBuffer(gXGraphics, nullptr);
    }
    return hilited;
}

void CLabelPane::DoClick(Point, SInt16, UInt32) {
    // After a release outside, the loop has already taken the inversion away.
    if (!TrackHilite()) return;
    DoGoodClick();
    // The command may have drawn elsewhere, so the port is prepared again before inverting back.
    Prepare();
    UnHilite();
}

Boolean CLabelPane::TrackMouseClick() {
    // The result is kept first, because UnHilite clears the flag it came from.
    const Boolean inside = TrackHilite();
    Prepare();
    UnHilite();
    return inside;
}

void CLabelPane::DoGoodClick() {
    if (itsCommand != 0) DoCommand(itsCommand);
}

// ---------------------------------------------------------------------------
// Placing

void CLabelPane::MoveRightOfPane(CPane* p, SInt16 gap) {
    XAssertText(itsEnclosure == p->GetEnclosure(), "itsEnclosure == p->GetEnclosure()");
    SInt16 w, h;
    p->GetLengths(&w, &h);
    // A pane at 10 with width 40 and a gap of 5 puts this label at 55; its own vertical place is
    // kept.
    Place(p->GetHEncl() + w + gap, vEncl, TRUE);
}

void CLabelPane::DottedUnderline() {
    auto* border = New<CPaneBorder>(&CPaneBorder::IPaneBorder, SInt32(72));
    SetBorder(border);
}
