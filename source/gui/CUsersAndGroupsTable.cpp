// The users-and-groups table.
#include "CUsersAndGroupsTable.h"

#include <algorithm>

#include "CEditGroupDialog.h"
#include "CEditUserDialog.h"
#include "CScrollPane.h"
#include "CTextEnvirons.h"
#include "CUsersAndGroupsDragger.h"
#include "CUsersAndGroupsList.h"
#include "SKSetBackColor.h"
#include "UCheckbox.h"
#include "UColor.h"
#include "UStandardAlert.h"
#include "UString.h"
#include "UStringGUI.h"
#include "XGraphics.h"
#include "XPlatform.h"

namespace {

// Shows the users and groups of a list as table rows and carries out the commands and mouse
// actions that change them. The list holds the data: each action finds a row, asks the list what
// kind it is, runs a dialog or alert where one is needed, and then calls the list to make the
// change. Table rows count from 0 and list items from 1, hence the "+ 1" wherever a row is passed
// on. The mouse task made here calls back into the hit-test, highlight and assignment methods.
constexpr SInt16 kUsersAlertStop = 0, kUsersAlertCaution = 2;
constexpr SInt16 kUsersIconLeft = 16, kUsersMemberIconLeft = 21;
constexpr SInt16 kUsersNameLeft = 37, kUsersMemberNameLeft = 42;
// Measured back from the right edge, unlike the offsets above. In a cell 300 wide the name ends by
// 253, the line is at 255 and the kind text starts at 260.
constexpr SInt16 kUsersKindRight = 40, kUsersNameRight = 47, kUsersLineRight = 45;
constexpr SInt16 kUsersNoticeInset = 2;
// The exception code of MakeUniqueName that MakeNewName turns into an alert.
constexpr SInt32 kUsersNoNameLeft = -50;
constexpr RGBColor kUsersGrayLine = {0x9999, 0x9999, 0x9999};
const unsigned char* const kUsersEmptyNotice = "Click a button at the right to add a new user or group."_p;
const unsigned char* const kUsersNewName = "Unnamed"_p;

}  // namespace

void CUsersAndGroupsTable::IUsersAndGroupsTable(CScrollPane* scrollPane, CBureaucrat* supervisor,
                                                CUsersAndGroupsList* list) {
    XAssertText(list, "list");
    IArrayPane(scrollPane, supervisor, 0, 0, 1, 1, sizingElastic, sizingElastic);
    FitToEnclosure(TRUE, TRUE);
    SetSelectionFlags(kSelectOne);
    // A height of 18 leaves one pixel above and one below the 16-pixel icons, which DrawCell
    // places 1 below the top.
    SetDefaults(0, kRowHeight);
    itsList = list;
    // The list belongs to the program: the table never disposes it.
    SetArray(list, FALSE);
    scrollPane->InstallPanorama(this);
}

void CUsersAndGroupsTable::Dispose() {
    // Cleared before the base class tears down, so methods that test itsList do nothing if they
    // are reached meanwhile.
    itsList = nullptr;
    CArrayPane::Dispose();
}

void CUsersAndGroupsTable::CreateTextEnvironment() {
    auto* environment = New<CTextEnvirons>(&CTextEnvirons::ITextEnvirons);
    TextEnvRec rec = {CTextEnvirons::kSetAll, kTextFont, kTextSize, 0, 1};
    environment->SetTextInfo(&rec);
    AppendEnvironment(environment);
}

// ---------------------------------------------------------------------------
// Rows

SInt32 CUsersAndGroupsTable::SelectedRow() {
    // The search starts at the first cell. The range check also turns a selection beyond the
    // current rows into -1, so callers can use the result as a row without further tests.
    LongPt cell = {0, 0};
    if (!GetSelect(TRUE, &cell) || cell.v < 0 || cell.v >= GetRowCount()) return -1;
    return cell.v;
}

Boolean CUsersAndGroupsTable::IsEditableSelection() {
    const SInt32 row = SelectedRow();
    if (row < 0 || !itsList) return FALSE;
    Str255 name;
    // The name is fetched merely because GetNthName returns the kind along with it; the same holds
    // in IsUserCell.
    return itsList->GetNthName(row + 1, name) != CUsersAndGroupsList::kDisclosedUserItem;
}

Boolean CUsersAndGroupsTable::IsUserCell(const LongPt* cell) {
    if (!itsList || cell->v < 0 || cell->v >= GetRowCount()) return FALSE;
    Str255 name;
    return itsList->GetNthName(cell->v + 1, name) == CUsersAndGroupsList::kUserItem;
}

Boolean CUsersAndGroupsTable::IsGroupCell(const LongPt* cell) {
    if (!itsList || cell->v < 0 || cell->v >= GetRowCount()) return FALSE;
    Boolean open = FALSE;
    // The result says whether the row is a group at all; the open state goes to the variable and
    // is dropped here.
    return itsList->GetNthDisclosed(cell->v + 1, &open);
}

void CUsersAndGroupsTable::GetRowRect(SInt32 row, Rect* rect) {
    const LongPt cell = {row, 0};
    LongRect frame;
    GetCellRect(&cell, &frame);
    // Cell rectangles are in long frame coordinates, while drawing takes 16-bit ones, so the
    // conversion has to come last.
    FrameToQDR(&frame, rect);
}

void CUsersAndGroupsTable::GetTriangleRect(const Rect* cell, Rect* triangle) {
    *triangle = Rect{SInt16(cell->top - 1), SInt16(cell->left + 3), SInt16(cell->top + 15), SInt16(cell->left + 19)};
}

// ---------------------------------------------------------------------------
// Drawing

void CUsersAndGroupsTable::Draw(Rect* area) {
    if (!gXGraphics) return;
    LongRect frame;
    GetFrame(&frame);
    Rect bounds;
    FrameToQDR(&frame, &bounds);
    // With no rows the base class is skipped, and the area is erased here so that rows drawn
    // earlier do not show behind the notice.
    if (!itsList || itsList->GetNumItems() == 0) {
        SKSetBackColor white(&UColor::kWhite);
        gXGraphics->EraseRect(area);
        gXGraphics->FontStyle(0);
        gXGraphics->MoveTo(SInt16(bounds.left + kUsersNoticeInset),
                           SInt16(bounds.top + kUsersNoticeInset + gXGraphics->GetFontAscent()));
        gXGraphics->DrawString(kUsersEmptyNotice);
        return;
    }
    CArrayPane::Draw(area);
    RGBColor fore;
    gXGraphics->GetForeColor(&fore);
    gXGraphics->RGBForeColor(&kUsersGrayLine);
    // Drawn after the rows, and over the frame's full height rather than the update area, so the
    // line also continues below the last row. The previous foreground colour is put back
    // afterwards.
    gXGraphics->MoveTo(SInt16(bounds.right - kUsersLineRight), bounds.top);
    gXGraphics->LineTo(SInt16(bounds.right - kUsersLineRight), SInt16(bounds.bottom - 1));
    gXGraphics->RGBForeColor(&fore);
}

void CUsersAndGroupsTable::DrawCell(const LongPt* cell, const Rect* rect) {
    if (!itsList || !gXGraphics || cell->v < 0 || cell->v >= itsList->GetNumItems()) return;
    const SInt32 n = cell->v + 1;
    Str255 name;
    const auto kind = itsList->GetNthName(n, name);
    SInt16 iconLeft = kUsersIconLeft, nameLeft = kUsersNameLeft, icon = kUserIcon, face = 0;
    const unsigned char* kindText = "User"_p;
    switch (kind) {
        case CUsersAndGroupsList::kGroupItem: {
            Boolean open = FALSE;
            itsList->GetNthDisclosed(n, &open);
            Rect triangle;
            GetTriangleRect(rect, &triangle);
            UCheckbox::DrawDisclosureTriangle(Point{triangle.top, triangle.left}, open, FALSE);
            icon = kGroupIcon;
            face = bold;
            kindText = "Group"_p;
            break;
        }
        case CUsersAndGroupsList::kDisclosedUserItem:
            iconLeft = kUsersMemberIconLeft;
            nameLeft = kUsersMemberNameLeft;
            icon = kMemberIcon;
            kindText = "-"_p;
            break;
        default:
            // Members of an open group have their own case above, so an administrator listed there
            // keeps the member icon and "-".
            if (itsList->IsAdministrator(name)) {
                icon = kAdminIcon;
                kindText = "Admin"_p;
            }
            break;
    }
    const Rect iconRect = {SInt16(rect->top + 1), SInt16(rect->left + iconLeft), SInt16(rect->top + 17),
                           SInt16(rect->left + iconLeft + 16)};
    UCheckbox::DrawIcon(&iconRect, icon, FALSE, FALSE);
    // The guest list is appended before the name is cut, so name and addresses share one width.
    // Groups are left out, as the lookup is by user name.
    if (kind != CUsersAndGroupsList::kGroupItem) {
        Str255 guests;
        if (itsList->GetUserGuestList(name, guests) && guests[0] > 0) UString::Concatf(name, " (%#s)", guests);
    }
    const SInt16 baseline = SInt16(rect->top + textOrigin.v);
    gXGraphics->FontStyle(face);
    const SInt16 left = SInt16(rect->left + nameLeft);
    // The width left depends on the indent: in a cell from 0 to 300 a user's name gets 300 - 47 -
    // 37 = 216 pixels, a member's 211.
    UStringGUI::ChopStringToFit(name, SInt16(rect->right - kUsersNameRight - left));
    gXGraphics->MoveTo(left, baseline);
    gXGraphics->DrawString(name);
    // Back to plain before the right column, or "Group" would be bold like the group's name.
    gXGraphics->FontStyle(0);
    gXGraphics->MoveTo(SInt16(rect->right - kUsersKindRight), baseline);
    gXGraphics->DrawString(kindText);
}

void CUsersAndGroupsTable::DrawTriangle(SInt32 row, Boolean pressed) {
    if (!itsList || !GetPort()) return;
    Boolean open = FALSE;
    // Rows that are no group are left alone. The open state comes from the list; "pressed" affects
    // the drawing alone.
    if (!itsList->GetNthDisclosed(row + 1, &open)) return;
    Prepare();
    if (!gXGraphics) return;
    Rect cell, triangle;
    GetRowRect(row, &cell);
    GetTriangleRect(&cell, &triangle);
    SKSetBackColor white(&UColor::kWhite);
    // This runs outside Draw, so the old triangle has to be erased first or the new one would be
    // painted over it.
    gXGraphics->EraseRect(&triangle);
    UCheckbox::DrawDisclosureTriangle(Point{triangle.top, triangle.left}, open, pressed);
}

void CUsersAndGroupsTable::HiliteGroup(const LongPt* cell, Boolean hilite) {
    if (!IsGroupCell(cell) || !GetPort()) return;
    Prepare();
    if (!gXGraphics) return;
    Rect rect;
    GetRowRect(cell->v, &rect);
    // The same rectangle DrawCell uses for a group's icon; if the two differ, highlighting leaves
    // a second icon beside the first.
    const Rect icon = {SInt16(rect.top + 1), SInt16(rect.left + kUsersIconLeft), SInt16(rect.top + 17),
                       SInt16(rect.left + kUsersIconLeft + 16)};
    UCheckbox::DrawIcon(&icon, kGroupIcon, hilite, FALSE);
}

// ---------------------------------------------------------------------------
// The triangle and the drop

Boolean CUsersAndGroupsTable::InDisclosureTriangle(const LongPt* point, Boolean track, Boolean pressed) {
    LongPt cell;
    FindHitCell(point, &cell);
    if (!IsGroupCell(&cell)) return FALSE;
    LongRect frame;
    GetCellRect(&cell, &frame);
    // The same square as in GetTriangleRect, in frame coordinates, so both must change together.
    // For a cell at top 36, left 0 it spans 35 to 50 down and 3 to 18 across, the right and bottom
    // limits being excluded.
    const LongRect triangle = {frame.top - 1, frame.left + 3, frame.top + 15, frame.left + 19};
    const Boolean inside = point->h >= triangle.left && point->h < triangle.right && point->v >= triangle.top &&
                           point->v < triangle.bottom;
    // Tracking draws even when the point is outside the square, which is how a pressed triangle
    // returns to normal. The dragger passes FALSE for "pressed" to release it.
    if (track) DrawTriangle(cell.v, inside && pressed);
    return inside;
}

void CUsersAndGroupsTable::ClickDisclosureTriangle(const LongPt* point) {
    LongPt cell;
    FindHitCell(point, &cell);
    if (!IsGroupCell(&cell)) return;
    Boolean open = FALSE;
    itsList->GetNthDisclosed(cell.v + 1, &open);
    itsList->DiscloseGroup(cell.v + 1, !open);
    RefreshCell(&cell);
}

void CUsersAndGroupsTable::AssignUserToGroup(const LongPt* userCell, const LongPt* groupCell) {
    if (!IsUserCell(userCell) || !IsGroupCell(groupCell)) return;
    // The group is given by item number and the user by ID: dropping row 4 on row 1 passes item 2
    // and the ID of item 5.
    itsList->AddUserToGroup(groupCell->v + 1, itsList->GetNthID(userCell->v + 1));
}

CMouseTask* CUsersAndGroupsTable::MakeMouseTask(SInt16 modifiers) {
    // An inactive table gets the base class's task, so neither triangles nor drags respond there.
    if (!IsActive()) return CArrayPane::MakeMouseTask(modifiers);
    return New<CUsersAndGroupsDragger>(&CUsersAndGroupsDragger::IUsersAndGroupsDragger, this, modifiers,
                                       selectionFlags);
}

// ---------------------------------------------------------------------------
// Commands of the hosting dialog

Boolean CUsersAndGroupsTable::MakeNewName(unsigned char* name) {
    UString::CopyPString(kUsersNewName, name);
    try {
        itsList->MakeUniqueName(name);
    } catch (const XPlatform_Exception& e) {
        // Every "Unnamed 1" to "Unnamed 998" is taken.
        if (e.code != kUsersNoNameLeft) throw;
        UStandardAlert::ErrorAlert(e.code);
        return FALSE;
    }
    return TRUE;
}

void CUsersAndGroupsTable::RefreshIfFirstRow() {
    // Called after a successful add, so a count of 1 means the list was empty before.
    if (itsList->GetNumItems() == 1) Refresh();
}

void CUsersAndGroupsTable::DoNewUser() {
    if (!itsList) return;
    Str255 name, password = {0}, guests = {0};
    if (!MakeNewName(name)) return;
    if (!CEditUserDialog::ChooseNameAndPassword(name, password, guests, itsList)) return;
    // An ID of 0 means nothing was added. The guest list is stored by name, so it has to wait
    // until the user exists.
    if (itsList->AddUser(name, password) == 0) return;
    itsList->SetUserGuestList(name, guests);
    RefreshIfFirstRow();
}

void CUsersAndGroupsTable::DoNewGroup() {
    if (!itsList) return;
    Str255 name;
    if (!MakeNewName(name)) return;
    if (!CEditGroupDialog::ChooseGroupName(name, itsList)) return;
    if (itsList->AddGroup(name) == 0) return;
    RefreshIfFirstRow();
}

void CUsersAndGroupsTable::DoEdit() {
    const SInt32 row = SelectedRow();
    if (row < 0 || !itsList) return;
    const SInt32 n = row + 1;
    Str255 name;
    const auto kind = itsList->GetNthName(n, name);
    // Taken before the dialog, which may overwrite the name; the ID still identifies the entry
    // when it is changed below.
    const UInt32 id = itsList->GetNthID(n);
    if (kind == CUsersAndGroupsList::kUserItem) {
        Str255 password, guests;
        itsList->GetUserPassword(name, password);
        itsList->GetUserGuestList(name, guests);
        if (!CEditUserDialog::ChooseNameAndPassword(name, password, guests, itsList)) return;
        // The guest list is stored under the edited name, so it is set only once the change has
        // succeeded.
        if (itsList->ChangeUser(id, name, password)) itsList->SetUserGuestList(name, guests);
    } else if (kind == CUsersAndGroupsList::kGroupItem) {
        Str255 before;
        UString::CopyPString(name, before);
        if (!CEditGroupDialog::ChooseGroupName(name, itsList)) return;
        // Confirming the dialog with the name unchanged ends here, so a built-in group brings up
        // its alert only on a real rename. That test uses the old name, since the new one would no
        // longer match.
        if (UString::EqualsExactMatch(name, before)) return;
        if (CUsersAndGroupsList::IsBuiltInGroup(before)) {
            ShowBuiltInGroupAlert(before);
            return;
        }
        itsList->ChangeGroup(id, name);
    }
}

void CUsersAndGroupsTable::DoRemove() {
    const SInt32 row = SelectedRow();
    if (row < 0 || !itsList) return;
    const SInt32 n = row + 1;
    Str255 name;
    switch (itsList->GetNthName(n, name)) {
        case CUsersAndGroupsList::kUserItem:
            if (ConfirmRemoveUser(name)) itsList->RemoveUser(name);
            break;
        case CUsersAndGroupsList::kGroupItem:
            // Tested before the confirmation, so nobody is asked to confirm a removal that is then
            // refused.
            if (CUsersAndGroupsList::IsBuiltInGroup(name)) {
                ShowBuiltInGroupAlert(name);
                break;
            }
            if (ConfirmRemoveGroup(name)) itsList->RemoveGroup(name);
            break;
        case CUsersAndGroupsList::kDisclosedUserItem: {
            Str255 group;
            itsList->GetNthDisclosedGroup(n, group);
            // Removed by item number, not by name: the row also identifies the group, and the
            // user's own entry stays.
            if (ConfirmRemoveGroupMember(name, group)) itsList->RemoveDisclosedUser(n);
            break;
        }
    }
}

Boolean CUsersAndGroupsTable::ConfirmRemoveUser(const unsigned char* user) {
    // The strings have to be set before the alert is shown, as the alert call itself takes just a
    // kind and a number. The other alerts below follow the same order.
    UStandardAlert::SetAlertStrings(user);
    return UStandardAlert::ConfirmAlert(kUsersAlertCaution, kRemoveUserAlert);
}

Boolean CUsersAndGroupsTable::ConfirmRemoveGroup(const unsigned char* group) {
    UStandardAlert::SetAlertStrings(group);
    return UStandardAlert::ConfirmAlert(kUsersAlertCaution, kRemoveGroupAlert);
}

Boolean CUsersAndGroupsTable::ConfirmRemoveGroupMember(const unsigned char* user, const unsigned char* group) {
    UStandardAlert::SetAlertStrings(user, group);
    return UStandardAlert::ConfirmAlert(kUsersAlertCaution, kRemoveMemberAlert);
}

void CUsersAndGroupsTable::ShowBuiltInGroupAlert(const unsigned char* group) {
    UStandardAlert::SetAlertStrings(group);
    UStandardAlert::MessageAlert(kUsersAlertStop, kBuiltInAlert);
}
