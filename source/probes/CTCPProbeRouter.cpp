/*
 * Drives polling for devices tested by TCP scripts. Poll leads to SendTCP, which passes the test
 * on and lets CountRequest book it as sent or lost. A result comes back later through
 * ReceiveTCPStatus, which first has the probe record accept it; TakeResult then turns its status
 * into a lost response or a threshold level with timing figures. The probe record, the statistics
 * and the poll timer are the state both halves share.
 */
#include "CTCPProbeRouter.h"

#include <new>

#include "CInternet.h"
#include "CPktTimer.h"
#include "CTCPProbeInfo.h"
#include "CThresholdLevel.h"
#include "TCPProbeInfo.h"
#include "UString.h"
#include "XApplicationFlags.h"

namespace {

// A script value read as an unsigned decimal number (0 when absent).
UInt32 ValueOf(CTCPProbeInfo* info, const unsigned char* name, Boolean* found = nullptr) {
    // Byte 0 of the string is its length, so digits start at index 1. Reading stops at the first
    // other character: "250ms" gives 250, and an empty or non-numeric value gives 0.
    Str255 value;
    Boolean has = info->GetTCPParam(name, value);
    if (found) *found = has;
    UInt32 n = 0;
    for (SInt32 i = 1; i <= value[0] && value[i] >= '0' && value[i] <= '9'; ++i) n = n * 10 + UInt32(value[i] - '0');
    return n;
}

}  // namespace

CRouter* CTCPProbeRouter::Alloc() {
    CTCPProbeRouter* router = new (std::nothrow) CTCPProbeRouter;
    XThrowIfNULL(router);
    return router;
}

void CTCPProbeRouter::IRouter(CNodeList* list, RProbeTypeID type) {
    CRouter::IRouter(list, type);
    if (CInternet* map = GetInternet()) map->AssignRouterThresh(this);
}

void CTCPProbeRouter::Poll() {
    CPktTimer* timer = GetTimer();
    // Only the first request of a cycle goes out: the result comes from
    // the server alone, never from the timer.
    if (timer->PollTimer() != CPktTimer::kTimerSend || timer->GetRetryCount() != 0) return;
    SendTCP();
    CheckNameResolver();
}

void CTCPProbeRouter::SendTCP() {
    CTCPProbeInfo* info = GetTCPProbeInfo();
    CNodeAddr* address = GetAddress();
    if (!info || !address || !address->IsIP() || !IsAddressKnown()) return;
    Str255 name;
    GetDNSNBPName(name);
    CountRequest(info->SendTCP(address, name), "Send TCP %u\r");
}

void CTCPProbeRouter::CountRequest(Boolean accepted, const char* line) {
    if (accepted) {
        itsStats.itsPktsSent += 1;
        if (gDebugFlags & kDebugPolling) {
            DebugMessage();
            CTCPProbeInfo* info = GetTCPProbeInfo();
            gDebug->Printf(line, UInt32(info ? info->GetTCPPort() : 0));
        }
    } else {
        TimerExpired();
        GetTimer()->ResetTimer();
    }
}

Boolean CTCPProbeRouter::ReceiveTCPStatus(TCPProbeInfo* record) {
    CTCPProbeInfo* info = GetTCPProbeInfo();
    // Nothing about the device has changed yet at this point, so a result that the record rejects
    // leaves statistics, threshold and timer alone.
    if (!info || !record->params || !info->ReceiveTCP(record->port, record->probeType, record->params, record->reason))
        return FALSE;
    static const char* const kLines[] = {"TCP OK, port %u\r", "TCP WARN, port %u\r", "TCP ALRM, port %u\r",
                                         "TCP DOWN, port %u\r"};
    TakeResult(record, [&] {
        UpdateRoundTripTime(ValueOf(info, "_connect"_p) + ValueOf(info, "_active"_p));
        Boolean hasUptime = FALSE;
        UInt32 uptime = ValueOf(info, "_uptime"_p, &hasUptime);
        // Converts seconds to hundredths of a second: a stored 90 is passed on as 9000. The
        // separate flag keeps a missing up-time from being checked as 0.
        if (hasUptime) ValidateSysUpTime(uptime * 100);
    }, kLines);
    return TRUE;
}

void CTCPProbeRouter::TakeResult(const TCPProbeInfo* record, const std::function<void()>& answered,
                                 const char* const lines[4]) {
    if (record->status == TCPProbeInfo::kDown) {
        itsStats.CountLostResponse();
        TimerExpired();
        GetTimer()->ResetTimer();
        DoubleCheckNameResolver();
    } else {
        // With another kind of threshold the cast yields null; the level is then left alone, but
        // the poll still counts as answered.
        if (CThresholdLevelScript* script = dynamic_cast<CThresholdLevelScript*>(GetThresh())) {
            script->SetThreshLevel(record->status == TCPProbeInfo::kAlarm  ? kThresholdAlarm
                                   : record->status == TCPProbeInfo::kWarn ? kThresholdWarning
                                                                           : kThresholdOkay);
            script->SetThreshReason(0);
        }
        answered();
        Receive(nullptr);
    }
    UpdateFakeLink();
    if (gDebugFlags & kDebugPolling) {
        DebugMessage();
        // The status indexes a table of four lines, so a value outside 0 to 3 must not reach it.
        if (record->status >= 0 && record->status <= 3) gDebug->Printf(lines[record->status], UInt32(record->port));
    }
}

void CTCPProbeRouter::GetThreshReason(unsigned char* out) {
    out[0] = 0;
    if (CTCPProbeInfo* info = FindTCPProbeInfo()) info->GetTCPReason(out);
}
