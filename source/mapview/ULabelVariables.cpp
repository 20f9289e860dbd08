/*
 * Builds the comma-ended name lists from two constant tables, which share one helper. The names
 * and their order match the filler tables in UMapLabelVariables.cpp, so a change belongs in both
 * places.
 */
#include "ULabelVariables.h"

#include "UString.h"

const char* const ULabelVariables::cDeviceVariables[kDeviceVariableCount] = {
    "NICKNAME",  "SHORTNICKNAME", "PERSISTNAME", "SYSNAME",   "SYSLOCATION", "SYSDESCR",
    "SYSCONTACT", "SHORTNAME",    "ADDRESS",     "PROBETYPE", "COMMENT",     "TCPPORT"};

const char* const ULabelVariables::cNetworkVariables[kNetworkVariableCount] = {
    "NETID", "IPNETID", "ATNETID", "PORTID", "PORTNUM", "PORTNAME", "PORTADDR", "IFNAME", "IFALIAS", "IP3RDOCTET"};

namespace {

// Starts from an empty string, so earlier contents of text are lost. The device names need 107
// characters and 12 commas, 119 in all, plus the length byte.
void List(const char* const* names, SInt16 count, unsigned char* text) {
    text[0] = 0;
    for (SInt16 i = 0; i < count; i++) {
        UString::Concatf(text, "%s,", names[i]);
    }
}

}  // namespace

void ULabelVariables::GetDeviceLabelVariables(unsigned char* text) { List(cDeviceVariables, kDeviceVariableCount, text); }

void ULabelVariables::GetNetworkLabelVariables(unsigned char* text) {
    List(cNetworkVariables, kNetworkVariableCount, text);
}
