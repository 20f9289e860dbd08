// The style task of a multi-style pane: fonts, sizes and faces apply to
// the selection made when the task was made, and Undo and Redo exchange
// the style scrap of that selection with the one saved before; alignment
// and spacing are the pane's as in a plain text.
#pragma once

#include <vector>

#include "CTextStyleTask.h"

class CStyleText;

class CStyleTEStyleTask : public CTextStyleTask {
public:
    void IStyleTEStyleTask(CStyleText* pane, SInt32 command, SInt16 index);

    void Undo() override;

protected:
    ~CStyleTEStyleTask() override = default;

    void SaveStyle() override;
    void RestoreStyle() override;

    CStyleText* itsStylePane = nullptr;
    std::vector<XTextStyleRun> savedScrap;
    SInt32 selStart = 0;
    SInt32 selEnd = 0;
};
