// The add-devices dialog. Only its report of a probe type that does not
// fit an address kind is here so far, which the device info window shares:
// the stop alert of string list 1004 with ^0 the probe type's human name
// and ^1 the kind's transport name ("AppleTalk", "IP" or "Campus").
#pragma once

#include "CNodeAddr.h"
#include "RProbeTypeID.h"

class CAddDeviceDialog {
public:
    enum : SInt16 { kAlertProbeMismatch = 1004 };

    static void ReportProbeMismatchError(RProbeTypeID type, NodeAddrType kind);
};
