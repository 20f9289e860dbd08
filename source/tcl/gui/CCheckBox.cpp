/*
 * Builds check boxes on the push button's set-up and command sending, adding the change of value.
 */
#include "CCheckBox.h"

void CCheckBox::ICheckBox(SInt16 resID, CView* enclosure, CBureaucrat* supervisor) {
    IButton(resID, enclosure, supervisor);
}

void CCheckBox::INewCheckBox(SInt16 theWidth, SInt16 theHeight, SInt32 theHEncl, SInt32 theVEncl,
                             const unsigned char* title, Boolean isVisible, CView* enclosure, CBureaucrat* supervisor) {
    INewButton(kCheckBoxKind, theWidth, theHeight, theHEncl, theVEncl, title, isVisible, enclosure, supervisor);
}

void CCheckBox::DoGoodClick(SInt16) {
    // Turns 1 into 0 and 0 into 1, before the command, so the supervisor reads the new state.
    SetValue(SInt16(1 - GetValue()));
    SendClickCmd();
}
