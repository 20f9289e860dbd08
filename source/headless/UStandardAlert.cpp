// The daemon's alerts: there is no screen and no user, so nothing is shown
// and every question is answered at once with no.
#include "UStandardAlert.h"

SInt16 UStandardAlert::MessageAlert(SInt16, SInt16 alertNumber) {
    Recorded(alertNumber);
    return 1;
}

// -1 matches none of the buttons 1 to 3 that callers test.
Boolean UStandardAlert::ConfirmAlert(SInt16, SInt16) { return FALSE; }
SInt16 UStandardAlert::ChoicesAlert(SInt16, SInt16) { return -1; }

void UStandardAlert::CustomAlert(SInt16) {}

void UStandardAlert::ErrorAlert(SInt32 code) { RecordedError(code); }

void UStandardAlert::SetAlertString0(SInt32) {}
void UStandardAlert::SetAlertString2(SInt32) {}

void* UStandardAlert::BeginDialogWindow(SInt16) { return nullptr; }
void UStandardAlert::EndDialogWindow(void*) {}
void UStandardAlert::SimulateClick(void*, SInt16, SInt16) {}
