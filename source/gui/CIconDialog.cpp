// The icon chooser.
#include "CIconDialog.h"

#include "CIconDatabase.h"
#include "CIconGrid.h"
#include "CPopUpControl.h"
#include "CScrollPane.h"
#include "CWindow.h"
#include "UChooseDialog.h"
#include "UString.h"
#include "XPlatform.h"

// Runs the modal choice of an icon and keeps the last icon and the window's place between runs.
// ChooseIcon supplies a starting icon, then TalkToUser builds the grid, fills the set pop-up and
// runs the dialog. While it is up, the pop-up's command reaches DoCommand, and UpdateIconSetName
// hands the chosen set to the grid. The selection stays in the grid until OK copies it out.
RIconID CIconDialog::cPreviousIconID = RIconID(0);
Rect CIconDialog::cPreferredPos = {0, 0, 0, 0};

Boolean CIconDialog::ChooseIcon(RIconID* icon, RGBColor* color) {
    XAssertText(icon, "icon");
    if (!icon->IsValid()) *icon = cPreviousIconID;
    const Boolean chosen = UChooseDialog::Run<CIconDialog>(
        kDialogID, [&](CIconDialog* d) { return d->TalkToUser(icon, color); });
    cPreviousIconID = *icon;
    return chosen;
}

// With the pointer cleared first, UpdateIconSetName returns at once should a set command still
// arrive during the base class's disposal.
void CIconDialog::Dispose() {
    itsIconGrid = nullptr;
    CGenericDLOGDirector::Dispose();
}

CPopUpControl* CIconDialog::GetSetPopup() {
    auto* popup = dynamic_cast<CPopUpControl*>(Item(kSetItem));
    XAssertText(popup, "( popup) && INSTANCEOF( popup, CPopUpControl)");
    return popup;
}

void CIconDialog::BuildIconSetPopup() {
    CPopUpControl* popup = GetSetPopup();
    // "Built-in Icons" and the separator stay.
    popup->RemoveItems(kFirstSetItem - 1);
    for (SInt16 n = 1; n <= gIconDatabase->GetFileNameCount(); ++n) {
        Str255 name;
        gIconDatabase->GetNthFileName(n, name);
        // A file with an empty name gets no item, so item numbers need not match file numbers;
        // UpdateIconSetName therefore goes by the item's text.
        if (name[0] > 0) popup->AddItem(name, SInt16(popup->GetNumItems() + 1));
    }
    popup->SetSelection(kBuiltInItem);
}

void CIconDialog::UpdateIconSetName() {
    if (!itsIconGrid) return;
    CPopUpControl* popup = GetSetPopup();
    Str255 set = {0};
    const SInt16 item = popup->GetSelection();
    if (item != kBuiltInItem) popup->GetPopupItem(item, set);
    itsIconGrid->SetFileName(set);
}

Boolean CIconDialog::TalkToUser(RIconID* icon, RGBColor* color) {
    XAssertText(gIconDatabase, "gIconDatabase");
    gIconDatabase->CheckForNewIcons();

    auto* scroll = dynamic_cast<CScrollPane*>(Item(kGridItem));
    XAssertText(scroll, "( scp) && INSTANCEOF( scp, CScrollPane)");
    scroll->SetSizing(sizingElastic, sizingElastic);
    const RGBColor black = {0, 0, 0};
    itsIconGrid = New<CIconGrid>([&](CIconGrid* g) {
        g->IIconGrid(CIconGrid::kTemplateID, scroll, this, color ? color : &black);
    });
    itsIconGrid->SetCommandBase(kDialogID);
    itsIconGrid->SetSizing(sizingElastic, sizingElastic);
    itsIconGrid->FitToEnclFrame(TRUE, TRUE);
    scroll->InstallPanorama(itsIconGrid);

    BuildIconSetPopup();
    SetItemSizing(kOKItem, sizingFollowRight, sizingFollowBottom);
    SetItemSizing(kCancelItem, sizingFollowRight, sizingFollowBottom);
    SetItemSizing(kSetItem, sizingFollowLeft, sizingFollowBottom);
    UChooseDialog::PlaceResizableWindow(itsWindow, cPreferredPos, kMinWidth, kMinHeight);

    // SetIconID switches the grid to the icon's own set, so the set name can be read back only
    // after it, and the pop-up must already hold its items to be matched by name.
    itsIconGrid->SetIconID(*icon);
    Str255 set;
    itsIconGrid->GetFileName(set);
    // The built-in set has no item of its name: the pop-up stays on it.
    if (set[0] > 0) GetSetPopup()->SetSelectionStr(set, kBuiltInItem);

    const SInt32 ending = DoModalDialog(cmdOK);
    // Read before the ending is tested, so a cancelled dialog leaves its place for the next run
    // too.
    itsWindow->GetContentRect(&cPreferredPos);
    if (ending != cmdOK) return FALSE;
    *icon = itsIconGrid->GetIconID();
    return TRUE;
}

// A grid click arrives as a negative number with the dialog ID in its upper part: -(503 * 65536 +
// 7) is -32964615, which negated and divided by 65536 gives 503 and stops here.
void CIconDialog::DoCommand(SInt32 theCommand) {
    if (theCommand == cmdIconSet) {
        UpdateIconSetName();
        return;
    }
    // A click on an icon: the grid shows the choice itself.
    if (theCommand < 0 && -(SInt64(theCommand)) / 65536 == kDialogID) return;
    CGenericDLOGDirector::DoCommand(theCommand);
}
