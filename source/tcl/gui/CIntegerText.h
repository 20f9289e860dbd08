// A dialog field holding a whole number, optionally within a range.
//
// Only digits, '-' and the keys 3, 8, 9, 13 and 27 reach the field; every
// other key (arrows included) is ignored. A paste that leaves text which is
// no valid number is reported and undone: the earlier text comes back.
//
// Reading: an optional '-' and digits worth at most 4294967295, taken as an
// unsigned 32-bit number and negated after the '-' (so "-4294967295" is 1).
// A maximum of -1 means unsigned input: no range check, and the number is
// shown unsigned. An empty field is invalid (item 1 of list 133) unless a
// default value was given, which it then stands for.
//
// Reports (string list 133): 3 the text is no number; 4 the number lies
// outside the range, naming both bounds (a field with a range).
// Assertion: "(aMaximum > aMinimum) || (aMaximum == -1)".
#pragma once

#include "CDialogText.h"
#include "UTextFieldRules.h"

class CIntegerText : public CDialogText {
public:
    // Required, the whole signed range, default 0, no range.
    void IIntegerText(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt32 hEncl,
                      SInt32 vEncl, SizingOption hSizing, SizingOption vSizing, SInt16 lineWidth);
    // After the dialog text's part, 32-bit: minimum (56), maximum (60;
    // equal to the minimum: the whole signed range) and default value
    // (64); has-range (68, a 16-bit word).
    void IViewTemp(CView* enclosure, CBureaucrat* supervisor, const RViewTemplate& viewData) override;
    enum : SInt32 { kIntegerTextTemplateLength = 70 };

    virtual void SpecifyRange(SInt32 aMinimum, SInt32 aMaximum);
    // The field is then no longer required: empty, it means the value.
    virtual void SpecifyDefaultValue(SInt32 value);
    // Shows the value; when the field then fails Validate (its alert
    // shown), the earlier text is put back.
    virtual void SetIntValue(SInt32 value);
    // The value read, whether or not the reading succeeded.
    virtual SInt32 GetIntValue();
    virtual void ConvertToInteger(SInt32* value, Boolean* ok);
    virtual void ConvertToString(SInt32 value, unsigned char* text);

    SInt32 GetMinimum() const { return minimum; }
    SInt32 GetMaximum() const { return maximum; }
    Boolean HasRange() const { return hasRange; }

    Boolean Validate() override;
    void DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) override;
    void DoCommand(SInt32 theCommand) override;

protected:
    ~CIntegerText() override = default;

    UTextFieldRules::IntegerRule GetRule() const;

    SInt32 minimum = -2147483647 - 1;
    SInt32 maximum = 2147483647;
    SInt32 defaultValue = 0;
    Boolean hasRange = FALSE;
};
