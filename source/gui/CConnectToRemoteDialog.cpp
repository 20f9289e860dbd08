// The connect-to-remote dialog.
#include "CConnectToRemoteDialog.h"

#include "CTarnServer.h"
#include "UChooseDialog.h"

// Asks for an address and port in a modal dialog and passes them to the remote-access server when
// there is one; an ending other than OK returns before the two locals are filled or used.
void CConnectToRemoteDialog::ConnectToRemoteDialog() {
    Str255 address = {0};
    UInt16 port = 0;
    if (!UChooseDialog::Run<CConnectToRemoteDialog>(
            kDialogID, [&](CConnectToRemoteDialog* d) { return d->TalkToUser(address, &port); }))
        return;
    if (gTarnServer != nullptr) gTarnServer->ConnectToRemoteClient(address, port);
}

Boolean CConnectToRemoteDialog::TalkToUser(unsigned char* address, UInt16* port) {
    if (DoModalDialog(cmdOK) != cmdOK) return FALSE;
    GetItemText(kAddressItem, address);
    *port = UInt16(GetItemNumericText(kPortItem));
    return TRUE;
}
