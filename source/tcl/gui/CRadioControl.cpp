/*
 * Builds a radio button on the plain button class and turns a click into a value change followed
 * by the click command; switching its neighbours off is left to the group that hears the change.
 */
#include "CRadioControl.h"

void CRadioControl::IRadioControl(SInt16 resID, CView* enclosure, CBureaucrat* supervisor) {
    IButton(resID, enclosure, supervisor);
}

void CRadioControl::INewRadioControl(SInt16 theWidth, SInt16 theHeight, SInt32 theHEncl, SInt32 theVEncl,
                                     const unsigned char* title, Boolean isVisible, CView* enclosure,
                                     CBureaucrat* supervisor) {
    INewButton(kRadioButtonKind, theWidth, theHeight, theHEncl, theVEncl, title, isVisible, enclosure, supervisor);
}

void CRadioControl::DoGoodClick(SInt16) {
    if (GetValue() != 0) return;
    SetValue(1);
    SendClickCmd();
}

void CRadioControl::Dispose() {
    // Sent while this object is still whole, so a listener can compare or cast the pointer before
    // the base class takes it down.
    BroadcastChange(kRadioDisposing, nullptr);
    CButton::Dispose();
}
