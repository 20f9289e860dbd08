#include "UProbeParams.h"

#include <cctype>

#include "CNodeAddr.h"
#include "CRouter.h"

Boolean UProbeParams::BeginsWith(CRouter* device, const unsigned char* name, const char* prefix) {
    Str255 value;
    if (!device->GetTCPProbeParam(name, value)) return FALSE;
    SInt32 i = 0;
    for (; prefix[i] != 0; ++i) {
        if (i >= value[0]) return FALSE;
        if (std::tolower(static_cast<unsigned char>(prefix[i])) != std::tolower(value[i + 1])) return FALSE;
    }
    return TRUE;
}

Boolean UProbeParams::GetIPAddress(CRouter* device, const unsigned char* name, UInt32* address) {
    Str255 value;
    if (!device->GetTCPProbeParam(name, value)) return FALSE;
    return CNodeAddr::IsIPAddressStr(value, address);
}

UInt16 UProbeParams::GetProbePort(CRouter* device, UInt16 defaultPort) {
    return device->GetTCPProbeInfo() ? device->GetTCPPort(defaultPort) : defaultPort;
}

void UProbeParams::AddressText(UInt32 address, unsigned char* out) { CNodeAddr::IP2String(address, out); }
