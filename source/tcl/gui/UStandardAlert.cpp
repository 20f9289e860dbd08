// The GUI's alerts: the message, custom and error alerts show a modal box
// with the texts in force; a recorder (unit tests) takes the alert's place.
// What a string-list alert says (its texts substituted, its buttons) is
// read here for the alert window; questions and dialog windows come with
// the GUI's dialogs and have no body yet, so a GUI program that calls one
// does not link.
#include "UStandardAlert.h"

#include <algorithm>
#include <cstring>

#include <string>

#include "CSwitchboard.h"
#include "UPrintf.h"
#include "UResource.h"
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

// Sets one of the four texts and keeps the others.
void SetOneAlertText(int index, SInt32 number) {
    Str255 texts[4];
    for (int i = 0; i < 4; ++i) memcpy(texts[i], UStandardAlert::GetAlertString(i), 256);
    texts[index][0] = 0;
    UPrintf::Format(UPrintf::AppendToPString, texts[index], "%ld", number);
    UStandardAlert::SetAlertStrings(texts[0], texts[1], texts[2], texts[3]);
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

void UStandardAlert::SetAlertString0(SInt32 number) { SetOneAlertText(0, number); }
void UStandardAlert::SetAlertString2(SInt32 number) { SetOneAlertText(2, number); }

// ---------------------------------------------------------------------------
// What an alert says

void UStandardAlert::ConvertParamString(const unsigned char* orig, unsigned char* out) {
    XAssert(orig);
    XAssert(out);
    std::string text(reinterpret_cast<const char*>(orig + 1), orig[0]);
    for (int k = 0; k < 4; ++k) {
        const char marker[3] = {'^', char('0' + k), 0};
        const unsigned char* value = GetAlertString(k);
        const std::string with(reinterpret_cast<const char*>(value + 1), value[0]);
        // Each pass goes on after what it put in, so a text holding its
        // own marker is put in once.
        for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + with.size()))
            text.replace(at, 2, with);
    }
    const size_t n = text.size() < 255 ? text.size() : 255;
    out[0] = UInt8(n);
    memcpy(out + 1, text.data(), n);
}

void UStandardAlert::GetAlertText(SInt16 listId, AlertText* text) {
    static const unsigned char* const kStandardTitles[3] = {"OK"_p, "Cancel"_p, "Other"_p};
    memset(text, 0, sizeof *text);
    Str255 raw;
    if (listId <= 0) {
        memcpy(raw, GetAlertString(0), 256);
        ConvertParamString(raw, text->message);
        memcpy(text->titles[0], kStandardTitles[0], 3);
        text->defaultButton = 1;
        return;
    }
    for (int i = 0; i < 3; ++i) {
        Str255& title = text->titles[i];
        UResource::GetIndString(title, listId, SInt16(3 + i));
        if (title[0] > 0 && title[title[0]] == '*') {
            text->defaultButton = SInt16(i + 1);
            --title[0];
        } else if (title[0] > 0 && title[title[0]] == '~') {
            text->cancelButton = SInt16(i + 1);
            --title[0];
        }
        if (title[0] > 0 && title[1] == '-') memcpy(title, kStandardTitles[i], size_t(kStandardTitles[i][0]) + 1);
    }
    if (text->titles[0][0] == 0 && text->titles[1][0] == 0 && text->titles[2][0] == 0) {
        memcpy(text->titles[0], kStandardTitles[0], 3);
        text->defaultButton = 1;
    }
    UResource::GetIndString(raw, listId, 1);
    unsigned char* inMesg = raw;
    XAssert(inMesg[0] > 0);
    ConvertParamString(raw, text->message);
    UResource::GetIndString(raw, listId, 2);
    ConvertParamString(raw, text->explanation);
}
