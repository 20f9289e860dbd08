/*
 * Undoes and redoes font, size and face changes by exchanging style scraps over the range selected
 * when the task was made. Alignment and spacing belong to the whole pane and go to the base class.
 */
#include "CStyleTEStyleTask.h"

#include "CStyleText.h"

void CStyleTEStyleTask::IStyleTEStyleTask(CStyleText* pane, SInt32 command, SInt16 index) {
    itsStylePane = pane;
    ITextStyleTask(pane, command, index);
    pane->GetSelection(&selStart, &selEnd);
}

void CStyleTEStyleTask::Undo() {
    if (itsKind == kKindAlign || itsKind == kKindSpacing) {
        CTextStyleTask::Undo();
        return;
    }
    CTask::Undo();
    if (!itsPane) return;
    itsPane->Prepare();
    // The selection comes back first, because GetStyleTextScrap reads whatever is selected. The
    // current runs are taken before RestoreStyle overwrites them and then become savedScrap, so
    // the next call reverses this one.
    itsPane->SetSelection(selStart, selEnd, TRUE);
    std::vector<XTextStyleRun> current = itsStylePane->GetStyleTextScrap();
    RestoreStyle();
    savedScrap = std::move(current);
    itsPane->SetSpacingCmd(itsPane->GetSpacingCmd());
    itsPane->SetWholeLines(itsPane->GetWholeLines());
    itsStylePane->AdjustBounds();
}

void CStyleTEStyleTask::SaveStyle() {
    CTextStyleTask::SaveStyle();
    savedScrap = itsStylePane->GetStyleTextScrap();
}

void CStyleTEStyleTask::RestoreStyle() {
    if (itsKind == kKindAlign || itsKind == kKindSpacing) {
        CTextStyleTask::RestoreStyle();
        return;
    }
    itsStylePane->SetStyleTextScrap(selStart, selEnd, savedScrap, TRUE);
}
