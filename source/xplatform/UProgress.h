// The progress display and status message shown while a map loads, a
// backup is copied or probe types load.
//
// The daemon has no screen: every call does nothing. Message kinds passed
// to Start: 4 writing the probe folder, 6 loading probe types.
#pragma once

#include "XTypes.h"

class UProgress {
public:
    static void Start(SInt32 /*low*/, SInt32 /*high*/, SInt16 /*kind*/, const unsigned char* /*text*/) {}
    static void UpdateMax(SInt32 /*count*/) {}
    static void UpdateDelta(SInt32 /*step*/) {}
    static void UpdateIdle() {}
    static void End() {}
    static void StatusStart(const unsigned char* /*text*/) {}
    static void StatusEnd() {}
};
