// The comment dialog.
#include "CCommentDialog.h"

#include "CMultiLineDialogText.h"
#include "CScrollPane.h"
#include "UChooseDialog.h"
#include "XMemory.h"
#include "XPlatform.h"

// Runs the modal comment dialog on a caller's text handle: the field is built, loaded and selected
// first, and only an OK copies its text back into the same handle.
Boolean CCommentDialog::ChooseComment(Handle commentH) {
    XAssertText(commentH, "commentH");
    return UChooseDialog::Run<CCommentDialog>(kDialogID, [&](CCommentDialog* d) { return d->TalkToUser(commentH); });
}

void CCommentDialog::MakeCommentField() {
    itsCommentText = MakeMultiLineText(kCommentItem, kCommentFont, kCommentSize);
}

Boolean CCommentDialog::TalkToUser(Handle commentH) {
    MakeCommentField();
    itsCommentText->SetTextHandle(commentH);
    SelectTextField(kCommentItem);
    if (DoModalDialog(cmdOK) != cmdOK) return FALSE;
    // XCopyHandle answers an error code, zero for success, so a failed copy leaves by exception
    // and not as TRUE.
    if (const SInt32 error = XCopyHandle(itsCommentText->GetTextHandle(), commentH)) XThrow(error);
    return TRUE;
}
