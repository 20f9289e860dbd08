// An edit field of a dialog or window: a text pane that hands the dialog
// keys (Enter, Tab, Return, and Escape from the Escape key) to its
// supervisor, announces every change of its text, checks its text when it
// is about to lose the keyboard focus, and reports an invalid text with a
// standard alert (string list 133) before keeping the focus.
//
// Constraints: required (the text may not be empty) and a maximum length
// in bytes. A new field is not required, has no maximum, is not stylable,
// validates when it loses the focus and shows whole lines off; one that
// does not sit directly in a scroll pane gets an edit-text border.
//
// Broadcasts kDialogTextChanged (info: the field's view identifier as a
// 16-bit number, valid during the call) after each typed key that a typing
// run took and after each edit command but Copy. In a shown modal window
// the field enables the Edit menu (3) while it holds the focus and
// disables it when it gives it up.
//
// Nothing is thrown for an invalid text: the alert says why, the text is
// selected, and the field stays the gopher.
#pragma once

#include "CEditText.h"

class CDialogText : public CEditText {
public:
    enum : SInt32 { kDialogTextChanged = 5 };
    enum : UInt32 { kRequiredFlag = 0x80000000u, kValidateOnResignFlag = 0x40000000u };
    enum : SInt32 { kNoMaxLength = 2147483647 };
    enum : SInt16 { kEditMenuID = 3 };

    void IDialogText(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt32 hEncl,
                     SInt32 vEncl, SizingOption hSizing, SizingOption vSizing, SInt16 lineWidth);
    // The border unless the field sits directly in a scroll pane; whole
    // lines off.
    virtual void IDialogTextX();
    // After the text pane's part: required (46) and validate on losing the
    // focus (48), 16-bit words; the maximum length (52, 32-bit); then
    // IDialogTextX.
    void IViewTemp(CView* enclosure, CBureaucrat* supervisor, const RViewTemplate& viewData) override;
    enum : SInt32 { kDialogTextTemplateLength = 56 };
    // A field going away gives up the focus without checking its text.
    void Dispose() override;

    virtual void SetConstraints(Boolean required, SInt32 maxLength);
    virtual void SetValidateOnResign(Boolean validate);
    Boolean IsRequired() const { return (constraintFlags & kRequiredFlag) != 0; }
    SInt32 GetMaxLength() const { return maxLength; }

    // Required and empty: item 1; longer than the maximum: item 2 with the
    // maximum. Each failure is reported before false is answered.
    virtual Boolean Validate();
    // A CPaneBorder of kind 768 (an edit-text frame) with margins of 2.
    virtual void MakeBorder();
    // Selects the whole text, then shows item `item` of string list 133
    // with its parameters as a stop alert.
    virtual void ReportInvalidText(SInt16 item, const unsigned char* p1 = nullptr, const unsigned char* p2 = nullptr);

    void DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) override;
    void PerformEditCommand(SInt32 cmd) override;
    Boolean BecomeGopher(Boolean becoming) override;

protected:
    ~CDialogText() override = default;

    // kDialogTextChanged with the view identifier.
    void AnnounceFieldChange();
    // Whether the field's window is shown.
    Boolean WindowShown();

    UInt32 constraintFlags = kValidateOnResignFlag;
    SInt32 maxLength = kNoMaxLength;
};
