/*
 * Fetches a device's probe parameter by name and tests the text, so a missing parameter and an
 * unsuitable value both come back as the same FALSE.
 */
#include "UProbeParams.h"

#include "CNodeAddr.h"
#include "CRouter.h"
#include "UString.h"

Boolean UProbeParams::BeginsWith(CRouter* device, const unsigned char* name, const unsigned char* prefix) {
    Str255 value;
    return device->GetTCPProbeParam(name, value) && UString::HasPrefixCaseInsens(value, prefix);
}

Boolean UProbeParams::GetIPAddress(CRouter* device, const unsigned char* name, UInt32* address) {
    Str255 value;
    // A missing parameter returns before *address is touched.
    if (!device->GetTCPProbeParam(name, value)) return FALSE;
    return CNodeAddr::IsIPAddressStr(value, address);
}

UInt16 UProbeParams::GetProbePort(CRouter* device, UInt16 defaultPort) {
    return device->GetTCPPort(defaultPort);
}
