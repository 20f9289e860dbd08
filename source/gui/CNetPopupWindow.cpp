/*
 * Ties a popup text window to one network: creation makes the window a dependent of the network,
 * the print methods forward to it, and the network's disposal notice clears the pointer before the
 * window is queued to go. The title and print methods assert that pointer, so they must not run
 * once it is cleared.
 */
#include "CNetPopupWindow.h"

#include "CNetwork.h"
#include "CWindow.h"
#include "UCollabDestroyer.h"
#include "XPlatform.h"

void CNetPopupWindow::INetPopupWindow(CDirectorOwner* owner, CBureaucrat* supervisor, CNetwork* net) {
    XAssertText(net, "net");
    IStylishPopupWindow(owner, supervisor);
    // Set before UpdateTitle, which asserts it.
    itsNetwork = net;
    DependUpon(net);
    UpdateTitle();
    UpdateText();
}

void CNetPopupWindow::Dispose() {
    UCollabDestroyer::Remove(this);
    itsNetwork = nullptr;
    CStylishPopupWindow::Dispose();
}

void CNetPopupWindow::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    if (reason == CNetwork::kNetworkDisposed) {
        itsNetwork = nullptr;
        UCollabDestroyer::DisposeSoon(this);
        return;
    }
    CStylishPopupWindow::ProviderChanged(provider, reason, info);
}

void CNetPopupWindow::UpdateTitle() {
    XAssertText(itsNetwork, "itsNetwork");
    Str255 label;
    itsNetwork->GetUserDefinedName(label);
    if (itsWindow) itsWindow->SetTitle(label);
}

void CNetPopupWindow::PrintShortInfo(CStream* stream) {
    XAssertText(itsNetwork, "itsNetwork");
    itsNetwork->PrintShortInfo(stream);
}

void CNetPopupWindow::PrintLongInfo(CStream* stream) {
    XAssertText(itsNetwork, "itsNetwork");
    itsNetwork->PrintLongInfo(stream);
}
