// A dialog field of several addresses, one a line: Shift-Return types a
// line break into the text, a plain Return goes to the dialog (its default
// button), as do Enter, Tab and Escape. A line break that changes the
// text is announced like any typing (change 5 with the field's number).
#pragma once

#include "CDialogText.h"

class CMultiAddressText : public CDialogText {
public:
    void DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) override;

protected:
    ~CMultiAddressText() override = default;
};
