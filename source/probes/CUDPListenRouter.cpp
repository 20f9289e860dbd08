/*
 * Judges a device by the UDP datagrams that reach a local port. UpdateTCPData, run on a parameter
 * change or when Poll finds another probe port, leaves the old port and joins the new one.
 * Arriving sockets come in through ProviderChanged, while Poll measures the silence since the last
 * change in the statistics. itsPort and itsGroup together name the present registration, so both
 * must keep their old values until StopUDPListen has run.
 */
#include "CUDPListenRouter.h"

#include <cctype>
#include <new>

#include "CNetworkServices.h"
#include "CNodeAddr.h"
#include "CPktTimer.h"
#include "CSocket.h"
#include "RTimeTicks.h"
#include "UProbeParams.h"
#include "XPlatform.h"

CRouter* CUDPListenRouter::Alloc() {
    CUDPListenRouter* router = new (std::nothrow) CUDPListenRouter;
    XThrowIfNULL(router);
    return router;
}

void CUDPListenRouter::IRouter(CNodeList* list, RProbeTypeID type) {
    CRouter::IRouter(list, type);
    // Port 0 means no listener; the first Poll sees a probe port that differs from it and starts
    // one.
    itsPort = 0;
    itsGroup = 0;
    itsWait = kDefaultWait;
    itsVerifySource = TRUE;
    itsNextCheck = XTickCount();
}

void CUDPListenRouter::Dispose() {
    StopUDPListen(itsPort);
    CRouter::Dispose();
}

void CUDPListenRouter::CancelDependencies() {
    StopUDPListen(itsPort);
    // With the port cleared, the StopUDPListen in a later Dispose does nothing.
    itsPort = 0;
    CancelAllProviders();
}

// ---------------------------------------------------------------------------
// Parameters

UInt32 CUDPListenRouter::GetMulticastIPAddress() {
    UInt32 group = 0;
    if (!UProbeParams::GetIPAddress(this, "Multicast IP Address"_p, &group)) return 0;
    return CNodeAddr::MulticastIPAddress(group) ? group : 0;
}

UInt32 CUDPListenRouter::GetSecondsToWait() {
    Str255 value;
    if (!GetTCPProbeParam("Seconds to wait"_p, value) || value[0] == 0) return kDefaultWait;
    UInt32 seconds = 0;
    for (SInt32 i = 1; i <= value[0]; ++i) {
        if (!std::isdigit(value[i])) return kDefaultWait;
        // A day is more than any silence worth watching for; beyond it the
        // count would only overflow.
        if (seconds > 86400) return kDefaultWait;
        // The test above runs before the digit is added, so 864009 is the largest result, far
        // inside 32 bits; "864010" gives the default because 86401 is already too large at its
        // last digit.
        seconds = seconds * 10 + UInt32(value[i] - '0');
    }
    return seconds > 0 ? seconds : kDefaultWait;
}

Boolean CUDPListenRouter::GetVerifySourceAddress() {
    return !UProbeParams::BeginsWith(this, "Verify Source Address[True,False]"_p, "F"_p);
}

// ---------------------------------------------------------------------------
// The listener

void CUDPListenRouter::StartUDPListen(UInt16 port) {
    if (port == 0) return;
    itsWait = GetSecondsToWait();
    itsVerifySource = GetVerifySourceAddress();
    // Kept for StopUDPListen: the parameter may name another group by then, and the cancel must
    // match the registration.
    itsGroup = GetMulticastIPAddress();
    CNetworkServices::DependsOnIP_UDP_Custom(this, itsGroup, port, CNetworkServices::kUDPCustomSocketID);
}

void CUDPListenRouter::StopUDPListen(UInt16 port) {
    if (port == 0) return;
    CNetworkServices::CancelIP_UDP_Custom(this, itsGroup, port);
    itsGroup = 0;
}

void CUDPListenRouter::UpdateTCPData() {
    StopUDPListen(itsPort);
    itsPort = UProbeParams::GetProbePort(this, 0);
    StartUDPListen(itsPort);
}

void CUDPListenRouter::ProviderChanged(CCollaborator*, SInt32 reason, void* info) {
    if (reason == kRouterTCPParamsChanged)
        UpdateTCPData();
    else if (reason == CSocket::kSocketDataReceived && info != nullptr)
        Receive(static_cast<CSocket*>(info));
}

// ---------------------------------------------------------------------------
// Polling

void CUDPListenRouter::Poll() {
    itsNextCheck = XTickCount() + kCheckTicks;
    // Comes before the status test so that a device that is down still follows a port change.
    if (UProbeParams::GetProbePort(this, 0) != itsPort) UpdateTCPData();
    if (GetStatus() == kNodeDown) return;
    UInt32 now = XDateTime(XDateTime::kNow).GetSeconds();
    UInt32 last = GetStats().itsTimeLastChanged.GetSeconds();
    // With a wait of 10 and a last change at second 100, second 110 still passes and 111 expires.
    if (now - last > itsWait) {
        TimerExpired();
        GetTimer()->ResetTimer();
        DoubleCheckNameResolver();
        return;
    }
    if (GetTimer()->PollTimer() == CPktTimer::kTimerSend) {
        CRouter::InformUpdate();
        // Nothing was sent: no reply is awaited, the timer waits for its
        // next interval.
        GetTimer()->ResetTimer();
    }
}

UInt32 CUDPListenRouter::GetWakeTick(UInt32 now) const {
    UInt32 timer = CRouter::GetWakeTick(now);
    // The tick after the check's deadline: the deadline itself is not yet
    // past.
    UInt32 check = itsNextCheck + 1;
    // The signed difference keeps the order right when the tick count wraps: check 5 against timer
    // 0xFFFFFFF0 gives 21, so the earlier timer wins.
    return SInt32(check - timer) < 0 ? check : timer;
}

Boolean CUDPListenRouter::ParsePacket(CSocket* sock) {
    XAssertText(sock, "sock");
    if (sock->IsUnreachable()) return FALSE;
    if (itsPort == 0 || sock->GetSocketPortNum() != itsPort) return FALSE;
    if (!itsVerifySource) return TRUE;
    CNodeAddr* addr = GetAddress();
    return addr->IsIP() && addr->GetAddress() == sock->GetSource();
}
