/*
 * Makes text edits undoable together with their styles. Each range slot has a matching entry in
 * rangeStyles: SaveRange fills it, typing deletions extend entry 1 through CheckNewStyle, and
 * RestoreRange inserts text and runs together. StoreToClip adds the runs of slot 1 to the
 * clipboard or, for slot 0, puts back the style data fetched when the task was made.
 */
#include "CStyleTEEditTask.h"

#include "CClipboard.h"
#include "CStyleText.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XTextEngine.h"
#include "XTextStyleScrap.h"

namespace {

constexpr ResType kStyleEditTaskStyles = FourCC("styl");

}  // namespace

void CStyleTEEditTask::IStyleTEEditTask(CStyleText* pane, SInt32 command, SInt16 firstIndex) {
    itsStylePane = pane;
    ITextEditTask(pane, command, firstIndex);
    // Fetched now, because StoreToClip later puts this task's own styles in its place.
    if (affectsClip && gClipboard) gClipboard->GetData(kStyleEditTaskStyles, &prevClipStyles);
}

void CStyleTEEditTask::Dispose() {
    XForgetHandle(&prevClipStyles);
    CTextEditTask::Dispose();
}

// ---------------------------------------------------------------- ranges with styles

void CStyleTEEditTask::SaveRange(int which) {
    CTextEditTask::SaveRange(which);
    // Read after the base call, so the scrap covers the bounds that call leaves in the range.
    rangeStyles[which] = itsStylePane->GetStyleScrapOf(range[which].start, range[which].end);
}

void CStyleTEEditTask::RestoreRange(int which, Boolean freeText) {
    TextChangeRange& r = range[which];
    // A copy, so that the shift below leaves the saved scrap as it was.
    std::vector<XTextStyleRun> runs = rangeStyles[which];
    // Runs are counted from the range's start; a scrap that grew at its
    // front may begin before it.
    if (!runs.empty() && runs.front().start != 0) {
        // Runs starting at 5 and 9 become 0 and 4.
        SInt32 first = runs.front().start;
        for (XTextStyleRun& run : runs) run.start -= first;
    }
    // An empty selection at the start makes the insert replace nothing.
    itsStylePane->SetSelection(r.start, r.start, TRUE);
    if (r.text) {
        XHandleState state = XLockHandle(r.text);
        try {
            itsStylePane->InsertWithStyles(*r.text, XGetHandleSize(r.text), runs);
        } catch (...) {
            XRestoreHandle(r.text, state);
            throw;
        }
        XRestoreHandle(r.text, state);
    }
    itsStylePane->SetSelection(r.selStart, r.selEnd, TRUE);
    if (freeText) XForgetHandle(&r.text);
}

void CStyleTEEditTask::StoreToClip(int which) {
    CTextEditTask::StoreToClip(which);
    if (!gClipboard) return;
    if (which == 0) {
        // Old styles return only along with old text, since styles without their text would
        // describe nothing.
        if (prevClipText && prevClipStyles) gClipboard->PutData(kStyleEditTaskStyles, prevClipStyles, FALSE);
        return;
    }
    if (!range[1].text || rangeStyles[1].empty()) return;
    // The handle made here is freed on both paths, also when PutData throws.
    Handle styles = XTextStyleScrap::WriteHandle(rangeStyles[1]);
    try {
        gClipboard->PutData(kStyleEditTaskStyles, styles, FALSE);
    } catch (...) {
        XForgetHandle(&styles);
        throw;
    }
    XForgetHandle(&styles);
}

// ---------------------------------------------------------------- typing

Boolean CStyleTEEditTask::CheckNewStyle(const XTextStyleRun& element, std::vector<XTextStyleRun>* scrap,
                                        SInt32 textLength, Boolean atFront) {
    if (textLength == 0 || scrap->empty()) {
        // No characters yet: the scrap's one run is the new character's.
        *scrap = {element};
        scrap->front().start = 0;
        return TRUE;
    }
    if (atFront) {
        // The new character pushes the old ones up by one. Runs at 0 and 4 move to 1 and 5; a
        // different style adds a run at 0, giving 0, 1 and 5, while an equal one pulls the first
        // run back, giving 0 and 5.
        for (XTextStyleRun& run : *scrap) run.start += 1;
        if (scrap->front().style == element.style) {
            scrap->front().start = 0;
            return FALSE;
        }
        XTextStyleRun first = element;
        first.start = 0;
        scrap->insert(scrap->begin(), first);
        return TRUE;
    }
    if (scrap->back().style == element.style) return FALSE;
    XTextStyleRun last = element;
    // Offsets count from 0, so after 6 characters the new one sits at offset 6.
    last.start = textLength;
    scrap->push_back(last);
    return TRUE;
}

void CStyleTEEditTask::DoBackspace() {
    SInt32 start = 0, end = 0;
    itsPane->GetSelection(&start, &end);
    // Only a caret at the very start of range 0, with a character before it, reaches text from
    // before the range; otherwise the scrap stays as it is.
    if (start == end && start == range[0].start && start > 0) {
        XTextStyleRun element;
        // The style must be read before the base call below, which takes the character away.
        itsStylePane->GetMacTE()->GetStyleAt(start - 1, &element.style, &element.lineHeight, &element.ascent);
        // The length before this deletion; 0 makes CheckNewStyle start a new scrap.
        SInt32 length = range[1].text ? XGetHandleSize(range[1].text) : 0;
        CheckNewStyle(element, &rangeStyles[1], length, TRUE);
    }
    CTextEditTask::DoBackspace();
}

void CStyleTEEditTask::DoFwdDelete() {
    SInt32 start = 0, end = 0;
    itsPane->GetSelection(&start, &end);
    // The character after the caret joins the end of the scrap; a selection, or a caret at the end
    // of the text, adds nothing.
    if (start == end && start < itsPane->GetLength()) {
        XTextStyleRun element;
        itsStylePane->GetMacTE()->GetStyleAt(start, &element.style, &element.lineHeight, &element.ascent);
        SInt32 length = range[1].text ? XGetHandleSize(range[1].text) : 0;
        CheckNewStyle(element, &rangeStyles[1], length, FALSE);
    }
    CTextEditTask::DoFwdDelete();
}
