// The user dialog.
#include "CEditUserDialog.h"

#include "CAbstractText.h"
#include "CGenericICONPane.h"
#include "CStreamAccessList.h"
#include "CUsersAndGroupsList.h"
#include "UChooseDialog.h"
#include "UStandardAlert.h"
#include "UString.h"
#include "XPlatform.h"

namespace {

// Runs a modal editor for one user's name, password and address list. TalkToUser loads the
// caller's three strings into the items, remembers the original name and the list, and runs the
// dialog; the strings are written back only after cmdOK. Validate judges what was typed against
// that remembered name and list, so both must be set before the dialog runs. Address text goes
// through FindBadAddress, which hands back the first piece that CheckAddress refuses, so the alert
// can quote it.
constexpr SInt16 kEditUserStop = 0;

Boolean IsEditUserSpace(UInt8 ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; }

}  // namespace

Boolean CEditUserDialog::ChooseNameAndPassword(unsigned char* name, unsigned char* password,
                                               unsigned char* guestAddresses, CUsersAndGroupsList* list) {
    return UChooseDialog::Run<CEditUserDialog>(
        kDialogID, [&](CEditUserDialog* d) { return d->TalkToUser(name, password, guestAddresses, list); });
}

void CEditUserDialog::InitTextParams() {
    CGenericDLOGDirector::InitTextParams();
    itsStatTextFont = itsEditTextFont = kTextFont;
    itsStatTextSize = itsEditTextSize = kTextSize;
}

Boolean CEditUserDialog::TalkToUser(unsigned char* name, unsigned char* password, unsigned char* guestAddresses,
                                    CUsersAndGroupsList* list) {
    XAssertText(list, "list");
    itsList = list;
    // Validate compares the typed name with this copy, so it has to be taken before the user can
    // edit anything.
    UString::CopyPString(name, itsOriginalName);
    SetItemText(kNameItem, name);
    // The masked field is a pane of its own kind, which the item list
    // does not give the dialog's edit font.
    if (auto* field = dynamic_cast<CAbstractText*>(Item(kPasswordItem))) {
        field->SetFontNumber(itsEditTextFont);
        field->SetFontSize(itsEditTextSize);
    }
    SetItemText(kPasswordItem, password);
    SetItemText(kAddressesItem, guestAddresses);
    auto* userIcon = dynamic_cast<CGenericICONPane*>(Item(kIconItem));
    XAssertText(userIcon, "(userIcon) && INSTANCEOF(userIcon, CGenericICONPane)");
    userIcon->UpdateIcon(kUserIconID);
    BeginModalDialog();
    if (DoModalDialog(cmdOK) != cmdOK) return FALSE;
    // Cancelling has already returned above, so none of the three buffers is touched unless the
    // user confirmed.
    GetItemText(kNameItem, name);
    GetItemText(kPasswordItem, password);
    GetItemText(kAddressesItem, guestAddresses);
    return TRUE;
}

// The checks run in a fixed order, the base class first, and stop at the first failure. The user
// therefore sees one alert at a time, with the field it concerns selected.
Boolean CEditUserDialog::Validate() {
    if (!CGenericDLOGDirector::Validate()) return FALSE;
    Str255 name, password, addresses;
    GetItemText(kNameItem, name);
    GetItemText(kPasswordItem, password);
    GetItemText(kAddressesItem, addresses);
    // Changing "Anna" to "ANNA" equals the original name here and skips the lookup, which would
    // otherwise find the user's own entry. Without a list there is nothing to compare with.
    if (!UString::EqualsCaseInsens(name, itsOriginalName) && itsList && itsList->NameExists(name)) {
        ReportError(kEditUserStop, kNameExistsAlert, name);
        SelectTextField(kNameItem);
        return FALSE;
    }
    if (password[0] == 0 && addresses[0] == 0) {
        ReportError(kEditUserStop, kPasswordOrAddressAlert, nullptr);
        SelectTextField(kPasswordItem);
        return FALSE;
    }
    Str255 bad;
    // The piece in bad is filled only when the answer is TRUE, so it must not be read on the other
    // path.
    if (FindBadAddress(addresses, bad)) {
        ReportError(kEditUserStop, kBadAddressAlert, bad);
        SelectTextField(kAddressesItem);
        return FALSE;
    }
    return TRUE;
}

// Works in two passes: the first copies the text without white space, the second cuts that copy at
// commas and tests each piece until one fails.
Boolean CEditUserDialog::FindBadAddress(const unsigned char* addresses, unsigned char* badPiece) {
    Str255 packed;
    packed[0] = 0;
    // The index is wider than the length byte, so a full string of 255 characters still ends the
    // loop. The copy can't outgrow its buffer, being at most as long as the input.
    for (SInt16 i = 1; i <= addresses[0]; ++i)
        if (!IsEditUserSpace(addresses[i])) packed[++packed[0]] = addresses[i];
    // No addresses at all is a user who always gives a password.
    if (packed[0] == 0) return FALSE;
    SInt16 start = 1;
    // The bound is one past the length so that an empty piece after a last comma is tested too:
    // "a," has length 2, gives "a" from start 1, then an empty piece from start 3.
    while (start <= packed[0] + 1) {
        SInt16 end = start;
        while (end <= packed[0] && packed[end] != ',') ++end;
        Str255 piece;
        // Fits the length byte: end is at most 256 and start at least 1, which makes 255 the
        // longest piece.
        piece[0] = UInt8(end - start);
        for (SInt16 i = 0; i < piece[0]; ++i) piece[i + 1] = packed[start + i];
        if (!CStreamAccessList::CheckAddress(piece)) {
            UString::CopyPString(piece, badPiece);
            return TRUE;
        }
        start = SInt16(end + 1);
    }
    return FALSE;
}

// A null text leaves the alert strings as they are, for alerts that quote nothing.
void CEditUserDialog::ReportError(SInt16 kind, SInt16 list, const unsigned char* text) {
    if (text) UStandardAlert::SetAlertStrings(text);
    UStandardAlert::MessageAlert(kind, list);
}
