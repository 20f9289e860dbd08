// The mail message editor.
#include "CEmailMesgDialog.h"

#include "CApplication.h"
#include "CScrollPane.h"
#include "CVariableList.h"
#include "CVariableTable.h"
#include "CVariableText.h"
#include "CWindow.h"
#include "UChooseDialog.h"
#include "XPlatform.h"

// Edits a mail message's subject and body in one window, with a shared list of variables to
// insert. The base class supplies the body text and the variable table; TalkToUser1 adds the
// subject text by hand, loads both from their handles and stores them back only on OK. DoCommand
// sends an inserted variable to the subject when that text has the keyboard. This rectangle is
// shared by all runs of the dialog and carries the window's place from one to the next.
Rect CEmailMesgDialog::cPreferredEmailPos = {0, 0, 0, 0};

Boolean CEmailMesgDialog::ChooseEmailMesg(Handle message, Handle subject) {
    XAssertText(message && subject, "message && subject");
    CEmailMesgDialog* dialog = New<CEmailMesgDialog>([](CEmailMesgDialog* d) {
        d->IDLOGDirector(kEmailDialogID, static_cast<CDirectorOwner*>(gApplication));
    });
    Boolean confirmed = FALSE;
    // The dialog is let go on both ways out, and an exception travels on to the caller afterwards.
    try {
        confirmed = dialog->TalkToUser1(message, subject, kEmailVariables);
    } catch (...) {
        CObject::ForgetCObject(&dialog);
        throw;
    }
    CObject::ForgetCObject(&dialog);
    return confirmed;
}

// The subject text sits inside its scroll pane, and this pointer only refers to it. Clearing it
// before the base class tears down makes DoCommand's test fail from then on.
void CEmailMesgDialog::Dispose() {
    itsSubjectText = nullptr;
    CVariableDialog::Dispose();
}

Boolean CEmailMesgDialog::TalkToUser1(Handle message, Handle subject, SInt16 variableSet) {
    // Has to come first: the variable table and the body text used just below come from it.
    BuildVariableItems(variableSet);
    CVariableList* list = itsVariableTable->GetVariableList();
    itsVariableText->SetMachineText(message, list);

    auto* subjectScroll = dynamic_cast<CScrollPane*>(Item(kSubjectItem));
    XAssertText(subjectScroll, "(scp) && INSTANCEOF(scp, CScrollPane)");
    LongRect interior;
    subjectScroll->GetInterior(&interior);
    itsSubjectText = New<CVariableText>([&](CVariableText* t) {
        t->IVariableText(subjectScroll, itsWindow, SInt16(interior.right - interior.left),
                         SInt16(interior.bottom - interior.top), 0, 0, sizingElastic, sizingElastic);
    });
    subjectScroll->InstallPanorama(itsSubjectText);
    // The item number moves from the scroll pane to the text inside it, so that the item now means
    // the text. The pane gives it up first, so the two never carry it together.
    subjectScroll->SetID(0);
    itsSubjectText->SetID(kSubjectItem);
    itsSubjectText->MakeBorder();
    itsSubjectText->SetMachineText(subject, list);

    MakeBorderedTextField(kEmailDescriptionItem, 41);
    ShowDescription();
    Str255 title;
    list->GetTitle(title);
    itsWindow->SetTitle(title);
    // The subject grows only in width and stays at the top, while the description and buttons
    // follow the lower right corner. These rules are set before the window is placed, so they
    // already hold if placing changes its size.
    subjectScroll->SetSizing(sizingElastic, sizingFollowTop);
    SetItemSizing(kEmailDescriptionItem, sizingFollowRight, sizingFollowBottom);
    SetItemSizing(kEmailOKItem, sizingFollowRight, sizingFollowBottom);
    SetItemSizing(kEmailCancelItem, sizingFollowRight, sizingFollowBottom);
    UChooseDialog::PlaceResizableWindow(itsWindow, cPreferredEmailPos, kEmailMinWidth, kEmailMinHeight);

    const SInt32 ending = DoModalDialog(0);
    // Read before the ending is tested, so a cancelled dialog also leaves its place for the next
    // one.
    itsWindow->GetContentRect(&cPreferredEmailPos);
    if (ending != cmdOK) return FALSE;
    itsVariableText->GetMachineText(message, list);
    itsSubjectText->GetMachineText(subject, list);
    return TRUE;
}

void CEmailMesgDialog::DoCommand(SInt32 theCommand) {
    // Only the subject is handled here; with the keyboard elsewhere the command goes on to the
    // base class.
    if (theCommand == cmdInsertVariable && itsSubjectText && gGopher == itsSubjectText && itsVariableTable) {
        const SInt32 n = itsVariableTable->GetSelectedVariable();
        // With no variable selected the command ends here and inserts nothing.
        if (n < 1) return;
        Str255 human;
        itsVariableTable->GetVariableList()->GetHumanString(human, n);
        itsSubjectText->InsertVariable(human);
        return;
    }
    CVariableDialog::DoCommand(theCommand);
}
