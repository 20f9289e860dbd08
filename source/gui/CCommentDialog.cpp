// The comment dialog.
#include "CCommentDialog.h"

#include "CMultiLineDialogText.h"
#include "CScrollPane.h"
#include "UChooseDialog.h"
#include "XMemory.h"
#include "XPlatform.h"

Boolean CCommentDialog::ChooseComment(Handle commentH) {
    XAssertText(commentH, "commentH");
    return UChooseDialog::Run<CCommentDialog>(kDialogID, [&](CCommentDialog* d) { return d->TalkToUser(commentH); });
}

void CCommentDialog::MakeCommentField() {
    auto* scroll = dynamic_cast<CScrollPane*>(Item(kCommentItem));
    XAssertText(scroll, "(scp) && INSTANCEOF(scp, CScrollPane)");
    LongRect interior;
    scroll->GetInterior(&interior);
    itsCommentText = New<CMultiLineDialogText>([&](CMultiLineDialogText* t) {
        t->IDialogText(scroll, this, SInt16(interior.right - interior.left - 4),
                       SInt16(interior.bottom - interior.top - 4), 2, 2, sizingElastic, sizingElastic, -1);
    });
    itsCommentText->SetFontNumber(kCommentFont);
    itsCommentText->SetFontSize(kCommentSize);
    scroll->InstallPanorama(itsCommentText);
    // The field answers for the item from now on.
    scroll->SetID(0);
    itsCommentText->SetID(kCommentItem);
}

Boolean CCommentDialog::TalkToUser(Handle commentH) {
    MakeCommentField();
    itsCommentText->SetTextHandle(commentH);
    SelectTextField(kCommentItem);
    if (DoModalDialog(cmdOK) != cmdOK) return FALSE;
    if (const SInt32 error = XCopyHandle(itsCommentText->GetTextHandle(), commentH)) XThrow(error);
    return TRUE;
}
