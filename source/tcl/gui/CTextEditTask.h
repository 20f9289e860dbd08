// One undoable change of a text pane's characters: a typing run (command
// 0) or a Cut (18), Copy (19), Paste (20) or Clear (21).
//
// Two ranges describe the change: range 0 what it produced (start, end and
// the selection after it; its text is kept while the change is undone),
// range 1 what was there before (its text saved when the task is made,
// with the selection before). A typing run grows range 0 with the net text
// typed; a backspace past the run's start or a forward delete past its end
// moves the prior characters into range 1's text. Undo removes range 0's
// text and puts range 1's back; Redo the opposite. Cut and Copy also keep
// the clipboard's text from before, which Undo gives back. Each Do, Undo
// and Redo makes the pane broadcast kTextChanged with the two ranges.
//
// The task belongs to whoever took it up the chain of command; disposing
// it clears the pane's typing-task and last-task pointers. A task whose
// pane is gone (ForgetPane) does nothing on Undo and Redo. Errors: a handle
// that cannot grow throws its error, the task keeping what it had.
// Assertion: "undone == FALSE" (source/tcl/CTextEditTask) in DoTyping.
#pragma once

#include "CAbstractText.h"
#include "CTask.h"
#include "XEventRecord.h"

class CTextEditTask : public CTask {
public:
    void ITextEditTask(CAbstractText* pane, SInt32 command, SInt16 firstIndex);
    void Dispose() override;

    void Do() override;
    void Undo() override;
    void Redo() override;

    // A key of the typing run: backspace, forward delete (key code 0x75)
    // or a character the pane types.
    virtual void DoTyping(char ch, UInt8 keyCode, EventRecord* event);
    virtual void CancelTyping();
    virtual Boolean CanStillType();
    // The selection moved otherwise than by typing: the run ends.
    virtual void SelectionChanged();

    SInt32 GetCommand() const { return itsCommand; }
    CAbstractText* GetPane() const { return itsPane; }
    // The pane goes away before the task.
    void ForgetPane() { itsPane = nullptr; }
    const TextChangeRange& GetRange(int which) const { return range[which]; }

protected:
    ~CTextEditTask() override = default;

    virtual void DoBackspace();
    virtual void DoFwdDelete();
    virtual void DoNormalChar(char ch);
    virtual void SaveRange(int which);
    virtual void DeleteRange(int which);
    virtual void RestoreRange(int which, Boolean freeText);
    virtual void StoreToClip(int which);
    virtual void ReportChange(Boolean done);
    // The modifiers of the key being handled.
    SInt16 Modifiers() const { return SInt16(itsEvent.modifiers); }

    CAbstractText* itsPane = nullptr;
    SInt32 itsCommand = 0;
    TextChangeRange range[2] = {};
    Handle prevClipText = nullptr;
    Boolean typing = FALSE;
    Boolean changesText = TRUE;
    Boolean affectsClip = FALSE;
    EventRecord itsEvent = {};
};
