// The edit task of a multi-style pane: as a plain text's, and the styles
// go with the text. Each range keeps the style scrap of its text (runs
// counted from the range's start), characters a typing run deletes from
// before or after it bring their styles along, and Cut and Copy also keep
// the clipboard's style data from before ('styl'), which Undo puts back
// with the text.
#pragma once

#include <vector>

#include "CTextEditTask.h"

class CStyleText;

class CStyleTEEditTask : public CTextEditTask {
public:
    void IStyleTEEditTask(CStyleText* pane, SInt32 command, SInt16 firstIndex);
    void Dispose() override;

    const std::vector<XTextStyleRun>& GetRangeStyles(int which) const { return rangeStyles[which]; }

protected:
    ~CStyleTEEditTask() override = default;

    void DoBackspace() override;
    void DoFwdDelete() override;
    void SaveRange(int which) override;
    void RestoreRange(int which, Boolean freeText) override;
    void StoreToClip(int which) override;
    // Adds the style of one character to the front or the end of a scrap
    // whose text is textLength long; FALSE when the neighbouring run has
    // that style already (its run just grows).
    Boolean CheckNewStyle(const XTextStyleRun& element, std::vector<XTextStyleRun>* scrap, SInt32 textLength,
                          Boolean atFront);

    CStyleText* itsStylePane = nullptr;
    Handle prevClipStyles = nullptr;
    std::vector<XTextStyleRun> rangeStyles[2];
};
