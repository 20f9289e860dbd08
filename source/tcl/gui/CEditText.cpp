/*
 * Joins a scrolling pane to a text engine that holds the text, the selection and the line layout.
 * An edit goes through Prepare, the engine call, AdjustBounds for the scrolling extent, and then
 * RefreshChanged, which redraws what the engine reports as touched. Edits that can lengthen the
 * text pass CheckInsertion first, so a refusal comes before the engine is changed. CalcTERects
 * carries the frame, scroll position and print page into the engine's rectangles, and it must run
 * again after one of these moves and before a point is converted. The static brush, metrics and
 * tracked pane are shared by all panes.
 */
#include "CEditText.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "CClipboard.h"
#include "CPrinter.h"
#include "CWindow.h"
#include "RCursor.h"
#include "UColor.h"
#include "XCanvasWindow.h"
#include "XEvents.h"
#include "XEventSource.h"
#include "XGraphics.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XQtTextMetrics.h"
#include "XTextEngine.h"

CEditText* CEditText::cMyEditText = nullptr;
SInt16 CEditText::cThemeBkgd = 0;
XTextMetrics* CEditText::cTextMetrics = nullptr;

namespace {

// The right edge of a destination rectangle that never wraps.
constexpr SInt32 kEditTextNoWrap = 0x100000;

}  // namespace

// ---------------------------------------------------------------- making

void CEditText::IEditText(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt32 hEncl,
                          SInt32 vEncl, SizingOption hSizing, SizingOption vSizing, SInt16 aLineWidth) {
    IAbstractText(enclosure, supervisor, width, height, hEncl, vEncl, hSizing, vSizing, aLineWidth);
    // Set before IEditTextX, which hands the current whole-lines setting to SetWholeLines once the
    // engine exists.
    textFlags |= kWholeLines;
    IEditTextX();
}

void CEditText::IViewTemp(CView* enclosure, CBureaucrat* supervisor, const RViewTemplate& viewData) {
    CAbstractText::IViewTemp(enclosure, supervisor, viewData);
    IEditTextX();
}

void CEditText::IEditTextX() {
    themeBrush = 0;
    whiteBackground = TRUE;
    CView::ForceNextPrepare();
    MakeMacTE();
    // Passing the setting back to itself is not idle: the base class may trim the interior, and
    // SetWholeLines compares the interior before and after the call.
    SetWholeLines(GetWholeLines());
    AdjustBounds();
    if (lineWidth <= 0) autoRefresh = TRUE;
    spacingCmd = cmdSingleSpace;
    alignCmd = cmdAlignLeft;
    XTextStyle style;
    macTE->GetBaseStyle(&style);
    // MakeEngine asks for size 12, but MakeMacTE is virtual and an override may leave the base
    // style without a size.
    if (style.size == 0) {
        style.size = 12;
        macTE->SetStyle(XTextEngine::kModeSize, &style);
    }
    // The steps above may have changed the interior or the bounds since the engine was made, so
    // its rectangles are worked out once more.
    CalcTERects();
}

void CEditText::MakeMacTE() { MakeEngine(FALSE); }

void CEditText::MakeEngine(Boolean multiStyle) {
    // Nothing has been scrolled yet, so the destination starts at the view's own top-left corner.
    // A positive lineWidth fixes the wrapping width; otherwise the text wraps at the interior's
    // right edge.
    LongRect interior, view;
    GetInterior(&interior);
    FrameToDrawingR(&interior, &view);
    LongRect dest = view;
    dest.right = lineWidth > 0 ? dest.left + lineWidth : view.right;
    XTextStyle style;
    style.size = 12;
    // A failed allocation becomes a null engine, so that XThrowIfNULL raises the library's own
    // error instead of std::bad_alloc. Other exceptions pass through unchanged.
    try {
        macTE = new XTextEngine(GetTextMetrics(), &dest, &view, &style, multiStyle);
    } catch (const std::bad_alloc&) {
        macTE = nullptr;
    }
    XThrowIfNULL(macTE);
}

void CEditText::Dispose() {
    // The static must not go on pointing at a pane that has been disposed.
    if (cMyEditText == this) cMyEditText = nullptr;
    delete macTE;
    // Nulled before the base class disposes: CalcTERects, RefreshChanged, HideSelection, Draw,
    // Activate and Deactivate all test macTE and do nothing without an engine.
    macTE = nullptr;
    CAbstractText::Dispose();
}

// MakeEngine reads the pointer once for each engine it makes, so a change here does not reach
// engines that already exist. The returned pointer lets a caller put the earlier metrics back;
// nothing here deletes either one.
XTextMetrics* CEditText::SetTextMetrics(XTextMetrics* metrics) {
    XTextMetrics* previous = cTextMetrics;
    cTextMetrics = metrics;
    return previous;
}

XTextMetrics* CEditText::GetTextMetrics() {
    if (cTextMetrics) return cTextMetrics;
    return XQtTextMetrics::Shared();
}

// ---------------------------------------------------------------- coordinates

void CEditText::FrameToDrawing(const LongPt* frame, LongPt* drawing) {
    SInt16 ph = 0, pv = 0;
    GetPortOrigin(&ph, &pv);
    // With hOrigin 10 and a port origin of 5, frame h 50 becomes 50 - 10 + 5 = 45. DrawingToFrame
    // takes 45 back to 45 + 10 - 5 = 50, so the two must change together.
    drawing->h = frame->h - hOrigin + ph;
    drawing->v = frame->v - vOrigin + pv;
}

void CEditText::DrawingToFrame(const LongPt* drawing, LongPt* frame) {
    SInt16 ph = 0, pv = 0;
    GetPortOrigin(&ph, &pv);
    frame->h = drawing->h + hOrigin - ph;
    frame->v = drawing->v + vOrigin - pv;
}

void CEditText::FrameToDrawingR(const LongRect* frame, LongRect* drawing) {
    SInt16 ph = 0, pv = 0;
    GetPortOrigin(&ph, &pv);
    *drawing = *frame;
    // One offset moves both corners, so the size is kept. It is the same shift as in
    // FrameToDrawing.
    OffsetLongRect(drawing, ph - hOrigin, pv - vOrigin);
}

void CEditText::RefreshChanged() {
    if (!macTE) return;
    LongRect changed;
    // The engine reports its changed area in drawing coordinates. An empty area means nothing
    // visible changed, and no refresh is asked for.
    macTE->TakeChangedArea(&changed);
    if (EmptyLongRect(&changed)) return;
    SInt16 ph = 0, pv = 0;
    GetPortOrigin(&ph, &pv);
    // The signs are the reverse of FrameToDrawingR's, because this goes from drawing coordinates
    // back to the frame.
    OffsetLongRect(&changed, hOrigin - ph, vOrigin - pv);
    RefreshLongRect(&changed);
}

// ---------------------------------------------------------------- text

void CEditText::SetTextPtr(const void* text, SInt32 length) {
    // The whole text is replaced: only its new length counts.
    CheckInsertion(length - GetLength(), FALSE);
    // The length is known to fit by now. Replacing 100 bytes with 40 passed a count of -60, which
    // gave a checked length of 40 and needed no trial allocation.
    macTE->SetText(text, length);
    AdjustBounds();
    Refresh();
    // Refresh already covers the whole pane, so the engine's own changed area is taken and dropped
    // rather than left for the next RefreshChanged.
    LongRect ignored;
    macTE->TakeChangedArea(&ignored);
}

// The methods here read through this handle and never dispose it. CopyTextRange is the one that
// makes a new handle for its caller.
Handle CEditText::GetTextHandle() { return macTE->GetTextHandle(); }

SInt32 CEditText::GetLength() { return macTE->GetLength(); }

Handle CEditText::CopyTextRange(SInt32 start, SInt32 end) {
    SInt32 length = GetLength();
    // Out-of-range ends are pulled in instead of refused. In a text of 10 bytes, 8 to 20 copies 2
    // bytes, and a reversed range such as 6 to 2 gives an empty handle.
    start = std::clamp<SInt32>(start, 0, length);
    end = std::min(end, length);
    SInt32 count = std::max<SInt32>(0, end - start);
    Handle copy = XNewHandle(*macTE->GetTextHandle() + start, count);
    XThrowIfNULL(copy);
    return copy;
}

void CEditText::InsertTextPtr(const void* text, SInt32 length, Boolean redraw) {
    // The count is taken as pure growth: the selection's length is not deducted, unlike in typing
    // and pasting. The check comes first so that a throw leaves the text as it was.
    CheckInsertion(length, FALSE);
    Prepare();
    macTE->Insert(text, length);
    AdjustBounds();
    if (redraw)
        Refresh();
    else
        RefreshChanged();
}

void CEditText::GetTextString(unsigned char* text) {
    // The result is a Pascal string with its length in the first byte, so 255 is the most it can
    // describe and the caller's buffer needs room for up to 256 bytes.
    SInt32 n = std::min<SInt32>(255, GetLength());
    text[0] = UInt8(n);
    memcpy(text + 1, *macTE->GetTextHandle(), size_t(n));
}

// ---------------------------------------------------------------- fonts and styles

void CEditText::SetFontNumber(SInt16 font) {
    XTextStyle style;
    style.font = font;
    macTE->SetStyle(XTextEngine::kModeFont, &style);
    // The new font has other measures, so the line height is derived again from the spacing
    // command in force.
    SetSpacingCmd(spacingCmd);
    AdjustBounds();
    Refresh();
    RefreshBorder();
    SetWholeLines(GetWholeLines());
    Refresh();
    RefreshBorder();
}

void CEditText::SetFontStyle(SInt16 face) {
    XTextStyle style;
    style.face = face;
    // Face 0 means plain and is set outright, since toggling no bits would change nothing. Other
    // faces are toggled.
    SInt16 mode = face == 0 ? SInt16(XTextEngine::kModeFace) : SInt16(XTextEngine::kModeFace | XTextEngine::kModeToggleFace);
    // One style for the whole text: toggling a bit flips it.
    SInt32 start = 0, end = 0;
    // The user's selection is kept while the whole text is selected for the change, and is put
    // back afterwards.
    macTE->GetSelection(&start, &end);
    macTE->SetSelection(0, macTE->GetLength());
    macTE->SetStyle(mode, &style);
    macTE->SetSelection(start, end);
    Refresh();
    SetWholeLines(GetWholeLines());
    Refresh();
}

void CEditText::SetFontSize(SInt16 size) {
    XTextStyle style;
    style.size = size;
    macTE->SetStyle(XTextEngine::kModeSize, &style);
    // SetSpacingCmd works out the line height for the new size and also brings the whole lines,
    // the bounds and the display up to date, so nothing more is needed here.
    SetSpacingCmd(spacingCmd);
}

void CEditText::SetTextMode(SInt16 mode) {
    textMode = mode;
    Refresh();
}

void CEditText::SetAlignCmd(SInt32 cmd) {
    // The command is stored as given, so GetAlignCmd returns the same value even when it is one
    // that falls through to left alignment below.
    alignCmd = cmd;
    SetAlignment(cmd == cmdAlignRight    ? XTextEngine::kJustRight
                 : cmd == cmdAlignCenter ? XTextEngine::kJustCentre
                                         : XTextEngine::kJustLeft);
}

void CEditText::SetAlignment(SInt16 just) {
    macTE->SetJustification(just);
    Refresh();
}

void CEditText::GetTEFontInfo(SInt16* ascent, SInt16* descent, SInt16* leading) {
    const XTextFontMeasures* m = macTE->GetBaseMeasures();
    *ascent = m->ascent;
    *descent = m->descent;
    *leading = m->leading;
}

void CEditText::SetSpacingCmd(SInt32 cmd) {
    spacingCmd = cmd;
    SInt16 ascent, descent, leading;
    GetTEFontInfo(&ascent, &descent, &leading);
    SInt16 lineHeight = SInt16(ascent + descent + leading);
    // With ascent 9, descent 3 and leading 0 a line is 12 high. One and a half spacing adds 6, for
    // a height of 18 and an ascent of 15; double spacing adds 12, for 24 and 21. The extra goes
    // into the ascent too, so the added space lies above the text.
    SInt16 extra = cmd == cmdOneAndHalfSpace ? SInt16(lineHeight / 2) : cmd == cmdDoubleSpace ? lineHeight : 0;
    macTE->SetLineHeight(SInt16(lineHeight + extra), SInt16(ascent + extra));
    // The pane and its border are refreshed here and again at the end, because the whole-lines
    // step between may change the interior. Both the old and the new extent get redrawn.
    Refresh();
    RefreshBorder();
    SetWholeLines(GetWholeLines());
    CalcAperture();
    // Comes after SetLineHeight, since the bounds are taken from the text's height.
    AdjustBounds();
    Refresh();
    RefreshBorder();
}

void CEditText::GetCharStyle(SInt32 offset, XTextStyle* style) { macTE->GetStyleAt(offset, style); }

Boolean CEditText::GetTextStyle(SInt16* mode, XTextStyle* style) { return macTE->GetContinuousStyle(mode, style); }

// ---------------------------------------------------------------- metrics

SInt32 CEditText::GetHeight(SInt32 startLine, SInt32 endLine) {
    XAssertText(macTE, "macTE");
    SInt32 numLines = macTE->GetLineCount();
    XAssertText(numLines >= 0, "numLines >= 0");
    SInt32 h = macTE->GetHeight(startLine, endLine);
    SInt32 length = macTE->GetLength();
    // The line after a final carriage return is not the engine's.
    if (endLine > numLines && length > 0 && (*macTE->GetTextHandle())[length - 1] == 13)
        h += macTE->GetLineHeight(numLines - 1);
    return h;
}

SInt32 CEditText::GetCharOffset(const LongPt* point) {
    // The engine answers from its current rectangles, so these must match the scroll position
    // before the point is looked up.
    CalcTERects();
    LongPt drawing;
    FrameToDrawing(point, &drawing);
    return macTE->GetOffset(&drawing);
}

void CEditText::GetCharPoint(SInt32 offset, LongPt* point) {
    // The limit of 32767 lies above kMaxTextLength, so an offset within a text of permitted length
    // passes.
    XAssertText(offset <= SHRT_MAX, "offset <= SHRT_MAX");
    CalcTERects();
    LongPt drawing;
    macTE->GetPoint(offset, &drawing);
    DrawingToFrame(&drawing, point);
}

// Mac Roman has one byte a character: the character is the byte.
void CEditText::GetCharBefore(SInt32* offset, unsigned char* chars) {
    // The answer is a Pascal string of length 0 or 1. In the text "ab", offset 2 yields b and
    // moves to 1, then a and 0; a further call yields an empty string and leaves the offset alone.
    chars[0] = 0;
    if (*offset <= 0 || *offset > GetLength()) return;
    chars[0] = 1;
    chars[1] = UInt8((*macTE->GetTextHandle())[*offset - 1]);
    *offset -= 1;
}

void CEditText::GetCharAfter(SInt32* offset, unsigned char* chars) {
    chars[0] = 0;
    // The end of the text is refused here although GetCharBefore accepts it, because no character
    // follows it.
    if (*offset < 0 || *offset >= GetLength()) return;
    chars[0] = 1;
    chars[1] = UInt8((*macTE->GetTextHandle())[*offset]);
    *offset += 1;
}

SInt32 CEditText::FindLine(SInt32 offset) {
    if (macTE->GetLineCount() <= 0) return 0;
    return macTE->FindLine(std::clamp<SInt32>(offset, 0, GetLength()));
}

SInt32 CEditText::GetNumLines() {
    SInt32 length = macTE->GetLength();
    SInt32 lines = macTE->GetLineCount();
    // Counts the empty line after a final carriage return, the same rule as in GetHeight. Two
    // engine lines whose text ends in a return make three, and Paginate walks all three.
    if (length > 0 && (*macTE->GetTextHandle())[length - 1] == 13) ++lines;
    return lines;
}

SInt32 CEditText::GetLineStart(SInt32 line) {
    XAssertText(line >= 0, "lineNum >= 0");
    // Lines count from 0 here, so a number past the end is cut back to the last line,
    // GetNumLines() - 1.
    return macTE->GetLineStart(std::min(line, GetNumLines() - 1));
}

void CEditText::SetWholeLines(Boolean on) {
    LongRect before;
    GetInterior(&before);
    CAbstractText::SetWholeLines(on);
    LongRect after;
    GetInterior(&after);
    // The engine is told only when the interior really changed. macTE is null until MakeMacTE has
    // run, so the setting can be made before then.
    if (macTE && !EqualLongRect(&before, &after)) CalcTERects();
}

// ---------------------------------------------------------------- selection

void CEditText::SetSelection(SInt32 start, SInt32 end, Boolean) {
    Prepare();
    macTE->SetSelection(start, end);
    // The redraw argument has no name above because it is not used: the changed area is refreshed
    // whatever the caller passes.
    RefreshChanged();
}

void CEditText::GetSelection(SInt32* start, SInt32* end) { macTE->GetSelection(start, end); }

void CEditText::HideSelection(Boolean hide, Boolean redraw) {
    if (!macTE) return;
    Prepare();
    if (hide) {
        // Hiding needs no condition, while showing again depends on this pane being active and
        // holding the keyboard.
        macTE->Deactivate();
    } else if (active && gGopher == this) {
        // Only the keyboard's pane shows its caret and highlight.
        macTE->Activate();
        if (redraw) gSleepTime = 0;
    }
    RefreshChanged();
}

// ---------------------------------------------------------------- editing

void CEditText::CheckInsertion(SInt32 count, Boolean useSelection) {
    // With 31990 bytes, a selection of 20 and 25 to insert, the new length is 31995 and passes.
    // Without useSelection the same insertion counts as 32015 and throws.
    SInt32 length = GetLength();
    SInt32 newLength = length + count;
    if (useSelection) {
        SInt32 start = 0, end = 0;
        GetSelection(&start, &end);
        newLength -= end - start;
    }
    if (newLength > kMaxTextLength) XThrow(kErrParam);
    if (newLength > length) {
        // A handle as large as the growth is made and thrown away, to find a lack of memory while
        // the text is still untouched. Shrinking or equal lengths skip the trial.
        Handle trial = XNewHandle(newLength - length);
        XThrowIfNULL(trial);
        XDisposeHandle(trial);
    }
}

void CEditText::TypeChar(char ch, SInt16) {
    // Where char is signed, Mac Roman bytes from 128 up would be negative and fail the comparison
    // with 31.
    UInt8 byte = UInt8(ch);
    // Only characters that add text are checked: printable ones, tab and return. Backspace and the
    // other control codes go straight to the engine, so a full text can still be shortened. The
    // typed character replaces the selection, hence TRUE.
    if ((byte > 31 && byte != 127) || byte == 9 || byte == 13) CheckInsertion(1, TRUE);
    Prepare();
    macTE->Key(byte);
    // The bounds come before the scrolling, so that a line just added can be scrolled to.
    AdjustBounds();
    ScrollToSelection();
    RefreshChanged();
}

void CEditText::PerformEditCommand(SInt32 cmd) {
    Prepare();
    switch (cmd) {
        case cmdCut:
        case cmdCopy:
            // The system scrap is emptied first; the engine then fills its private scrap, which is
            // copied across, and the clipboard pane is told last.
            CClipboard::EmptyGlobalScrap();
            if (cmd == cmdCut)
                macTE->Cut();
            else
                macTE->Copy();
            CClipboard::CopyTEScrapToGlobalScrap(FALSE);
            if (gClipboard) gClipboard->PrivateChanged();
            break;
        case cmdPaste:
            // The system scrap must be brought in before the check, which measures the engine's
            // private scrap. A throw from the check leaves the text unpasted.
            CClipboard::CopyGlobalScrapToTEScrap();
            CheckInsertion(SInt32(XTextEngine::GetScrapText().size()), TRUE);
            macTE->Paste();
            break;
        case cmdClear: macTE->Delete(); break;
        default: break;
    }
    AdjustBounds();
    ScrollToSelection();
    RefreshChanged();
}

// ---------------------------------------------------------------- layout

void CEditText::CalcTERects() {
    if (!macTE) return;
    LongRect interior;
    GetInterior(&interior);
    LongRect view;
    FrameToDrawingR(&interior, &view);
    // While PrintPage runs, the view is the page instead of the interior. With whole lines on, its
    // height is cut to a multiple of vScale: a height of 100 with a vScale of 12 gives 12 * 8 =
    // 96.
    if (printing && printClip == printClipPage && printWidth > 0) {
        view.right = view.left + printWidth;
        view.bottom = GetWholeLines() ? view.top + vScale * (printHeight / vScale) : view.top + printHeight;
    }
    LongRect dest = view;
    // The destination moves against the scrolling. A position 3 units below the top of the bounds,
    // with a vScale of 12, puts it 36 higher than the view.
    OffsetLongRect(&dest, -(itsPosition.h - itsBounds.left) * hScale, -(itsPosition.v - itsBounds.top) * vScale);
    // Without a fixed line width the interior's width is used, not the view's, so a page of
    // another width does not wrap the text anew.
    dest.right = lineWidth > 0 ? dest.left + lineWidth : dest.left + (interior.right - interior.left);
    dest.bottom = dest.top + (view.bottom - view.top);
    LongRect oldDest, oldView;
    macTE->GetDestRect(&oldDest);
    macTE->GetViewRect(&oldView);
    // SetRects is called only for a real change, which keeps the many precautionary calls to this
    // method cheap.
    if (EqualLongRect(&dest, &oldDest) && EqualLongRect(&view, &oldView)) return;
    macTE->SetRects(&dest, &view);
}

void CEditText::AdjustBounds() {
    LongRect dest;
    macTE->GetDestRect(&dest);
    SInt32 width = lineWidth > 0 ? lineWidth : dest.right - dest.left;
    // The end line of 32767 is beyond any line count a text of 32000 bytes can have, so the empty
    // last line is included. The width is rounded up to whole hScale units: 100 with an hScale of
    // 8 gives 99 / 8 + 1 = 13.
    LongRect bounds = {0, 0, GetHeight(0, 32767), (width - 1) / hScale + 1};
    SetBounds(&bounds);
}

// ---------------------------------------------------------------- the chain of command

void CEditText::Dawdle(SInt32* maxSleep) {
    if (!IsEditable() || !ReallyVisible()) return;
    UInt32 caretTime = GetEventSource()->GetCaretTime();
    // Both times are unsigned, so the difference below stays right when the tick counter wraps:
    // from 0xFFFFFFF0 to 0x10 is 32 ticks.
    UInt32 now = XEventTicks();
    // The loop may come by more often than the caret blinks.
    if (now - lastBlink >= caretTime) {
        Prepare();
        lastBlink = now;
        if (macTE->Idle()) RefreshChanged();
    }
    *maxSleep = SInt32(caretTime);
}

void CEditText::AdjustCursor(Point, RgnHandle) { RCursor::SetIBeamCursor(); }

void CEditText::Activate() {
    CAbstractText::Activate();
    if (!macTE) return;
    Prepare();
    if (gGopher == this) {
        macTE->Activate();
        // Restarts the blink interval, so that the caret stays as it is for a full caret time
        // after activation.
        lastBlink = XEventTicks();
    }
    RefreshChanged();
}

void CEditText::Deactivate() {
    CAbstractText::Deactivate();
    if (!macTE) return;
    Prepare();
    macTE->Deactivate();
    RefreshChanged();
}

void CEditText::DoClick(Point point, SInt16 modifiers, UInt32 when) {
    (void)when;
    cMyEditText = this;
    Prepare();
    CalcTERects();
    // A LongPt holds v before h. The click is already in drawing coordinates and needs no
    // conversion, unlike the tracked points below.
    LongPt drawing = {point.v, point.h};
    Boolean extend = (modifiers & shiftKey) != 0;
    // Shift extends the selection and takes precedence: the last argument is set for a double
    // click only when shift is up.
    macTE->Click(&drawing, extend, !extend && gClicks >= 2);
    RefreshChanged();
    // The engine follows the mouse until the button comes up; the pane
    // scrolls toward it when it leaves the frame.
    Point where = point;
    if (itsWindow) {
        LongPt frame;
        QDToFrame(point, &frame);
        FrameToWind(&frame, &where);
        // Each turn scrolls first, then recalculates the rectangles and only then converts the
        // point, because AutoScroll may have moved the text under the mouse.
        for (;;) {
            Boolean held = itsWindow->TrackMouseLocation(&where);
            if (!held) break;
            LongPt at;
            WindToFrame(where, &at);
            if (cMyEditText) cMyEditText->AutoScroll(&at);
            Prepare();
            CalcTERects();
            LongPt d;
            FrameToDrawing(&at, &d);
            macTE->TrackClick(&d);
            RefreshChanged();
        }
        // The recorded mouse-up below takes a global position. Without a window there was no
        // tracking, and the original point is used.
        itsWindow->WindToGlobal(&where);
    }
    cMyEditText = nullptr;
    // The engine took the mouse-up the loop would have seen.
    gLastMouseUp = EventRecord{mouseUp, 0, XEventTicks(), where, UInt16(modifiers)};
    SelectionChanged();
    SInt32 start = 0, end = 0;
    GetSelection(&start, &end);
    // A click that selects nothing in a read-only text hands the keyboard to the supervisor, as
    // there is no caret to type at.
    if (!IsEditable() && gGopher == this && start == end && itsSupervisor) itsSupervisor->BecomeGopher(TRUE);
}

// ---------------------------------------------------------------- drawing

RGBColor CEditText::ThemeBrushColor(SInt16 brush) {
    // The window backgrounds of dialogs, alerts and utility windows are the
    // window system's light grey; the rest of the brushes paint white here.
    if (brush >= 1 && brush <= 8) return RGBColor{0xEEEE, 0xEEEE, 0xEEEE};
    return UColor::kWhite;
}

Boolean CEditText::BackgroundColor(RGBColor* color) {
    if (SInt16 brush = themeBrush ? themeBrush : cThemeBkgd) {
        *color = ThemeBrushColor(brush);
        return TRUE;
    }
    if (whiteBackground) {
        *color = UColor::kWhite;
        return TRUE;
    }
    // The colour is left unset here, so callers must look at the result before they use it, as
    // Draw does.
    return FALSE;
}

void CEditText::Draw(Rect* area) {
    if (!gXGraphics || !macTE) return;
    SInt16 savedAll = cThemeBkgd;
    // The static is set for the length of the draw, so code that consults it meanwhile sees this
    // pane's brush. It and the back colour are restored on both the normal and the throwing way
    // out.
    if (themeBrush) cThemeBkgd = themeBrush;
    RGBColor savedBack;
    gXGraphics->GetBackColor(&savedBack);
    try {
        RGBColor back;
        Boolean hasBack = BackgroundColor(&back);
        if (hasBack) gXGraphics->RGBBackColor(&back);
        gXGraphics->EraseRect(area);
        macTE->SetBackground(hasBack ? &back : nullptr);
        CalcTERects();
        LongRect drawn;
        QDToLongRect(area, &drawn);
        macTE->Draw(gXGraphics, &drawn);
        LongRect ignored;
        macTE->TakeChangedArea(&ignored);
    } catch (...) {
        gXGraphics->RGBBackColor(&savedBack);
        cThemeBkgd = savedAll;
        throw;
    }
    gXGraphics->RGBBackColor(&savedBack);
    cThemeBkgd = savedAll;
}

void CEditText::Scroll(SInt32 dh, SInt32 dv, Boolean redraw) {
    CAbstractText::Scroll(dh, dv, redraw);
    // The base class has changed the scroll position, and the engine's destination rectangle has
    // to follow.
    CalcTERects();
    // The panorama moved or drew what shows.
    LongRect ignored;
    macTE->TakeChangedArea(&ignored);
}

void CEditText::GetSteps(SInt16* h, SInt16* v) {
    CAbstractText::GetSteps(h, v);
    // Only an untouched step of one pixel each way is replaced. With a widest character of 11 and
    // a first line of 16, the steps become 22 across and 16 down.
    if (*h == 1 && *v == 1 && hScale == 1 && vScale == 1) {
        *h = SInt16(2 * macTE->GetWidestChar());
        *v = macTE->GetLineHeight(0);
    }
}

void CEditText::ResizeFrame(const Rect* delta) {
    CAbstractText::ResizeFrame(delta);
    SetWholeLines(GetWholeLines());
    // SetWholeLines recalculates only for a change of its own, not for the base class's resize.
    // AdjustBounds reads the destination rectangle, so this must come before it.
    CalcTERects();
    AdjustBounds();
}

// ---------------------------------------------------------------- printing

void CEditText::AboutToPrint(SInt16* first, SInt16* last) {
    // Hides caret and highlight so that they do not print; DonePrinting shows them again.
    if (active) HideSelection(TRUE, FALSE);
    CAbstractText::AboutToPrint(first, last);
}

void CEditText::PrintPage(SInt16 page, SInt16 pageWidth, SInt16 pageHeight, CPrinter* printer) {
    // A width above 0 is what makes CalcTERects use the page. Both fields return to 0 even when
    // printing throws, so that later layouts use the interior again.
    printWidth = pageWidth;
    printHeight = pageHeight;
    try {
        CAbstractText::PrintPage(page, pageWidth, pageHeight, printer);
    } catch (...) {
        printWidth = printHeight = 0;
        throw;
    }
    printWidth = printHeight = 0;
}

void CEditText::DonePrinting() {
    CAbstractText::DonePrinting();
    // Puts the engine's view back from the page to the interior before the selection is shown.
    CalcTERects();
    if (active) HideSelection(FALSE, FALSE);
}

void CEditText::Paginate(CPrinter* printer, SInt16 pageWidth, SInt16 pageHeight) {
    if (textFlags & kFixedLineHeights) {
        SInt32 h = Get1Height(1);
        // Cuts the page to whole lines: a height of 100 with lines of 12 gives 96. A line of no
        // height, or one taller than the page, leaves the page height as it is.
        SInt16 height = h > 0 && pageHeight >= h ? SInt16(h * (pageHeight / h)) : pageHeight;
        CAbstractText::Paginate(printer, pageWidth, height);
        return;
    }
    printer->ResetPagination();
    printer->SetHorizPageBreak(1, pageWidth);
    // Take three lines of 40 and a page of 100. The third would end at 120, so a break is set at
    // 80 and the next page starts there.
    SInt32 pageStart = 0, y = 0;
    SInt16 row = 1;
    SInt32 lines = GetNumLines();
    for (SInt32 line = 1; line <= lines; ++line) {
        SInt32 h = Get1Height(line);
        // A line that does not fit whole starts the next page (a line
        // taller than a page has one of its own).
        if (y + h > pageStart + pageHeight && y > pageStart) {
            printer->SetVertPageBreak(row++, y);
            pageStart = y;
        }
        y += h;
    }
    // The last page ends a full page height after its start, 180 in that example, not where the
    // text stops. A text without lines gets no vertical break.
    if (y > pageStart) printer->SetVertPageBreak(row, pageStart + pageHeight);
}
