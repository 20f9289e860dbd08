// A dialog field of several lines: Return types a line break into the text
// instead of going to the dialog; Enter, Tab and Escape still do.
#pragma once

#include "CDialogText.h"

class CMultiLineDialogText : public CDialogText {
public:
    void DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) override;

protected:
    ~CMultiLineDialogText() override = default;
};
