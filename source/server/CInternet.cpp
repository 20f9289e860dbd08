/*
 * Ties a map to its document and gives the base answers to the dispatchers' questions; with 0 from
 * each, such a map adds nothing to AskEveryMap's total.
 */
#include "CInternet.h"

void CInternet::IInternet(RTQDoc doc) {
    INetCollaborator();
    itsDoc = doc;
}

void CInternet::SetDirtyBit() {
    if (itsDoc.Exists()) itsDoc.SetDirtyBit();
}

SInt32 CInternet::ReceivePktByAddress(CSocket*) { return 0; }
SInt32 CInternet::ReceivePktByID(CSocket*, SInt32) { return 0; }
SInt32 CInternet::ReceivePktByDiscovery(CSocket*) { return 0; }
SInt32 CInternet::ReceiveTCPStatus(CNodeAddr*, TCPProbeInfo*) { return 0; }
SInt32 CInternet::ReceiveTrap(CNodeAddr*, CSocket*) { return 0; }
SInt32 CInternet::ReceiveTrapByAddress(CNodeAddr*, CSocket*) { return 0; }
