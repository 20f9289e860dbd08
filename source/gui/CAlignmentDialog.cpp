// The alignment dialog.
#include "CAlignmentDialog.h"

#include "CRadioGroupPane.h"
#include "UChooseDialog.h"
#include "XPlatform.h"

// Shared by the class, because each run makes a new dialog and the last confirmed pair has to
// outlive it.
SInt32 CAlignmentDialog::cHorizCmd = 0;
SInt32 CAlignmentDialog::cVertCmd = 0;

namespace {

// The two halves of a row are looked up separately; they share a row only because they hold the
// same place in their groups.
struct AlignmentRow {
    SInt16 horizRadio;
    SInt32 horizCmd;
    SInt16 vertRadio;
    SInt32 vertCmd;
};
// Distribute across range is the Distribute radio with its box checked.
constexpr AlignmentRow kAlignmentRows[] = {
    {5, 0, 9, 0},          {6, 5013, 10, 5016}, {7, 5014, 11, 5017},
    {8, 5015, 12, 5018},   {13, 5019, 14, 5020},
};
// Kept out of the table because they share their radios with plain Distribute, and a search by
// radio could not tell the two apart.
constexpr SInt32 kHorizAcrossCmd = 5021, kVertAcrossCmd = 5022;

}  // namespace

// The box is tested before the table, which knows only plain Distribute. Radio 13 gives 5021 with
// across and 5019 without; for radio 10 across is ignored and the result is 5016. An unknown radio
// gives 0.
SInt32 CAlignmentDialog::CommandOf(Boolean horizontal, SInt16 radio, Boolean across) {
    if (horizontal && radio == kHorizDistributeItem && across) return kHorizAcrossCmd;
    if (!horizontal && radio == kVertDistributeItem && across) return kVertAcrossCmd;
    for (const AlignmentRow& row : kAlignmentRows)
        if ((horizontal ? row.horizRadio : row.vertRadio) == radio) return horizontal ? row.horizCmd : row.vertCmd;
    return 0;
}

void CAlignmentDialog::ItemsOf(Boolean horizontal, SInt32 command, SInt16* radio, Boolean* across) {
    *across = command == (horizontal ? kHorizAcrossCmd : kVertAcrossCmd);
    *radio = horizontal ? kHorizNoneItem : kVertNoneItem;
    // For example, 5022 in the vertical group gives radio 14 with the box checked.
    if (*across) {
        *radio = horizontal ? kHorizDistributeItem : kVertDistributeItem;
        return;
    }
    // With no match the None radio set above stands, as for 5016 looked up in the horizontal
    // group.
    for (const AlignmentRow& row : kAlignmentRows)
        if ((horizontal ? row.horizCmd : row.vertCmd) == command) *radio = horizontal ? row.horizRadio : row.vertRadio;
}

Boolean CAlignmentDialog::ChooseAlignment(SInt32* horizCmd, SInt32* vertCmd) {
    XAssertText(horizCmd, "horizCmd");
    XAssertText(vertCmd, "vertCmd");
    return UChooseDialog::Run<CAlignmentDialog>(
        kDialogID, [&](CAlignmentDialog* d) { return d->TalkToUser(horizCmd, vertCmd); });
}

// The station ID is the item number of the chosen radio, which is what CommandOf expects.
SInt16 CAlignmentDialog::GroupStation(SInt16 groupItem) {
    auto* group = dynamic_cast<CRadioGroupPane*>(Item(groupItem));
    XAssertText(group, "(group) && INSTANCEOF(group, CRadioGroupPane)");
    return SInt16(group->GetStationID());
}

Boolean CAlignmentDialog::TalkToUser(SInt32* horizCmd, SInt32* vertCmd) {
    SInt16 radio = 0;
    Boolean across = FALSE;
    ItemsOf(TRUE, cHorizCmd, &radio, &across);
    dynamic_cast<CRadioGroupPane*>(Item(kHorizGroupItem))->SetStationID(radio);
    SetItemCheckbox(kHorizAcrossItem, across);
    ItemsOf(FALSE, cVertCmd, &radio, &across);
    dynamic_cast<CRadioGroupPane*>(Item(kVertGroupItem))->SetStationID(radio);
    SetItemCheckbox(kVertAcrossItem, across);
    // Must follow both SetStationID calls, since it reads the chosen radios.
    UpdateAcrossRange();
    // On a cancel neither the caller's values nor the remembered pair are touched.
    if (DoModalDialog(cmdOK) != cmdOK) return FALSE;
    const SInt16 horiz = GroupStation(kHorizGroupItem), vert = GroupStation(kVertGroupItem);
    cHorizCmd = CommandOf(TRUE, horiz, horiz == kHorizDistributeItem && GetItemCheckbox(kHorizAcrossItem));
    cVertCmd = CommandOf(FALSE, vert, vert == kVertDistributeItem && GetItemCheckbox(kVertAcrossItem));
    *horizCmd = cHorizCmd;
    *vertCmd = cVertCmd;
    return TRUE;
}

void CAlignmentDialog::DoCommand(SInt32 theCommand) {
    switch (theCommand) {
        case cmdRadio: UpdateAcrossRange(); break;
        // The boxes need no action when clicked; TalkToUser reads them after OK.
        case cmdHorizAcross:
        case cmdVertAcross: break;
        default: CGenericDLOGDirector::DoCommand(theCommand); break;
    }
}

// Changes only whether the boxes are enabled. A check mark is not cleared here, so TalkToUser
// tests the radio before it counts the box.
void CAlignmentDialog::UpdateAcrossRange() {
    SetItemEnable(kHorizAcrossItem, GroupStation(kHorizGroupItem) == kHorizDistributeItem);
    SetItemEnable(kVertAcrossItem, GroupStation(kVertGroupItem) == kVertDistributeItem);
}
