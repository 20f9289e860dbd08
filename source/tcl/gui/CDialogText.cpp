/*
 * Ties the check of a field's text to the keyboard focus. Both initializers set the constraints,
 * run the inherited set-up and end in IDialogTextX, which adds the frame. When the field is asked
 * to give up the focus, BecomeGopher runs Validate, which reports a failure through
 * ReportInvalidText, and the refusal leaves the focus where it is. Keys and edit commands go
 * through the inherited text pane first and are announced afterwards.
 */
#include "CDialogText.h"

#include "CScrollPane.h"
#include "CTextEditTask.h"
#include "CWindow.h"
#include "UString.h"
#include "UTextFieldRules.h"
#include "XMemory.h"

// ---------------------------------------------------------------- making

void CDialogText::IDialogText(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt32 hEncl,
                              SInt32 vEncl, SizingOption hSizing, SizingOption vSizing, SInt16 aLineWidth) {
    constraintFlags = kValidateOnResignFlag;
    maxLength = kNoMaxLength;
    IEditText(enclosure, supervisor, width, height, hEncl, vEncl, hSizing, vSizing, aLineWidth);
    // Comes after IEditText, so the flag ends up clear whatever the inherited set-up leaves in
    // textFlags.
    textFlags &= ~kStylable;
    IDialogTextX();
}

void CDialogText::IViewTemp(CView* enclosure, CBureaucrat* supervisor, const RViewTemplate& viewData) {
    // The last value read below is the 32-bit one at 52, which ends at byte 56, the length
    // required here.
    viewData.Require(kDialogTextTemplateLength);
    // Starts from zero, so a template with both words zero gives a field that is not checked on
    // losing the focus, unlike one made by IDialogText.
    constraintFlags = 0;
    if (viewData.GetBoolean(46)) constraintFlags |= kRequiredFlag;
    if (viewData.GetBoolean(48)) constraintFlags |= kValidateOnResignFlag;
    maxLength = viewData.GetLong(52);
    CEditText::IViewTemp(enclosure, supervisor, viewData);
    IDialogTextX();
}

void CDialogText::IDialogTextX() {
    if (dynamic_cast<CScrollPane*>(GetEnclosure()) == nullptr) MakeBorder();
    SetWholeLines(FALSE);
}

void CDialogText::Dispose() {
    // Its window may still show: no alert, and nothing may hold on to the
    // focus of a field that is going.
    constraintFlags &= ~kValidateOnResignFlag;
    CEditText::Dispose();
}

void CDialogText::MakeBorder() {
    CPaneBorder* border = New<CPaneBorder>(&CPaneBorder::IPaneBorder, SInt32(768));
    const Rect margin = {-2, -2, 2, 2};
    border->SetMargin(&margin);
    SetBorder(border);
}

// Only stores the limits: text already in the field is not checked until the next Validate.
void CDialogText::SetConstraints(Boolean required, SInt32 aMaxLength) {
    if (required)
        constraintFlags |= kRequiredFlag;
    else
        constraintFlags &= ~kRequiredFlag;
    maxLength = aMaxLength;
}

void CDialogText::SetValidateOnResign(Boolean validate) {
    if (validate)
        constraintFlags |= kValidateOnResignFlag;
    else
        constraintFlags &= ~kValidateOnResignFlag;
}

// ---------------------------------------------------------------- checking

Boolean CDialogText::Validate() {
    // Any answer but 0 and kRequiredItem counts as too long; a maxLength of 20 reaches the alert
    // as the text "20".
    switch (UTextFieldRules::CheckConstraints(GetLength(), IsRequired(), maxLength)) {
        case 0: return TRUE;
        case UTextFieldRules::kRequiredItem: ReportInvalidText(UTextFieldRules::kRequiredItem); return FALSE;
        default: {
            Str255 limit;
            UString::Printf(limit, "%ld", maxLength);
            ReportInvalidText(UTextFieldRules::kTooLongItem, limit);
            return FALSE;
        }
    }
}

void CDialogText::ReportInvalidText(SInt16 item, const unsigned char* p1, const unsigned char* p2) {
    SelectAll(TRUE);
    UTextFieldRules::ShowMessage(0, UTextFieldRules::kFieldStrings, item, p1, p2);
}

// ---------------------------------------------------------------- keys and edits

void CDialogText::AnnounceFieldChange() {
    SInt16 id = SInt16(GetID());
    BroadcastChange(kDialogTextChanged, &id);
}

void CDialogText::DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) {
    if (UTextFieldRules::IsDialogKey(UInt8(theChar), keyCode)) {
        if (itsSupervisor) itsSupervisor->DoKeyDown(theChar, keyCode, macEvent);
        return;
    }
    CEditText::DoKeyDown(theChar, keyCode, macEvent);
    // Looked at after the key was handled: a key that leaves no open typing task is not announced.
    if (itsTypingTask && itsTypingTask->CanStillType()) AnnounceFieldChange();
}

void CDialogText::PerformEditCommand(SInt32 cmd) {
    CEditText::PerformEditCommand(cmd);
    // Goes by the command alone, so listeners may be told of a change when the text is the same as
    // before.
    if (cmd != cmdCopy) AnnounceFieldChange();
}

// ---------------------------------------------------------------- the focus

Boolean CDialogText::WindowShown() { return itsWindow != nullptr && itsWindow->IsVisible(); }

// Validate stands last in the test because it can put up an alert: a hidden or inactive field
// gives up the focus unchecked. The Edit menu is switched only once the inherited part has
// accepted, so a refusal leaves it as it was.
Boolean CDialogText::BecomeGopher(Boolean becoming) {
    // The user stays in a field whose text is wrong; Validate has said why.
    if (!becoming && WindowShown() && IsActive() && (constraintFlags & kValidateOnResignFlag) && !Validate())
        return FALSE;
    const Boolean accepted = CEditText::BecomeGopher(becoming);
    if (accepted && WindowShown() && itsWindow->IsModal() && gBartender) {
        if (becoming)
            gBartender->EnableMenu(kEditMenuID);
        else
            gBartender->DisableMenu(kEditMenuID);
    }
    return accepted;
}
