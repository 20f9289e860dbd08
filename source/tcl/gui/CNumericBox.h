// A read-only number with mini arrows that step it by one within a range
// (0 to 100 unless set): a right-aligned text box in a half-tone frame,
// and a CMiniArrowPane 13 pixels wide at the right whose supervisor is the
// box. The up command steps the number up and the down command down,
// only while the result stays within the range; a number box with its own
// commands (SetClickCmds other than -2021 and -2022) also hands each step
// on up the chain of command, so its owner hears of it. Every other
// command goes up the chain.
//
// The number is what the text box holds: GetValue parses its first 255
// bytes (0 for no number). A dialog item "@NumericBox" is one, following
// the top left of its enclosure, in the dialog's static-text font and
// size. Assertion: "itsTextBox" (source/tcl/gui/CNumericBox).
#pragma once

#include "CPane.h"
#include "UDialogItems.h"

class CDLOGDialog;
class CEditText;
class CMiniArrowPane;
struct DialogItemPlace;

class CNumericBox : public CPane {
public:
    enum : SInt32 { kDefaultUpCmd = -2021, kDefaultDownCmd = -2022 };
    enum : SInt16 { kArrowWidth = 13 };

    // font: a font number; size: the text size when above 0.
    void INumericBox(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt32 hEncl,
                     SInt32 vEncl, SizingOption hSizing, SizingOption vSizing, SInt16 font, SInt16 size);
    // Also the arrow pane's.
    virtual void SetClickCmds(SInt32 up, SInt32 down);
    virtual void SetValueRange(SInt32 min, SInt32 max);
    virtual SInt32 GetValue();
    virtual void SetValue(SInt32 value);
    virtual void SetTextFont(SInt16 font, SInt16 size);
    void DoCommand(SInt32 command) override;

    SInt32 GetMinimum() const { return minimum; }
    SInt32 GetMaximum() const { return maximum; }
    CEditText* GetTextBox() const { return itsTextBox; }
    CMiniArrowPane* GetArrowPane() const { return itsArrowPane; }

    // The maker of the dialog item "@NumericBox" (registered with the
    // dialogs' named items).
    static CPane* MakeDialogItem(CDLOGDialog* dialog, const DialogItemPlace& place,
                                 const UDialogItems::Overloaded& overloaded);

protected:
    ~CNumericBox() override = default;
    // The number moved by delta, when that stays within the range.
    virtual void UpdateNumber(SInt32 delta);

    SInt32 upCmd = kDefaultUpCmd;
    SInt32 downCmd = kDefaultDownCmd;
    CMiniArrowPane* itsArrowPane = nullptr;
    CEditText* itsTextBox = nullptr;
    SInt32 minimum = 0;
    SInt32 maximum = 100;
};
