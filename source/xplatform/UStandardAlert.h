// Modal alerts by number, with up to four texts for the alert's message.
//
// The daemon has no screen and no user: MessageAlert shows nothing and
// answers its default item (1); a question is answered at once with no
// (ConfirmAlert false, ChoicesAlert -1, which matches none of the buttons
// 1 to 3 that callers test) and nothing is written anywhere; the other
// alerts and dialog windows do nothing. The texts of SetAlertStrings and
// SetAlertString1 stay set until the next call sets them again; the
// numbered ^0 and ^2 setters keep nothing. A recorder installed with
// SetRecorder (unit tests) sees every MessageAlert with the texts in
// force, one installed with SetErrorRecorder every ErrorAlert's code.
#pragma once

#include "XTypes.h"

class UStandardAlert {
public:
    typedef void (*Recorder)(SInt16 alertNumber, const unsigned char* const texts[4]);

    static SInt16 MessageAlert(SInt16 dialogID, SInt16 alertNumber);
    // NULL leaves a text empty.
    static void SetAlertStrings(const unsigned char* s1, const unsigned char* s2 = nullptr,
                                const unsigned char* s3 = nullptr, const unsigned char* s4 = nullptr);
    // The first text is the number in decimal; the others become empty.
    static void SetAlertString1(SInt32 number);

    static Boolean ConfirmAlert(SInt16 /*kind*/, SInt16 /*stringListID*/) { return FALSE; }
    static SInt16 ChoicesAlert(SInt16 /*kind*/, SInt16 /*stringListID*/) { return -1; }
    static void CustomAlert(SInt16 /*kind*/) {}
    static void ErrorAlert(SInt32 code);
    static void SetAlertString0(SInt32 /*number*/) {}
    static void SetAlertString2(SInt32 /*number*/) {}
    // No dialog exists: NULL.
    static void* BeginDialogWindow(SInt16 /*dialogID*/) { return nullptr; }
    static void EndDialogWindow(void* /*dialog*/) {}
    static void SimulateClick(void* /*dialog*/, SInt16 /*item*/) {}

    // Returns the recorder it replaces; NULL records nothing.
    static Recorder SetRecorder(Recorder recorder);
    typedef void (*ErrorRecorder)(SInt32 code);
    static ErrorRecorder SetErrorRecorder(ErrorRecorder recorder);
};
