// A check box: a button whose value (1 on, 0 off) a click turns over
// before the click command goes up the chain.
#pragma once

#include "CButton.h"

class CCheckBox : public CButton {
public:
    void ICheckBox(SInt16 resID, CView* enclosure, CBureaucrat* supervisor);
    // Kind 1 (a check box in the system font).
    void INewCheckBox(SInt16 width, SInt16 height, SInt32 hEncl, SInt32 vEncl, const unsigned char* title,
                      Boolean visible, CView* enclosure, CBureaucrat* supervisor);
    // Exactly 1: a mixed value (2) is not checked.
    virtual Boolean IsChecked() { return GetValue() == 1; }
    void DoGoodClick(SInt16 part) override;

protected:
    ~CCheckBox() override = default;
};
