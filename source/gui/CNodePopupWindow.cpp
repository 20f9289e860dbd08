/*
 * Keeps a status window in step with one router. Changes arrive through ProviderChanged, which
 * rewrites the text or title, moves to a replacement object, or gives the router up and queues the
 * window's disposal. The text itself comes from the router through the two print methods. Clicks
 * on anchors reset the statistics or open a chart, while CNodeAnchorDef supplies what a dragged
 * anchor carries. The shared state is itsRouter, which is null once the router has gone.
 */
#include "CNodePopupWindow.h"

#include "CGenericHelpText.h"
#include "CRouter.h"
#include "CStripChartData.h"
#include "CWindow.h"
#include "UChartWindowOpener.h"
#include "UCollabDestroyer.h"
#include "XPlatform.h"

void CNodePopupWindow::INodePopupWindow(CDirectorOwner* owner, CBureaucrat* supervisor, CRouter* router) {
    XAssertText(router, "router");
    IStylishPopupWindow(owner, supervisor);
    // The anchor definition holds the window and not the router, and asks for the router at each
    // drag, so it follows a replacement.
    itsMainPane->SetAnchorDef(New<CNodeAnchorDef>(&CNodeAnchorDef::INodeAnchorDef, this));
    itsRouter = router;
    DependUpon(router);
    UpdateTitle();
    UpdateText();
}

void CNodePopupWindow::Dispose() {
    // Closed by the user while it waited for the poll's disposal.
    UCollabDestroyer::Remove(this);
    itsRouter = nullptr;
    CStylishPopupWindow::Dispose();
}

void CNodePopupWindow::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    switch (reason) {
        case CRouter::kRouterUpdate:
        case CRouter::kRouterDown:
        case CRouter::kRouterUp:
        case CRouter::kRouterUnknown:
        case CRouter::kRouterThreshChanged:
        case CRouter::kRouterCommunityChanged:
            // The print methods assert a router, so late changes are ignored after it has gone.
            if (itsRouter) UpdateText();
            break;
        case CRouter::kRouterGoing:
            // Forgotten at once, because the window lives on until the queued disposal runs.
            itsRouter = nullptr;
            UCollabDestroyer::DisposeSoon(this);
            break;
        case CRouter::kRouterNameChanged:
            if (itsRouter) UpdateTitle();
            break;
        case CRouter::kRouterReplaced:
            // The new device object has taken over this window's dependency.
            if (info) itsRouter = static_cast<CRouter*>(info);
            if (itsRouter) UpdateText();
            break;
        default:
            CStylishPopupWindow::ProviderChanged(provider, reason, info);
            break;
    }
}

void CNodePopupWindow::UpdateTitle() {
    XAssertText(itsRouter, "itsRouter");
    Str255 name;
    itsRouter->GetNickName(name);
    XAssertText(itsWindow, "itsWindow");
    itsWindow->SetTitle(name);
}

void CNodePopupWindow::PrintShortInfo(CStream* stream) {
    XAssertText(itsRouter, "itsRouter");
    itsRouter->PrintShortInfo(stream);
}

void CNodePopupWindow::PrintLongInfo(CStream* stream) {
    XAssertText(itsRouter, "itsRouter");
    itsRouter->PrintLongInfo(stream);
}

void CNodePopupWindow::HandleAnchorClick(UInt32 anchorKey) {
    if (anchorKey == kResetAnchor)
        ResetNodeStats();
    else
        HandleChartAnchorClick(anchorKey);
}

void CNodePopupWindow::HandleChartAnchorClick(UInt32 anchorKey) {
    XAssertText(itsRouter, "itsRouter");
    // An anchor key without a data set opens nothing.
    if (CStripChartData* data = itsRouter->GetChartDataSet(anchorKey))
        UChartWindowOpener::Open(dynamic_cast<CDirectorOwner*>(GetSupervisor()), data);
}

void CNodePopupWindow::ResetNodeStats() {
    XAssertText(itsRouter, "itsRouter");
    itsRouter->ResetStats();
    UpdateText();
}

void CNodeAnchorDef::GetAnchorDragData(UInt32 anchorKey, OSType* flavor, UInt32* value) {
    XAssertText(itsWindow, "itsWindow");
    *flavor = kStatFlavor;
    CRouter* router = itsWindow->GetRouter();
    XAssertText(router, "router");
    // A key without a data set is dragged with the value 0.
    CStripChartData* data = router->GetChartDataSet(anchorKey);
    *value = data ? data->GetRegistryID() : 0;
}
