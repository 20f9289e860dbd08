// Whether a received datagram is SNMP: the socket form of the test, here
// with the sockets, above the SNMP library.
#include "CSocket.h"
#include "UMIB.h"

Boolean UMIB::IsSNMPType(CSocket* socket) {
    if (socket == nullptr) return FALSE;
    if (socket->IsIP_UDP()) return IsSNMPType(socket->GetType(), socket->GetPkt(), socket->GetLength());
    if (socket->IsAT_DDP()) return IsSNMPDDPType(socket->GetType());
    return FALSE;
}
