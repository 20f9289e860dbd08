// The network scanning dialog: which filters a subnet scan uses.
#include "CNetworkDiscoveryDialog.h"

#include "CApplication.h"
#include "CAutoDiscoverList.h"
#include "CAutoDiscoverTable.h"
#include "CScrollPane.h"
#include "SKForgetObject.h"
#include "XPlatform.h"

namespace {

constexpr SInt16 kNetworkDiscoveryTextFont = 3;

}  // namespace

Boolean CNetworkDiscoveryDialog::ChooseNetworkDiscovery(RNetidDiscFlags* flags) {
    XAssertText(flags, "flags");
    // The holder disposes of the dialog when this function is left, whether by OK, Cancel or an
    // exception.
    SKForgetObject<CNetworkDiscoveryDialog> dialog(New<CNetworkDiscoveryDialog>(
        &CNetworkDiscoveryDialog::INetworkDiscoveryDialog, static_cast<CDirectorOwner*>(gApplication)));
    return dialog->TalkToUser(flags);
}

void CNetworkDiscoveryDialog::INetworkDiscoveryDialog(CDirectorOwner* owner) {
    IDLOGDirector(kDialogID, owner);
    MakeBorderedTextField(kDescriptionItem, 41);
}

void CNetworkDiscoveryDialog::InitTextParams() {
    itsStatTextFont = itsEditTextFont = kNetworkDiscoveryTextFont;
    itsStatTextSize = itsEditTextSize = kTextSize;
}

void CNetworkDiscoveryDialog::Dispose() {
    // The pointer is dropped before the base class tears the dialog down, so a late broadcast from
    // the table no longer reaches the two update methods, which assert it.
    itsFilterTable = nullptr;
    CGenericDLOGDirector::Dispose();
}

Boolean CNetworkDiscoveryDialog::TalkToUser(RNetidDiscFlags* flags) {
    XAssertText(flags, "flags");
    auto* scroll = dynamic_cast<CScrollPane*>(Item(kListItem));
    XAssertText(scroll, "(scp) && INSTANCEOF(scp, CScrollPane)");
    itsFilterTable = New<CAutoDiscoverTable>(&CAutoDiscoverTable::IAutoDiscoverTable, static_cast<CView*>(scroll),
                                             static_cast<CBureaucrat*>(this));
    scroll->InstallPanorama(itsFilterTable);
    // Its selection (3) and its checks (4).
    DependUpon(itsFilterTable);
    // UpdateButtons compares against this copy, so it is taken before the table's checks are set
    // and can be reported as changed.
    itsStartFlags = *flags;
    itsFilterTable->SetNetidFlags(itsStartFlags);
    UpdateFilterDescription();
    UpdateButtons();
    BeginModalDialog();
    // The caller's flags are written only past this test, which is how Cancel leaves them
    // untouched.
    if (DoModalDialog(cmdOK) != cmdOK) return FALSE;
    itsFilterTable->GetNetidFlags(flags);
    return TRUE;
}

void CNetworkDiscoveryDialog::UpdateFilterDescription() {
    XAssertText(itsFilterTable, "itsFilterTable");
    CAutoDiscoverList* list = itsFilterTable->GetFilterList();
    Str255 text;
    // A selected filter of 0 means no selection, and the instructions are shown instead.
    if (SInt32 filter = itsFilterTable->GetSelectedFilter())
        list->GetFilterDescription(filter, text);
    else
        list->GetInstructions(text);
    SetItemText(kDescriptionItem, text);
}

void CNetworkDiscoveryDialog::UpdateButtons() {
    XAssertText(itsFilterTable, "itsFilterTable");
    RNetidDiscFlags checked;
    itsFilterTable->GetNetidFlags(&checked);
    // The comparison is with the starting set, not with the last click: unchecking one filter
    // enables OK, and checking it again disables it.
    SetCmdEnable(cmdOK, !(checked == itsStartFlags));
}

void CNetworkDiscoveryDialog::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    // The second test matters once the pointer is NULL, since a NULL provider would otherwise
    // match it.
    if (provider == itsFilterTable && itsFilterTable) {
        switch (reason) {
            case CTable::kTableSelectionChanged: UpdateFilterDescription(); return;
            case CAutoDiscoverTable::kFilterCheckChanged: UpdateButtons(); return;
            default: break;
        }
    }
    CGenericDLOGDirector::ProviderChanged(provider, reason, info);
}
