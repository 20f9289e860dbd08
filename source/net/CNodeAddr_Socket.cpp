// The parts of device addresses that read a received datagram: they need
// the sockets, which live in this library, above the address class.
#include "CNodeAddr.h"

#include "CSocket.h"
#include "UString.h"

void CNodeAddr::SetPktAddress(CSocket* sock) {
    XAssert(sock);
    SetNodeAddr(sock->GetNodeAddrType(), sock->GetSource());
}

void CNodeAddr::GetPktAddressStr(CSocket* sock, unsigned char* out) {
    XAssert(sock);
    switch (sock->GetNodeAddrType()) {
        case kAppleTalkTransport:
            AT2String(sock->GetSource(), out);
            break;
        case kIPTransport:
            IP2String(sock->GetSource(), out);
            break;
        default:
            UString::Print(out, "UNKNOWN");
            break;
    }
}
