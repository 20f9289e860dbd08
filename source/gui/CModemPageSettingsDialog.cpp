// The modem paging settings sheet.
#include "CModemPageSettingsDialog.h"

#include <cstring>

#include "CApplication.h"
#include "CBevelButton.h"
#include "CEditText.h"
#include "CList.h"
#include "CMenuBartender.h"
#include "CModemPageServer.h"
#include "CModemPageService.h"
#include "CModemPageTables.h"
#include "CPopUpControl.h"
#include "CScrollPane.h"
#include "UString.h"
#include "XPlatform.h"

namespace {

// Popup item n stands for list entry n - 2, so item 3 is the first service or modem; an item below
// 3 is read as no choice.
constexpr SInt16 kModemPopupFirstEntry = 3;  // after "None" and the separator
// Used by LookupDefaultModemInit when no service on the port has an init string of its own.
constexpr const char* kModemDefaultInit = "ATE0V1";
// Indexed by command minus cmdSpeed300, so the order must follow the speed commands: cmdSpeed300 +
// 2 selects 2400.
constexpr UInt32 kModemSpeeds[] = {300, 1200, 2400, 4800, 9600};
// An empty Pascal string, just the length byte 0, for blanking text items.
constexpr unsigned char kModemEmptyText[1] = {0};

CPopUpControl* ModemPopupOf(CPane* pane) {
    auto* popup = dynamic_cast<CPopUpControl*>(pane);
    XAssertText(popup, "( popup) && INSTANCEOF( popup, CPopUpControl)");
    return popup;
}

CBevelButton* ModemBevelOf(CPane* pane) {
    auto* button = dynamic_cast<CBevelButton*>(pane);
    XAssertText(button, "(btn) && INSTANCEOF(btn, CBevelButton)");
    return button;
}

}  // namespace

// The dialog is disposed here only when starting it throws. After a normal return it is left
// alone, as the end of the sheet is reported to SheetDialogCompleted.
void CModemPageSettingsDialog::ChooseModemPageSettings() {
    CModemPageSettingsDialog* dialog = New<CModemPageSettingsDialog>([](CModemPageSettingsDialog* d) {
        d->IMultiOptionDialog(kDialogID, static_cast<CDirectorOwner*>(gApplication), kTabsItem, kPageItem);
    });
    try {
        dialog->TalkToUserReally();
    } catch (...) {
        CObject::ForgetCObject(&dialog);
        throw;
    }
}

// The fields are reset before TalkToUser, so that pointers set by a page loaded from there are not
// wiped.
void CModemPageSettingsDialog::TalkToUserReally() {
    itsUserTable = nullptr;
    itsServiceTable = nullptr;
    itsSelectedUser = nullptr;
    itsSelectedService = nullptr;
    itsNameText = nullptr;
    itsPortFlag = TRUE;
    TalkToUser(TRUE);
}

// The pointers are cleared before the base class tears down, so a late notice from a table or text
// matches none of them in ProviderChanged.
void CModemPageSettingsDialog::Dispose() {
    itsUserTable = nullptr;
    itsServiceTable = nullptr;
    itsSelectedUser = nullptr;
    itsSelectedService = nullptr;
    itsNameText = nullptr;
    CMultiOptionDialog::Dispose();
}

void CModemPageSettingsDialog::InitTextParams() {
    // The base runs first so that the values below replace its own.
    CMultiOptionDialog::InitTextParams();
    itsStatTextFont = itsEditTextFont = 3;
    itsStatTextSize = itsEditTextSize = 9;
}

void CModemPageSettingsDialog::SheetDialogCompleted(SInt32 cmd) {
    // The lists were edited in place: whatever ended the sheet, the
    // server stores them (and tells its connections).
    CModemPageServer* server = gModemPageServer;
    // The server was fetched first and no member is used after this call, so the saving does not
    // depend on the dialog outliving it.
    CMultiOptionDialog::SheetDialogCompleted(cmd);
    if (server) server->SavePrefSettings();
}

// Each page sets its own table and the shared itsNameText; SaveSpecificDITL clears them again when
// the page is left.
void CModemPageSettingsDialog::LoadSpecificDITL(SInt16 ditlID) {
    if (ditlID == kServicesPage) LoadServices();
    if (ditlID == kSubscribersPage) LoadSubscribers();
}

void CModemPageSettingsDialog::SaveSpecificDITL(SInt16 ditlID) {
    if (ditlID == kServicesPage) SaveServices();
    if (ditlID == kSubscribersPage) SaveSubscribers();
}

// ---------------------------------------------------------------------------
// Tabs

void CModemPageSettingsDialog::LoadServices() {
    auto* scroll = dynamic_cast<CScrollPane*>(Item(kServiceListItem));
    XAssertText(scroll, "(scp) && INSTANCEOF(scp, CScrollPane)");
    CList* services = gModemPageServer ? gModemPageServer->GetPageServiceList() : nullptr;
    XAssertText(services, "serviceList");
    // The table gets the server's own list, not a copy, so rows added or removed change what the
    // server holds.
    itsServiceTable = New<CModemPageServiceTable>(&CModemPageServiceTable::IModemPageServiceTable,
                                                  static_cast<CView*>(scroll), static_cast<CBureaucrat*>(this),
                                                  services);
    scroll->InstallPanorama(itsServiceTable);
    // The dependency must exist before a row is selected below: the selection reaches
    // UpdateSelectedService through ProviderChanged.
    DependUpon(itsServiceTable);
    if (auto* init = dynamic_cast<CEditText*>(Item(kInitStringItem))) init->SetFontNumber(kInitStringFont);
    // Filled before the first selection, because UpdateSelectedService looks up the service's port
    // among these items.
    BuildModemPortPopup();
    ModemBevelOf(Item(kBitsItem))->SetMenuID(kBitsMenu, TRUE);
    ModemBevelOf(Item(kSpeedItem))->SetMenuID(kSpeedMenu, TRUE);
    // Set before a row is selected, since UpdateServiceName asserts it and typed names are
    // recognised by this pointer.
    itsNameText = dynamic_cast<CEditText*>(Item(kServiceNameItem));
    XAssertText(itsNameText, "itsNameText");
    DependUpon(itsNameText);
    // The list counts from 1. Selecting the first row fills the fields through the table's notice;
    // an empty list sends none, so the update is called directly to blank and disable them.
    if (services->GetNumItems() > 0)
        itsServiceTable->SelectItem(services->NthItem(1));
    else
        UpdateSelectedService();
}

void CModemPageSettingsDialog::LoadSubscribers() {
    auto* scroll = dynamic_cast<CScrollPane*>(Item(kUserListItem));
    XAssertText(scroll, "(scp) && INSTANCEOF(scp, CScrollPane)");
    CList* users = gModemPageServer ? gModemPageServer->GetPageUserList() : nullptr;
    XAssertText(users, "userList");
    itsUserTable = New<CModemPageUserTable>(&CModemPageUserTable::IModemPageUserTable, static_cast<CView*>(scroll),
                                            static_cast<CBureaucrat*>(this), users);
    scroll->InstallPanorama(itsUserTable);
    DependUpon(itsUserTable);
    // Must precede the selection below, which looks for the subscriber's service name in this
    // popup.
    BuildServicesPopup();
    itsNameText = dynamic_cast<CEditText*>(Item(kUserNameItem));
    XAssertText(itsNameText, "itsNameText");
    DependUpon(itsNameText);
    // As on the services page, the first row fills the fields by its notice, and an empty list
    // blanks them directly.
    if (users->GetNumItems() > 0)
        itsUserTable->SelectItem(users->NthItem(1));
    else
        UpdateSelectedSubscriber();
}

void CModemPageSettingsDialog::SaveServices() {
    // Saved first, while the table, the name field and the page's items can still be read.
    if (itsSelectedService) SaveSelectedService();
    // Forgotten so that the next load of the page fills the fields again; UpdateSelectedService
    // returns early for a service it takes as already shown.
    itsSelectedService = nullptr;
    if (itsServiceTable) CancelDependency(itsServiceTable);
    if (itsNameText) CancelDependency(itsNameText);
    itsServiceTable = nullptr;
    itsNameText = nullptr;
}

void CModemPageSettingsDialog::SaveSubscribers() {
    if (itsSelectedUser) SaveSelectedSubscriber();
    itsSelectedUser = nullptr;
    if (itsUserTable) CancelDependency(itsUserTable);
    if (itsNameText) CancelDependency(itsNameText);
    // Has to be cleared when the page goes: ProviderChanged takes a change in the name field as a
    // subscriber's whenever this table is set.
    itsUserTable = nullptr;
    itsNameText = nullptr;
}

// Rebuilds the entries after the separator in list order, so service i sits at item i + 2; three
// services take items 3 to 5. SaveSelectedSubscriber turns an item back into a service by the same
// rule.
void CModemPageSettingsDialog::BuildServicesPopup() {
    CPopUpControl* popup = ModemPopupOf(Item(kUserServiceItem));
    popup->RemoveItems(kModemPopupFirstEntry - 1);
    CList* services = gModemPageServer->GetPageServiceList();
    for (SInt32 i = 1; i <= services->GetNumItems(); ++i) {
        Str255 name;
        static_cast<CModemPageService*>(services->NthItem(i))->GetServiceName(name);
        popup->AddItem(name, SInt16(popup->GetMenuItemCount() + 1));
    }
    popup->UpdateNumItems();
}

void CModemPageSettingsDialog::BuildModemPortPopup() {
    CPopUpControl* popup = ModemPopupOf(Item(kModemPortItem));
    popup->RemoveItems(kModemPopupFirstEntry - 1);
    // The callback captures nothing, so the popup travels through the data pointer and must be
    // cast back to the same type.
    gModemPageServer->DoForPageModems1(
        [](CObject* modem, void* data) {
            auto* p = static_cast<CPopUpControl*>(data);
            p->AddItem(static_cast<CModemPageModem*>(modem)->GetModemNamePtr(), SInt16(p->GetMenuItemCount() + 1));
        },
        popup);
    popup->UpdateNumItems();
}

// ---------------------------------------------------------------------------
// The selection

void CModemPageSettingsDialog::SetItemTextEnable(SInt16 item, Boolean enable) {
    auto* text = dynamic_cast<CEditText*>(Item(item));
    XAssertText(text, "( text) && INSTANCEOF( text, CEditText)");
    text->Specify(enable, enable, FALSE);
}

// These controls and the Remove command all act on the selected service, so they are switched
// together.
void CModemPageSettingsDialog::SetSerialControlsEnable(Boolean enable) {
    SetItemEnable(kModemPortItem, enable);
    SetItemEnable(kBitsItem, enable);
    SetItemEnable(kSpeedItem, enable);
    SetCmdEnable(cmdRemoveService, enable);
}

// Brings the fields in line with the table's selection: saves the service shown before, then loads
// the new one, or blanks and disables the fields when no row is selected.
void CModemPageSettingsDialog::UpdateSelectedService() {
    XAssertText(itsServiceTable, "itsServiceTable");
    CModemPageService* selected = itsServiceTable->GetSelectedService();
    // A repeated notice for the same row must not reload the fields, or text typed but not yet
    // saved would be lost.
    if (selected && selected == itsSelectedService) return;
    if (!selected) {
        // Cleared before the fields are blanked: a change notice from the name field would
        // otherwise make UpdateServiceName rename the old service to an empty name.
        itsSelectedService = nullptr;
        for (SInt16 item : {kServiceNameItem, kTelephoneItem, kPasswordItem, kInitStringItem}) {
            SetItemText(item, kModemEmptyText);
            SetItemTextEnable(item, FALSE);
        }
        SetItemPopup(kModemPortItem, 1);
        SetSerialControlsEnable(FALSE);
        return;
    }
    // The fields still hold the previous service's values here, so this is the last moment to save
    // them.
    if (itsSelectedService) SaveSelectedService();
    // Switched before the name field is filled, so that a change notice from it is compared with
    // the new service and not written into the old one.
    itsSelectedService = selected;
    Str255 text;
    selected->GetServiceName(text);
    SetItemText(kServiceNameItem, text);
    selected->GetTelNo(text);
    SetItemText(kTelephoneItem, text);
    selected->GetPassword(text);
    SetItemText(kPasswordItem, text);
    selected->GetModemInit(text);
    SetItemText(kInitStringItem, text);
    for (SInt16 item : {kServiceNameItem, kTelephoneItem, kPasswordItem, kInitStringItem})
        SetItemTextEnable(item, TRUE);
    selected->GetDeviceID(text);
    CPopUpControl* popup = ModemPopupOf(Item(kModemPortItem));
    // The flag tells whether the popup shows the stored port. If the service names a modem that is
    // not in the popup, "None" is shown with the flag FALSE, and SaveSelectedService then keeps
    // the stored port instead of erasing it.
    itsPortFlag = text[0] > 0 && popup->SetSelectionStr(text, 2);
    if (!itsPortFlag) popup->SetSelection(1);
    // An empty port is "None" as stored: nothing to keep.
    if (text[0] == 0) itsPortFlag = TRUE;
    SetSerialControlsEnable(TRUE);
    SelectTextField(kServiceNameItem);
    if (itsWindow) itsWindow->Update();
}

// Works as UpdateSelectedService does, for the subscriber's name, pager number and service.
void CModemPageSettingsDialog::UpdateSelectedSubscriber() {
    XAssertText(itsUserTable, "itsUserTable");
    CModemPageUser* selected = itsUserTable->GetSelectedUser();
    if (selected && selected == itsSelectedUser) return;
    if (!selected) {
        // Must come before the blanking, or a notice from the emptied name field would reach the
        // old subscriber.
        itsSelectedUser = nullptr;
        for (SInt16 item : {kUserNameItem, kPagerIDItem}) {
            SetItemText(item, kModemEmptyText);
            SetItemTextEnable(item, FALSE);
        }
        SetItemPopup(kUserServiceItem, 1);
        SetItemEnable(kUserServiceItem, FALSE);
        SetCmdEnable(cmdRemoveUser, FALSE);
        return;
    }
    // Stores the fields into the previous subscriber before they are overwritten.
    if (itsSelectedUser) SaveSelectedSubscriber();
    itsSelectedUser = selected;
    Str255 text;
    selected->GetUserID(text);
    SetItemText(kUserNameItem, text);
    selected->GetPagerNumber(text);
    SetItemText(kPagerIDItem, text);
    SetItemTextEnable(kUserNameItem, TRUE);
    SetItemTextEnable(kPagerIDItem, TRUE);
    Str255 service;
    CPopUpControl* popup = ModemPopupOf(Item(kUserServiceItem));
    // The subscriber holds a service ID while the popup holds names, so the ID is looked up first.
    // Without a name, or with one not in the popup, item 1 is shown.
    if (!gModemPageServer->LookupServiceName(selected->GetServiceID(), service) || service[0] == 0 ||
        !popup->SetSelectionStr(service, 2))
        popup->SetSelection(1);
    SetItemEnable(kUserServiceItem, TRUE);
    SetCmdEnable(cmdRemoveUser, TRUE);
    SelectTextField(kUserNameItem);
    if (itsWindow) itsWindow->Update();
}

// Writes only what the text fields and the port popup hold; bits, stop bits, parity and speed are
// stored at once by their commands.
void CModemPageSettingsDialog::SaveSelectedService() {
    XAssertText(itsSelectedService, "itsSelectedService");
    XAssertText(itsServiceTable, "itsServiceTable");
    UpdateServiceName();
    Str255 text;
    GetItemText(kTelephoneItem, text);
    itsSelectedService->SetTelNo(text);
    GetItemText(kPasswordItem, text);
    itsSelectedService->SetPassword(text);
    GetItemText(kInitStringItem, text);
    itsSelectedService->SetModemInit(text);
    // The popup shows "None" only because the stored port was not found, and the user has chosen
    // no other: the stored one stays.
    if (!itsPortFlag) return;
    const SInt16 port = GetItemPopup(kModemPortItem);
    // "None" and the separator are stored as an empty port, which UpdateSelectedService shows as
    // "None" again.
    if (port < kModemPopupFirstEntry)
        text[0] = 0;
    else
        ModemPopupOf(Item(kModemPortItem))->GetPopupItem(port, text);
    itsSelectedService->SetDeviceID(text);
}

void CModemPageSettingsDialog::SaveSelectedSubscriber() {
    XAssertText(itsSelectedUser, "itsSelectedUser");
    XAssertText(itsUserTable, "itsUserTable");
    UpdateSubscriberName();
    Str255 text;
    GetItemText(kPagerIDItem, text);
    itsSelectedUser->SetPagerNumber(text);
    const SInt16 item = GetItemPopup(kUserServiceItem);
    CList* services = gModemPageServer->GetPageServiceList();
    XAssertText(services, "list");
    // 0 means no service, the same value ZapRemovedServiceID leaves.
    UInt32 serviceID = 0;
    // Item 5 is service 3. The upper limit keeps an item beyond the list from being looked up.
    if (item >= kModemPopupFirstEntry && item - 2 <= services->GetNumItems())
        serviceID = static_cast<CModemPageService*>(services->NthItem(item - 2))->GetServiceID();
    itsSelectedUser->SetServiceID(serviceID);
}

// Runs for each change notice of the name field, so the table row follows the typing, and once
// more when the service is saved.
void CModemPageSettingsDialog::UpdateServiceName() {
    XAssertText(itsServiceTable, "itsServiceTable");
    XAssertText(itsNameText, "itsNameText");
    if (!itsSelectedService) return;
    Str255 typed, name;
    GetItemText(kServiceNameItem, typed);
    itsSelectedService->GetServiceName(name);
    // Equal text is left alone, so filling the field with the service's own name causes no rewrite
    // and no row update.
    if (UString::EqualsExactMatch(typed, name)) return;
    itsSelectedService->SetServiceName(typed);
    itsServiceTable->DoUpdate(itsSelectedService);
}

// The subscriber's counterpart of UpdateServiceName, with the same test against needless updates.
void CModemPageSettingsDialog::UpdateSubscriberName() {
    XAssertText(itsUserTable, "itsUserTable");
    XAssertText(itsNameText, "itsNameText");
    if (!itsSelectedUser) return;
    Str255 typed, name;
    GetItemText(kUserNameItem, typed);
    itsSelectedUser->GetUserID(name);
    if (UString::EqualsExactMatch(typed, name)) return;
    itsSelectedUser->SetUserID(typed);
    itsUserTable->DoUpdate(itsSelectedUser);
}

// ---------------------------------------------------------------------------
// Commands

void CModemPageSettingsDialog::DoCommand(SInt32 theCommand) {
    switch (theCommand) {
        case cmdAddService: DoAddService(); return;
        case cmdRemoveService: DoRmvService(); return;
        case cmdAddUser: DoAddUser(); return;
        case cmdRemoveUser: DoRmvUser(); return;
        case cmdModemPortChanged:
            // The user has now picked a port, so it is to be saved even if the stored one could
            // not be shown.
            itsPortFlag = TRUE;
            UpdateModemInitString();
            return;
        case cmdDataBits7: DoSetDataBits(7); return;
        case cmdDataBits8: DoSetDataBits(8); return;
        case cmdStopBits1: DoSetStopBits(1); return;
        case cmdStopBits2: DoSetStopBits(2); return;
        case cmdAnySpeed: DoSetBaudRate(0); return;
        default: break;
    }
    // The parity commands run on without a gap, and the offset from cmdParityNone, 0 to 4, is the
    // value stored.
    if (theCommand >= cmdParityNone && theCommand <= cmdParitySpace) {
        DoSetParity(UInt8(theCommand - cmdParityNone));
        return;
    }
    // The range test also keeps the index within the five entries of kModemSpeeds.
    if (theCommand >= cmdSpeed300 && theCommand <= cmdSpeed9600) {
        DoSetBaudRate(kModemSpeeds[theCommand - cmdSpeed300]);
        return;
    }
    CMultiOptionDialog::DoCommand(theCommand);
}

void CModemPageSettingsDialog::UpdateMenus() {
    CMultiOptionDialog::UpdateMenus();
    // Without a selected service the commands below are not enabled here, as their handlers assert
    // one.
    if (!itsSelectedService || !gBartender) return;
    const UInt8 bits = itsSelectedService->GetBits();
    const UInt8 stop = itsSelectedService->GetStopBits();
    // A stored parity above 4 matches no command and is shown as none; the service itself is not
    // altered.
    const UInt8 parity = itsSelectedService->GetParity() <= 4 ? itsSelectedService->GetParity() : 0;
    const UInt32 baud = itsSelectedService->GetBaudRate();
    for (SInt32 cmd = cmdDataBits7; cmd <= cmdSpeed9600; ++cmd) {
        // Numbers between the parity and the speed commands are not handled by this dialog and are
        // left as they are.
        if (cmd > cmdParitySpace && cmd < cmdAnySpeed) continue;
        gBartender->EnableCmd(cmd);
    }
    gBartender->CheckMarkCmd(cmdDataBits7, bits == 7);
    // Any value other than 7 is shown as 8 bits, and below any other than 1 as 2 stop bits, so
    // exactly one of each pair is checked.
    gBartender->CheckMarkCmd(cmdDataBits8, bits != 7);
    gBartender->CheckMarkCmd(cmdStopBits1, stop == 1);
    gBartender->CheckMarkCmd(cmdStopBits2, stop != 1);
    for (SInt32 p = 0; p <= 4; ++p) gBartender->CheckMarkCmd(cmdParityNone + p, parity == p);
    Boolean known = FALSE;
    for (size_t i = 0; i < std::size(kModemSpeeds); ++i) {
        gBartender->CheckMarkCmd(cmdSpeed300 + SInt32(i), baud == kModemSpeeds[i]);
        known = known || baud == kModemSpeeds[i];
    }
    // A speed missing from the table, 0 or 19200 for instance, is checked as any speed.
    gBartender->CheckMarkCmd(cmdAnySpeed, !known);
}

void CModemPageSettingsDialog::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    XAssertText(provider, "aProvider");
    // A notice counts only if it comes from the current page's own object; others go to the base
    // class at the end.
    if (itsUserTable && provider == itsUserTable && reason == CTable::kTableSelectionChanged) {
        UpdateSelectedSubscriber();
        return;
    }
    if (itsServiceTable && provider == itsServiceTable && reason == CTable::kTableSelectionChanged) {
        UpdateSelectedService();
        return;
    }
    if (itsNameText && provider == itsNameText && reason == CAbstractText::kTextChanged) {
        // Both pages share itsNameText, so the table that exists tells whose name was typed.
        if (itsUserTable)
            UpdateSubscriberName();
        else if (itsServiceTable)
            UpdateServiceName();
        return;
    }
    CMultiOptionDialog::ProviderChanged(provider, reason, info);
}

// Replaces the init string with one fitting the port just chosen; whatever the field held is lost.
// "None" leaves it empty.
void CModemPageSettingsDialog::UpdateModemInitString() {
    const SInt16 port = GetItemPopup(kModemPortItem);
    Str255 init = {0};
    if (port >= kModemPopupFirstEntry) {
        Str255 name;
        ModemPopupOf(Item(kModemPortItem))->GetPopupItem(port, name);
        LookupDefaultModemInit(name, init);
    }
    SetItemText(kInitStringItem, init);
}

// The first service in list order that uses this port and has an init string supplies it, which
// may be the selected service itself; text still in the field is not considered. If none has one,
// the default is copied.
void CModemPageSettingsDialog::LookupDefaultModemInit(const unsigned char* portName, unsigned char* init) {
    CList* services = gModemPageServer->GetPageServiceList();
    for (SInt32 i = 1; i <= services->GetNumItems(); ++i) {
        auto* service = static_cast<CModemPageService*>(services->NthItem(i));
        Str255 device, candidate;
        service->GetDeviceID(device);
        service->GetModemInit(candidate);
        if (candidate[0] > 0 && UString::EqualsExactMatch(device, portName)) {
            UString::CopyPString(candidate, init, 255);
            return;
        }
    }
    UString::CopyCStringToP(kModemDefaultInit, init, 255);
}

void CModemPageSettingsDialog::DoAddService() {
    if (!itsServiceTable) return;
    itsServiceTable->DoAdd();
}

void CModemPageSettingsDialog::DoRmvService() {
    if (!itsServiceTable) return;
    // The table deselects the row first: the service shown is forgotten,
    // not saved.
    itsSelectedService = nullptr;
    // DoRemove answers the ID of the removed service, or 0 when there is none to clear from the
    // subscribers.
    const UInt32 id = itsServiceTable->DoRemove();
    if (id != 0) ZapRemovedServiceID(id);
    // With no row selected the fields are blanked directly; a newly selected row fills them
    // through the table's notice.
    if (!itsServiceTable->GetSelectedService()) UpdateSelectedService();
}

void CModemPageSettingsDialog::DoAddUser() {
    if (!itsUserTable) return;
    itsUserTable->DoAdd();
}

void CModemPageSettingsDialog::DoRmvUser() {
    if (!itsUserTable) return;
    // Forgotten first, so that the change of selection does not save the fields into a subscriber
    // being removed.
    itsSelectedUser = nullptr;
    itsUserTable->DoRemove();
    if (!itsUserTable->GetSelectedUser()) UpdateSelectedSubscriber();
}

// Subscribers of the removed service fall back to 0, no service, instead of keeping an ID that
// stands for nothing. It walks the server's list because the subscribers' table does not exist on
// the services page.
void CModemPageSettingsDialog::ZapRemovedServiceID(UInt32 serviceID) {
    CList* users = gModemPageServer->GetPageUserList();
    XAssertText(users, "userList");
    for (SInt32 i = 1; i <= users->GetNumItems(); ++i) {
        auto* user = static_cast<CModemPageUser*>(users->NthItem(i));
        if (user->GetServiceID() == serviceID) user->SetServiceID(0);
    }
}

// This and the three setters below write straight into the service without waiting for a save, so
// switching rows needs no step for them.
void CModemPageSettingsDialog::DoSetDataBits(UInt8 bits) {
    XAssertText(itsSelectedService, "itsSelectedService");
    itsSelectedService->SetBits(bits);
}

void CModemPageSettingsDialog::DoSetStopBits(UInt8 bits) {
    XAssertText(itsSelectedService, "itsSelectedService");
    itsSelectedService->SetStopBits(bits);
}

void CModemPageSettingsDialog::DoSetParity(UInt8 parity) {
    XAssertText(itsSelectedService, "itsSelectedService");
    itsSelectedService->SetParity(parity);
}

// 0 stands for any speed, as cmdAnySpeed sends it.
void CModemPageSettingsDialog::DoSetBaudRate(UInt32 baud) {
    XAssertText(itsSelectedService, "itsSelectedService");
    itsSelectedService->SetBaudRate(baud);
}
