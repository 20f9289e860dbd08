// The subscriber chooser of the outside paging applications.
#include "CPagerTargetDialog.h"

#include <string>

#include "CApplication.h"
#include "CPopUpControl.h"
#include "CRadioPagerNotifier.h"
#include "CStringArray.h"
#include "CStringTable.h"
#include "CUserNotifier.h"
#include "UCarbon.h"
#include "UStandardAlert.h"
#include "UString.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {

constexpr SInt16 kPagerTargetFont = 3, kPagerTargetSize = 9;

}  // namespace

// The dialog is forgotten on both ways out, so an exception from TalkToUser reaches the caller
// without leaving the dialog behind.
Boolean CPagerTargetDialog::ChoosePagerTarget(CRadioPagerNotifier* pager) {
    XAssertText(pager, "pager");
    CPagerTargetDialog* dialog = New<CPagerTargetDialog>([](CPagerTargetDialog* d) {
        d->IDLOGDirector(kDialogID, static_cast<CDirectorOwner*>(gApplication));
    });
    Boolean confirmed = FALSE;
    try {
        confirmed = dialog->TalkToUser(pager);
    } catch (...) {
        CObject::ForgetCObject(&dialog);
        throw;
    }
    CObject::ForgetCObject(&dialog);
    return confirmed;
}

// Any signature but these two, 0 included, gives an empty name.
void CPagerTargetDialog::GetServerName(UInt32 signature, unsigned char* name) {
    name[0] = 0;
    if (signature == kNotifySignature) UString::CopyPString("Notify!"_p, name, 255);
    if (signature == kPageNowSignature) UString::CopyPString("PageNOW!"_p, name, 255);
}

void CPagerTargetDialog::Dispose() {
    XForgetHandle(&itsAddressData);
    CObject::ForgetCObject(&itsNames);
    itsTable = nullptr;
    CGenericDLOGDirector::Dispose();
}

// Works on the dialog's own signature, address type and address data; the pager is written only
// after OK, so Cancel leaves it as it was.
Boolean CPagerTargetDialog::TalkToUser(CRadioPagerNotifier* pager) {
    itsSignature = pager->GetServerSignature();
    itsAddressType = pager->GetServerType();
    // A copy is needed because SetServerSignature and Dispose free this handle, which must not be
    // the pager's own.
    itsAddressData = pager->GetServerData() ? CUserNotifier::CopyHandle(pager->GetServerData()) : nullptr;
    // A descriptor that is not a signature names a server elsewhere.
    const Boolean remote = itsAddressType != CUserNotifier::kTypeNull && itsAddressType != kSignatureDescType;
    SInt16 item = kNoServerItem;
    if (itsSignature == kNotifySignature) item = remote ? kNotifyRemoteItem : kNotifyLocalItem;
    if (itsSignature == kPageNowSignature) item = remote ? kPageNowRemoteItem : kPageNowLocalItem;
    auto* popup = dynamic_cast<CPopUpControl*>(Item(kServerItem));
    XAssertText(popup, "( popup) && INSTANCEOF( popup, CPopUpControl)");
    // Remote servers are reached by means this system lacks.
    UCarbon::DisableMenuItem(popup->GetMenuHandle(), kNotifyRemoteItem);
    UCarbon::DisableMenuItem(popup->GetMenuHandle(), kPageNowRemoteItem);
    SetItemPopup(kServerItem, item);
    // Remembered so that DoChangePageServer can put the pop-up back when a choice is refused.
    itsLastServerItem = item;

    itsNames = New<CStringArray>(&CStringArray::IStringArray);
    itsTable = MakeStringTable(kListItem, kPagerTargetFont, kPagerTargetSize);
    itsTable->SetArray(itsNames, FALSE);
    itsTable->SetDrawIcons(TRUE);
    itsTable->SetDblClickCmd(cmdDoubleClick);
    // The names must be asked for before the pager's present subscriber can be selected among
    // them.
    UpdateSubscriberList();
    Str255 subscriber;
    pager->GetSubscriber(subscriber);
    if (subscriber[0] > 0) itsTable->SetSelectedString(subscriber);

    if (DoModalDialog(cmdOK) != cmdOK) return FALSE;
    Str255 chosen;
    // Without a selected row the pager keeps the subscriber it had, though the server below is
    // still stored.
    if (itsTable->GetSelectedString(chosen)) pager->SetSubscriber(chosen);
    pager->SetServerSignature(itsSignature);
    // The pager gets a copy of its own, as Dispose frees the dialog's handle.
    pager->SetServerAddress(itsAddressType, itsAddressData ? CUserNotifier::CopyHandle(itsAddressData) : nullptr);
    return TRUE;
}

void CPagerTargetDialog::DoCommand(SInt32 theCommand) {
    switch (theCommand) {
        case cmdChangePageServer: DoChangePageServer(); break;
        case cmdDoubleClick: SimulateClick(cmdOK); break;
        default: CGenericDLOGDirector::DoCommand(theCommand); break;
    }
}

void CPagerTargetDialog::DoChangePageServer() {
    const SInt16 item = GetItemPopup(kServerItem);
    switch (item) {
        case kNotifyLocalItem: SetServerSignature(kNotifySignature); break;
        case kPageNowLocalItem: SetServerSignature(kPageNowSignature); break;
        case kNotifyRemoteItem:
        // A remote choice changes nothing: the pop-up returns to the last accepted item, and the
        // early return keeps the signature, the address and the list as they were.
        case kPageNowRemoteItem: SetItemPopup(kServerItem, itsLastServerItem); return;
        default: SetServerSignature(0); break;
    }
    itsLastServerItem = item;
    UpdateSubscriberList();
}

// Keeps signature, address type and data in step: 0 goes with the null type and no data, any other
// signature with kSignatureDescType and its four bytes.
void CPagerTargetDialog::SetServerSignature(UInt32 signature) {
    itsSignature = signature;
    XForgetHandle(&itsAddressData);
    if (signature == 0) {
        itsAddressType = CUserNotifier::kTypeNull;
        return;
    }
    // Shifting puts the high byte first whatever the machine's byte order: 0x41424344 is stored as
    // 41 42 43 44.
    const unsigned char bytes[4] = {UInt8(signature >> 24), UInt8(signature >> 16), UInt8(signature >> 8),
                                    UInt8(signature)};
    itsAddressType = kSignatureDescType;
    itsAddressData = XNewHandle(bytes, 4);
    XThrowIfNULL(itsAddressData);
}

// Adds no names and reports an error, so UpdateSubscriberList shows its server alert and the list
// stays empty.
SInt32 CPagerTargetDialog::RequestNames() { return kErrServerNotFound; }

void CPagerTargetDialog::UpdateSubscriberList() {
    // Emptied before the request, so that a failure cannot leave the previous server's subscribers
    // on show. Without a server the list just stays empty, with no alert.
    itsNames->RemoveAll();
    if (itsSignature != 0) {
        SInt32 error = 0;
        try {
            error = RequestNames();
        } catch (const XPlatform_Exception& e) {
            // A thrown platform error is handled like a returned one; exceptions of other types
            // pass on to the caller.
            error = e.code;
        }
        if (error != 0) {
            Str255 number;
            UString::CopyCStringToP(std::to_string(error).c_str(), number, 255);
            UStandardAlert::SetAlertStrings(nullptr, number);
            // The special alert needs both the PageNOW! signature and this one code; the same code
            // from another application gets the general server alert.
            const Boolean pageNowLite = itsSignature == kPageNowSignature && error == kErrPageNowUnsupported;
            UStandardAlert::ResourceAlert(0, pageNowLite ? kPageNowErrorAlert : kServerErrorAlert);
        } else if (itsNames->GetNumItems() == 0) {
            UStandardAlert::ResourceAlert(0, kNoSubscribersAlert);
        }
    }
    // Reached after a failure too, so the table shows the emptied list and not its old rows.
    itsTable->SetArray(itsNames, FALSE);
    itsTable->Refresh();
}
