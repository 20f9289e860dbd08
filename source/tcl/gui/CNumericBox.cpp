/*
 * Combines a text box and an arrow pane into a number stepper whose only store of the value is the
 * text. An arrow click sends its command to this box as supervisor, DoCommand turns it into a step
 * of one, and UpdateNumber reads the text, tests the range and writes the result back. The
 * initialiser makes both subpanes, so it must run before the value or font is touched.
 */
#include "CNumericBox.h"

#include "CDLOGDialog.h"
#include "CEditText.h"
#include "CMiniArrowPane.h"
#include "UString.h"
#include "XPlatform.h"

namespace {

// A full frame (15) in the colour halfway between fore- and background (64).
constexpr SInt32 kNumericBoxBorderFlags = 79;

}  // namespace

void CNumericBox::INumericBox(CView* enclosure, CBureaucrat* supervisor, SInt16 theWidth, SInt16 theHeight,
                              SInt32 theHEncl, SInt32 theVEncl, SizingOption theHSizing, SizingOption theVSizing,
                              SInt16 font, SInt16 size) {
    IPane(enclosure, supervisor, theWidth, theHeight, theHEncl, theVEncl, theHSizing, theVSizing);
    minimum = 0;
    maximum = 100;
    itsTextBox = New<CEditText>([&](CEditText* text) {
        // The text box starts 1 pixel in and is 18 narrower than the pane. At width 60 it runs
        // from 1 to 43 and the arrows from 47 to 60, leaving 4 pixels between them.
        text->IEditText(this, this, SInt16(theWidth - 18), SInt16(theHeight - 2), 1, 1, sizingSticky, sizingSticky,
                        -1);
    });
    // The box keeps its size: whole lines would cut it to the lines that
    // fit, out of step with the arrows beside it.
    itsTextBox->SetWholeLines(FALSE);
    itsTextBox->Specify(FALSE, FALSE, FALSE);
    itsTextBox->SetFontNumber(font);
    if (size > 0) itsTextBox->SetFontSize(size);
    itsTextBox->SetBorder(New<CPaneBorder>(&CPaneBorder::IPaneBorder, kNumericBoxBorderFlags));
    itsTextBox->SetAlignCmd(CAbstractText::cmdAlignRight);
    itsArrowPane = New<CMiniArrowPane>([&](CMiniArrowPane* arrows) {
        arrows->IMiniArrowPane(this, this, kArrowWidth, theHeight, theWidth - kArrowWidth, 0, sizingSticky,
                               sizingSticky);
    });
    wantsClicks = TRUE;
    // Has to follow the making of the arrow pane, whose own initialiser sets both of its commands
    // to 0.
    SetClickCmds(kDefaultUpCmd, kDefaultDownCmd);
    SetValue(0);
}

CPane* CNumericBox::MakeDialogItem(CDLOGDialog* dialog, const DialogItemPlace& place,
                                   const UDialogItems::Overloaded&) {
    return New<CNumericBox>([&](CNumericBox* box) {
        box->INumericBox(place.enclosure, dialog, place.width, place.height, place.left, place.top, sizingFollowLeft,
                         sizingFollowTop, dialog->GetStatTextFont(), dialog->GetStatTextSize());
    });
}

namespace {

const bool gNumericBoxItemRegistered = [] {
    CDLOGDialog::RegisterNamedItem("NumericBox", &CNumericBox::MakeDialogItem);
    return true;
}();

}  // namespace

void CNumericBox::SetClickCmds(SInt32 up, SInt32 down) {
    upCmd = up;
    downCmd = down;
    if (itsArrowPane) itsArrowPane->SetClickCmds(up, down);
}

// Limits later steps only: the number on show is not moved into the new range, and SetValue does
// not test against it.
void CNumericBox::SetValueRange(SInt32 min, SInt32 max) {
    minimum = min;
    maximum = max;
}

// ---------------------------------------------------------------------------
// The number

SInt32 CNumericBox::GetValue() {
    XAssertText(itsTextBox, "itsTextBox");
    Str255 text;
    itsTextBox->GetTextString(text);
    return UString::ParseNumber(text);
}

void CNumericBox::SetValue(SInt32 value) {
    XAssertText(itsTextBox, "itsTextBox");
    Str255 text;
    UString::NumToString(value, text);
    itsTextBox->SetTextString(text);
}

void CNumericBox::SetTextFont(SInt16 font, SInt16 size) {
    XAssertText(itsTextBox, "itsTextBox");
    itsTextBox->SetFontNumber(font);
    // A size of 0 or less keeps the text size as it is.
    if (size > 0) itsTextBox->SetFontSize(size);
}

void CNumericBox::UpdateNumber(SInt32 delta) {
    // In 64 bits, so a step past the ends of 32 bits is simply refused.
    const SInt64 next = SInt64(GetValue()) + delta;
    // Both ends belong to the range. With 0 to 100, a step up from 99 gives 100, and the next one
    // would give 101 and leaves the text alone.
    if (next >= minimum && next <= maximum) SetValue(SInt32(next));
}

void CNumericBox::DoCommand(SInt32 command) {
    if (command == upCmd) {
        UpdateNumber(1);
        // The number is stepped first, so an owner that hears the command reads the new value. The
        // command is passed on even when the range refused the step.
        if (command != kDefaultUpCmd) CPane::DoCommand(command);
    } else if (command == downCmd) {
        UpdateNumber(-1);
        if (command != kDefaultDownCmd) CPane::DoCommand(command);
    } else {
        CPane::DoCommand(command);
    }
}
