// One undoable user action. A handler makes the task (its initialiser
// calls ITask with the task's name index), performs it with Do, and hands
// it up the chain of command with Notify or NotifyClean; whoever takes it
// there (a document, else the application for the rest of the event) owns
// and disposes it. The Undo command then alternates Undo and Redo on the
// task any number of times.
//
// The name index picks the task's name in the string list of task names,
// from which the Undo item's text is made.
//
// Subclasses perform their action in Do, reverse it in Undo and call the
// inherited Undo, which flips the undone flag. Redo calls Undo through the
// virtual slot: a task whose Undo swaps two states needs no Redo.
#pragma once

#include "CObject.h"

class CTask : public CObject {
public:
    // Not undone.
    void ITask(SInt16 nameIndex);

    virtual SInt16 GetNameIndex() const { return itsNameIndex; }
    // Nothing here.
    virtual void Do();
    // Flips the undone flag.
    virtual void Undo();
    virtual void Redo();
    virtual Boolean IsUndone() const { return undone; }

protected:
    ~CTask() override = default;

    SInt16 itsNameIndex = 0;
    Boolean undone = FALSE;
};
