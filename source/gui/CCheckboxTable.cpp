// The table of notification subscriptions (see CCheckboxTable.h).
#include "CCheckboxTable.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "CGenericDLOGDirector.h"
#include "CPopUpMenu.h"
#include "CStaticText.h"
#include "CWindow.h"
#include "RCursor.h"
#include "UCheckbox.h"
#include "UColor.h"
#include "UResource.h"
#include "UString.h"
#include "UStringGUI.h"
#include "UTableText.h"
#include "UCarbon.h"
#include "XGraphics.h"
#include "XPlatform.h"
#include "XPointRect.h"

namespace {

// Distances are taken back from the cell's right edge, so the boxes keep to that edge when the
// table widens. With the right edge at 500, column 0 starts at 160 and column 5 at 318.
constexpr SInt16 kCheckboxLefts[CCheckboxTable::kColumns] = {340, 310, 276, 246, 216, 182};
// The last bit is 256, not 32, so a column's bit has to be looked up and cannot be had by
// shifting.
constexpr UInt16 kColumnBits[CCheckboxTable::kColumns] = {1, 2, 4, 8, 16, 256};
constexpr SInt16 kSeparators[] = {352, 288, 194, 160, 90, 20};
// Left and right of each pop-up, from the cell's right edge.
constexpr SInt16 kPopupEdges[3][2] = {{160, 90}, {90, 20}, {20, 0}};
constexpr SInt16 kCheckboxSize = 10, kCheckboxTop = 3;
constexpr RGBColor kCheckboxTableGrayLine = {0xCCCC, 0xCCCC, 0xCCCC};
// Room the pop-up arrow takes at the pop-up's right end.
constexpr SInt16 kPopupArrowRoom = 12;
constexpr unsigned char kInfinitySign = 0xB0;
// The name label starts this far right of the table's left edge.
constexpr SInt16 kNameLabelIndent = 20;

}  // namespace

void CCheckboxTable::GetIconRect(const Rect* cell, Rect* icon) {
    // For a cell with top 36 and left 0 the icon spans 37 to 53 down and 3 to 19 across, which
    // keeps it off the line in the row's last pixel, 53.
    const SInt16 top = SInt16(cell->top + kIconTop), left = SInt16(cell->left + kIconLeft);
    *icon = Rect{top, left, SInt16(top + kIconSize), SInt16(left + kIconSize)};
}

void CCheckboxTable::ICheckboxTable(CView* enclosure, CBureaucrat* supervisor) {
    IArrayPane(enclosure, supervisor, 0, 0, 1, 1, sizingElastic, sizingElastic);
    FitToEnclosure(TRUE, TRUE);
    SetSelectionFlags(kSelectOne);
    SetDefaults(0, kRowHeight);
}

void CCheckboxTable::CreateTextEnvironment() {
    // The inherited call comes first, since the next line sets the text size on itsEnvironment.
    CTable::CreateTextEnvironment();
    UTableText::SetTextSize(itsEnvironment, kTextSize);
}

// ---------------------------------------------------------------------------
// Geometry

UInt16 CCheckboxTable::ColumnBit(SInt16 column) {
    return column >= 0 && column < kColumns ? kColumnBits[column] : 0;
}

Boolean CCheckboxTable::ColumnWide(SInt16 modifiers) {
    // Option together with Command satisfies both this test and RowWide; TrackClickInCell asks
    // this one first, so the column wins.
    return (modifiers & optionKey) != 0 || ((modifiers & cmdKey) != 0 && (modifiers & shiftKey) != 0);
}

Boolean CCheckboxTable::RowWide(SInt16 modifiers) { return (modifiers & cmdKey) != 0 && (modifiers & shiftKey) == 0; }

void CCheckboxTable::GetCheckboxRect(const Rect* cell, SInt16 column, Rect* box) {
    // A column out of range is clamped, not refused: 9 gives the box of column 5. The index into
    // the offsets therefore stays valid.
    const SInt16 left = SInt16(cell->right - kCheckboxLefts[std::clamp<SInt16>(column, 0, kColumns - 1)]);
    const SInt16 top = SInt16(cell->top + kCheckboxTop);
    *box = Rect{top, left, SInt16(top + kCheckboxSize), SInt16(left + kCheckboxSize)};
}

void CCheckboxTable::GetPopupRect(const Rect* cell, SInt16 popup, Rect* rect) {
    // Clamped like the columns. The rectangle stops one pixel above the cell's bottom, which
    // leaves the row's grey line outside the pop-up. With the right edge at 500, Delay covers 340
    // to 410.
    const SInt16 which = std::clamp<SInt16>(popup, kDelayPopup, kCountPopup);
    *rect = Rect{cell->top, SInt16(cell->right - kPopupEdges[which][0]), SInt16(cell->bottom - 1),
                 SInt16(cell->right - kPopupEdges[which][1])};
}

void CCheckboxTable::GetColumnPositions(SInt16 positions[10]) {
    LongRect frame;
    GetFrame(&frame);
    // The right edge comes from the table's width, as in Draw, so labels and separators are
    // measured from the same place.
    const SInt32 right = frame.left + width;
    auto toWindow = [&](SInt32 h) {
        const LongPt at = {frame.top, h};
        Point p;
        FrameToWind(&at, &p);
        return p.h;
    };
    positions[0] = toWindow(frame.left);
    // Half a box is added to reach the centre: with the right edge at 500, column 0 gives 500 -
    // 340 + 5 = 165 before the change to window coordinates.
    for (SInt16 c = 0; c < kColumns; ++c)
        positions[c + 1] = toWindow(right - kCheckboxLefts[c] + kCheckboxSize / 2);
    for (SInt16 p = 0; p < 3; ++p) positions[7 + p] = toWindow(right - kPopupEdges[p][0]);
}

void CCheckboxTable::PositionColumnLabels(CGenericDLOGDirector* dialog, SInt16 firstLabel) {
    SInt16 positions[10];
    GetColumnPositions(positions);
    // Moves a label so that its left edge (centred: its middle) is at h.
    auto place = [&](SInt16 item, SInt16 h, Boolean centred, SizingOption sizing) {
        CPane* label = dialog->FindViewByID(item);
        // A dialog without this item is left alone, so a missing label does not stop the others
        // from being placed.
        if (!label) return;
        LongRect frame;
        label->GetFrame(&frame);
        const LongPt topLeft = {frame.top, frame.left};
        Point at;
        label->FrameToWind(&topLeft, &at);
        const SInt32 wide = frame.right - frame.left;
        // Offset takes a distance, so the label's present window position is subtracted from the
        // wanted one. A centred label 40 wide, now at 100 and wanted at 165, moves by 165 - 20 -
        // 100 = 45.
        label->Offset((centred ? h - wide / 2 : h) - at.h, 0, FALSE);
        if (auto* text = dynamic_cast<CStaticText*>(label))
            text->SetAlignCmd(centred ? CStaticText::kAlignCenter : CStaticText::kAlignLeft);
        label->SetSizing(sizing, sizingFollowTop);
    };
    place(firstLabel, SInt16(positions[0] + kNameLabelIndent), FALSE, sizingFollowLeft);
    // The same n picks the label and its position, so the dialog's items must be numbered in the
    // order of the positions array.
    for (SInt16 n = 1; n <= 6; ++n) place(SInt16(firstLabel + n), positions[n], TRUE, sizingFollowRight);
    for (SInt16 n = 7; n <= 9; ++n) place(SInt16(firstLabel + n), positions[n], FALSE, sizingFollowRight);
}

// ---------------------------------------------------------------------------
// Values: nothing here but the repeat rule

Boolean CCheckboxTable::GetCheckbox(SInt32, SInt16) { return FALSE; }

void CCheckboxTable::SetCheckbox(SInt32, SInt16, Boolean) {}

void CCheckboxTable::SetAllCheckboxes(SInt16 column, Boolean checked) {
    // Goes through the virtual single-row setter, so a subclass that overrides only SetCheckbox
    // gets the column change too. The other SetAll methods work the same way.
    for (SInt32 row = 0; row < GetRowCount(); ++row) SetCheckbox(row, column, checked);
}

void CCheckboxTable::SetRowCheckboxes(SInt32 row, Boolean checked) {
    for (SInt16 column = 0; column < kStatusColumns; ++column) SetCheckbox(row, column, checked);
}

UInt32 CCheckboxTable::GetDelaySeconds(SInt32) { return 0; }

void CCheckboxTable::SetDelaySeconds(SInt32, UInt32) {}

void CCheckboxTable::SetAllDelaySeconds(UInt32 seconds) {
    for (SInt32 row = 0; row < GetRowCount(); ++row) SetDelaySeconds(row, seconds);
}

UInt16 CCheckboxTable::GetRetrySeconds(SInt32) { return 0; }

void CCheckboxTable::SetRetrySeconds(SInt32 row, UInt16 seconds) {
    // The old interval is read through the getter, which is why a subclass must call this before
    // storing: afterwards old and new would be equal and neither branch would run. Going from 0 to
    // 300 sets the count to 65535, from 300 to 600 leaves it alone, from 300 to 0 clears it.
    const UInt16 before = GetRetrySeconds(row);
    if (before == 0 && seconds != 0)
        SetRetryCount(row, kCountForever);
    else if (before != 0 && seconds == 0)
        SetRetryCount(row, 0);
}

void CCheckboxTable::SetAllRetrySeconds(UInt16 seconds) {
    for (SInt32 row = 0; row < GetRowCount(); ++row) SetRetrySeconds(row, seconds);
}

UInt16 CCheckboxTable::GetRetryCount(SInt32) { return 0; }

void CCheckboxTable::SetRetryCount(SInt32, UInt16) {}

void CCheckboxTable::SetAllRetryCount(UInt16 count) {
    for (SInt32 row = 0; row < GetRowCount(); ++row) SetRetryCount(row, count);
}

// ---------------------------------------------------------------------------
// Clicks

template <class Change>
void CCheckboxTable::BulkChange(Change change) {
    RCursor::SetWatchCursor();
    try {
        change();
    } catch (...) {
        // A change that throws may already have altered some rows, so the arrow cursor is put back
        // and the table redrawn before the exception goes on.
        RCursor::SetArrowCursor();
        Refresh();
        throw;
    }
    RCursor::SetArrowCursor();
    Refresh();
}

void CCheckboxTable::DoClick(Point hitPt, SInt16 modifiers, UInt32 when) {
    LongPt cell;
    Rect rect;
    // Every click on a box or a pop-up counts, however soon after the last
    // one: a quick second click flips the box back, it is no double click.
    if (HitCellRect(hitPt, &cell, &rect) && TrackClickInCell(hitPt, &cell, &rect, modifiers)) return;
    CArrayPane::DoClick(hitPt, modifiers, when);
}

Boolean CCheckboxTable::TrackClickInCell(Point hitPt, const LongPt* cell, const Rect* cellRect, SInt16 modifiers) {
    const SInt32 row = cell->v;
    const Boolean everyRow = ColumnWide(modifiers);
    for (SInt16 column = 0; column < kColumns; ++column) {
        Rect box;
        GetCheckboxRect(cellRect, column, &box);
        if (!PtInRect(hitPt, &box)) continue;
        // The state before tracking decides the value for the whole change. If the clicked box was
        // off, a column or row change turns every box it covers on, including those already on,
        // rather than flipping each one.
        const Boolean checked = GetCheckbox(row, column);
        const RGBColor selected = UColor::GetHilite();
        // A press that is let go outside the box still counts as handled, so it changes no value
        // and does not fall through to the table's own click.
        if (!TrackCellCheckbox(cell, &box, checked, &selected, nullptr)) return TRUE;
        if (everyRow)
            BulkChange([&] { SetAllCheckboxes(column, !checked); });
        else if (RowWide(modifiers))
            BulkChange([&] { SetRowCheckboxes(row, !checked); });
        else
            SetCheckbox(row, column, !checked);
        return TRUE;
    }

    Rect popup;
    GetPopupRect(cellRect, kDelayPopup, &popup);
    if (PtInRect(hitPt, &popup)) {
        // The value goes in as the current choice and comes back as the new one; when nothing is
        // chosen, no setter is called.
        UInt32 value = GetDelaySeconds(row);
        if (TrackClickInPopup(kDelayMenuID, &popup, &value)) {
            if (everyRow)
                BulkChange([&] { SetAllDelaySeconds(value); });
            else
                SetDelaySeconds(row, value);
        }
        return TRUE;
    }
    GetPopupRect(cellRect, kRetryPopup, &popup);
    if (PtInRect(hitPt, &popup)) {
        UInt32 value = GetRetrySeconds(row);
        if (TrackClickInPopup(kRetryMenuID, &popup, &value)) {
            // The interval is held in 16 bits, so a larger value is capped first: 70000 becomes
            // 65535, where a plain cast would give 4464.
            const UInt16 seconds = UInt16(std::min<UInt32>(value, 0xFFFF));
            if (everyRow)
                BulkChange([&] { SetAllRetrySeconds(seconds); });
            else
                SetRetrySeconds(row, seconds);
        }
        return TRUE;
    }
    GetPopupRect(cellRect, kCountPopup, &popup);
    // With a count of 0 the test fails and the method returns FALSE, so the click is passed on to
    // the table as an ordinary one.
    if (PtInRect(hitPt, &popup) && GetRetryCount(row) != 0) {
        UInt32 value = GetRetryCount(row);
        if (TrackClickInPopup(kCountMenuID, &popup, &value)) {
            const UInt16 count = UInt16(std::min<UInt32>(value, 0xFFFF));
            if (everyRow)
                BulkChange([&] { SetAllRetryCount(count); });
            else
                SetRetryCount(row, count);
        }
        return TRUE;
    }
    return FALSE;
}

Boolean CCheckboxTable::TrackClickInPopup(SInt16 menuID, const Rect* rect, UInt32* value) {
    // The pop-up lives for this one click and is disposed on both ways out, normal and by
    // exception.
    auto* popup = New<CPopUpMenu>(&CPopUpMenu::IPopUpMenu, menuID);
    SInt16 chosen = 0;
    try {
        SInt16 current = 0;
        UResource::TCLMenuValueToItem(menuID, SInt32(*value), &current);
        popup->SetPopupFontAndSize(kTextFont, kTextSize);
        popup->SetMenuItemSelected(current);
        LongRect frame;
        // The rectangle arrives in drawing coordinates and is taken through frame to global ones,
        // because the menu is placed by a global point.
        QDToFrameR(rect, &frame);
        Rect global;
        FrameToGlobalR(&frame, &global);
        chosen = popup->PopUpSelect(Point{global.top, global.left}, 0);
    } catch (...) {
        popup->Dispose();
        throw;
    }
    popup->Dispose();
    // No choice leaves *value as the caller set it.
    if (chosen <= 0) return FALSE;
    SInt32 chosenValue = 0;
    // An item missing from the value table is logged and counts as a choice of 0, so the caller
    // still stores something. For Repeat that 0 also clears the count through the repeat rule.
    if (!UResource::TCLMenuItemToValue(menuID, chosen, &chosenValue)) {
        gDebug->Printf("Notify Delay Mcmd not synced with menu: choice = %ld\r", long(chosen));
        chosenValue = 0;
    }
    *value = UInt32(chosenValue);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Texts

Boolean CCheckboxTable::MenuValueText(SInt16 menuID, UInt32 value, unsigned char* text) {
    // The menus' texts, read once: every cell drawn asks for them.
    static std::map<SInt16, std::vector<std::string>> texts;
    SInt16 item = 0;
    // Emptied first, so that a return of FALSE before the copy leaves a valid empty string.
    text[0] = 0;
    if (!UResource::TCLMenuValueToItem(menuID, SInt32(value), &item) || item <= 0) return FALSE;
    auto found = texts.find(menuID);
    if (found == texts.end()) {
        // The menu is needed only long enough to copy its item texts and is then disposed. The
        // copies stay for the rest of the run, keyed by menu ID.
        MenuHandle menu = CPopUpMenu::LoadPopUpMenu(menuID);
        std::vector<std::string> items;
        for (const XMenuItem& entry : menu->items) items.push_back(entry.text);
        DisposeMenu(menu);
        found = texts.emplace(menuID, std::move(items)).first;
    }
    // Items count from 1 and the vector from 0, so item 3 reads index 2. An item beyond the loaded
    // texts is refused here.
    if (size_t(item) > found->second.size()) return FALSE;
    const std::string& shown = found->second[size_t(item - 1)];
    // The length must fit the one byte in front of the text, so longer texts are cut at 255. The
    // caller's buffer needs room for 256 bytes.
    text[0] = UInt8(std::min<size_t>(shown.size(), 255));
    std::copy_n(shown.data(), text[0], text + 1);
    // An item with an empty text also answers FALSE, so the Delay and Repeat columns show the
    // error text for it.
    return text[0] != 0;
}

void CCheckboxTable::GetDelayText(UInt32 seconds, unsigned char* text) {
    if (!MenuValueText(kDelayMenuID, seconds, text)) UString::CopyPString("<Error>"_p, text);
}

void CCheckboxTable::GetRetryText(UInt16 seconds, unsigned char* text) {
    if (!MenuValueText(kRetryMenuID, seconds, text)) UString::CopyPString("<Error>"_p, text);
}

void CCheckboxTable::GetCountText(UInt16 count, unsigned char* text) {
    // This test must precede the number case, or the value for endless repeats would be drawn as
    // 65535.
    if (count == kCountForever) {
        text[0] = 1;
        text[1] = kInfinitySign;
    } else if (count == 0) {
        UString::CopyPString("-"_p, text);
    } else {
        UString::NumToString(count, text);
    }
}

// ---------------------------------------------------------------------------
// Drawing

void CCheckboxTable::Draw(Rect* area) {
    // The cells are drawn first, so that the separators lie over them.
    CArrayPane::Draw(area);
    if (!gXGraphics) return;
    LongRect frame;
    GetFrame(&frame);
    Rect drawn;
    FrameToQDR(&frame, &drawn);
    const SInt16 right = SInt16(drawn.left + width);
    RGBColor ink;
    // The pen colour is saved and put back after the lines, so the grey does not leak into later
    // drawing.
    gXGraphics->GetForeColor(&ink);
    gXGraphics->RGBForeColor(&kCheckboxTableGrayLine);
    for (SInt16 from : kSeparators) {
        gXGraphics->MoveTo(SInt16(right - from), drawn.top);
        gXGraphics->LineTo(SInt16(right - from), SInt16(drawn.bottom - 1));
    }
    gXGraphics->RGBForeColor(&ink);
}

void CCheckboxTable::DrawCheckboxCell(const LongPt* cell, const Rect* rect) {
    // The string methods called below use gXGraphics without a test of their own and rely on this
    // one.
    if (!gXGraphics) return;
    const SInt32 row = cell->v;
    for (SInt16 column = 0; column < kColumns; ++column) {
        Rect box;
        GetCheckboxRect(rect, column, &box);
        UCheckbox::DrawCheckbox(&box, GetCheckbox(row, column));
    }
    DrawDelayString(cell, rect);
    DrawRetryString(cell, rect);
    DrawCountString(cell, rect);
    RGBColor ink;
    gXGraphics->GetForeColor(&ink);
    gXGraphics->RGBForeColor(&kCheckboxTableGrayLine);
    // The line takes the cell's last pixel row, just below the pop-up rectangles.
    gXGraphics->MoveTo(rect->left, SInt16(rect->bottom - 1));
    gXGraphics->LineTo(SInt16(rect->right - 1), SInt16(rect->bottom - 1));
    gXGraphics->RGBForeColor(&ink);
}

void CCheckboxTable::DrawPopupText(const Rect* cell, SInt16 which, const unsigned char* text) {
    Rect bounds;
    GetPopupRect(cell, which, &bounds);
    const Rect* popup = &bounds;
    Str255 shown;
    // The text is cut in place, so the work is done on a copy and the caller's string stays whole.
    UString::CopyPString(text, shown);
    const SInt16 left = SInt16(popup->left + 3);
    // Delay and Repeat are each 70 wide; less 3 at the left and 12 for the arrow, 55 pixels remain
    // for the text.
    UStringGUI::ChopStringToFit(shown, SInt16(popup->right - kPopupArrowRoom - left));
    gXGraphics->MoveTo(left, SInt16(popup->top + textOrigin.v));
    gXGraphics->DrawString(shown);
    // The arrow's box is 16 by 16 and reaches 2 pixels past the pop-up's right edge.
    const Rect arrow = {SInt16(popup->top + 1), SInt16(popup->right - 14), SInt16(popup->top + 17),
                        SInt16(popup->right + 2)};
    UCheckbox::DrawIcon(&arrow, UCheckbox::kPopupArrowIconID, FALSE, FALSE);
}

void CCheckboxTable::DrawDelayString(const LongPt* cell, const Rect* rect) {
    Str255 text;
    GetDelayText(GetDelaySeconds(cell->v), text);
    DrawPopupText(rect, kDelayPopup, text);
}

void CCheckboxTable::DrawRetryString(const LongPt* cell, const Rect* rect) {
    Str255 text;
    GetRetryText(GetRetrySeconds(cell->v), text);
    DrawPopupText(rect, kRetryPopup, text);
}

void CCheckboxTable::DrawCountString(const LongPt* cell, const Rect* rect) {
    Rect popup;
    GetPopupRect(rect, kCountPopup, &popup);
    Str255 text;
    GetCountText(GetRetryCount(cell->v), text);
    // The count pop-up is too narrow for an arrow: the number alone.
    gXGraphics->MoveTo(SInt16(popup.left + 3), SInt16(popup.top + textOrigin.v));
    gXGraphics->DrawString(text);
}
