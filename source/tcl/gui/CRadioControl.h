// A radio button: a click turns it on and sends the click command; one
// already on takes the click as nothing. Its station id is its view id.
// Its group (CRadioGroupPane, its supervisor) turns the others off when
// it hears one go on; going away it tells the group first (change 5).
#pragma once

#include "CButton.h"

class CRadioControl : public CButton {
public:
    enum : SInt32 { kRadioDisposing = 5 };

    void IRadioControl(SInt16 resID, CView* enclosure, CBureaucrat* supervisor);
    // Kind 2 (a radio button in the system font).
    void INewRadioControl(SInt16 width, SInt16 height, SInt32 hEncl, SInt32 vEncl, const unsigned char* title,
                          Boolean visible, CView* enclosure, CBureaucrat* supervisor);
    void DoGoodClick(SInt16 part) override;
    void Dispose() override;

protected:
    ~CRadioControl() override = default;
};
