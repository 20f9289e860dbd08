// The daemon's alerts: there is no screen and no user, so nothing is shown
// and every question is answered at once with no (unless a test's
// answerer takes it).
#include "UStandardAlert.h"

SInt16 UStandardAlert::MessageAlert(SInt16 kind, SInt16 alertNumber) {
    if (Recorded(alertNumber)) return 1;
    SInt16 item = 1;
    Answered(kind, alertNumber, nullptr, &item);
    return item;
}

// -1 matches none of the buttons 1 to 3 that callers test.
Boolean UStandardAlert::ConfirmAlert(SInt16 kind, SInt16 stringListID) {
    SInt16 item = -1;
    Answered(kind, stringListID, nullptr, &item);
    return item == 1;
}
SInt16 UStandardAlert::ChoicesAlert(SInt16 kind, SInt16 stringListID) {
    SInt16 item = -1;
    Answered(kind, stringListID, nullptr, &item);
    return item;
}

void UStandardAlert::CustomAlert(SInt16 kind) {
    SInt16 item;
    Answered(kind, 0, nullptr, &item);
}

void UStandardAlert::ErrorAlert(SInt32 code) { RecordedError(code); }

void UStandardAlert::SetAlertString0(SInt32) {}
void UStandardAlert::SetAlertString2(SInt32) {}

void* UStandardAlert::BeginDialogWindow(SInt16) { return nullptr; }
void UStandardAlert::EndDialogWindow(void*) {}
void UStandardAlert::SimulateClick(void*, SInt16, SInt16) {}
