// One undoable change of a text pane's looks: a font (a Font-menu item),
// a size (a Size-menu item, its text read as a number), a face (30 plain,
// 31 to 37 bold, italic, underline, outline, shadow, condense, extend), an
// alignment (40 to 42) or a line spacing (50 to 52). The kind done is
// kept (1 font, 2 face, 4 size, 32 alignment, 64 spacing; 0 before Do).
//
// Undo and Redo are the same exchange: the style saved before goes back
// and the current one is saved in its place. A face change toggles its
// bit, so doing it again reverses it (plain is set again for 30); an
// alignment or spacing swaps the pane's command with the saved one.
// Disposing the task clears the pane's last-task pointer.
#pragma once

#include "CAbstractText.h"
#include "CTask.h"

class CTextStyleTask : public CTask {
public:
    enum : SInt16 { kKindFont = 1, kKindFace = 2, kKindSize = 4, kKindAlign = 32, kKindSpacing = 64 };

    void ITextStyleTask(CAbstractText* pane, SInt32 command, SInt16 index);
    void Dispose() override;

    void Do() override;
    // Redo is the same exchange (CTask's Redo calls Undo).
    void Undo() override;

    SInt16 GetKind() const { return itsKind; }
    SInt32 GetCommand() const { return itsCommand; }
    void ForgetPane() { itsPane = nullptr; }

protected:
    ~CTextStyleTask() override = default;

    virtual void SaveStyle();
    virtual void RestoreStyle();

    CAbstractText* itsPane = nullptr;
    XTextStyle savedStyle;
    SInt32 savedAlignCmd = 0;
    SInt32 savedSpacingCmd = 0;
    SInt32 itsCommand = 0;
    SInt16 itsKind = 0;
};
