// The variables of device and network labels: a label's format string is
// filled through one of these tables (FormFill), with the device or network
// as the fill context, whenever the vertex is told that its label format or
// its object's texts changed.
//
// Device labels (the context is a CRouter): NICKNAME, SHORTNICKNAME,
// PERSISTNAME, SYSNAME, SYSLOCATION, SYSDESCR, SYSCONTACT, SHORTNAME,
// ADDRESS, PROBETYPE, COMMENT, TCPPORT.
//
// Network labels (the context is a CNetwork), lists one item a line:
// NETID, IPNETID, ATNETID and IP3RDOCTET put carriage returns between their
// items; PORTID and PORTNUM after each item except the one of the network's
// last link (a skipped last link leaves the line ended); PORTNAME,
// PORTADDR, IFNAME and IFALIAS after every item.
//
// Names are matched ignoring case; a name no row takes fills as
// "(NOT_FOUND: name)".
#pragma once

#include <string>

#include "FormFill.h"

class CRouter;

namespace UMapLabelVariables {

enum : SInt16 { kDeviceVariableCount = 12, kNetworkVariableCount = 10 };

extern const FormFillEntry kDeviceVariables[kDeviceVariableCount];
extern const FormFillEntry kNetworkVariables[kNetworkVariableCount];

// Appends everything the device variables read from the device (its
// names, system texts, address, probe kind, comment and TCP port), each
// item with its length: two devices, or one device at two moments, that
// append the same bytes fill every device label alike.
void AppendDeviceInputs(CRouter* device, std::string* out);

// Every variable name of the table in its order, each followed by "," (the
// last one too), as a length-prefixed string; what the label editors offer.
void GetDeviceLabelVariables(unsigned char* out);
void GetNetworkLabelVariables(unsigned char* out);

}  // namespace UMapLabelVariables
