/*
 * Tracks one undone flag, flipped alike by Undo and Redo.
 */
#include "CTask.h"

void CTask::ITask(SInt16 nameIndex) {
    itsNameIndex = nameIndex;
    undone = FALSE;
}

void CTask::Do() {}

void CTask::Undo() { undone = !undone; }

void CTask::Redo() { Undo(); }
