// The Find dialog and the last confirmed search.
#include "CFindDialog.h"

#include "CDialogText.h"
#include "CNodeAddr.h"
#include "CWindow.h"
#include "RCursor.h"
#include "RNodeAddrProgressDialog.h"
#include "UChooseDialog.h"
#include "UString.h"
#include "XPlatform.h"

Str255 CFindDialog::cSearchString = {0};
CNodeAddr* CFindDialog::cSearchAddress = nullptr;
Point CFindDialog::cPosition = {0, 0};

// ---------------------------------------------------------------------------
// The last search

void CFindDialog::GetSearchString(unsigned char* text) { UString::CopyPString(cSearchString, text); }

CNodeAddr* CFindDialog::GetSearchAddress() { return cSearchAddress; }

Boolean CFindDialog::SearchStringExists() { return cSearchString[0] > 0; }

void CFindDialog::SetSearch(const unsigned char* text, CNodeAddr* address) {
    if (text)
        UString::CopyPString(text, cSearchString);
    else
        cSearchString[0] = 0;
    // The old address is disposed only when a different one comes in; passing the current address
    // again must not free it, as it is stored again just below.
    if (address != cSearchAddress) CObject::ForgetCObject(&cSearchAddress);
    cSearchAddress = address;
}

// Returns a new address that the caller owns, or null for empty text or a failed lookup. The
// address is disposed here on both failure paths, a lookup without result and an exception.
CNodeAddr* CFindDialog::LookUpSearchAddress(const unsigned char* text) {
    if (text[0] == 0) return nullptr;
    CNodeAddr* address = New<CNodeAddr>([](CNodeAddr* a) { a->INodeAddr(); });
    Boolean found = FALSE;
    try {
        // Restores the arrow on each way out of the block, exceptions included. As progress is
        // declared later it is destroyed first, so the arrow returns after the progress dialog has
        // gone.
        struct Watch {
            Watch() { RCursor::SetWatchCursor(); }
            ~Watch() { RCursor::SetArrowCursor(); }
        } watch;
        RNodeAddrProgressDialog progress;
        SInt16 error = 0;
        found = address->SpecifyAddress(text, &error);
    } catch (...) {
        address->Dispose();
        throw;
    }
    if (!found) CObject::ForgetCObject(&address);
    return address;
}

// ---------------------------------------------------------------------------
// The dialog

Boolean CFindDialog::ChooseFind() {
    return UChooseDialog::Run<CFindDialog>(kDialogID, [](CFindDialog* d) { return d->TalkToUser(); });
}

Boolean CFindDialog::TalkToUser() {
    XAssertText(itsWindow, "itsWindow");
    // {0, 0} means no place is remembered yet, and the window stays where its template put it.
    if (cPosition.h != 0 || cPosition.v != 0) itsWindow->Move(cPosition.h, cPosition.v);
    // The modal run gives the field the keyboard once the window shows:
    // taken before, an empty field (it is required) would be checked, and
    // refused, as the window took it back.
    SetItemText(kSearchItem, cSearchString);
    // Makes the field's text changes reach ProviderChanged, which keeps the Find button up to date
    // while the user types.
    if (CPane* field = Item(kSearchItem)) DependUpon(field);
    // Sets the button for the text just loaded, before any change notice has come.
    UpdateFindButton();
    const SInt32 ending = DoModalDialog(cmdOK);
    // Remembered however it ended.
    Rect content;
    itsWindow->GetContentRect(&content);
    cPosition = Point{content.top, content.left};
    if (ending != cmdOK) return FALSE;
    Str255 text;
    GetItemText(kSearchItem, text);
    // The lookup finishes before SetSearch starts, so if it throws, the previous text and address
    // both stay as they were. SetSearch takes over the address returned.
    SetSearch(text, LookUpSearchAddress(text));
    return TRUE;
}

// Only a text change of the search field is handled here; other notices go on to the base class,
// which must still see them.
void CFindDialog::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    if (reason == CDialogText::kDialogTextChanged && provider == Item(kSearchItem)) {
        UpdateFindButton();
        return;
    }
    CGenericDLOGDirector::ProviderChanged(provider, reason, info);
}

// Reads the length byte of the field's text: 0 disables OK, 1 or more enables it.
void CFindDialog::UpdateFindButton() {
    Str255 text;
    GetItemText(kSearchItem, text);
    SetCmdEnable(cmdOK, text[0] > 0);
}
