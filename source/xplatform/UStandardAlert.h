// Modal alerts by number, with up to four texts for the alert's message.
//
// The daemon has no screen: an alert shows nothing and answers its default
// item (1). The texts stay set until the next call sets them again. A
// recorder installed with SetRecorder (unit tests) sees every alert with
// the texts in force.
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

    // Returns the recorder it replaces; NULL records nothing.
    static Recorder SetRecorder(Recorder recorder);
};
