/*
 * Makes a dialog text field hold a whole number. The bounds, default and range flag kept here are
 * packed with the required flag into one rule, and UTextFieldRules reads, writes and checks
 * numbers by that rule. Typed keys are filtered before the field sees them. A paste or a value set
 * by code goes into the field first and is validated there, so the earlier text is copied
 * beforehand and put back on failure.
 */
#include "CIntegerText.h"

#include <vector>

#include "XEvents.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {

// The field's text as a length-prefixed string; a text longer than 255
// bytes is no number, and reads as "-" (which no rule accepts).
void IntegerFieldText(CEditText* field, unsigned char* text) {
    if (field->GetLength() > 255) {
        text[0] = 1;
        text[1] = '-';
        return;
    }
    field->GetTextString(text);
}

}  // namespace

void CIntegerText::IIntegerText(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height,
                                SInt32 hEncl, SInt32 vEncl, SizingOption hSizing, SizingOption vSizing,
                                SInt16 aLineWidth) {
    // The lowest value is written as a difference because 2147483648 does not fit a 32-bit int, so
    // it cannot simply be negated.
    minimum = -2147483647 - 1;
    maximum = 2147483647;
    defaultValue = 0;
    hasRange = FALSE;
    IDialogText(enclosure, supervisor, width, height, hEncl, vEncl, hSizing, vSizing, aLineWidth);
    SetConstraints(TRUE, maxLength);
}

void CIntegerText::IViewTemp(CView* enclosure, CBureaucrat* supervisor, const RViewTemplate& viewData) {
    // The 70 bytes reach to the end of the 16-bit word at 68, so the four reads below stay within
    // the length asked for.
    viewData.Require(kIntegerTextTemplateLength);
    minimum = viewData.GetLong(56);
    maximum = viewData.GetLong(60);
    if (minimum == maximum) {
        minimum = -2147483647 - 1;
        maximum = 2147483647;
    }
    defaultValue = viewData.GetLong(64);
    hasRange = viewData.GetBoolean(68);
    CDialogText::IViewTemp(enclosure, supervisor, viewData);
}

UTextFieldRules::IntegerRule CIntegerText::GetRule() const {
    UTextFieldRules::IntegerRule rule;
    rule.minimum = minimum;
    rule.maximum = maximum;
    rule.defaultValue = defaultValue;
    rule.hasRange = hasRange;
    rule.required = IsRequired();
    return rule;
}

void CIntegerText::SpecifyRange(SInt32 aMinimum, SInt32 aMaximum) {
    // A maximum of -1 passes even with a minimum of 0, since it stands for unsigned input.
    XAssertText((aMaximum > aMinimum) || (aMaximum == -1), "(aMaximum > aMinimum) || (aMaximum == -1)");
    minimum = aMinimum;
    maximum = aMaximum;
    hasRange = !(aMinimum == -2147483647 - 1 && aMaximum == 2147483647);
}

void CIntegerText::SpecifyDefaultValue(SInt32 value) {
    defaultValue = value;
    SetConstraints(FALSE, maxLength);
}

void CIntegerText::ConvertToInteger(SInt32* value, Boolean* ok) {
    Str255 text;
    IntegerFieldText(this, text);
    UTextFieldRules::ConvertToInteger(text, GetRule(), value, ok);
}

void CIntegerText::ConvertToString(SInt32 value, unsigned char* text) {
    UTextFieldRules::ConvertToString(value, GetRule(), text);
}

SInt32 CIntegerText::GetIntValue() {
    SInt32 value = 0;
    Boolean ok = FALSE;
    ConvertToInteger(&value, &ok);
    return value;
}

void CIntegerText::SetIntValue(SInt32 value) {
    // Validate judges the text in the field, so the new text must go in before it can be refused;
    // this copy is the way back.
    Handle before = CopyTextRange(0, GetLength());
    Str255 text;
    ConvertToString(value, text);
    SetTextString(text);
    if (!Validate()) SetTextPtr(*before, XGetHandleSize(before));
    XDisposeHandle(before);
}

Boolean CIntegerText::Validate() {
    Boolean editable, selectable, stylable;
    GetSpecification(&editable, &selectable, &stylable);
    // A field that can be neither edited nor selected passes unchecked, whatever it holds.
    if (!editable && !selectable) return TRUE;
    if (!CDialogText::Validate()) return FALSE;
    Str255 text, p1, p2;
    IntegerFieldText(this, text);
    const SInt16 item = UTextFieldRules::CheckInteger(text, GetRule(), maxLength, p1, p2);
    if (item == 0) return TRUE;
    // Empty parameter strings are handed on as null.
    ReportInvalidText(item, p1[0] ? p1 : nullptr, p2[0] ? p2 : nullptr);
    return FALSE;
}

void CIntegerText::DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) {
    // A call without an event counts as one without the command key.
    const Boolean command = macEvent != nullptr && (macEvent->modifiers & cmdKey) != 0;
    if (!UTextFieldRules::IsIntegerKey(UInt8(theChar), command)) return;
    CDialogText::DoKeyDown(theChar, keyCode, macEvent);
}

void CIntegerText::DoCommand(SInt32 theCommand) {
    // Pasted text has not gone through the key filter in DoKeyDown, so the whole field is checked
    // after a paste.
    if (theCommand != cmdPaste) {
        CDialogText::DoCommand(theCommand);
        return;
    }
    Handle before = CopyTextRange(0, GetLength());
    try {
        CDialogText::DoCommand(theCommand);
        if (!Validate()) {
            SetTextPtr(*before, XGetHandleSize(before));
            SelectAll(FALSE);
            ScrollToSelection();
        }
    } catch (...) {
        // The copy is released here as well, since a throw skips the release at the end.
        XDisposeHandle(before);
        throw;
    }
    XDisposeHandle(before);
}
