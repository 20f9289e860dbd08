// The table of the responsibility window (see CResponsibilityTable.h).
#include "CResponsibilityTable.h"

#include "CDeviceList.h"
#include "CDeviceUserList.h"
#include "CInternet.h"
#include "CNodeAddr.h"
#include "CRouter.h"
#include "CTQDoc.h"
#include "CUser.h"
#include "UCheckbox.h"
#include "UString.h"
#include "UStringGUI.h"
#include "XGraphics.h"
#include "XPlatform.h"

// Shows one user's notification items as table rows, one per device, and writes changes straight
// back to the devices. The rows come from a device list installed with SetArray; the user is a
// separate pointer, so rows and user can change independently and a redraw brings the cells up to
// date. The getters go through ReadEntry, which finds the row's device and copies the user's item
// into a cleared filter. The setters go through ChangeEntry, which reads that item, alters one
// field and writes the whole item back. Nothing is cached between calls, so the devices' lists
// stay the single source of the values.
void CResponsibilityTable::IResponsibilityTable(CView* enclosure, CBureaucrat* supervisor, CUser* user) {
    XAssertText(user, "user");
    ICheckboxTable(enclosure, supervisor);
    itsUser = user;
    ViewAllDevices();
}

// ---------------------------------------------------------------------------
// Rows

void CResponsibilityTable::ViewAllDevices() {
    XAssertText(gDeviceList, "gDeviceList");
    gDeviceList->SortByName();
    // FALSE leaves gDeviceList with its owner; the table must not dispose it when another list is
    // installed.
    SetArray(gDeviceList, FALSE);
    // Sorting does not broadcast: every row may show another device.
    Refresh();
}

void CResponsibilityTable::ViewDevicesByDoc(CTQDoc* doc) {
    XAssertText(doc, "doc");
    XAssertText(gDeviceList, "gDeviceList");
    // A device belongs to the map when it holds this same model object; the comparison below is by
    // pointer.
    CInternet* map = doc->GetInternet();
    // A list of its own follows the maps as gDeviceList does, so that a
    // device going while the window is open leaves its row.
    auto* devices = New<CDeviceList>(&CDeviceList::IDeviceList);
    // Until SetArray takes it, the new list belongs to this method, so a throw while filling or
    // sorting has to dispose it here.
    try {
        for (SInt32 n = 1; n <= gDeviceList->GetNumItems(); ++n)
            if (CRouter* device = gDeviceList->NthRouter(n); device && device->GetInternet() == map)
                devices->Append(device);
        // Sorts the new list alone; the order of gDeviceList is left as it was.
        devices->SortByName();
    } catch (...) {
        devices->Dispose();
        throw;
    }
    // TRUE passes ownership to the table, so this method must not dispose the list after this
    // point.
    SetArray(devices, TRUE);
    Refresh();
}

void CResponsibilityTable::ChangeUser(CUser* user) {
    XAssertText(user, "user");
    // The rows stay as they are: the cells read through itsUser when drawn, so swapping the
    // pointer and redrawing is enough.
    itsUser = user;
    Refresh();
}

CRouter* CResponsibilityTable::GetRowDevice(SInt32 row) const {
    auto* devices = dynamic_cast<CDeviceList*>(itsArray);
    // Rows count from 0 and the list from 1, so row 0 is NthRouter(1). With no array, or one that
    // is not a CDeviceList, the cast gives NULL and so does the method.
    return devices && row >= 0 ? devices->NthRouter(row + 1) : nullptr;
}

void CResponsibilityTable::RefreshCellCoord(SInt32 column, SInt32 row) {
    // LongPt takes the vertical part first, the reverse of the parameters: column 0, row 3 becomes
    // v = 3, h = 0, and DrawCell finds its row in v.
    const LongPt cell = {row, column};
    RefreshCell(&cell);
}

// ---------------------------------------------------------------------------
// Values: the recipient's item on each device

Boolean CResponsibilityTable::ReadEntry(SInt32 row, RUserFilter* filter) const {
    *filter = RUserFilter{};
    CRouter* device = GetRowDevice(row);
    if (!device || !itsUser) return FALSE;
    // Without a list the cleared filter stands and the result is still TRUE: the row has a device,
    // so a change can start from an empty item.
    if (CDeviceUserList* list = device->FindUserList()) list->GetUserFilter(itsUser->GetID(), filter);
    return TRUE;
}

// The change gets the whole item by reference, so fields it leaves alone are written back as they
// were read.
template <class Change>
void CResponsibilityTable::ChangeEntry(SInt32 row, Change change) {
    RUserFilter filter;
    // Past this test both the row's device and itsUser are known to exist, which the lines below
    // rely on.
    if (!ReadEntry(row, &filter)) return;
    change(filter);
    CRouter* device = GetRowDevice(row);
    // A device that handed its list on has none to write into.
    CDeviceUserList* list = device->GetUserList();
    if (!list) return;
    list->SetUserFilter(itsUser->GetID(), filter);
    device->SetDirtyBit();
    RefreshCellCoord(0, row);
}

Boolean CResponsibilityTable::GetCheckbox(SInt32 row, SInt16 column) {
    RUserFilter filter;
    // A row without a device reads as unchecked.
    return ReadEntry(row, &filter) && (filter.itsEventFilter & ColumnBit(column)) != 0;
}

void CResponsibilityTable::SetCheckbox(SInt32 row, SInt16 column, Boolean checked) {
    const UInt16 bit = ColumnBit(column);
    ChangeEntry(row, [&](RUserFilter& f) {
        // Other columns' bits are kept: with 0x0005 and bit 0x0004, unchecking gives 0x0001 and
        // checking gives 0x0005 again. The casts bring the promoted int back to 16 bits.
        f.itsEventFilter = checked ? UInt16(f.itsEventFilter | bit) : UInt16(f.itsEventFilter & ~bit);
    });
}

UInt32 CResponsibilityTable::GetDelaySeconds(SInt32 row) {
    RUserFilter filter;
    // The result can be ignored because ReadEntry clears the filter before it can fail.
    ReadEntry(row, &filter);
    return filter.itsDelay;
}

void CResponsibilityTable::SetDelaySeconds(SInt32 row, UInt32 seconds) {
    ChangeEntry(row, [&](RUserFilter& f) { f.itsDelay = seconds; });
}

UInt16 CResponsibilityTable::GetRetrySeconds(SInt32 row) {
    RUserFilter filter;
    ReadEntry(row, &filter);
    return filter.itsRepeatInterval;
}

void CResponsibilityTable::SetRetrySeconds(SInt32 row, UInt16 seconds) {
    // The inherited setter runs first; the other setters here go straight to ChangeEntry.
    CCheckboxTable::SetRetrySeconds(row, seconds);
    ChangeEntry(row, [&](RUserFilter& f) { f.itsRepeatInterval = seconds; });
}

UInt16 CResponsibilityTable::GetRetryCount(SInt32 row) {
    RUserFilter filter;
    ReadEntry(row, &filter);
    return filter.itsRepeatCount;
}

void CResponsibilityTable::SetRetryCount(SInt32 row, UInt16 count) {
    ChangeEntry(row, [&](RUserFilter& f) { f.itsRepeatCount = count; });
}

// ---------------------------------------------------------------------------
// Drawing

SInt16 CResponsibilityTable::DeviceIconID(CRouter* device) {
    CNodeAddr* addr = device ? device->GetAddress() : nullptr;
    // A missing device and a device without an address both end here, so callers need not test for
    // either.
    if (!addr) return kOtherIcon;
    switch (addr->GetTransport()) {
        case kAppleTalkTransport:
        case kCampusTransport: return kAppleTalkIcon;
        case kIPTransport: return kIPIcon;
        default: return kOtherIcon;
    }
}

void CResponsibilityTable::DrawCell(const LongPt* cell, const Rect* rect) {
    CRouter* device = GetRowDevice(cell->v);
    if (!device || !gXGraphics) return;
    Rect icon;
    GetIconRect(rect, &icon);
    UCheckbox::DrawIcon(&icon, DeviceIconID(device), FALSE, FALSE);
    Str255 name, probe;
    device->GetNickName(name);
    device->GetShortProtocolString(probe);
    // Concatenation stops at 255 characters, whatever the name's length.
    UString::ConcatPStrings(name, " (", 2);
    UString::ConcatPStrings(name, probe);
    UString::ConcatPChar(name, ')');
    const SInt16 left = SInt16(rect->left + kNameIndent + textOrigin.h);
    // kTextColumnEnd counts back from the right edge, so a wider cell leaves more room for the
    // name. The width starts at left, which already includes the indent.
    UStringGUI::ChopStringToFit(name, SInt16(rect->right - kTextColumnEnd - left));
    gXGraphics->MoveTo(left, SInt16(rect->top + textOrigin.v));
    gXGraphics->DrawString(name);
    DrawCheckboxCell(cell, rect);
}
