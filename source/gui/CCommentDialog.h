// The comment dialog (template 534): a device's comment in a multi-line
// field (Return types a line break) of any length, font 3 size 12, inset 2
// pixels in the scroll pane of item 1. ChooseComment shows the text of the
// handle given and, on OK, copies the field's text into it (resized);
// Cancel leaves it alone. A failed copy is thrown with its error code.
// Assertion: "commentH".
#pragma once

#include "CGenericDLOGDirector.h"

class CMultiLineDialogText;

class CCommentDialog : public CGenericDLOGDirector {
public:
    enum : SInt16 { kDialogID = 534, kCommentItem = 1 };
    enum : SInt16 { kCommentFont = 3, kCommentSize = 12 };

    static Boolean ChooseComment(Handle commentH);
    virtual Boolean TalkToUser(Handle commentH);

protected:
    ~CCommentDialog() override = default;
    virtual void MakeCommentField();

    CMultiLineDialogText* itsCommentText = nullptr;
};
