// The result of one TCP script or URL probe, as the probe servers
// broadcast it (change 0x7500 when the test is done, 0x7501 for an interim
// result) and the packet dispatcher hands it to the maps.
//
// The record belongs to the broadcasting server and is valid only during
// the broadcast: a receiver copies what it keeps. The parameter list is
// the running script's own block, not a copy.
#pragma once

#include "RProbeTypeID.h"
#include "XTypes.h"

struct TCPProbeInfo {
    enum : SInt32 { kTCPProbeDone = 0x7500, kTCPProbeInterim = 0x7501 };
    enum : SInt16 { kOkay = 0, kWarn = 1, kAlarm = 2, kDown = 3 };

    UInt32 ipAddr = 0;      // the probed IPv4 address, never 0
    UInt16 port = 0;        // the probed port
    RProbeTypeID probeType;
    Handle params = nullptr;
    SInt16 status = kOkay;
    Str255 reason = {0};
    Boolean done = FALSE;   // true for 0x7500
};
