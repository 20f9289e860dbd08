/*
 * Holds the one set of alert texts and test hooks that the alert bodies of each program share. The
 * setters copy the texts into static buffers, and a later alert reads them back through
 * GetAlertString or hands them to an installed recorder or answerer. So a caller sets the texts
 * first and raises the alert afterwards. With no hook installed, Recorded, RecordedError and
 * Answered return FALSE and the alert body carries on by itself.
 */
#include "UStandardAlert.h"

#include <cstring>

#include "UPrintf.h"
#include "UResource.h"
#include "XBundle.h"

namespace {

Str255 sTexts[4];
UStandardAlert::Recorder sRecorder = nullptr;
UStandardAlert::ErrorRecorder sErrorRecorder = nullptr;
UStandardAlert::Answerer sAnswerer;

}  // namespace

// The texts and recorders every program shares; MessageAlert and the
// other alerts are each program's own (source/headless for the daemon,
// source/tcl/gui for the GUI).

const unsigned char* UStandardAlert::GetAlertString(int index) { return sTexts[index]; }

Boolean UStandardAlert::Recorded(SInt16 alertNumber) {
    if (!sRecorder) return FALSE;
    // These point at the live buffers, so a recorder that wants the texts later must copy them.
    const unsigned char* texts[4] = {sTexts[0], sTexts[1], sTexts[2], sTexts[3]};
    sRecorder(alertNumber, texts);
    return TRUE;
}

Boolean UStandardAlert::RecordedError(SInt32 code) {
    if (!sErrorRecorder) return FALSE;
    sErrorRecorder(code);
    return TRUE;
}

// The item is written only when an answerer is installed; on FALSE the caller's value is
// untouched.
Boolean UStandardAlert::Answered(SInt16 kind, SInt16 listId, const AlertText* text, SInt16* item) {
    if (!sAnswerer) return FALSE;
    const AskedAlert alert = {kind, listId, {sTexts[0], sTexts[1], sTexts[2], sTexts[3]}, text};
    *item = sAnswerer(alert);
    return TRUE;
}

void UStandardAlert::SetAlertStrings(const unsigned char* s1, const unsigned char* s2, const unsigned char* s3,
                                     const unsigned char* s4) {
    const unsigned char* texts[4] = {s1, s2, s3, s4};
    for (int i = 0; i < 4; ++i) {
        sTexts[i][0] = 0;
        // Length byte and text go together: "abc" copies 4 bytes, and the longest text, 255, fills
        // the 256 of a Str255.
        if (texts[i]) memcpy(sTexts[i], texts[i], size_t(texts[i][0]) + 1);
    }
}

void UStandardAlert::SetAlertStrings(SInt16 listId, SInt16 index, const unsigned char* s2, const unsigned char* s3,
                                     const unsigned char* s4) {
    Str255 first;
    first[0] = 0;
    // Without resources the first text stays empty, while the other three are still set.
    if (XBundle::ProgramHasResources()) UResource::GetIndString(first, listId, index);
    SetAlertStrings(first, s2, s3, s4);
}

void UStandardAlert::SetAlertString1(SInt32 number) {
    Str255 text;
    // The number is appended, so the text must start out empty.
    text[0] = 0;
    UPrintf::Format(UPrintf::AppendToPString, text, "%ld", number);
    SetAlertStrings(text);
}

UStandardAlert::Recorder UStandardAlert::SetRecorder(Recorder recorder) {
    Recorder previous = sRecorder;
    sRecorder = recorder;
    return previous;
}

UStandardAlert::ErrorRecorder UStandardAlert::SetErrorRecorder(ErrorRecorder recorder) {
    ErrorRecorder previous = sErrorRecorder;
    sErrorRecorder = recorder;
    return previous;
}

UStandardAlert::Answerer UStandardAlert::SetAnswerer(Answerer answerer) {
    Answerer previous = std::move(sAnswerer);
    sAnswerer = std::move(answerer);
    return previous;
}
