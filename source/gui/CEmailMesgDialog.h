// The editor of a mail recipient's message (dialog 529): the body (item 1)
// and the subject (item 4, "Subject:" 7) as texts with the e-mail
// variables (string list 604), whose list (2) and the description of the
// one selected (3) stand beside them; OK (5), Cancel (6). A double click
// on a variable puts it into whichever of the two texts has the keyboard.
//
// The window is resizable (the body grows both ways, the rest keeps to
// its edges), at least 300 x 200, and opens where the last one closed
// (cPreferredEmailPos, for the run of the program).
#pragma once

#include "CVariableDialog.h"

class CEmailMesgDialog : public CVariableDialog {
public:
    enum : SInt16 {
        kEmailDialogID = 529,
        kBodyItem = 1,
        kEmailListItem = 2,
        kEmailDescriptionItem = 3,
        kSubjectItem = 4,
        kEmailOKItem = 5,
        kEmailCancelItem = 6,
        kSubjectLabelItem = 7
    };
    enum : SInt16 { kEmailVariables = 604, kEmailMinWidth = 300, kEmailMinHeight = 200 };

    // TRUE on OK: both handles hold the edited texts (their stored form).
    static Boolean ChooseEmailMesg(Handle message, Handle subject);

    virtual Boolean TalkToUser1(Handle message, Handle subject, SInt16 variableSet);
    void DoCommand(SInt32 theCommand) override;
    void Dispose() override;

    CVariableText* GetSubjectText() const { return itsSubjectText; }

    static Rect cPreferredEmailPos;

protected:
    ~CEmailMesgDialog() override = default;

    CVariableText* itsSubjectText = nullptr;
};
