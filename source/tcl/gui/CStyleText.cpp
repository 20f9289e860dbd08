/*
 * Puts per-character styles on top of the plain text pane. A change follows one path: Prepare,
 * then the engine call, then new bounds, then a refresh. The single-attribute setters fill one
 * field of an XTextStyle and pass SetStyle a mode naming that field, while the scrap methods move
 * whole runs in and out for the edit and style tasks.
 */
#include "CStyleText.h"

#include <new>

#include "CScrollPane.h"
#include "CStyleTEEditTask.h"
#include "CStyleTEStyleTask.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XTextEngine.h"
#include "XTextStyleScrap.h"

namespace {

constexpr SInt16 kStyleTextDefaultSize = 12;

}  // namespace

// ---------------------------------------------------------------- making

void CStyleText::IStyleText(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt32 hEncl,
                            SInt32 vEncl, SizingOption hSizing, SizingOption vSizing, SInt16 aLineWidth) {
    IEditText(enclosure, supervisor, width, height, hEncl, vEncl, hSizing, vSizing, aLineWidth);
    IStyleTextX();
}

void CStyleText::IViewTemp(CView* enclosure, CBureaucrat* supervisor, const RViewTemplate& viewData) {
    CEditText::IViewTemp(enclosure, supervisor, viewData);
    IStyleTextX();
}

void CStyleText::IStyleTextX() {
    // Both initializers call this last, so these settings replace what the base class set up.
    textFlags &= ~kFixedLineHeights;
    SetScales(1, 1);
    SetWholeLines(FALSE);
    AdjustBounds();
}

void CStyleText::MakeMacTE() { MakeEngine(TRUE); }

void CStyleText::SetScrollPane(CScrollPane* pane) {
    CEditText::SetScrollPane(pane);
    if (pane) pane->SetSteps(10, kStyleTextDefaultSize);
}

// ---------------------------------------------------------------- styles

void CStyleText::StylesChanged(Boolean redraw) {
    // Called for its recalculation, not its argument: the setter always stores single spacing,
    // then works out whole lines, aperture and bounds again.
    SetSpacingCmd(spacingCmd);
    SetWholeLines(GetWholeLines());
    AdjustBounds();
    if (redraw)
        Refresh();
    else
        RefreshChanged();
}

void CStyleText::SetStyle(SInt16 mode, const XTextStyle* style, Boolean redraw) {
    Prepare();
    macTE->SetStyle(mode, style);
    StylesChanged(redraw);
}

void CStyleText::SetFontNumber(SInt16 font) {
    // Only the font is filled in; the mode keeps the style's other defaults from being applied to
    // the text.
    XTextStyle style;
    style.font = font;
    SetStyle(XTextEngine::kModeFont, &style, TRUE);
}

void CStyleText::SetFontStyle(SInt16 face) {
    XTextStyle style;
    style.face = face;
    // Toggling no bits would change nothing, so face 0 is set outright with mode 2 and makes the
    // text plain. Face 1 goes out as 2 + 32 = 34 and flips that one bit.
    SetStyle(face == 0 ? SInt16(XTextEngine::kModeFace) : SInt16(XTextEngine::kModeFace | XTextEngine::kModeToggleFace),
             &style, TRUE);
}

void CStyleText::SetFontSize(SInt16 size) {
    XTextStyle style;
    style.size = size;
    SetStyle(XTextEngine::kModeSize, &style, TRUE);
}

void CStyleText::SetFontColor(const RGBColor* color) {
    XTextStyle style;
    // Read without a check, so color must not be null.
    style.color = *color;
    SetStyle(XTextEngine::kModeColor, &style, TRUE);
}

void CStyleText::SetSpacingCmd(SInt32) {
    spacingCmd = cmdSingleSpace;
    SetWholeLines(GetWholeLines());
    CalcAperture();
    AdjustBounds();
}

// ---------------------------------------------------------------- text with styles

void CStyleText::InsertWithStyles(const void* text, SInt32 length, const std::vector<XTextStyleRun>& scrap) {
    // Checked before the engine is touched, so a refused insertion leaves text, bounds and screen
    // alone.
    CheckInsertion(length, FALSE);
    Prepare();
    macTE->InsertWithRuns(text, length, scrap);
    AdjustBounds();
    RefreshChanged();
}

std::vector<XTextStyleRun> CStyleText::GetStyleTextScrap() {
    SInt32 start = 0, end = 0;
    GetSelection(&start, &end);
    return GetStyleScrapOf(start, end);
}

std::vector<XTextStyleRun> CStyleText::GetStyleScrapOf(SInt32 start, SInt32 end) {
    try {
        std::vector<XTextStyleRun> runs = macTE->GetStyleRuns(start, end);
        // What the scrap would take in the clipboard's form must be there
        // too.
        Handle trial = XNewHandle(SInt32(runs.size()) * XTextStyleScrap::kElementSize + 2);
        XThrowIfNULL(trial);
        XDisposeHandle(trial);
        return runs;
    } catch (const std::bad_alloc&) {
        // A vector that cannot grow is reported as the program's own memory error, not as a C++
        // exception callers would have to catch separately.
        XThrow(kErrMemFull);
    }
}

void CStyleText::SetStyleTextScrap(SInt32 start, SInt32 end, const std::vector<XTextStyleRun>& scrap,
                                   Boolean redraw) {
    Prepare();
    // Works on the given range, whatever is selected. Unlike StylesChanged it leaves spacing and
    // whole lines alone, which is why CStyleTEStyleTask::Undo sets both again afterwards.
    macTE->SetStyleRuns(start, end, scrap);
    AdjustBounds();
    if (redraw)
        Refresh();
    else
        RefreshChanged();
}

// ---------------------------------------------------------------- tasks

CTextEditTask* CStyleText::MakeEditTask(SInt32 cmd) {
    return New<CStyleTEEditTask>(&CStyleTEEditTask::IStyleTEEditTask, this, cmd, cFirstTaskIndex);
}

CTask* CStyleText::MakeStyleTask(SInt32 cmd) {
    // A first index of 10 gives 15 for style tasks; 0 or less gives 0, without the offset.
    SInt16 index = cFirstTaskIndex <= 0 ? 0 : SInt16(cFirstTaskIndex + 5);
    return New<CStyleTEStyleTask>(&CStyleTEStyleTask::IStyleTEStyleTask, this, cmd, index);
}
