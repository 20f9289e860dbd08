// The probe parameter dialog.
#include "CTCPProbeDialog.h"

#include "CScrollPane.h"
#include "CTCPStringMap.h"
#include "CTCPStringMapTable.h"
#include "CWindow.h"
#include "UChooseDialog.h"
#include "XMemory.h"
#include "XPlatform.h"

Boolean CTCPProbeDialog::ChooseTCPProbe(RProbeTypeID type, Handle params, UInt16* port) {
    return UChooseDialog::Run<CTCPProbeDialog>(kDialogID,
                                               [&](CTCPProbeDialog* d) { return d->TalkToUser(type, params, port); });
}

// Only the handle's value goes on, so the caller's variable still names the same handle
// afterwards; an accepted edit changes the bytes behind it.
Boolean CTCPProbeDialog::EditProbeParameters(RProbeTypeID type, Handle* params, UInt16* port) {
    XAssertText(params, "params");
    return ChooseTCPProbe(type, *params, port);
}

Boolean CTCPProbeDialog::HasProbeData(Handle params) { return params && XGetHandleSize(params) > 2; }

void CTCPProbeDialog::InitTextParams() {
    CGenericDLOGDirector::InitTextParams();
    itsStatTextFont = itsEditTextFont = kTextFont;
    itsStatTextSize = itsEditTextSize = kTextSize;
}

void CTCPProbeDialog::Dispose() {
    // The table lets go of the map before the map and its data go.
    if (itsTable) itsTable->ForgetStringMap();
    itsTable = nullptr;
    CObject::ForgetCObject(&itsStringMap);
    // The map was made with FALSE, so it leaves its data alone when it goes. The copy is freed
    // here, after the map that was reading it.
    ReleaseWorkingCopy();
    CGenericDLOGDirector::Dispose();
}

void CTCPProbeDialog::ReleaseWorkingCopy() { XForgetHandle(&itsWorkingCopy); }

// Called wherever the map may have exchanged its data handle. If the handle is still the one held,
// nothing may be freed, since the map is using it; if it differs, the old one is freed and the new
// one becomes the dialog's to free.
void CTCPProbeDialog::FollowMapData() {
    Handle now = itsStringMap ? itsStringMap->GetStringMapData() : nullptr;
    if (now == itsWorkingCopy) return;
    XForgetHandle(&itsWorkingCopy);
    itsWorkingCopy = now;
}

// Needs itsWorkingCopy to be set already, as the map is built straight over it.
void CTCPProbeDialog::MakeParameterTable() {
    auto* scroll = dynamic_cast<CScrollPane*>(Item(kTableItem));
    XAssertText(scroll, "(scp) && INSTANCEOF(scp, CScrollPane)");
    // Over the copy, which the dialog (not the map) frees.
    itsStringMap = New<CTCPStringMap>(&CTCPStringMap::ITCPStringMap, itsWorkingCopy, Boolean(FALSE));
    itsStringMap->RemoveTempItems();
    itsTable = New<CTCPStringMapTable>(&CTCPStringMapTable::ITCPStringMapTable, static_cast<CView*>(scroll),
                                       static_cast<CBureaucrat*>(scroll), itsStringMap);
    scroll->InstallPanorama(itsTable);
}

void CTCPProbeDialog::SetWindowTitle() {
    Str255 title;
    itsProbeType.GetHumanName(title);
    if (title[0] == 0) itsProbeType.GetStringValue(title);
    if (itsWindow) itsWindow->SetTitle(title);
}

Boolean CTCPProbeDialog::TalkToUser(RProbeTypeID type, Handle params, UInt16* port) {
    XAssertText(params, "params");
    XAssertText(port, "port");
    itsProbeType = type;

    if (Handle description = type.GetDescription())
        MakeHelpText(kDescriptionItem, description, TRUE, FALSE);
    SetItemSizing(kDescriptionItem, sizingElastic, sizingFollowTop);

    itsWorkingCopy = XNewHandle(params);
    if (!itsWorkingCopy) XThrow(kErrMemFull);
    // Asked of the caller's list, not of the copy, because RemoveTempItems and the user's edits
    // can change the copy. A list of 2 bytes is only the count word and gives FALSE; 3 bytes or
    // more give TRUE.
    const Boolean hadData = HasProbeData(params);
    MakeParameterTable();

    SetItemSizing(kTableItem, sizingElastic, sizingElastic);
    SetItemSizing(kOKItem, sizingFollowRight, sizingFollowBottom);
    SetItemSizing(kCancelItem, sizingFollowRight, sizingFollowBottom);
    SetItemSizing(kDefaultItem, sizingFollowLeft, sizingFollowBottom);

    SetItemNumericText(kPortItem, *port != 0 ? *port : UInt16(kPortForNone));
    SetWindowTitle();

    if (DoModalDialog(cmdOK) != cmdOK) return FALSE;
    // An open cell edit lives only in its text field until now; without this step the copy back
    // would miss it.
    itsTable->SaveEditChanges();
    *port = UInt16(GetItemNumericText(kPortItem));
    FollowMapData();
    if (hadData)
        if (const SInt32 error = XCopyHandle(itsWorkingCopy, params)) XThrow(error);
    return TRUE;
}

void CTCPProbeDialog::DoCommand(SInt32 theCommand) {
    if (theCommand == cmdDefault) {
        // Handled here and not passed on, so that the command only refills the dialog.
        SetDefault();
        return;
    }
    CGenericDLOGDirector::DoCommand(theCommand);
}

void CTCPProbeDialog::SetDefault() {
    SetItemNumericText(kPortItem, itsProbeType.GetDefaultPort());
    if (!itsStringMap) return;
    // What was being typed goes into the list the defaults replace.
    if (itsTable) itsTable->SaveEditChanges();
    // This handle belongs to this method until the map takes it over.
    Handle defaults = itsProbeType.MakeCopyOfDefaultParameters();
    try {
        itsStringMap->ReloadData(defaults);
    } catch (...) {
        // Who frees the defaults depends on how far the reload got. If the map does not hold them
        // they are freed here; if it does, FollowMapData takes them over and frees the earlier
        // copy instead.
        if (itsStringMap->GetStringMapData() != defaults) XForgetHandle(&defaults);
        FollowMapData();
        throw;
    }
    // The earlier copy is freed only now, when the map no longer reads it.
    FollowMapData();
}
