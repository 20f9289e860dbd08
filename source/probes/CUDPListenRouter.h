// The UDP listener probe's device kind (probe type
// com.quillbay.udplistener): passive, it sends nothing. The device
// listens on the local UDP port of its probe port setting (0, its default
// on a device without one, never listens) through the shared UDP listener
// of that port (CNetworkServices, socket ID 6), joined to the group of the
// "Multicast IP Address" parameter when that is an address in
// 224.0.0.0/4. Every datagram that arrives there counts as a response,
// when "Verify Source Address" does not begin with F only those from the
// device's own address. The device is up while datagrams keep coming and
// goes down once more seconds than "Seconds to wait" (a positive number,
// else 10) passed since the last one (or since its statistics were reset).
// "Verify Source Address" and "Seconds to wait" are read when the listener
// starts.
//
// A change of the port or parameters (0x3012, which the device sends
// itself) moves the listener at once; the poll also checks the port. The
// poll runs at least once a second. Dispose and a change of kind leave the
// listener (and its group) first. Main thread only.
#pragma once

#include "CRouter.h"

class CUDPListenRouter : public CRouter {
public:
    enum : UInt32 { kDefaultWait = 10 };
    // The poll's largest gap: the silence is measured in whole seconds.
    enum : UInt32 { kCheckTicks = 60 };

    static CRouter* Alloc();
    void IRouter(CNodeList* list, RProbeTypeID type) override;
    void Dispose() override;
    void CancelDependencies() override;

    void Poll() override;
    UInt32 GetWakeTick(UInt32 now) const override;
    Boolean ParsePacket(CSocket* sock) override;
    // 0x3012 moves the listener; 0x7000 (info the socket) goes to Receive.
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;
    // The periodic update comes from Poll.
    void InformUpdate() override {}

    void StartUDPListen(UInt16 port);
    void StopUDPListen(UInt16 port);
    // Stops listening on the present port and starts on the probe port.
    void UpdateTCPData();

    // The group to join; 0 for a value that is no address in 224.0.0.0/4.
    UInt32 GetMulticastIPAddress();
    // A positive number, else 10.
    UInt32 GetSecondsToWait();
    Boolean GetVerifySourceAddress();

    UInt16 GetListenPort() const { return itsPort; }
    UInt32 GetListenGroup() const { return itsGroup; }
    UInt32 GetWait() const { return itsWait; }

protected:
    ~CUDPListenRouter() override = default;

private:
    UInt16 itsPort = 0;
    UInt32 itsGroup = 0;  // the group joined with the port, for leaving it
    UInt32 itsWait = kDefaultWait;
    Boolean itsVerifySource = TRUE;  // read with the wait
    UInt32 itsNextCheck = 0;
};
