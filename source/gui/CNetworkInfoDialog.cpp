// The network info window: the network's name, subnet list and comment.
#include "CNetworkInfoDialog.h"

#include <utility>

#include "CApplication.h"
#include "CDesktop.h"
#include "CEditSubnetDialog.h"
#include "CMultiLineDialogText.h"
#include "CNetwork.h"
#include "CNetworkID.h"
#include "CNetworkIDTable.h"
#include "CNetworkDiscoveryDialog.h"
#include "CScrollPane.h"
#include "CTQApp.h"
#include "CWindow.h"
#include "UCollabDestroyer.h"
#include "XMemory.h"
#include "XPlatform.h"

// The network scanning dialog edits an identifier's scan settings.
CNetworkInfoDialog::ScanSettingsEditor CNetworkInfoDialog::cScanSettingsEditor =
    &CNetworkDiscoveryDialog::ChooseNetworkDiscovery;

namespace {

// Classic text traits for this window: InitTextParams applies them to the static and edit fields,
// and INetworkInfoDialog to the comment pane, so the two stay alike.
constexpr SInt16 kNetworkInfoTextFont = 3, kNetworkInfoTextSize = 9;

}  // namespace

// The editor is shared by every info window. A window that is already open picks up the change
// when UpdateButtons next runs, and DoDiscoverSubnet reads the pointer again when the command
// comes. Keep the returned value to put the earlier editor back.
CNetworkInfoDialog::ScanSettingsEditor CNetworkInfoDialog::SetScanSettingsEditor(ScanSettingsEditor editor) {
    return std::exchange(cScanSettingsEditor, editor);
}

// The request is passed on only when gApplication is a CTQApp; with another application class, or
// none, nothing happens.
void CNetworkInfoDialog::DoGetNetworkInfo(CNetwork* net) {
    XAssertText(net, "net");
    if (auto* app = dynamic_cast<CTQApp*>(gApplication)) app->DoGetNetworkInfo(net);
}

// Builds the panes first, then fills them, and shows the window last through BeginDialog. Each
// provider is registered with DependUpon, because ProviderChanged is what keeps the buttons, the
// title and the stored comment up to date afterwards.
void CNetworkInfoDialog::INetworkInfoDialog(CDirectorOwner* owner, CNetwork* net, CInternetPane* pane) {
    XAssertText(net, "net");
    IDLOGDirector(kDialogID, owner);
    auto* listScroll = dynamic_cast<CScrollPane*>(Item(kListItem));
    XAssertText(listScroll, "(scp) && INSTANCEOF(scp, CScrollPane)");
    listScroll->SetSizing(sizingElastic, sizingElastic);
    itsNetidTable = New<CNetworkIDTable>(&CNetworkIDTable::INetworkIDTable, static_cast<CView*>(listScroll),
                                         static_cast<CBureaucrat*>(this), net, pane);
    listScroll->InstallPanorama(itsNetidTable);
    itsNetidTable->SetDblClickCmd(cmdListDoubleClick);
    // Its selection and locks (code 3) set the buttons.
    DependUpon(itsNetidTable);

    SetItemSizing(kCommentItem, sizingElastic, sizingFollowBottom);
    itsCommentText = MakeMultiLineText(kCommentItem, kNetworkInfoTextFont, kNetworkInfoTextSize);
    DependUpon(itsCommentText);

    CPane* label = Item(kCommentLabelItem);
    XAssertText(label, "(label) && INSTANCEOF(label, CPane)");
    label->SetSizing(sizingFollowLeft, sizingFollowBottom);
    // Must be set before DisplayName and DisplayComment below, which both assert it.
    itsNetwork = net;
    DependUpon(net);
    SetItemSizing(kAddSubnetItem, sizingFollowRight, sizingFollowBottom);
    SetItemSizing(kRemoveSubnetItem, sizingFollowRight, sizingFollowBottom);
    SetItemSizing(kScanItem, sizingFollowRight, sizingFollowBottom);
    DisplayName();
    DisplayComment();
    UpdateButtons();
    if (gDecorator) gDecorator->StaggerWindow(itsWindow, kTopWindowScreen);
    BeginDialog(0);
}

void CNetworkInfoDialog::InitTextParams() {
    itsStatTextFont = itsEditTextFont = kNetworkInfoTextFont;
    itsStatTextSize = itsEditTextSize = kNetworkInfoTextSize;
}

// The window may be closed while a disposal from ProviderChanged or DoCommand is still queued;
// taking it off the queue keeps the poll from disposing it a second time. With the table pointer
// cleared, GetSelectedNetid answers null while the base class takes the window down.
void CNetworkInfoDialog::Dispose() {
    UCollabDestroyer::Remove(this);
    itsNetidTable = nullptr;
    itsCommentText = nullptr;
    CGenericDLOGDirector::Dispose();
}

CNetworkID* CNetworkInfoDialog::GetSelectedNetid() { return itsNetidTable ? itsNetidTable->GetSelectedNetid() : nullptr; }

// ---------------------------------------------------------------------------
// Display

void CNetworkInfoDialog::DisplayName() {
    XAssertText(itsNetwork, "itsNetwork");
    Str255 name;
    itsNetwork->GetNickName(name);
    SetItemText(kNameItem, name);
    // The name is a Pascal string with its length in byte 0, so the suffix goes right after the
    // last character. "Lab" has length 3: the five characters of " Info" land at 4 to 8 and the
    // length becomes 8. The longest name extended, 24 characters, gives 29, well inside a Str255.
    if (name[0] <= kMaxInfoTitleName) {
        const unsigned char* const info = " Info"_p;
        std::copy_n(info + 1, info[0], name + 1 + name[0]);
        name[0] = UInt8(name[0] + info[0]);
    }
    itsWindow->SetTitle(name);
}

void CNetworkInfoDialog::DisplayComment() {
    XAssertText(itsNetwork, "itsNetwork");
    XAssertText(itsCommentText, "itsCommentText");
    // A network without a comment sets an empty text explicitly, so that nothing shown earlier
    // stays in the pane.
    if (Handle comment = itsNetwork->GetUserComment())
        itsCommentText->SetTextHandle(comment);
    else
        itsCommentText->SetTextPtr("", 0);
}

void CNetworkInfoDialog::UpdateComment() {
    XAssertText(itsNetwork, "itsNetwork");
    XAssertText(itsCommentText, "itsCommentText");
    Handle commentH = itsCommentText->GetTextHandle();
    XAssertText(commentH, "commentH");
    itsNetwork->SetUserComment(commentH);
    Notify(nullptr);
}

void CNetworkInfoDialog::UpdateButtons() {
    CNetworkID* netid = GetSelectedNetid();
    // The null test comes first in each condition, so with no selection both commands are disabled
    // and netid is not dereferenced.
    SetCmdEnable(cmdRemoveSubnet, netid != nullptr && netid->IsUserEntered());
    SetCmdEnable(cmdScanSubnet, netid != nullptr && cScanSettingsEditor != nullptr);
    SetCmdEnable(cmdAddSubnet, TRUE);
}

// ---------------------------------------------------------------------------
// Commands

void CNetworkInfoDialog::DoCommand(SInt32 theCommand) {
    XAssertText(itsNetidTable, "itsNetidTable");
    // The window stays while its command runs (see the header).
    struct Running {
        // The destructor does the counting down, so the depth is also restored when a command
        // throws. If one command runs inside another, the depth goes 1, 2, 1, 0 and only the step
        // to 0 queues the held disposal. The flag is cleared first, so one held disposal is queued
        // once.
        CNetworkInfoDialog* window;
        explicit Running(CNetworkInfoDialog* w) : window(w) { ++window->itsCommandDepth; }
        ~Running() {
            if (--window->itsCommandDepth == 0 && window->itsDisposeAfterCommand) {
                window->itsDisposeAfterCommand = FALSE;
                UCollabDestroyer::DisposeSoon(window);
            }
        }
    } running(this);
    switch (theCommand) {
        case cmdAddSubnet: DoAddSubnet(); break;
        case cmdRemoveSubnet: DoRmvSubnet(); break;
        case cmdScanSubnet: DoDiscoverSubnet(); break;
        case cmdListDoubleClick:
            // Goes through the Scan button's own command, so a double click and a button press
            // take the same path. The conditions are those under which UpdateButtons enables that
            // button.
            if (GetSelectedNetid() && cScanSettingsEditor) SimulateClick(cmdScanSubnet);
            break;
        default: CGenericDLOGDirector::DoCommand(theCommand); break;
    }
}

void CNetworkInfoDialog::DoAddSubnet() {
    XAssertText(itsNetwork, "itsNetwork");
    if (!CEditSubnetDialog::DoAddSubnet(itsNetwork)) return;
    Notify(nullptr);
    UpdateButtons();
}

void CNetworkInfoDialog::DoRmvSubnet() {
    CNetworkID* netid = GetSelectedNetid();
    if (!netid || !itsNetwork) return;
    // The identifier is not used after this call. The spreading follows the removal so that it
    // works on the identifiers that are left, and Notify comes once both changes are made.
    itsNetwork->RmvID(netid);
    itsNetwork->GlobalEquilibriate();
    Notify(nullptr);
    UpdateButtons();
}

void CNetworkInfoDialog::DoDiscoverSubnet() {
    CNetworkID* netid = GetSelectedNetid();
    if (!netid || !itsNetwork || !cScanSettingsEditor) return;
    // The editor works on a local copy of the flags, so a cancelled dialog leaves the network's
    // settings as they were.
    RNetidDiscFlags flags = itsNetwork->GetNetidDiscoveryFlags(netid);
    if (!cScanSettingsEditor(&flags)) return;
    // The window may have lost its network while the dialog ran.
    if (!itsNetwork || GetSelectedNetid() != netid) return;
    itsNetwork->SetNetidDiscoveryFlags(netid, flags);
}

void CNetworkInfoDialog::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    if (provider == itsNetidTable && reason == CTable::kTableSelectionChanged) {
        UpdateButtons();
        return;
    }
    if (provider == itsCommentText && reason == CDialogText::kDialogTextChanged) {
        UpdateComment();
        return;
    }
    // The second test keeps a null provider from matching once itsNetwork has been cleared.
    if (provider == itsNetwork && itsNetwork) {
        switch (reason) {
            case CNetwork::kNetworkDisposed:
                // Still telling its dependents: the dependency ends with it.
                itsNetwork = nullptr;
                // A depth above 0 means DoCommand is still on the stack with this object in use,
                // for instance inside the subnet dialog. The disposal is then left to Running's
                // destructor; otherwise it is queued at once.
                if (itsCommandDepth > 0)
                    itsDisposeAfterCommand = TRUE;
                else
                    UCollabDestroyer::DisposeSoon(this);
                return;
            case CNetwork::kNameChanged: DisplayName(); return;
            default: break;
        }
    }
    CGenericDLOGDirector::ProviderChanged(provider, reason, info);
}
