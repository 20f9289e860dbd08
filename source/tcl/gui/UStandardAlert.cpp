// The GUI's alerts: the message, custom and error alerts show a modal box
// with the texts in force; a recorder (unit tests) takes the alert's place.
// Questions, string-list alerts and dialog windows come with the GUI's
// dialogs and have no body yet, so a GUI program that calls one does not
// link.
#include "UStandardAlert.h"

#include <algorithm>
#include <cstring>

#include "CSwitchboard.h"
#include "UPrintf.h"
#include "XQtAlert.h"

namespace {

// The four texts one after another, blank-separated, cut at 255.
void JoinTexts(unsigned char* message) {
    message[0] = 0;
    for (int i = 0; i < 4; ++i) {
        const unsigned char* text = UStandardAlert::GetAlertString(i);
        if (text[0] == 0) continue;
        if (message[0] > 0 && message[0] < 255) message[++message[0]] = ' ';
        size_t n = std::min<size_t>(text[0], 255 - message[0]);
        memcpy(message + 1 + message[0], text + 1, n);
        message[0] = UInt8(message[0] + n);
    }
}

// The box runs Qt's loop, not the framework's: polling must not stop for
// as long as it waits for an answer.
SInt16 Show(SInt16 kind, const unsigned char* message) {
    SKIdleAllowed idle;
    return XQtAlert::Run(kind, message, {});
}

}  // namespace

SInt16 UStandardAlert::MessageAlert(SInt16, SInt16 alertNumber) {
    if (Recorded(alertNumber)) return 1;
    Str255 message;
    JoinTexts(message);
    return Show(1, message);
}

void UStandardAlert::CustomAlert(SInt16 kind) {
    if (Recorded(0)) return;
    Show(kind, GetAlertString(0));
}

void UStandardAlert::ErrorAlert(SInt32 code) {
    if (RecordedError(code)) return;
    Str255 message;
    message[0] = 0;
    UPrintf::Format(UPrintf::AppendToPString, message, "An error occurred (error code %ld).", code);
    Show(0, message);
}
