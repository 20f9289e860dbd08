// The connect-to-remote dialog (template 140): the address (or host name)
// and port where a remote-access client waits, item 1 an address field
// looked up at OK, item 2 the port, 1024 to 65535 (the field refuses
// anything else and the dialog stays on it). On OK the remote-access
// server gTarnServer dials out there (CTarnServer::ConnectToRemoteClient,
// always plain TCP, also when the server itself uses TLS); a connection
// that cannot be made is logged by the server, with no alert here. Without
// a remote-access server OK does nothing more.
#pragma once

#include "CGenericDLOGDirector.h"

class CConnectToRemoteDialog : public CGenericDLOGDirector {
public:
    enum : SInt16 { kDialogID = 140 };
    enum : SInt16 { kAddressItem = 1, kPortItem = 2, kOKItem = 3, kCancelItem = 4 };
    enum : SInt32 { kMinPort = 1024, kMaxPort = 65535 };

    static void ConnectToRemoteDialog();
    // TRUE on OK, with the address text and the port read back.
    virtual Boolean TalkToUser(unsigned char* address, UInt16* port);

protected:
    ~CConnectToRemoteDialog() override = default;
};
