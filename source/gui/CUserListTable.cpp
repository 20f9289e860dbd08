// The table of the notification list window.
#include "CUserListTable.h"

#include "CNotifyUserList.h"
#include "CUser.h"
#include "UCheckbox.h"
#include "UColor.h"
#include "UStringGUI.h"
#include "UTableText.h"
#include "XGraphics.h"
#include "XPlatform.h"
#include "XPointRect.h"

namespace {

constexpr char kReturnChar = 13, kEnterChar = 3;
constexpr SInt16 kUserNameIndent = 21, kUserNameGap = 3;

}  // namespace

void CUserListTable::IUserListTable(CView* enclosure, CBureaucrat* supervisor) {
    itsUsers = GetNotifyUserList();
    XAssertText(itsUsers, "gUserList");
    IArrayPane(enclosure, supervisor, 0, 0, 1, 1, sizingElastic, sizingElastic);
    FitToEnclosure(TRUE, TRUE);
    SetSelectionFlags(kSelectOne);
    SetDefaults(0, kRowHeight);
    SetArray(itsUsers, FALSE);
}

void CUserListTable::Dispose() {
    // Cleared before the base class tears down, so a row look-up or click arriving meanwhile finds
    // no list. The list itself is shared and is not disposed of here.
    itsUsers = nullptr;
    CArrayPane::Dispose();
}

void CUserListTable::CreateTextEnvironment() {
    CTable::CreateTextEnvironment();
    // The size is set in itsEnvironment, so the base class has to create that first.
    UTableText::SetTextSize(itsEnvironment, kTextSize);
}

// ---------------------------------------------------------------------------
// Rows

CUser* CUserListTable::GetRowUser(SInt32 row) {
    // Rows count from 0 and list items from 1: with three recipients, row 2 is item 3 and row 3
    // gives null.
    if (!itsUsers || row < 0 || row >= itsUsers->GetNumItems()) return nullptr;
    return itsUsers->GetUser(row + 1);
}

CUser* CUserListTable::GetSelectedUser() {
    LongPt cell = {0, 0};
    if (!GetSelect(TRUE, &cell)) return nullptr;
    return GetRowUser(cell.v);
}

void CUserListTable::SetSelectedUser(CUser* user) {
    if (!itsUsers || !user) return;
    const SInt32 index = itsUsers->FindIndex(user);
    // Index 0 means the recipient is not listed; going on would select row -1.
    if (index == 0) return;
    const LongPt cell = {index - 1, 0};
    SelectCell(&cell, FALSE, TRUE);
    ScrollToSelection();
}

// The box is 10 pixels square and centred in the 18-pixel row. A cell with top 36 and right 200
// gives top 40, left 178, bottom 50, right 188.
void CUserListTable::GetCheckboxRect(const Rect* cell, Rect* box) {
    *box = Rect{SInt16(cell->top + 4), SInt16(cell->right - 22), SInt16(cell->top + 14), SInt16(cell->right - 12)};
}

void CUserListTable::GetIconRect(const Rect* cell, Rect* icon) {
    *icon = Rect{SInt16(cell->top + 1), SInt16(cell->left + 3), SInt16(cell->top + 17), SInt16(cell->left + 19)};
}

// ---------------------------------------------------------------------------
// Drawing

void CUserListTable::DrawCell(const LongPt* cell, const Rect* rect) {
    CUser* user = GetRowUser(cell->v);
    if (!user || !gXGraphics) return;
    Rect icon;
    GetIconRect(rect, &icon);
    UCheckbox::DrawIcon(&icon, user->GetIconID(), FALSE, FALSE);
    Rect box;
    GetCheckboxRect(rect, &box);
    UCheckbox::DrawCheckbox(&box, itsUsers->GetUserAlive(cell->v + 1));
    Str255 name;
    user->GetName(name);
    const SInt16 left = SInt16(rect->left + kUserNameIndent + textOrigin.h);
    // The width left for the name runs from its indented start to the gap before the box. With the
    // cell's left at 0, its right at 200 and a text origin of 2, that is 178 - 3 - 23 = 152
    // pixels.
    UStringGUI::ChopStringToFit(name, SInt16(box.left - kUserNameGap - left));
    gXGraphics->MoveTo(left, SInt16(rect->top + textOrigin.v));
    gXGraphics->DrawString(name);
}

// ---------------------------------------------------------------------------
// Clicks and keys

void CUserListTable::DoClick(Point hitPt, SInt16 modifiers, UInt32 when) {
    LongPt cell;
    Rect rect;
    // The second click of a double-click skips the check box and goes to the base class, so a fast
    // pair of clicks flips the state once, not twice.
    if (itsUsers && gClicks < 2 && HitCellRect(hitPt, &cell, &rect)) {
        Rect box;
        GetCheckboxRect(&rect, &box);
        if (PtInRect(hitPt, &box)) {
            // Tracked on the table's own background, whatever the row's
            // selection.
            const SInt32 index = cell.v + 1;
            // Read once before tracking, so the state written afterwards is the opposite of the
            // one the user saw when pressing.
            const Boolean alive = itsUsers->GetUserAlive(index);
            if (TrackCellCheckbox(&cell, &box, alive, &UColor::kWhite, &UColor::kWhite)) {
                itsUsers->SetUserAlive(index, !alive);
                RefreshCell(&cell);
            }
            // Reached also when tracking fails, so a press that began in the box never becomes a
            // row selection.
            return;
        }
    }
    CArrayPane::DoClick(hitPt, modifiers, when);
}

void CUserListTable::DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) {
    if (theChar == kReturnChar || theChar == kEnterChar) {
        // A command of 0 means there is nothing to send; the key is still used up and does not
        // reach the base class.
        if (dblClickCmd != 0) DoCommand(dblClickCmd);
        return;
    }
    CArrayPane::DoKeyDown(theChar, keyCode, macEvent);
}
