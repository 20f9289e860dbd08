// The per-map user access table.
#include "CUsersAndGroupsAccessTable.h"

#include "CPopUpMenu.h"
#include "CScrollPane.h"
#include "CTextEnvirons.h"
#include "CUsersAndGroupsAccessList.h"
#include "UCheckbox.h"
#include "UStringGUI.h"
#include "XGraphics.h"
#include "XPlatform.h"
#include "XPointRect.h"

namespace {

// Draws each user or group with its two permissions and lets them be changed by pop-up menu.
// DrawCell reads a row from itsList and places icon, name and permissions at fixed distances from
// the cell's edges; GetWebPermRect and GetTarnPermRect give the matching areas for clicks. DoClick
// offers a click to TrackClickInCell, which opens the menu, writes the choice to the list and then
// tells the supervisor; clicks it does not take go to the base class. Table cells count from 0,
// list rows from 1.
constexpr SInt16 kAccessIconLeft = 3, kAccessIconSize = 16, kAccessNameLeft = 22, kAccessNameSpare = 102;
// Distances from the cell's right edge. Each zone is 32 wide, for a 16-wide permission icon and
// the arrow beside it. In a cell 300 wide the name starts at 22 and may take 198 (300 - 102), up
// to 220; the web zone runs from 222 to 254, the remote one from 262 to 294.
constexpr SInt16 kAccessWebLeft = 78, kAccessWebRight = 46, kAccessTarnLeft = 38, kAccessTarnRight = 6;
constexpr SInt16 kAccessExtraRowHeight = 4;
constexpr RGBColor kAccessGrayLine = {0x9999, 0x9999, 0x9999};
constexpr RGBColor kAccessGrayText = {0x7777, 0x7777, 0x7777};

}  // namespace

void CUsersAndGroupsAccessTable::IUsersAndGroupsAccessTable(CScrollPane* scrollPane, CBureaucrat* supervisor,
                                                            CUsersAndGroupsAccessList* list) {
    XAssertText(list, "list");
    IArrayPane(scrollPane, supervisor, 0, 0, 1, 1, sizingElastic, sizingElastic);
    FitToEnclosure(TRUE, TRUE);
    SetSelectionFlags(kSelectOne);
    SetDefaults(0, SInt16(GetDefaultRowHeight() + kAccessExtraRowHeight));
    itsList = list;
    // TRUE hands the list over to the pane, so the caller must not dispose it afterwards.
    SetArray(list, TRUE);
    scrollPane->InstallPanorama(this);
}

// With itsList cleared first, DrawCell and TrackClickInCell do nothing if they are reached while
// the base class tears down.
void CUsersAndGroupsAccessTable::Dispose() {
    // The array pane disposes the list it owns.
    itsList = nullptr;
    CArrayPane::Dispose();
}

void CUsersAndGroupsAccessTable::CreateTextEnvironment() {
    auto* environment = New<CTextEnvirons>(&CTextEnvirons::ITextEnvirons);
    TextEnvRec rec = {CTextEnvirons::kSetAll, kTextFont, kTextSize, 0, 1};
    environment->SetTextInfo(&rec);
    AppendEnvironment(environment);
}

// ---------------------------------------------------------------------------
// Geometry and values

void CUsersAndGroupsAccessTable::GetWebPermRect(const Rect* cell, Rect* zone) {
    *zone = Rect{cell->top, SInt16(cell->right - kAccessWebLeft), cell->bottom, SInt16(cell->right - kAccessWebRight)};
}

void CUsersAndGroupsAccessTable::GetTarnPermRect(const Rect* cell, Rect* zone) {
    *zone = Rect{cell->top, SInt16(cell->right - kAccessTarnLeft), cell->bottom, SInt16(cell->right - kAccessTarnRight)};
}

UInt16 CUsersAndGroupsAccessTable::MenuToPerm(SInt16 item) {
    if (item == kReadOnlyItem) return CUsersAndGroupsAccessList::kReadOnly;
    if (item == kReadWriteItem) return CUsersAndGroupsAccessList::kReadWrite;
    // Any other item means no access, so an unforeseen item number cannot grant any.
    return CUsersAndGroupsAccessList::kNoAccess;
}

SInt16 CUsersAndGroupsAccessTable::PermToMenu(UInt16 perm) {
    if (perm == CUsersAndGroupsAccessList::kReadOnly) return kReadOnlyItem;
    if (perm == CUsersAndGroupsAccessList::kReadWrite) return kReadWriteItem;
    return kNoAccessItem;
}

// Bold marks the groups and dimming the administrators, so the group "Administrators" has both;
// its members get an icon of their own.
SInt16 CUsersAndGroupsAccessTable::GetUserGroupIconID(SInt8 kind, SInt16* face, Boolean* dimmed) {
    *face = 0;
    *dimmed = FALSE;
    switch (kind) {
        case CUsersAndGroupsAccessList::kGroupKind:
            *face = bold;
            return kGroupIcon;
        case CUsersAndGroupsAccessList::kAdminUserKind:
            *dimmed = TRUE;
            return kAdminIcon;
        case CUsersAndGroupsAccessList::kAdminGroupKind:
            *face = bold;
            *dimmed = TRUE;
            return kGroupIcon;
        default:
            return kUserIcon;
    }
}

SInt16 CUsersAndGroupsAccessTable::GetPermIconID(UInt16 perm) {
    switch (perm) {
        case CUsersAndGroupsAccessList::kNoAccess:
            return kNoAccessIcon;
        case CUsersAndGroupsAccessList::kReadOnly:
            return kReadOnlyIcon;
        case CUsersAndGroupsAccessList::kReadWrite:
            return kReadWriteIcon;
        default:
            return 0;
    }
}

// ---------------------------------------------------------------------------
// Drawing

void CUsersAndGroupsAccessTable::DrawUserGroupIcon(const Rect* cell, SInt16 iconID, Boolean dimmed) {
    const Rect icon = {SInt16(cell->top + 1), SInt16(cell->left + kAccessIconLeft),
                       SInt16(cell->top + 1 + kAccessIconSize), SInt16(cell->left + kAccessIconLeft + kAccessIconSize)};
    UCheckbox::DrawIcon(&icon, iconID, FALSE, dimmed);
}

void CUsersAndGroupsAccessTable::DrawUserGroupPerm(const Rect* cell, SInt16 left, UInt16 perm,
                                                   Boolean administrator) {
    // An administrator row ignores its stored permission: it shows read-write, dimmed, and has no
    // arrow because TrackClickInCell opens no menu for it. In other rows a permission outside 0 to
    // 2 gives icon 0 and fails the assertion.
    const SInt16 iconID = administrator ? SInt16(kReadWriteIcon) : GetPermIconID(perm);
    XAssertText(iconID != 0, "iconID != 0");
    const Rect icon = {SInt16(cell->top + 1), left, SInt16(cell->top + 1 + kAccessIconSize),
                       SInt16(left + kAccessIconSize)};
    UCheckbox::DrawIcon(&icon, iconID, FALSE, administrator);
    if (administrator) return;
    const Rect arrow = {icon.top, icon.right, icon.bottom, SInt16(icon.right + kAccessIconSize)};
    UCheckbox::DrawIcon(&arrow, kPopupArrowIcon, FALSE, FALSE);
}

void CUsersAndGroupsAccessTable::DrawCell(const LongPt* cell, const Rect* rect) {
    // Checked here because GetItem asserts its index: with 5 rows, cells 0 to 4 pass and become
    // rows 1 to 5.
    if (!itsList || !gXGraphics || cell->v < 0 || cell->v >= itsList->GetNumItems()) return;
    Str255 name;
    UInt16 webPerm = 0, tarnPerm = 0;
    const SInt8 kind = itsList->GetItem(cell->v + 1, name, &webPerm, &tarnPerm);
    SInt16 face = 0;
    Boolean dimmed = FALSE;
    const SInt16 iconID = GetUserGroupIconID(kind, &face, &dimmed);
    DrawUserGroupIcon(rect, iconID, dimmed);

    RGBColor ink;
    gXGraphics->GetForeColor(&ink);
    const SInt16 left = SInt16(rect->left + kAccessNameLeft);
    // The style is set before the name is cut to fit, as bold letters are wider than plain ones.
    gXGraphics->FontStyle(face);
    UStringGUI::ChopStringToFit(name, SInt16(rect->right - rect->left - kAccessNameSpare));
    if (dimmed) gXGraphics->RGBForeColor(&kAccessGrayText);
    gXGraphics->MoveTo(left, SInt16(rect->top + textOrigin.v));
    gXGraphics->DrawString(name);
    // Colour and style are put back here, or a grey or bold name would affect what is drawn after
    // it.
    gXGraphics->RGBForeColor(&ink);
    gXGraphics->FontStyle(0);

    const Boolean administrator = CUsersAndGroupsAccessList::IsAdministratorKind(kind);
    DrawUserGroupPerm(rect, SInt16(rect->right - kAccessWebLeft), webPerm, administrator);
    DrawUserGroupPerm(rect, SInt16(rect->right - kAccessTarnLeft), tarnPerm, administrator);

    gXGraphics->RGBForeColor(&kAccessGrayLine);
    // The QuickDraw pen hangs below its point, so a line at bottom itself would fall into the next
    // row.
    gXGraphics->MoveTo(rect->left, SInt16(rect->bottom - 1));
    gXGraphics->LineTo(SInt16(rect->right - 1), SInt16(rect->bottom - 1));
    gXGraphics->RGBForeColor(&ink);
}

// ---------------------------------------------------------------------------
// Clicks

void CUsersAndGroupsAccessTable::DoClick(Point hitPt, SInt16 modifiers, UInt32 when) {
    LongPt cell;
    Rect rect;
    // TRUE ends the click here, so choosing a permission does not reach the base class and its
    // selection handling.
    if (HitCellRect(hitPt, &cell, &rect) && TrackClickInCell(hitPt, &cell, &rect)) return;
    CArrayPane::DoClick(hitPt, modifiers, when);
}

Boolean CUsersAndGroupsAccessTable::TrackClickInCell(Point hitPt, const LongPt* cell, const Rect* cellRect) {
    if (!itsList || cell->v < 0 || cell->v >= itsList->GetNumItems()) return FALSE;
    const SInt32 index = cell->v + 1;
    UInt16 webPerm = 0, tarnPerm = 0;
    const SInt8 kind = itsList->GetItem(index, nullptr, &webPerm, &tarnPerm);
    // FALSE sends the click on to the base class, so an administrator row is still treated like
    // any other table row, only without a menu.
    if (CUsersAndGroupsAccessList::IsAdministratorKind(kind)) return FALSE;
    Rect zone;
    UInt16 chosen = 0;
    GetWebPermRect(cellRect, &zone);
    if (PtInRect(hitPt, &zone)) {
        // A cancelled menu also answers TRUE, because the click has been used up by the menu.
        if (!TrackPopup(&zone, webPerm, &chosen)) return TRUE;
        itsList->SetWebPerm(index, chosen);
        // Sent after the list is written, so the supervisor finds the new value there. Choosing
        // the present value again still sends the command, though SetWebPerm then writes nothing.
        if (itsSupervisor) itsSupervisor->DoCommand(cmdWebPermChanged);
        return TRUE;
    }
    GetTarnPermRect(cellRect, &zone);
    if (PtInRect(hitPt, &zone)) {
        if (!TrackPopup(&zone, tarnPerm, &chosen)) return TRUE;
        itsList->SetTarnPerm(index, chosen);
        if (itsSupervisor) itsSupervisor->DoCommand(cmdTarnPermChanged);
        return TRUE;
    }
    return FALSE;
}

Boolean CUsersAndGroupsAccessTable::TrackPopup(const Rect* zone, UInt16 current, UInt16* chosen) {
    auto* popup = New<CPopUpMenu>(&CPopUpMenu::IPopUpMenu, SInt16(kMenuID));
    SInt16 item = 0;
    try {
        const SInt16 currentItem = PermToMenu(current);
        popup->SetPopupFontAndSize(kTextFont, kTextSize);
        popup->SetMenuItemSelected(currentItem);
        popup->SetMenuItemChecked(currentItem, TRUE);
        // The zone is in drawing coordinates but the menu opens at a point on the screen, so the
        // corner is converted twice, to frame and then to global coordinates.
        LongRect frame;
        QDToFrameR(zone, &frame);
        Rect global;
        FrameToGlobalR(&frame, &global);
        item = popup->PopUpSelect(Point{global.top, global.left}, 0);
    } catch (...) {
        popup->Dispose();
        throw;
    }
    popup->Dispose();
    // Without a choice *chosen is left as it was, so callers may use it only after TRUE.
    if (item <= 0) return FALSE;
    *chosen = MenuToPerm(item);
    return TRUE;
}
