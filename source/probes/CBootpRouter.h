// The DHCP/BOOTP probe's device kind (probe type com.quillbay.dhcp): the
// device's address is the DHCP server under test. Every request is a
// 548-byte BOOTP request with DHCP options, sent from the UDP listener on
// local port 68 (CNetworkServices' socket ID 6, opened through the
// privileged helper) to the "BOOTP Relay Address" parameter when it is a
// numeric address (by default 255.255.255.255, a broadcast), otherwise
// straight to the device, at its probe port (67 when it has none).
//
// The request is a DHCPINFORM carrying this computer's address as ciaddr
// ("DHCP Message Type" beginning with DHCP-INFORM, the default), else a
// DHCPDISCOVER with ciaddr 0. Our address and hardware address are those
// of the interface on the route toward the server; a "Hardware Address"
// of twelve hexadecimal digits replaces the latter. A device with the
// "DHCP Client ID" parameter sends it as option 61 (type byte 0 and at
// most 254 bytes of the value, so its length byte n + 1 fits).
//
// The listener is held from the start of a poll cycle to its end: the
// device becomes its dependent, takes every datagram it receives and keeps
// those answering its transaction ID (the low 32 bits of the packet
// history's identifier). A reply from another server is remembered under
// "DHCP replies from" and not accepted. Outcomes, prepared in the map's
// script threshold for the update that follows the accepted reply:
//   okay        the options match the "DHCP Subnet Mask" and "DHCP Router
//               Address" parameters that are numeric addresses;
//   alarm 1     the subnet mask differs;
//   alarm 2     none of the routers is the expected one (tested last);
//   alarm 3     the reply has the cookie but no options;
//   alarm 4     the reply has no DHCP cookie (a BOOTP-only server).
// Replies shorter than the BOOTP header (236 bytes) are ignored; the
// options are read only inside the datagram. Main thread only.
#pragma once

#include "CFakeRouter.h"
#include "RPacketHistory.h"

class CBootpRouter : public CFakeRouter {
public:
    enum : UInt16 { kDefaultPort = 67, kClientPort = 68 };
    enum : SInt32 { kRequestSize = 548, kHeaderSize = 236, kCookieSize = 4, kMaxAddrs = 5, kMaxClientID = 254 };
    enum : SInt16 { kReasonMask = 1, kReasonRouter = 2, kReasonNoOptions = 3, kReasonNoCookie = 4 };

    static CRouter* Alloc();
    void Dispose() override;

    void PollCycleStarted() override;
    void Send(SInt16 retry, SInt16 maxReqs) override;
    // The device base's poll; then the listener goes whenever no cycle
    // runs (never inside the listener's own broadcast).
    void Poll() override;
    // Soon after a cycle ended, to let the listener go.
    UInt32 GetWakeTick(UInt32 now) const override;
    Boolean ParsePacket(CSocket* sock) override;
    // A datagram of the listener (0x7000, info the socket) goes to Receive;
    // other changes are ignored.
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;
    void CancelDependencies() override;

    void OpenBootpPort();
    void CloseBootpPort();
    Boolean IsListenerOpen() const { return itsListenerOpen; }

    void GetThreshReason(unsigned char* out) override;
    // Device information, DHCP information, outages, last update, reason
    // and comment.
    void PrintLongInfo(CStream* s) override;
    void PrintDHCPInfo(CStream* s);

    // Parameter readers; each answers false (and 0) without a numeric
    // value.
    Boolean GetRelayAddressParam(UInt32* address);
    Boolean GetSubnetMaskParam(UInt32* mask);
    Boolean GetRouterAddressParam(UInt32* router);
    // Exactly twelve hexadecimal digits once blanks are left out.
    Boolean GetHardwareAddressParam(UInt8* hardware);
    // True when the device has the parameter, even empty; the value cut to
    // 254 bytes.
    Boolean GetClientIDParam(unsigned char* value);
    // "DHCP Message Type" begins with DHCP-INFORM (letters in any case):
    // the request is a DHCPINFORM; false (and a debug line) without it.
    Boolean GetInformParam();
    UInt16 GetProbePort();
    // A new non-zero address into the first free of the five slots, once.
    void AppendServerAddr(UInt32 address);

    const RPacketHistory& GetPacketHistory() const { return itsHistory; }
    UInt32 GetOfferedAddr() const { return itsOfferedAddr; }
    UInt32 GetSubnetMask() const { return itsSubnetMask; }
    UInt32 GetRouter(SInt32 i) const { return itsRouters[i]; }
    UInt32 GetDNSServer(SInt32 i) const { return itsDNSServers[i]; }
    UInt32 GetOtherServer(SInt32 i) const { return itsOtherServers[i]; }
    const UInt8* GetHardwareAddress() const { return itsHardware; }
    Boolean GetSendFailed() const { return itsSendFailed; }

protected:
    ~CBootpRouter() override = default;

private:
    void BuildRequest(unsigned char* request);

    RPacketHistory itsHistory;
    Boolean itsListenerOpen = FALSE;
    Boolean itsSendFailed = FALSE;
    UInt32 itsOfferedAddr = 0;
    UInt32 itsSubnetMask = 0;
    UInt32 itsRouters[kMaxAddrs] = {};
    UInt32 itsDNSServers[kMaxAddrs] = {};
    UInt32 itsOtherServers[kMaxAddrs] = {};
    UInt8 itsHardware[6] = {};
};
