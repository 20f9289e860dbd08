#include "CUrlAccessRouter.h"

#include <new>

#include "CInternet.h"
#include "CPktTimer.h"
#include "CTCPProbeInfo.h"
#include "CThresholdLevel.h"
#include "TCPProbeInfo.h"
#include "XApplicationFlags.h"

CRouter* CUrlAccessRouter::Alloc() {
    CUrlAccessRouter* router = new (std::nothrow) CUrlAccessRouter;
    XThrowIfNULL(router);
    return router;
}

void CUrlAccessRouter::IRouter(CNodeList* list, RProbeTypeID type) {
    CRouter::IRouter(list, type);
    if (CInternet* map = GetInternet()) map->AssignRouterThresh(this);
}

void CUrlAccessRouter::Poll() {
    CPktTimer* timer = GetTimer();
    if (timer->PollTimer() != CPktTimer::kTimerSend || timer->GetRetryCount() != 0) return;
    SendURL();
    CheckNameResolver();
}

void CUrlAccessRouter::SendURL() {
    CTCPProbeInfo* info = GetTCPProbeInfo();
    CNodeAddr* address = GetAddress();
    if (!info || !address || !address->IsIP() || !IsAddressKnown()) return;
    if (info->SendURL(address)) {
        itsStats.itsPktsSent += 1;
        if (gDebugFlags & kDebugPolling) {
            DebugMessage();
            gDebug->Printf("Send URL %u\r", UInt32(info->GetTCPPort()));
        }
    } else {
        TimerExpired();
        GetTimer()->ResetTimer();
    }
}

Boolean CUrlAccessRouter::ReceiveTCPStatus(TCPProbeInfo* record) {
    CTCPProbeInfo* info = GetTCPProbeInfo();
    if (!info || !record->params || !info->ReceiveURL(record->port, record->probeType, record->params, record->reason))
        return FALSE;
    if (record->status == TCPProbeInfo::kDown) {
        itsStats.CountLostResponse();
        TimerExpired();
        GetTimer()->ResetTimer();
        DoubleCheckNameResolver();
    } else {
        if (CThresholdLevelScript* script = dynamic_cast<CThresholdLevelScript*>(GetThresh())) {
            script->SetThreshLevel(record->status == TCPProbeInfo::kAlarm  ? kThresholdAlarm
                                   : record->status == TCPProbeInfo::kWarn ? kThresholdWarning
                                                                           : kThresholdOkay);
            script->SetThreshReason(0);
        }
        Receive(nullptr);
    }
    UpdateFakeLink();
    if (gDebugFlags & kDebugPolling) {
        static const char* const kLines[] = {"URL OK\r", "URL WARN\r", "URL ALRM\r", "URL DOWN\r"};
        DebugMessage();
        if (record->status >= 0 && record->status <= 3) gDebug->Printf(kLines[record->status]);
    }
    return TRUE;
}

void CUrlAccessRouter::GetThreshReason(unsigned char* out) {
    out[0] = 0;
    if (CTCPProbeInfo* info = GetTCPProbeInfo()) info->GetTCPReason(out);
}

void CUrlAccessRouter::PrintLongInfo(CStream* s) {
    PrintDeviceInfo(s);
    PrintOutages(s);
    PrintLastUpdated(s);
    PrintThreshReason(s);
    PrintUserComment(s);
}
