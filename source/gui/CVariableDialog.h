// The editor of texts with variables (dialog 502): device and network
// labels, pager and e-mail messages. The text (item 1) shows the
// variables of one string list (CVariableList) in their human form; the
// list of variables (item 2) beside the description (item 3) of the one
// selected, or the instructions; OK (4), Cancel (5) and the "Hide Label"
// check box (6, command 102), shown only when the caller offers it.
//
// There is no default button: Return types a line break into the text;
// keypad Enter and Ctrl+Return press OK, Escape Cancel. A double click on
// a variable puts "<" + its name + ">" into the text in place of the
// selection while the text has the keyboard (it keeps it: the list never
// takes it). Pressing the check box explains what a click will do until
// it is let go.
//
// The window is resizable, at least 360 x 170; its content rectangle when
// it closes, however it closes, is where the next one opens
// (cPreferredPos, empty until the first). Assertions: "textH", items of
// the wrong class ("(scp) && INSTANCEOF(scp, CScrollPane)";
// source/gui/CVariableDialog).
#pragma once

#include "CGenericDLOGDirector.h"

class CVariableTable;
class CVariableText;

class CVariableDialog : public CGenericDLOGDirector {
public:
    enum : SInt16 {
        kDialogID = 502,
        kTextItem = 1,
        kListItem = 2,
        kDescriptionItem = 3,
        kOKItem = 4,
        kCancelItem = 5,
        kHideItem = 6
    };
    enum : SInt32 { cmdHideLabel = 102, cmdInsertVariable = 103 };
    enum : SInt16 { kMinWidth = 360, kMinHeight = 170 };

    // Runs the editor on a copy of the string; on OK the string gets the
    // machine text cut to 255 characters, and *hide the check box (FALSE
    // when not offered). FALSE: cancelled, nothing changed.
    static Boolean ChooseVariableStr(unsigned char* text, SInt16 listID, Boolean hasHide, Boolean* hide);
    // The same on the caller's handle, which grows as the text needs.
    static Boolean ChooseVariableHndl(Handle text, SInt16 listID, Boolean hasHide, Boolean* hide);

    virtual Boolean TalkToUser(Handle text, SInt16 listID, Boolean hasHide, Boolean* hide);

    CVariableText* GetVariableText() const { return itsVariableText; }
    CVariableTable* GetVariableTable() const { return itsVariableTable; }

    void Dispose() override;
    void InitTextParams() override;
    void DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) override;
    void DoCommand(SInt32 theCommand) override;
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;

    // Where the window's content was when the last one closed (global);
    // empty until then.
    static Rect cPreferredPos;

protected:
    ~CVariableDialog() override = default;

    void BuildVariableItems(SInt16 listID);
    // The selected variable's description, else the instructions.
    void ShowDescription();
    void ShowHideLabelHelp();

    CVariableTable* itsVariableTable = nullptr;
    CVariableText* itsVariableText = nullptr;
};
