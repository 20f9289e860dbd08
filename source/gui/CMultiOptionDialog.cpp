// The paged settings dialog: pages by category, loaded from and saved to
// the subclass's fields.
#include "CMultiOptionDialog.h"

#include "CControl.h"
#include "CGenericDLOGPane.h"
#include "CPopUpControl.h"
#include "CTabControl.h"
#include "RCursor.h"
#include "XPlatform.h"

// ---------------------------------------------------------------------------
// Making and running

void CMultiOptionDialog::IMultiOptionDialog(SInt16 resourceID, CDirectorOwner* owner, SInt16 categoryItem,
                                            SInt16 pageItem) {
    IDLOGDirector(resourceID, owner);
    // The defaults apply only when both items are 0. A single 0 is used as it stands.
    if (categoryItem == 0 && pageItem == 0) {
        categoryItem = kDefaultCategoryItem;
        pageItem = kDefaultPageItem;
    }
    itsBaseID = resourceID;
    itsCategoryItem = categoryItem;
    itsDITLPane = dynamic_cast<CGenericDLOGPane*>(FindViewByID(pageItem));
    XAssertText(itsDITLPane, "(itsDITLPane) && INSTANCEOF(itsDITLPane, CGenericDLOGPane)");
    CControl* control = GetCategoryControl();
    if (dynamic_cast<CTabControl*>(control)) itsDITLPane->SetBorderVisible(FALSE);
    // 0 means that no page has been shown yet. UpdateDITL sets it once a page is in place and
    // asserts that it is positive before going back to it.
    itsPreviousPopupItem = 0;
}

Boolean CMultiOptionDialog::TalkToUser(Boolean asSheet) {
    // The first page is loaded before the dialog runs, in both modes.
    UpdateDITL();
    if (asSheet) {
        BeginSheetDialog(cmdOK);
        // FALSE here does not mean cancelled: the sheet is still open, and SheetDialogCompleted
        // does the saving when it ends.
        return FALSE;
    }
    BeginModalDialog();
    // Leaving with another command skips saving the page on show, but pages left earlier have
    // already gone through SaveSpecificDITL in UpdateDITL.
    if (DoModalDialog(cmdOK) != cmdOK) return FALSE;
    XAssertText(GetDITLid() > 0, "GetDITLid() > 0");
    SaveSpecificDITL(GetDITLid());
    return TRUE;
}

void CMultiOptionDialog::SheetDialogCompleted(SInt32 cmd) {
    // Saved before the completion, which may dispose of the director at
    // once (with no application to run its disposer later).
    if (cmd == cmdOK) {
        XAssertText(GetDITLid() > 0, "GetDITLid() > 0");
        SaveSpecificDITL(GetDITLid());
    }
    CGenericDLOGDirector::SheetDialogCompleted(cmd);
}

void CMultiOptionDialog::DoCommand(SInt32 theCommand) {
    switch (theCommand) {
        case cmdCategoryChanged:
            // The control already holds the new category, and UpdateDITL reads it from there.
            UpdateDITL();
            break;
        case cmdPreviousCategory:
            ChangeCategory(-1);
            break;
        case cmdNextCategory:
            ChangeCategory(1);
            break;
        default:
            CGenericDLOGDirector::DoCommand(theCommand);
            break;
    }
}

// ---------------------------------------------------------------------------
// Categories and pages

CControl* CMultiOptionDialog::GetCategoryControl() {
    auto* control = dynamic_cast<CControl*>(FindViewByID(itsCategoryItem));
    XAssertText(control, "(control) && INSTANCEOF(control, CControl)");
    return control;
}

SInt16 CMultiOptionDialog::GetDITLid() {
    XAssertText(itsDITLPane != nullptr, "itsDITLPane != NULL");
    return itsDITLPane->GetDITLid();
}

SInt16 CMultiOptionDialog::GetCategoryID() { return GetCategoryControl()->GetValue(); }

void CMultiOptionDialog::SetCategoryID(SInt16 id) {
    XAssertText(id > 0, "id > 0");
    GetCategoryControl()->SetValue(id);
}

void CMultiOptionDialog::UpdateDITL() {
    RCursor::SetWatchCursor();
    // The destructor brings the arrow back on every way out: the early return, the normal end and
    // an exception from loading.
    struct ArrowAtEnd {
        ~ArrowAtEnd() { RCursor::SetArrowCursor(); }
    } arrowAtEnd;

    // The field holding the keyboard checks its text as it lets go; one
    // that refuses keeps the page, and the control shows its category
    // again.
    if (gGopher != itsDITLPane && !itsDITLPane->BecomeGopher(TRUE)) {
        XAssertText(itsPreviousPopupItem > 0, "itsPreviousPopupItem > 0");
        // Through SetCategoryID: a subclass may number its categories
        // otherwise than the control's items.
        SetCategoryID(itsPreviousPopupItem);
        return;
    }
    // The category control already shows the new choice, but the pane still holds the old page and
    // its id. Saving must come before SpecifyDITLItems replaces the fields it reads. On the first
    // call no page is loaded, so nothing is saved.
    if (GetDITLid() > 0) SaveSpecificDITL(GetDITLid());

    const SInt16 category = GetCategoryID();
    // With base 1210, category 2 loads item list 1212 and numbers its items from an offset of 200,
    // which is why the subscriber list there is item 203.
    itsDITLPane->SpecifyDITLItems(SInt16(itsBaseID + category), SInt16(category * 100));
    // Recorded only after the switch, so a later refusal by a field returns to the page really on
    // show.
    itsPreviousPopupItem = category;

    // Filled out of sight, then drawn once.
    itsDITLPane->Hide();
    try {
        LoadSpecificDITL(SInt16(itsBaseID + category));
    } catch (...) {
        // Without this, a failed load would leave the pane hidden while the exception travels on.
        itsDITLPane->Show();
        throw;
    }
    itsDITLPane->Show();
    itsDITLPane->Refresh();
}

void CMultiOptionDialog::ChangeCategory(SInt16 delta) {
    XAssertText(delta == 1 || delta == -1, "(delta == 1) || (delta == -1)");
    CControl* control = GetCategoryControl();
    // A popup's last category is taken from its item count, any other control's from its maximum
    // value.
    const SInt16 count = dynamic_cast<CPopUpControl*>(control) ? GetMaxPopupItem(itsCategoryItem)
                                                                 : control->GetMaxValue();
    const SInt16 next = SInt16(control->GetValue() + delta);
    // Stepping does not wrap: going back from 1 gives 0 and is ignored, as is going past the last.
    if (next < 1 || next > count) return;
    control->SetValue(next);
    // Called directly after the value is set. If the active field refuses to let go, UpdateDITL
    // puts the previous category back in the control.
    UpdateDITL();
}

void CMultiOptionDialog::LoadSpecificDITL(SInt16) {}
void CMultiOptionDialog::SaveSpecificDITL(SInt16) {}

SInt16 CMultiOptionDialog::GetMaxPopupItem(SInt16 item) {
    auto* popup = dynamic_cast<CPopUpControl*>(FindViewByID(item));
    XAssertText(popup, "(popup) && INSTANCEOF(popup, CPopUpControl)");
    return popup->GetNumItems();
}
