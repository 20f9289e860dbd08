/*
 * Polls a device by fetching a URL instead of running a script: SendURL starts the fetch and
 * counts it as a request, and ReceiveTCPStatus later turns the reported result into the device's
 * state.
 */
#include "CUrlAccessRouter.h"

#include <new>

#include "CTCPProbeInfo.h"
#include "TCPProbeInfo.h"

CRouter* CUrlAccessRouter::Alloc() {
    CUrlAccessRouter* router = new (std::nothrow) CUrlAccessRouter;
    XThrowIfNULL(router);
    return router;
}

void CUrlAccessRouter::SendURL() {
    CTCPProbeInfo* info = GetTCPProbeInfo();
    CNodeAddr* address = GetAddress();
    // Nothing is counted as a request until the device has a known IP address.
    if (!info || !address || !address->IsIP() || !IsAddressKnown()) return;
    CountRequest(info->SendURL(address), "Send URL %u\r");
}

Boolean CUrlAccessRouter::ReceiveTCPStatus(TCPProbeInfo* record) {
    CTCPProbeInfo* info = GetTCPProbeInfo();
    // Only the reason is kept: a fetch adds nothing to the list.
    if (!info || !record->params || !info->ReceiveURL(record->port, record->probeType, record->params, record->reason))
        return FALSE;
    static const char* const kLines[] = {"URL OK\r", "URL WARN\r", "URL ALRM\r", "URL DOWN\r"};
    // Reached only once ReceiveURL has accepted the record's port, type and parameters.
    TakeResult(record, [] {}, kLines);
    return TRUE;
}

void CUrlAccessRouter::PrintLongInfo(CStream* s) {
    PrintDeviceInfo(s);
    PrintOutages(s);
    PrintLastUpdated(s);
    PrintThreshReason(s);
    PrintUserComment(s);
}
