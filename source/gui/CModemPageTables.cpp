// The subscriber and service lists of the modem paging settings.
#include "CModemPageTables.h"

#include <string>

#include "CList.h"
#include "CModemPageService.h"
#include "UCheckbox.h"
#include "UStringGUI.h"
#include "UString.h"
#include "URandom.h"
#include "UTableText.h"
#include "XGraphics.h"
#include "XPlatform.h"

namespace {

// An odd step shares no factor with the 2^32 values of a UInt32, so repeated adding, wrapping past
// the top, reaches every value before one comes round again. The search below therefore ends as
// long as one nonzero id is free.
constexpr UInt32 kModemPageIDStep = 7;

// A random id, stepped by 7 until it is not 0 and not taken.
template <typename Taken>
UInt32 NewModemPageID(Taken taken) {
    // 0 is kept out because DoRemove in both tables answers 0 for "nothing was selected". A draw
    // of 0 becomes 7, and if 7 is taken, 14.
    UInt32 id = UInt32(URandom::NewUniqueSInt32());
    while (id == 0 || taken(id)) id += kModemPageIDStep;
    return id;
}

}  // namespace

// ---------------------------------------------------------------------------
// Both tables

void CModemPageTable::IModemPageTable(CView* enclosure, CBureaucrat* supervisor, CList* list, SInt16 iconID) {
    XAssertText(list, "list");
    itsList = list;
    itsIconID = iconID;
    IArrayPane(enclosure, supervisor, 0, 0, 1, 1, sizingElastic, sizingElastic);
    FitToEnclosure(TRUE, TRUE);
    SetSelectionFlags(kSelectOne);
    SetDefaults(0, kRowHeight);
    SetArray(list, FALSE);
}

void CModemPageTable::Dispose() {
    // Only the pointer is dropped, since the list belongs to the server. The selection and drawing
    // methods test it for null and then act as for an empty table; the uniqueness checks and DoAdd
    // use it untested and need a live list.
    itsList = nullptr;
    CArrayPane::Dispose();
}

void CModemPageTable::CreateTextEnvironment() {
    CTable::CreateTextEnvironment();
    // The size is set on the environment that the inherited call has just prepared, so that call
    // has to come first.
    UTableText::SetTextSize(itsEnvironment, kTextSize);
}

void CModemPageTable::ClickOutsideBounds(const LongPt*, SInt16, UInt32) {}

CObject* CModemPageTable::GetSelectedItem() {
    // The search for a selected cell starts at the top left. Rows count from 0 but list items from
    // 1, so row 0 is NthItem(1). A row beyond the end of the list answers nullptr instead of
    // reaching into it.
    LongPt cell = {0, 0};
    if (!itsList || !GetSelect(TRUE, &cell)) return nullptr;
    return cell.v >= 0 && cell.v < itsList->GetNumItems() ? itsList->NthItem(cell.v + 1) : nullptr;
}

// An item that is not in the list has an index below 1, and asking for it clears the selection
// rather than leaving the old row selected.
void CModemPageTable::SelectItem(CObject* item) {
    const SInt32 index = itsList ? itsList->FindIndex(item) : 0;
    if (index < 1) {
        DeselectAll(TRUE);
        return;
    }
    LongPt cell = {index - 1, 0};
    SelectCell(&cell, FALSE, TRUE);
}

// Takes the 1-based position the item had before it left the list. Removing item 3 of 5 selects
// item 2; removing item 1 selects the item that moved up into its place. An emptied list returns
// early, and the selection stays cleared as DoRemove left it.
void CModemPageTable::SelectAfterRemoval(SInt32 removedIndex) {
    if (!itsList || itsList->GetNumItems() == 0) return;
    const SInt32 index = removedIndex > 1 ? removedIndex - 1 : 1;
    SelectItem(itsList->NthItem(std::min(index, itsList->GetNumItems())));
}

void CModemPageTable::DoUpdate(CObject* item) {
    const SInt32 index = itsList ? itsList->FindIndex(item) : 0;
    if (index < 1) return;
    LongPt cell = {index - 1, 0};
    RefreshCell(&cell);
}

void CModemPageTable::GetCellText(const LongPt* cell, SInt16 availableWidth, unsigned char* text) {
    // Emptied first, so that a cell outside the list yields an empty string and not whatever the
    // buffer held.
    text[0] = 0;
    if (!itsList || cell->v < 0 || cell->v >= itsList->GetNumItems()) return;
    GetItemName(itsList->NthItem(cell->v + 1), text);
    UStringGUI::ChopStringToFit(text, availableWidth);
}

void CModemPageTable::DrawCell(const LongPt* cell, const Rect* rect) {
    if (!itsList || !gXGraphics || cell->v < 0 || cell->v >= itsList->GetNumItems()) return;
    // A 16-pixel icon in an 18-pixel row leaves one pixel above and below: a cell with top 36 and
    // left 0 gets an icon from 37 to 53 and from 2 to 18. The name's indent of 20 then starts two
    // pixels to its right.
    const Rect icon = {SInt16(rect->top + 1), SInt16(rect->left + 2), SInt16(rect->top + 1 + kIconSize),
                       SInt16(rect->left + 2 + kIconSize)};
    UCheckbox::DrawIcon(&icon, itsIconID, FALSE, FALSE);
    Str255 name;
    const SInt16 left = SInt16(rect->left + kNameIndent + textOrigin.h);
    // The width stops two pixels short of the cell's right edge. In a cell 200 wide with
    // textOrigin.h at 0, the name is cut to 178.
    GetCellText(cell, SInt16(rect->right - left - 2), name);
    gXGraphics->MoveTo(left, SInt16(rect->top + textOrigin.v));
    gXGraphics->DrawString(name);
}

// ---------------------------------------------------------------------------
// Subscribers

void CModemPageUserTable::IModemPageUserTable(CView* enclosure, CBureaucrat* supervisor, CList* users) {
    IModemPageTable(enclosure, supervisor, users, kIconID);
}

void CModemPageUserTable::GetItemName(CObject* item, unsigned char* name) {
    // The cast is unchecked, so the list given to this table must hold nothing but CModemPageUser
    // items.
    static_cast<CModemPageUser*>(item)->GetUserID(name);
}

CModemPageUser* CModemPageUserTable::GetSelectedUser() {
    return static_cast<CModemPageUser*>(GetSelectedItem());
}

Boolean CModemPageUserTable::IsUniqueUserName(const unsigned char* name) const {
    for (SInt32 i = 1; i <= itsList->GetNumItems(); ++i)
        if (UString::EqualsCaseInsens(static_cast<CModemPageUser*>(itsList->NthItem(i))->GetUserIDPtr(), name))
            return FALSE;
    return TRUE;
}

Boolean CModemPageUserTable::IsUniqueUserNumID(UInt32 id) const {
    for (SInt32 i = 1; i <= itsList->GetNumItems(); ++i)
        if (static_cast<CModemPageUser*>(itsList->NthItem(i))->GetUserNumID() == id) return FALSE;
    return TRUE;
}

CModemPageUser* CModemPageUserTable::DoAdd() {
    Str255 name;
    UString::CopyPString("New Subscriber"_p, name, 255);
    for (SInt32 n = 1; !IsUniqueUserName(name); ++n)
        UString::CopyCStringToP(("New Subscriber " + std::to_string(n)).c_str(), name, 255);
    // The name and id are both settled before the new item joins the list, so neither uniqueness
    // check can meet the item itself.
    const UInt32 id = NewModemPageID([this](UInt32 candidate) { return !IsUniqueUserNumID(candidate); });
    auto* user = New<CModemPageUser>(&CModemPageUser::IModemPageUser);
    user->SetUserNumID(id);
    user->SetUserID(name);
    itsList->Append(user);
    // SelectItem finds the row through the item's index, so the item has to be appended first;
    // otherwise the selection would just be cleared.
    SelectItem(user);
    return user;
}

UInt32 CModemPageUserTable::DoRemove() {
    CModemPageUser* user = GetSelectedUser();
    if (!user) return 0;
    // Position and id are read while the subscriber is still listed and alive; after Remove and
    // Dispose neither can be had from it.
    const SInt32 index = itsList->FindIndex(user);
    const UInt32 id = user->GetUserNumID();
    DeselectAll(TRUE);
    itsList->Remove(user);
    user->Dispose();
    SelectAfterRemoval(index);
    return id;
}

// ---------------------------------------------------------------------------
// Services

void CModemPageServiceTable::IModemPageServiceTable(CView* enclosure, CBureaucrat* supervisor, CList* services) {
    IModemPageTable(enclosure, supervisor, services, kIconID);
}

void CModemPageServiceTable::GetItemName(CObject* item, unsigned char* name) {
    static_cast<CModemPageService*>(item)->GetServiceName(name);
}

CModemPageService* CModemPageServiceTable::GetSelectedService() {
    return static_cast<CModemPageService*>(GetSelectedItem());
}

Boolean CModemPageServiceTable::IsUniqueServiceID(UInt32 id) const {
    for (SInt32 i = 1; i <= itsList->GetNumItems(); ++i)
        if (static_cast<CModemPageService*>(itsList->NthItem(i))->GetServiceID() == id) return FALSE;
    return TRUE;
}

CModemPageService* CModemPageServiceTable::DoAdd() {
    // Unlike subscribers, new services get no numbered names: adding two gives two rows called
    // "New Service", told apart by this id alone.
    const UInt32 id = NewModemPageID([this](UInt32 candidate) { return !IsUniqueServiceID(candidate); });
    auto* service = New<CModemPageService>(
        [](CModemPageService* s, UInt32 i) { s->IModemPageService(i, "New Service"_p); }, id);
    itsList->Append(service);
    SelectItem(service);
    return service;
}

// Follows the same order as the subscriber table's DoRemove. Subscribers that still refer to the
// service are not touched here; the returned id is what the caller has to find them by.
UInt32 CModemPageServiceTable::DoRemove() {
    CModemPageService* service = GetSelectedService();
    if (!service) return 0;
    const SInt32 index = itsList->FindIndex(service);
    const UInt32 id = service->GetServiceID();
    DeselectAll(TRUE);
    itsList->Remove(service);
    service->Dispose();
    SelectAfterRemoval(index);
    return id;
}
