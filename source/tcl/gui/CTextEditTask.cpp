/*
 * Records one edit of a text pane, a menu command or a run of typing, so that it can be undone and
 * redone. range[1] describes the text as it was before the edit and range[0] what the edit put in
 * its place; Undo swaps the second for the first and Redo swaps them back. Typing keeps widening
 * both ranges until the selection changes or the run is undone. Cut and copy also keep the earlier
 * clipboard text.
 */
#include "CTextEditTask.h"

#include <algorithm>

#include "CClipboard.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {

constexpr ResType kEditTaskScrapText = FourCC("TEXT");
constexpr char kEditTaskBackspace = 8;
constexpr char kEditTaskRightArrow = 29;
constexpr UInt8 kEditTaskForwardDeleteKey = 0x75;

}  // namespace

// ---------------------------------------------------------------- making

void CTextEditTask::ITextEditTask(CAbstractText* pane, SInt32 command, SInt16 firstIndex) {
    SInt16 index = 0;
    // Typing uses the first index itself, a command an offset from it: first index 100 and command
    // 18 give 101. A first index of 0 or less gives 0.
    if (firstIndex > 0) index = command == 0 ? firstIndex : SInt16(firstIndex + command - 17);
    ITask(index);
    itsPane = pane;
    itsCommand = command;
    SInt32 start = 0, end = 0;
    pane->GetSelection(&start, &end);
    for (TextChangeRange& r : range) r = TextChangeRange{nullptr, start, end, start, end};
    typing = command == 0;
    changesText = command != CAbstractText::cmdCopy;
    affectsClip = command == CAbstractText::cmdCut || command == CAbstractText::cmdCopy;
    SaveRange(1);
    if (affectsClip && gClipboard) gClipboard->GetData(kEditTaskScrapText, &prevClipText);
}

void CTextEditTask::Dispose() {
    for (TextChangeRange& r : range) XForgetHandle(&r.text);
    XForgetHandle(&prevClipText);
    // The pane is told before the task goes, so that it does not keep a pointer to it.
    if (itsPane) itsPane->ForgetTask(this);
    itsPane = nullptr;
    CTask::Dispose();
}

// ---------------------------------------------------------------- doing

void CTextEditTask::Do() {
    itsPane->PerformEditCommand(itsCommand);
    SInt32 start = 0, end = 0;
    itsPane->GetSelection(&start, &end);
    // The start stays where the old selection began. Pasting 10 characters over 5 to 8 leaves the
    // caret at 15, so the produced text is 5 to 15.
    range[0].end = end;
    range[0].selStart = start;
    range[0].selEnd = end;
    ReportChange(TRUE);
}

void CTextEditTask::DoTyping(char ch, UInt8 keyCode, EventRecord* event) {
    XAssertText(undone == FALSE, "undone == FALSE");
    if (event) itsEvent = *event;
    SInt32 before = itsPane->GetLength();
    if (ch == kEditTaskBackspace)
        DoBackspace();
    else if (keyCode == kEditTaskForwardDeleteKey)
        DoFwdDelete();
    else
        DoNormalChar(ch);
    // The end follows the change in length. Typing one character over a selection 3 to 6 shortens
    // the text by 2, so the end goes from 6 to 4 and the run covers 3 to 4.
    if (typing) range[0].end = std::max<SInt32>(0, range[0].end + itsPane->GetLength() - before);
    ReportChange(TRUE);
}

void CTextEditTask::DoNormalChar(char ch) { itsPane->TypeChar(ch, Modifiers()); }

void CTextEditTask::DoBackspace() {
    SInt32 start = 0, end = 0;
    itsPane->GetSelection(&start, &end);
    // Only a caret at the very start of the run reaches older text; elsewhere a backspace removes
    // the run's own characters or the selection, and the length change in DoTyping covers it.
    if (start == end && start == range[0].start) {
        // The character belongs to the text from before the run.
        SInt32 offset = start;
        Str255 chars;
        itsPane->GetCharBefore(&offset, chars);
        if (chars[0]) {
            if (!range[1].text) {
                range[1].text = XNewHandle(0);
                XThrowIfNULL(range[1].text);
            }
            // The older character is saved in front of the text already kept, before the pane
            // removes it. With the run at 10, a one-byte character moves both starts to 9, and
            // DoTyping then brings the end of range[0] from 10 to 9.
            XThrowIfError(XPrependHandle(range[1].text, chars + 1, chars[0]));
            range[0].start -= chars[0];
            range[1].start -= chars[0];
        }
    }
    itsPane->TypeChar(kEditTaskBackspace, Modifiers());
}

void CTextEditTask::DoFwdDelete() {
    SInt32 start = 0, end = 0;
    itsPane->GetSelection(&start, &end);
    if (start != end) {
        // With a selection, forward delete and backspace do the same.
        itsPane->TypeChar(kEditTaskBackspace, Modifiers());
        return;
    }
    SInt32 offset = start;
    Str255 chars;
    itsPane->GetCharAfter(&offset, chars);
    // At the end of the text there is nothing to delete: a right arrow and
    // a backspace would take the character before the caret instead.
    if (chars[0] == 0) return;
    if (!range[1].text) {
        range[1].text = XNewHandle(0);
        XThrowIfNULL(range[1].text);
    }
    XThrowIfError(XAppendHandle(range[1].text, chars + 1, chars[0]));
    range[1].end += chars[0];
    // The characters go from after the run's text: what the run produced
    // keeps its end although the text gets shorter.
    range[0].end += chars[0];
    // The caret steps over the character, then a backspace removes it.
    itsPane->TypeChar(kEditTaskRightArrow, Modifiers());
    itsPane->TypeChar(kEditTaskBackspace, Modifiers());
}

// ---------------------------------------------------------------- undoing

void CTextEditTask::Undo() {
    CTask::Undo();
    if (!itsPane) return;
    if (changesText) {
        // A run ended earlier already holds the selection it ended with.
        if (typing) CancelTyping();
        itsPane->Prepare();
        // The produced text is copied before it is deleted, as Redo has no other source for it.
        SaveRange(0);
        DeleteRange(0);
        // The old text is kept, because a later Undo needs it again and a redone cut or copy puts
        // it on the clipboard.
        RestoreRange(1, FALSE);
    }
    if (affectsClip) StoreToClip(0);
    ReportChange(FALSE);
}

void CTextEditTask::Redo() {
    // Not CTask's Redo, which would undo again.
    undone = FALSE;
    if (!itsPane) return;
    if (changesText) {
        itsPane->Prepare();
        DeleteRange(1);
        // This copy can be freed, since the next Undo saves the range afresh.
        RestoreRange(0, TRUE);
        // Set after the selection calls above, so a redone typing run can be continued.
        typing = itsCommand == 0;
    }
    if (affectsClip) StoreToClip(1);
    ReportChange(TRUE);
}

void CTextEditTask::CancelTyping() {
    typing = FALSE;
    itsPane->GetSelection(&range[0].selStart, &range[0].selEnd);
}

Boolean CTextEditTask::CanStillType() { return typing && !undone; }

void CTextEditTask::SelectionChanged() {
    // While the task is undone, selection changes must not overwrite the selection saved for Redo.
    if (!undone) CancelTyping();
}

// ---------------------------------------------------------------- ranges

void CTextEditTask::SaveRange(int which) {
    XForgetHandle(&range[which].text);
    range[which].text = itsPane->CopyTextRange(range[which].start, range[which].end);
}

void CTextEditTask::DeleteRange(int which) {
    itsPane->SetSelection(range[which].start, range[which].end, TRUE);
    itsPane->PerformEditCommand(CAbstractText::cmdClear);
}

void CTextEditTask::RestoreRange(int which, Boolean freeText) {
    TextChangeRange& r = range[which];
    // An empty selection at the start makes the text go in without replacing anything; the saved
    // selection is set afterwards, when its positions exist again.
    itsPane->SetSelection(r.start, r.start, TRUE);
    if (r.text) itsPane->InsertTextHandle(r.text, FALSE);
    itsPane->SetSelection(r.selStart, r.selEnd, TRUE);
    if (freeText) XForgetHandle(&r.text);
}

void CTextEditTask::StoreToClip(int which) {
    // Undo puts back the earlier clipboard text, Redo the text that was cut or copied. Without a
    // saved text the clipboard stays as it is.
    Handle text = which == 0 ? prevClipText : range[1].text;
    if (text && gClipboard) gClipboard->PutData(kEditTaskScrapText, text, TRUE);
}

void CTextEditTask::ReportChange(Boolean done) {
    // The record copies the ranges but not their text: the handles still belong to this task.
    TextChangeRecord record = {{range[0], range[1]}, done};
    itsPane->BroadcastChange(CAbstractText::kTextChanged, &record);
}
