// The GUI application's reporter of shared sockets that cannot be opened
// (installed in CNetworkServices at start-up, which then owns it).
//
// The SNMP trap listeners (socket identifiers 5, the fixed trap port, and
// 7, the second, user-chosen one) report in a floating notice that blocks
// nothing, since traps matter only to some users: the port taken by
// another program, no permission (not while the window asking for the
// helper's privileges is up, which says it already), the port in use
// (EADDRINUSE, as the system or the helper reports it), no network
// (ENETDOWN, EADDRNOTAVAIL), or any other error with its number. Every
// other socket reports in a note alert whose message is item `kind` of
// string list 2001, with the code as ^1 and the port as ^2; the listener
// opened on demand (identifier 6) says nothing when its port is in use,
// since the probe that asked for it goes on without it.
#pragma once

#include "CSocketEnvelope.h"

class CSocketErrorGUI : public CSocketError {
public:
    enum : SInt16 { kSocketErrorStrings = 2001 };

    void ISocketErrorGUI() {}

    void ReportError(CSocketEnvelope* sock, SInt32 code, SocketError kind) override;

    static Boolean IsSNMPTrapSocket(CSocketEnvelope* sock);
    static Boolean IsStaticUDPSocket(CSocketEnvelope* sock);
    // The trap listener's notice in help-text markup for a failure on
    // `port`; FALSE when nothing is to be shown. `authorizing`: the window
    // asking for the helper's privileges is up.
    static Boolean TrapSocketMessage(UInt16 port, SInt32 code, SocketError kind, Boolean authorizing,
                                     unsigned char* markup);
    // The error numbers that stand for a port in use, and for a machine
    // without a network, in either sign (the helper reports minus the
    // number) or as the other network layer's code.
    static Boolean IsAddressInUse(SInt32 code);
    static Boolean IsNetworkDown(SInt32 code);

protected:
    ~CSocketErrorGUI() override = default;
};
