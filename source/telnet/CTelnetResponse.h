// The plain-text reports of the telnet server: the full and error status
// reports, one device's report, a set of networks, the lists of all devices
// and all links, the down lists and the event log tail. A class of static
// functions writing to a stream; lines end in CR LF.
//
// Devices and links are those of every open map, in the order of
// gDeviceList (none while there is no list); the status line's figures are
// the list's GetStats for all maps. Every report that begins with "\r\n"
// also ends with it.
//
// Texts that come from devices, maps and clients (names, addresses, probe
// texts, interface descriptions, event lines) reach a terminal: each byte
// below 0x20 other than CR and LF, and 0x7F, is written as '?', so no such
// text can send an escape sequence to an administrator's terminal. The BEL
// after a down link's state is the report's own.
//
// Error filter: while cFilterErrors is set (one error table at a time) a
// device line is written only for a down device, a link line only for a
// down link or one with a flagged count or utilisation. Main thread only.
#pragma once

#include <vector>

#include "XTypes.h"

class CLink;
class CNetwork;
class CRouter;
class CStream;

class CTelnetResponse {
public:
    static inline Boolean cFilterErrors = FALSE;
    // The default and the meaning of LOG's count.
    static constexpr SInt32 kDefaultLogLines = 30;

    // devices NULL: every device of every open map.
    static void FullStatus(CStream* stream, const std::vector<CRouter*>* devices);
    static void ErrorStatus(CStream* stream);
    static void NodeStatus(CRouter* device, CStream* stream);
    static void NetStatus(CStream* stream, const std::vector<CNetwork*>& networks);
    static void NodeStatusList(CStream* stream);
    static void LinkStatusList(CStream* stream);
    static void DownReport(CStream* stream);
    static void LinkDownReport(CStream* stream);
    // countText: the number of lines in decimal; empty, not a number or
    // not above 0 gives 30.
    static void EventLog(CStream* stream, const unsigned char* countText);

    static void StatHeader(CStream* stream);
    static void NodeHeader(CStream* stream);
    static void LinkHeader(CStream* stream);
    static void NodeStatusAll(CStream* stream, const std::vector<CRouter*>* devices);
    static void LinkStatusAll(CStream* stream, const std::vector<CRouter*>* devices);
    static void NodeStatusErrors(CStream* stream);
    static void LinkStatusErrors(CStream* stream);
    static void NodeStatusLine(CRouter* device, CStream* stream);
    static void LinkStatusLine(CLink* link, CStream* stream);

    // Every device and every link of the open maps, in map order.
    static std::vector<CRouter*> AllDevices();
    static std::vector<CLink*> AllLinks();

    // A length-prefixed text with its control bytes replaced, in place.
    static void MakeSafe(unsigned char* text);
    // len bytes to the stream, control bytes other than CR and LF replaced.
    static void WriteSafe(CStream* stream, const void* data, SInt32 len);
};
