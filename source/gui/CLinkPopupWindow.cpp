/*
 * Shows one link's information in a popup window and keeps it in step with that link through
 * collaborator notices. An update notice rewrites the text; a disposal notice clears the link
 * pointer and queues the window for disposal, so the window can briefly outlive its link. Methods
 * that need the link therefore assert or test it. Clicks on anchors in the text lead either to the
 * speed dialog or to a chart, and the anchor definition at the end supplies the data for dragging
 * a statistic.
 */
#include "CLinkPopupWindow.h"

#include "CGenericHelpText.h"
#include "CLink.h"
#include "CLinkSpeedDialog.h"
#include "CNodePopupWindow.h"
#include "CRouter.h"
#include "CStripChartData.h"
#include "CWindow.h"
#include "UChartWindowOpener.h"
#include "UCollabDestroyer.h"
#include "UString.h"
#include "XPlatform.h"

void CLinkPopupWindow::ILinkPopupWindow(CDirectorOwner* owner, CBureaucrat* supervisor, CLink* link) {
    XAssertText(link, "link");
    IStylishPopupWindow(owner, supervisor);
    itsMainPane->SetAnchorDef(New<CLinkAnchorDef>(&CLinkAnchorDef::ILinkAnchorDef, this));
    // The link must be set before the title and text are written, since UpdateTitle and the Print
    // methods assert it.
    itsLink = link;
    DependUpon(link);
    UpdateTitle();
    UpdateText();
}

void CLinkPopupWindow::Dispose() {
    // Takes the window off the queue that a disposal notice may have put it on, so that it is not
    // disposed a second time later.
    UCollabDestroyer::Remove(this);
    itsLink = nullptr;
    CStylishPopupWindow::Dispose();
}

void CLinkPopupWindow::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    switch (reason) {
        case CLink::kLinkUpdate:
            if (itsLink) UpdateText();
            break;
        case CLink::kLinkDisposed:
            itsLink = nullptr;
            // Disposal is deferred because this call arrives from inside the link's own
            // notification, while this window is still in use.
            UCollabDestroyer::DisposeSoon(this);
            break;
        default:
            CStylishPopupWindow::ProviderChanged(provider, reason, info);
            break;
    }
}

void CLinkPopupWindow::UpdateTitle() {
    XAssertText(itsLink, "itsLink");
    Str255 name, id;
    name[0] = 0;
    if (CRouter* router = itsLink->GetRouter()) router->GetNickName(name);
    itsLink->GetIDString(id);
    Str255 title;
    // For a device "core1" and identifier "3" this gives "core1: interface 3" in the long form and
    // "core1: 3" in the short. Without a router the name stays empty and the title begins with the
    // colon.
    UString::StdToP(UString::PToStd(name) + (IsLongInfo() ? ": interface " : ": ") + UString::PToStd(id), title);
    XAssertText(itsWindow, "itsWindow");
    itsWindow->SetTitle(title);
}

void CLinkPopupWindow::PrintShortInfo(CStream* stream) {
    XAssertText(itsLink, "itsLink");
    itsLink->PrintShortInfo(stream);
}

void CLinkPopupWindow::PrintLongInfo(CStream* stream) {
    XAssertText(itsLink, "itsLink");
    itsLink->PrintLongInfo(stream);
}

void CLinkPopupWindow::HandleAnchorClick(UInt32 anchorKey) {
    XAssertText(dynamic_cast<CDirectorOwner*>(GetSupervisor()),
                "(itsSupervisor) && INSTANCEOF(itsSupervisor, CDirectorOwner)");
    if (anchorKey == kBandwidthAnchor)
        ChooseLinkBandwidth();
    else
        HandleChartAnchorClick(anchorKey);
}

void CLinkPopupWindow::HandleChartAnchorClick(UInt32 anchorKey) {
    XAssertText(itsLink, "itsLink");
    // A key for which the link has no data set opens nothing.
    if (CStripChartData* data = itsLink->GetChartDataSet(anchorKey))
        UChartWindowOpener::Open(dynamic_cast<CDirectorOwner*>(GetSupervisor()), data);
}

void CLinkPopupWindow::ChooseLinkBandwidth() {
    XAssertText(itsLink, "itsLink");
    // Both locals start from the link's current values, which the dialog shows first and
    // overwrites only on confirmation.
    UInt32 speed = itsLink->GetSpeed();
    Boolean fullDuplex = itsLink->IsFullDuplex();
    if (!CLinkSpeedDialog::ChooseLinkSpeed(itsLink->GetReportedSpeed(), &speed,
                                           CLink::IsLinkTypeFullDuplex(itsLink->GetType()), &fullDuplex,
                                           itsLink->HasHighSpeedLink()))
        return;
    // The dialog ran the program's loop: the link may have gone meanwhile
    // (its map polled, the device deleted), and the choice with it.
    if (!itsLink) return;
    itsLink->SetPreferredSpeed(speed);
    itsLink->SetFullDuplex(fullDuplex);
    itsLink->SetDirtyBit();
    itsLink->Update();
    UpdateText();
}

void CLinkAnchorDef::GetAnchorDragData(UInt32 anchorKey, OSType* flavor, UInt32* value) {
    XAssertText(itsWindow, "itsWindow");
    *flavor = CNodeAnchorDef::kStatFlavor;
    CLink* link = itsWindow->GetLink();
    XAssertText(link, "link");
    // A key without a data set still gets the statistic flavour, but with the value 0.
    CStripChartData* data = link->GetChartDataSet(anchorKey);
    *value = data ? data->GetRegistryID() : 0;
}
