// The DHCP/BOOTP probe: the request, the listener on port 68 and the
// judgement of a reply.
#include "CBootpRouter.h"

#include <cstring>
#include <new>

#include "CNetworkServices.h"
#include "CNodeAddr.h"
#include "CPktTimer.h"
#include "CSocket.h"
#include "CStream.h"
#include "MacRomanLiteral.h"
#include "UProbeParams.h"
#include "UString.h"
#include "XApplicationFlags.h"
#include "XByteOrder.h"
#include "XPlatform.h"
#include "XSocketInterfaces.h"

namespace {

// BuildRequest writes these bytes after the fixed header, and ParsePacket looks for them at the
// same place before it reads any option.
const UInt8 kCookie[4] = {99, 130, 83, 99};
constexpr const unsigned char* kMessageTypeParam = "DHCP Message Type[DHCP-INFORM,DHCP-DISCOVER]"_p;

enum : UInt8 {
    kBootRequest = 1,
    kBootReply = 2,
    kOptionPad = 0,
    kOptionMask = 1,
    kOptionRouters = 3,
    kOptionDNS = 6,
    kOptionMessageType = 53,
    kOptionServerID = 54,
    kOptionClientID = 61,
    kOptionEnd = 255,
    kDHCPDiscover = 1,
    kDHCPInform = 8
};

// Up to five of the addresses of an option whose length is a multiple of 4.
void TakeAddresses(const unsigned char* value, SInt32 len, UInt32* slots) {
    // Unused slots must be 0, since PrintAddressList and AppendServerAddr take 0 as an empty slot.
    for (SInt32 i = 0; i < CBootpRouter::kMaxAddrs; ++i) slots[i] = 0;
    // A length of 8 fills slots 0 and 1; a length of 24 stops after five addresses, leaving the
    // last 4 bytes unread.
    for (SInt32 i = 0; i < CBootpRouter::kMaxAddrs && 4 * (i + 1) <= len; ++i) slots[i] = GetBE32(value + 4 * i);
}

// The first address found goes out with the label in the format given, later ones under it on
// indented lines. A list of zeros prints nothing, not even the label.
void PrintAddressList(CStream* s, const char* first, const UInt32* addrs) {
    Str255 text;
    Boolean any = FALSE;
    for (SInt32 i = 0; i < CBootpRouter::kMaxAddrs; ++i) {
        if (addrs[i] == 0) continue;
        CNodeAddr::IP2String(addrs[i], text);
        if (!any)
            s->Printf(first, text);
        else
            s->Printf("                      %#s\r", text);
        any = TRUE;
    }
}

void DebugDump(UInt32 source, const unsigned char* bytes, SInt32 len) {
    gDebug->Printf("Received DHCP/Bootp reply from %lx:\r", source);
    static const char kHex[] = "0123456789abcdef";
    // Sixteen bytes at three characters each make 48, plus the carriage return and the terminating
    // zero.
    char line[3 * 16 + 2];
    for (SInt32 at = 0; at < len; at += 16) {
        SInt32 n = 0;
        for (SInt32 i = at; i < len && i < at + 16; ++i) {
            line[n++] = kHex[bytes[i] >> 4];
            line[n++] = kHex[bytes[i] & 15];
            line[n++] = ' ';
        }
        line[n++] = '\r';
        line[n] = 0;
        gDebug->Printf("%s", line);
    }
    gDebug->Printf("\r");
}

}  // namespace

CRouter* CBootpRouter::Alloc() {
    CBootpRouter* router = new (std::nothrow) CBootpRouter;
    XThrowIfNULL(router);
    router->itsHistory.ClearAll();
    return router;
}

void CBootpRouter::Dispose() {
    // The listener was registered with this object as its receiver, so it is withdrawn before the
    // base class disposes of the device.
    CloseBootpPort();
    CFakeRouter::Dispose();
}

void CBootpRouter::CancelDependencies() { CloseBootpPort(); }

// ---------------------------------------------------------------------------
// The listener on port 68

void CBootpRouter::OpenBootpPort() {
    // PollCycleStarted and each Send both call this; the flag keeps it to one registration for
    // each opening.
    if (itsListenerOpen) return;
    CNetworkServices::DependsOnIP_UDP_Custom(this, 0, kClientPort, CNetworkServices::kUDPCustomSocketID);
    itsListenerOpen = TRUE;
}

void CBootpRouter::CloseBootpPort() {
    if (!itsListenerOpen) return;
    // Cleared before the cancel, so that a nested call from within it would return at once.
    itsListenerOpen = FALSE;
    CNetworkServices::CancelIP_UDP_Custom(this, 0, kClientPort);
}

void CBootpRouter::PollCycleStarted() {
    CFakeRouter::PollCycleStarted();
    OpenBootpPort();
}

void CBootpRouter::Poll() {
    CFakeRouter::Poll();
    // Once the cycle is over, answered or not, port 68 is given up until the next one starts.
    if (!IsPollingNow()) CloseBootpPort();
}

UInt32 CBootpRouter::GetWakeTick(UInt32 now) const {
    SInt16 state = GetTimer()->GetCurrentState();
    Boolean polling = state == CPktTimer::POLL_STATE || state == CPktTimer::POLL_NOW_STATE;
    // A listener left open after its cycle asks for an immediate turn, because it is Poll that
    // closes it; the base class's wake time could keep the port held until then.
    if (itsListenerOpen && !polling) return now;
    return CFakeRouter::GetWakeTick(now);
}

void CBootpRouter::ProviderChanged(CCollaborator*, SInt32 reason, void* info) {
    // Datagrams from the custom listener arrive here as notifications with the socket as info, and
    // go on to the device's usual Receive.
    if (reason == CSocket::kSocketDataReceived && info != nullptr) Receive(static_cast<CSocket*>(info));
}

// ---------------------------------------------------------------------------
// Parameters

UInt16 CBootpRouter::GetProbePort() { return UProbeParams::GetProbePort(this, kDefaultPort); }

Boolean CBootpRouter::GetRelayAddressParam(UInt32* address) {
    *address = 0;
    return UProbeParams::GetIPAddress(this, "BOOTP Relay Address"_p, address);
}

Boolean CBootpRouter::GetSubnetMaskParam(UInt32* mask) {
    *mask = 0;
    return UProbeParams::GetIPAddress(this, "DHCP Subnet Mask"_p, mask);
}

Boolean CBootpRouter::GetRouterAddressParam(UInt32* router) {
    *router = 0;
    return UProbeParams::GetIPAddress(this, "DHCP Router Address"_p, router);
}

Boolean CBootpRouter::GetHardwareAddressParam(UInt8* hardware) {
    Str255 value;
    if (!GetTCPProbeParam("Hardware Address"_p, value)) return FALSE;
    Boolean bad = FALSE;
    // Exactly 12 hex digits are needed, six bytes' worth. The hardware buffer is written only
    // after this test, so on FALSE the caller's bytes are untouched and it can fall back on the
    // route's address.
    if (UString::CountHexDigits(value + 1, value[0], &bad) != 12 || bad) return FALSE;
    SInt32 count = 6;
    UString::HexToPtr(value + 1, value[0], hardware, &count);
    return TRUE;
}

Boolean CBootpRouter::GetClientIDParam(unsigned char* value) {
    if (!GetTCPProbeParam("DHCP Client ID"_p, value)) return FALSE;
    // The option's length byte counts the type byte too.
    if (value[0] > kMaxClientID) value[0] = kMaxClientID;
    return TRUE;
}

Boolean CBootpRouter::GetInformParam() {
    Str255 value;
    if (!GetTCPProbeParam(kMessageTypeParam, value)) {
        gDebug->Printf("Can't find parameter: %#s\r", kMessageTypeParam);
        return FALSE;
    }
    // A missing parameter or any other text gives FALSE, which leads to a DHCPDISCOVER.
    return UString::HasPrefixCaseInsens(value, "DHCP-INFORM"_p);
}

// Slots fill from the front, so the first 0 marks the end of the list. An address already listed
// is not added again, and once all slots are taken further ones are dropped.
void CBootpRouter::AppendServerAddr(UInt32 address) {
    if (address == 0) return;
    for (UInt32& slot : itsOtherServers) {
        if (slot == address) return;
        if (slot == 0) {
            slot = address;
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// The request

void CBootpRouter::BuildRequest(unsigned char* request) {
    // Fields not set below go out as 0, and so does the space after the end option.
    std::memset(request, 0, kRequestSize);
    request[0] = kBootRequest;
    request[1] = 1;  // Ethernet
    request[2] = 6;
    // The identifier must have been issued before this call; ParsePacket compares the same four
    // bytes of the reply with it.
    PutBE32(request + 4, itsHistory.GetCurrentID());
    // One look at the route toward the server gives our address for a
    // DHCPINFORM and the hardware address when the parameter has none.
    UInt32 server = GetAddress()->GetAddress();
    Boolean inform = GetInformParam();
    UInt32 client = 0, local = 0;
    UInt8 routeHardware[6];
    if (inform) XSocketInterfaces::GetRouteToward(server, &client, routeHardware);
    // The client address field: our own address for a DHCPINFORM, 0 for a DHCPDISCOVER.
    PutBE32(request + 12, client);
    // The parameter wins over the route. The bytes are kept in the object because PrintDHCPInfo
    // shows them when the device is down.
    if (!GetHardwareAddressParam(itsHardware)) {
        if (inform)
            std::memcpy(itsHardware, routeHardware, 6);
        else
            XSocketInterfaces::GetRouteToward(server, &local, itsHardware);
    }
    std::memcpy(request + 28, itsHardware, 6);
    std::memcpy(request + kHeaderSize, kCookie, kCookieSize);
    SInt32 at = kHeaderSize + kCookieSize;
    request[at++] = kOptionMessageType;
    request[at++] = 1;
    // The address decides, not the parameter: when DHCP-INFORM is asked for but no local address
    // was found, client is still 0 and a DHCPDISCOVER goes out.
    request[at++] = client != 0 ? kDHCPInform : kDHCPDiscover;
    Str255 clientID;
    if (GetClientIDParam(clientID)) {
        request[at++] = kOptionClientID;
        // The length covers the type byte 0 and the text: an ID of "abc" gives length 4, then 0,
        // then the three characters.
        request[at++] = UInt8(clientID[0] + 1);
        request[at++] = 0;
        std::memcpy(request + at, clientID + 1, clientID[0]);
        at += clientID[0];
    }
    // At most 240 + 3 + 2 + 255 + 1 bytes: inside the 548.
    request[at] = kOptionEnd;
}

void CBootpRouter::Send(SInt16 retry, SInt16) {
    CNodeAddr* addr = GetAddress();
    XAssertText(addr, "nodeAddr");
    // The listener has to be there before the request leaves, or a quick reply would find nobody
    // on port 68.
    OpenBootpPort();
    // Must precede BuildRequest, which copies the current identifier into the packet.
    itsHistory.IssueIdentifier(retry);
    unsigned char request[kRequestSize];
    BuildRequest(request);
    UInt32 to = 0;
    // A relay only changes where the request goes; ParsePacket still wants the reply to name the
    // device's own address as server.
    if (!GetRelayAddressParam(&to)) to = addr->GetAddress();
    // The list of other servers covers only replies since the latest request, re-sends included.
    for (UInt32& slot : itsOtherServers) slot = 0;
    if (gDebugFlags & kDebugPolling) {
        DebugMessage();
        gDebug->Printf("Send DHCP request %lx\r", itsHistory.GetCurrentID());
    }
    // The result is remembered so that PrintDHCPInfo can tell a request that never left from one
    // nobody answered.
    itsSendFailed = !CNetworkServices::SendIP_UDP_Custom(kClientPort, to, request, kRequestSize, GetProbePort());
}

// ---------------------------------------------------------------------------
// The reply

Boolean CBootpRouter::ParsePacket(CSocket* sock) {
    XAssertText(sock, "sock");
    if (sock->IsUnreachable()) return FALSE;
    const unsigned char* reply = sock->GetPkt();
    SInt32 len = sock->GetLength();
    if (gDebugFlags & kDebugPolling) DebugDump(sock->GetSource(), reply, len);
    // Guarantees that the fixed fields read below, at offsets 4, 16 and 20, lie within the
    // datagram.
    if (len < kHeaderSize) return FALSE;
    if (reply[0] != kBootReply || sock->GetType() != GetProbePort()) return FALSE;
    UInt32 xid = GetBE32(reply + 4);
    // Port 68 also receives replies meant for other clients; the identifier picks out those to our
    // own request.
    if (!itsHistory.IsCurrent(xid)) {
        gDebug->Printf("CBootpRouter::ParsePacket - invalid packet id\r");
        return FALSE;
    }

    Boolean cookie = len - kHeaderSize > 3 && std::memcmp(reply + kHeaderSize, kCookie, kCookieSize) == 0;
    // Options are gathered in locals, so a reply refused further down leaves the values of the
    // last accepted one in place.
    UInt32 mask = 0, serverID = 0;
    UInt32 routers[kMaxAddrs] = {}, dns[kMaxAddrs] = {};
    SInt32 options = 0;
    if (cookie && len - kHeaderSize > 4) {
        // Each option is a code, a length and its value; one that runs past
        // the datagram is counted but not used.
        for (SInt32 at = kHeaderSize + kCookieSize; at < len;) {
            UInt8 code = reply[at];
            if (code == kOptionPad || code == kOptionEnd) break;
            // A code in the last byte has no length byte to read.
            if (at + 1 >= len) break;
            SInt32 optLen = reply[at + 1];
            const unsigned char* value = reply + at + 2;
            ++options;
            if (optLen != 0 && at + 2 + optLen <= len) {
                if (code == kOptionMask && optLen == 4)
                    mask = GetBE32(value);
                else if (code == kOptionRouters && optLen % 4 == 0)
                    TakeAddresses(value, optLen, routers);
                else if (code == kOptionDNS && optLen % 4 == 0)
                    TakeAddresses(value, optLen, dns);
                else if (code == kOptionServerID && optLen == 4)
                    serverID = GetBE32(value);
            }
            // A mask option at 240 has length 4, so the next code is at 246. Even a length of 0
            // moves on by 2, so the loop must end.
            at += 2 + optLen;
        }
    }

    // The server is known by the address in the header or, when that is 0, by the server
    // identifier option, not by the datagram's source.
    UInt32 server = GetBE32(reply + 20);
    if (server == 0) server = serverID;
    // Another server's answer is noted for the printout but does not answer this device's poll.
    if (server != GetAddress()->GetAddress()) {
        AppendServerAddr(server);
        return FALSE;
    }

    // Only a reply from the device itself is timed.
    TakeRoundTrip(&itsHistory, itsHistory.GetTimestamp(xid), sock);

    // Without the cookie there are no options to judge. The reply still counts as an answer, with
    // an alarm, and the stored addresses stay as they were.
    if (!cookie) {
        PrepareTCPThreshold(kThresholdAlarm, kReasonNoCookie);
        return TRUE;
    }
    itsOfferedAddr = GetBE32(reply + 16);
    itsSubnetMask = mask;
    std::memcpy(itsRouters, routers, sizeof itsRouters);
    std::memcpy(itsDNSServers, dns, sizeof itsDNSServers);
    // The checks run in order and each failure overwrites the reason before it: a reply that fails
    // all three reports the router. A parameter that is not set skips its check.
    ThresholdLevel level = kThresholdOkay;
    SInt16 reason = 0;
    if (options == 0) {
        level = kThresholdAlarm;
        reason = kReasonNoOptions;
    }
    UInt32 expected = 0;
    // A reply without a mask option has mask 0, which differs from any real mask expected.
    if (GetSubnetMaskParam(&expected) && expected != mask) {
        level = kThresholdAlarm;
        reason = kReasonMask;
    }
    if (GetRouterAddressParam(&expected)) {
        Boolean found = FALSE;
        // One match among the up to five routers kept is enough.
        for (UInt32 r : routers) found = found || r == expected;
        if (!found) {
            level = kThresholdAlarm;
            reason = kReasonRouter;
        }
    }
    PrepareTCPThreshold(level, reason);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Texts

void CBootpRouter::GetThreshReason(unsigned char* out) {
    // Stays empty for any reason code not listed below. The expected value is read again from the
    // parameter, so the text shows its present setting, not the one the reply was judged by.
    out[0] = 0;
    Str255 text;
    switch (GetThreshReasonCode()) {
        case kReasonMask:
            GetTCPProbeParam("DHCP Subnet Mask"_p, text);
            UString::Printf(out, "[DHCP] Subnet mask doesn't match %#s.", text);
            break;
        case kReasonRouter:
            GetTCPProbeParam("DHCP Router Address"_p, text);
            UString::Printf(out, "[DHCP] Router address(es) don't match %#s.", text);
            break;
        case kReasonNoOptions:
            UString::Printf(out, "[DHCP] No DHCP options in DHCP response.");
            break;
        case kReasonNoCookie:
            UString::Printf(out, "[DHCP] Not a DHCP response (No Magic Cookie).");
            break;
        default:
            break;
    }
}

void CBootpRouter::PrintDHCPInfo(CStream* s) {
    Str255 text;
    s->Printf("≤B5≥DHCP Information≤0P≥\r"_mr);
    // Unless the device is down, this prints the values of the last accepted reply that had the
    // cookie, leaving out those that are 0.
    if (GetStatus() != kNodeDown) {
        if (itsOfferedAddr != 0) {
            CNodeAddr::IP2String(itsOfferedAddr, text);
            s->Printf("  ≤4≥IP Address:≤0≥         %#s\r"_mr, text);
        }
        if (itsSubnetMask != 0) {
            CNodeAddr::IP2String(itsSubnetMask, text);
            s->Printf("  ≤4≥Subnet Mask:≤0≥        %#s\r"_mr, text);
        }
        PrintAddressList(s, "  ≤4≥Router Address(es):≤0≥ %#s\r"_mr, itsRouters);
        PrintAddressList(s, "  ≤4≥DNS Address(es):≤0≥    %#s\r"_mr, itsDNSServers);
    } else {
        GetAddressStr(text);
        if (itsSendFailed)
            s->Printf("  ≤1≥Unable to send DHCP request to %#s≤0≥\r"_mr, text);
        else
            s->Printf("  ≤1≥No DHCP response from %#s≤0≥\r"_mr, text);
        // Six bytes as two digits each with five separators make 17 characters, plus the
        // terminating zero.
        char mac[18];
        SInt32 macLen = 0;
        UString::PtrToHex(itsHardware, 6, mac, &macLen);
        // Puts colons at positions 2, 5, 8, 11 and 14, between the pairs of digits.
        for (SInt32 i = 2; i < macLen; i += 3) mac[i] = ':';
        mac[macLen] = 0;
        s->Printf("  ≤1≥MAC Address used: %s≤0≥\r"_mr, mac);
    }
    // Printed whether the device is up or down: when it is silent, this shows which other servers
    // did answer.
    PrintAddressList(s, "  ≤4≥DHCP replies from:≤0≥  %#s\r"_mr, itsOtherServers);
}

void CBootpRouter::PrintLongInfo(CStream* s) {
    PrintDeviceInfo(s);
    PrintDHCPInfo(s);
    PrintOutages(s);
    PrintLastUpdated(s);
    PrintThreshReason(s);
    PrintUserComment(s);
}
