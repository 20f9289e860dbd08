// Typing runs and Edit commands as undoable tasks of a text pane: what
// Undo puts back (the text, the selection, the clipboard) and what Redo
// does again, where a run ends, and a task that outlives its pane.
#include "CTextEditTask.h"

#include <gtest/gtest.h>

#include <string>

#include "support/TextPanes.h"

namespace {

using guitest::TextPaneTest;

class GUITextEditTask : public TextPaneTest {};

TEST_F(GUITextEditTask, UndoOfATypingRunPutsBackTheSelectionAndItsText) {
    CEditText* pane = NewPane();
    SetText(pane, "hello world");
    pane->SetSelection(6, 11, FALSE);
    Type(pane, "abc");
    EXPECT_EQ(Text(pane), "hello abc");
    ASSERT_NE(keeper->last, nullptr);
    EXPECT_EQ(keeper->last, pane->GetTypingTask());
    keeper->UndoOrRedo();
    EXPECT_EQ(Text(pane), "hello world");
    EXPECT_EQ(Selection(pane), std::make_pair(SInt32(6), SInt32(11)));
    keeper->UndoOrRedo();
    EXPECT_EQ(Text(pane), "hello abc");
    EXPECT_EQ(Selection(pane), std::make_pair(SInt32(9), SInt32(9)));
    // Typing on after the redo continues the same run.
    CTask* run = keeper->last;
    Type(pane, "d");
    EXPECT_EQ(keeper->last, run);
    keeper->UndoOrRedo();
    EXPECT_EQ(Text(pane), "hello world");
}

// Backspaces past the run's start take characters from before it; the
// run's undo gives them back.
TEST_F(GUITextEditTask, BackspacesOverEarlierCharactersAreUndoneWithTheRun) {
    CEditText* pane = NewPane();
    SetText(pane, "abcdef");
    pane->SetSelection(4, 4, FALSE);
    Type(pane, "X");
    Backspace(pane);
    Backspace(pane);
    Backspace(pane);
    EXPECT_EQ(Text(pane), "abef");
    keeper->UndoOrRedo();
    EXPECT_EQ(Text(pane), "abcdef");
    EXPECT_EQ(Selection(pane), std::make_pair(SInt32(4), SInt32(4)));
    keeper->UndoOrRedo();
    EXPECT_EQ(Text(pane), "abef");
    EXPECT_EQ(Selection(pane), std::make_pair(SInt32(2), SInt32(2)));
}

// Forward delete takes characters after the caret into the run; at the
// end of the text it deletes nothing and records nothing.
TEST_F(GUITextEditTask, ForwardDeleteIsUndoneAndAtTheEndDoesNothing) {
    CEditText* pane = NewPane();
    SetText(pane, "abc");
    pane->SetSelection(3, 3, FALSE);
    ForwardDelete(pane);
    EXPECT_EQ(Text(pane), "abc");
    auto* task = static_cast<CTextEditTask*>(keeper->last);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(XGetHandleSize(task->GetRange(1).text), 0);
    EXPECT_EQ(task->GetRange(1).end, 3);
    EXPECT_EQ(task->GetRange(0).end, 3);
    keeper->UndoOrRedo();
    EXPECT_EQ(Text(pane), "abc");

    SetText(pane, "abcd");
    pane->SetSelection(1, 1, FALSE);
    pane->SelectionChanged();
    Type(pane, "X");
    ForwardDelete(pane);
    ForwardDelete(pane);
    EXPECT_EQ(Text(pane), "aXd");
    keeper->UndoOrRedo();
    EXPECT_EQ(Text(pane), "abcd");
    keeper->UndoOrRedo();
    EXPECT_EQ(Text(pane), "aXd");
}

// A run ends when the selection moves otherwise than by typing: the next
// key starts a task of its own, whose undo takes back that key alone.
TEST_F(GUITextEditTask, AnArrowEndsTheRunAndTheNextKeyStartsAnother) {
    CEditText* pane = NewPane();
    SetText(pane, "");
    Type(pane, "ab");
    Key(pane, 28, 0x7B);  // left arrow
    ASSERT_NE(pane->GetTypingTask(), nullptr);
    EXPECT_FALSE(pane->GetTypingTask()->CanStillType());
    Type(pane, "c");
    ASSERT_NE(pane->GetTypingTask(), nullptr);
    EXPECT_TRUE(pane->GetTypingTask()->CanStillType());
    EXPECT_EQ(Text(pane), "acb");
    keeper->UndoOrRedo();
    EXPECT_EQ(Text(pane), "ab");
    // After an undo the next key starts afresh: the undone run is dropped.
    Type(pane, "d");
    EXPECT_EQ(Text(pane), "adb");
    keeper->UndoOrRedo();
    EXPECT_EQ(Text(pane), "ab");
}

// Cut takes the text to the clipboard; its undo puts the text back and
// gives the clipboard what it held before; redo cuts again.
TEST_F(GUITextEditTask, UndoOfCutGivesTheClipboardItsPreviousText) {
    CEditText* pane = NewPane();
    SetText(pane, "keep cut this");
    PutClipText("earlier");
    pane->SetSelection(5, 8, FALSE);
    pane->DoCommand(CAbstractText::cmdCut);
    EXPECT_EQ(Text(pane), "keep  this");
    EXPECT_EQ(ClipText(), "cut");
    keeper->UndoOrRedo();
    EXPECT_EQ(Text(pane), "keep cut this");
    EXPECT_EQ(Selection(pane), std::make_pair(SInt32(5), SInt32(8)));
    EXPECT_EQ(ClipText(), "earlier");
    keeper->UndoOrRedo();
    EXPECT_EQ(Text(pane), "keep  this");
    EXPECT_EQ(ClipText(), "cut");

    // Paste and Clear are undone the same way.
    pane->SetSelection(0, 4, FALSE);
    pane->DoCommand(CAbstractText::cmdPaste);
    EXPECT_EQ(Text(pane), "cut  this");
    keeper->UndoOrRedo();
    EXPECT_EQ(Text(pane), "keep  this");
    pane->SetSelection(4, 10, FALSE);
    pane->DoCommand(CAbstractText::cmdClear);
    EXPECT_EQ(Text(pane), "keep");
    keeper->UndoOrRedo();
    EXPECT_EQ(Text(pane), "keep  this");
}

// The task kept up the chain outlives a pane that goes: its undo then
// does nothing, and disposing it touches no freed pane.
TEST_F(GUITextEditTask, ATaskWhosePaneWentDoesNothing) {
    CEditText* pane = NewPane();
    SetText(pane, "abc");
    Type(pane, "d");
    ASSERT_NE(keeper->last, nullptr);
    panes.clear();
    pane->Dispose();
    keeper->UndoOrRedo();
    EXPECT_TRUE(keeper->last->IsUndone());
    CObject::ForgetCObject(&keeper->last);
}

}  // namespace
