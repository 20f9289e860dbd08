// The check-box list of discovery filters.
#include "CAutoDiscoverTable.h"

#include "CAutoDiscoverList.h"
#include "UCheckbox.h"
#include "UTableText.h"
#include "XGraphics.h"
#include "XPlatform.h"
#include "XPointRect.h"

namespace {

constexpr SInt16 kFilterRowHeight = 18;
// The rule under the last general filter.
constexpr RGBColor kFilterRuleGray = {0x9999, 0x9999, 0x9999};
// A checked box in a selected row is drawn on the selection colour.
constexpr RGBColor kFilterSelectedBack = {0xCCCC, 0xCCCC, 0xFFFF};

}  // namespace

void CAutoDiscoverTable::IAutoDiscoverTable(CView* enclosure, CBureaucrat* supervisor) {
    IArrayPane(enclosure, supervisor, 0, 0, 1, 1, sizingElastic, sizingElastic);
    FitToEnclosure(TRUE, TRUE);
    SetSelectionFlags(kSelectOne);
    SetDefaults(0, kFilterRowHeight);
    itsFilterList = New<CAutoDiscoverList>(&CAutoDiscoverList::IAutoDiscoverList);
    // The list is filled before the table is given it, so the table starts with its rows in place.
    itsFilterList->BuildFilterList();
    SetArray(itsFilterList, TRUE);
}

void CAutoDiscoverTable::CreateTextEnvironment() {
    CTable::CreateTextEnvironment();
    // The size is set after the inherited method, which has to have made the text environment
    // first.
    UTableText::SetTextSize(itsEnvironment, kTextSize);
}

void CAutoDiscoverTable::GetNetidFlags(RNetidDiscFlags* flags) const {
    XAssertText(itsFilterList, "itsFilterList");
    itsFilterList->GetNetidFlags(flags);
}

void CAutoDiscoverTable::SetNetidFlags(RNetidDiscFlags flags) {
    XAssertText(itsFilterList, "itsFilterList");
    itsFilterList->SetNetidFlags(flags);
}

SInt32 CAutoDiscoverTable::GetSelectedFilter() {
    LongPt cell = {0, 0};
    // Without a selection the result is 0, which is no valid filter index. Rows count from 0 and
    // filters from 1, so row 0 is filter 1.
    if (!GetSelect(TRUE, &cell)) return 0;
    return cell.v + 1;
}

void CAutoDiscoverTable::GetCheckboxRect(const Rect* cell, Rect* box) {
    // Centres the box in the height of the cell; if the spare height is odd, the extra pixel falls
    // below it. Drawing and clicking both use this rectangle, so the area that reacts is the one
    // that shows.
    const SInt16 top = SInt16((cell->top + cell->bottom - kBoxSize) / 2);
    const SInt16 left = SInt16(cell->left + kBoxInset);
    *box = Rect{top, left, SInt16(top + kBoxSize), SInt16(left + kBoxSize)};
}

// ---------------------------------------------------------------------------
// Drawing

void CAutoDiscoverTable::DrawCell(const LongPt* cell, const Rect* rect) {
    XAssertText(itsFilterList, "itsFilterList");
    const SInt32 index = cell->v + 1;
    Rect box;
    GetCheckboxRect(rect, &box);
    UCheckbox::DrawCheckbox(&box, itsFilterList->GetFilterChecked(index));
    // The name and the rule need the graphics object; without one the cell ends with its box.
    if (!gXGraphics) return;
    Str255 name;
    itsFilterList->GetFilterName(index, name);
    // The length is tested first, since for an empty name the index would land on the length byte
    // itself.
    const Boolean closesGroup = name[0] > 0 && name[name[0]] == ']';
    // The bracket is only a marker and is not drawn: "SNMP]" has its length cut from 5 to 4 and
    // shows as "SNMP".
    if (closesGroup) name[0] = UInt8(name[0] - 1);
    gXGraphics->MoveTo(SInt16(box.right + kNameGap), SInt16(rect->top + textOrigin.v));
    gXGraphics->DrawString(name);
    if (closesGroup) {
        RGBColor before;
        // The colour is saved and put back so that the gray of the rule does not carry over into
        // later drawing.
        gXGraphics->GetForeColor(&before);
        gXGraphics->RGBForeColor(&kFilterRuleGray);
        // The rule lies on the last pixel row inside the cell, so it stays within this row's own
        // area.
        gXGraphics->MoveTo(rect->left, SInt16(rect->bottom - 1));
        gXGraphics->LineTo(SInt16(rect->right - 1), SInt16(rect->bottom - 1));
        gXGraphics->RGBForeColor(&before);
    }
}

// ---------------------------------------------------------------------------
// Clicks

void CAutoDiscoverTable::DoClick(Point hitPt, SInt16 modifiers, UInt32 when) {
    XAssertText(itsFilterList, "itsFilterList");
    LongPt cell;
    Rect rect;
    if (HitCellRect(hitPt, &cell, &rect)) {
        Rect box;
        GetCheckboxRect(&rect, &box);
        if (PtInRect(hitPt, &box)) {
            const SInt32 index = cell.v + 1;
            const Boolean checked = itsFilterList->GetFilterChecked(index);
            // The filter changes only when the tracking reports success; otherwise the click ends
            // here, without reaching the inherited handling below.
            if (!TrackCellCheckbox(&cell, &box, checked, &kFilterSelectedBack, nullptr)) return;
            // The list's own broadcast redraws the row.
            itsFilterList->SetFilterChecked(index, !checked);
            RefreshCell(&cell);
            // Sent after the list holds the new state, so a listener that calls GetNetidFlags in
            // answer already gets the changed set.
            BroadcastChange(kFilterCheckChanged, nullptr);
            return;
        }
    }
    // Clicks beside the box, or outside the rows, get the inherited handling, so a click on a name
    // does not toggle its filter here.
    CArrayPane::DoClick(hitPt, modifiers, when);
}
