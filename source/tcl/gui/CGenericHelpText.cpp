// Help text: a read-only styled text whose underlined anchors open URLs,
// send commands to the supervisor, or are dragged.
#include "CGenericHelpText.h"

#include <algorithm>

#include "CAnchorDef.h"
#include "CAnchorList.h"
#include "CScrollPane.h"
#include "CWindow.h"
#include "RCursor.h"
#include "RDragReference.h"
#include "UGraphics.h"
#include "UHelpMarkup.h"
#include "UResource.h"
#include "UTQMLText.h"
#include "XByteOrder.h"
#include "XDrag.h"
#include "XLauncher.h"
#include "XMemory.h"
#include "XRegion.h"
#include "XTextEngine.h"
#include "XTextStyleScrap.h"

// ---------------------------------------------------------------------------
// Construction

void CGenericHelpText::IGenericHelpText(CView* enclosure, CBureaucrat* supervisor) {
    // The 1 by 1 size is only a start: the pane is then fitted to its enclosure, moved by 2 and
    // made 4 smaller each way. In an enclosure 200 wide it runs from 2 to 198, a margin of 2 on
    // both sides.
    IStyleText(enclosure, supervisor, 1, 1, 0, 0, sizingElastic, sizingElastic, -1);
    IGenericHelpTextX();
    FitToEnclosure(TRUE, TRUE);
    Offset(2, 2, FALSE);
    Rect inset = {0, 0, -4, -4};
    ChangeSize(&inset, FALSE);
    ScrollToBeginning();
}

void CGenericHelpText::IGenericHelpText(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height,
                                        SInt32 left, SInt32 top, SizingOption hSizing, SizingOption vSizing,
                                        SInt16 lineWidth) {
    IStyleText(enclosure, supervisor, width, height, left, top, hSizing, vSizing, lineWidth);
    IGenericHelpTextX();
}

// Shared by both initialisers and run after IStyleText. It clears the pointers without disposing
// what they held, so it must not run again once anchors or a definition are installed.
void CGenericHelpText::IGenericHelpTextX() {
    Specify(FALSE, TRUE, FALSE);
    itsAnchorList = nullptr;
    itsAnchorDef = nullptr;
    itsAnchorCmd = 0;
    itsLastAnchor = 0;
    itsWhiteBackground = FALSE;
    whiteBackground = FALSE;
}

void CGenericHelpText::SetWhiteBackgroundOption(Boolean on) {
    itsWhiteBackground = on;
    whiteBackground = on;
    // Only a scroll pane that directly encloses the text is changed with it; it needs its own
    // refresh because it also covers the area around the text.
    if (auto* scrollPane = dynamic_cast<CScrollPane*>(GetEnclosure())) {
        scrollPane->SetWhiteBackground(on);
        scrollPane->Refresh();
    }
    Refresh();
}

// The pane owns both the anchor list and the anchor definition, so a caller must not dispose a
// definition it has handed to SetAnchorDef.
void CGenericHelpText::Dispose() {
    ForgetCObject(&itsAnchorList);
    ForgetCObject(&itsAnchorDef);
    CStyleText::Dispose();
}

// ---------------------------------------------------------------------------
// Loading

void CGenericHelpText::LoadTextFromResource(SInt16 id) {
    Handle text = UResource::GetResource(FourCC("TEXT"), id);
    if (!text) XThrow(kErrResNotFound);
    // The old anchors are offsets into the old text. No new list is made here, so an underlined
    // run in resource text is resolved by its own words.
    ForgetCObject(&itsAnchorList);
    SetTextHandle(text);
    // Our own resource, but read as carefully as any style data.
    if (Handle style = UResource::GetResource(FourCC("styl"), id)) {
        std::vector<XTextStyleRun> runs;
        if (XTextStyleScrap::Read(*style, XGetHandleSize(style), GetLength(), &runs))
            SetStyleTextScrap(0, GetLength(), runs, TRUE);
    }
    // The selection is set back to an empty one at the start, which this class hides, so the new
    // text shows neither selection nor caret.
    SetSelection(0, 0, FALSE);
    ScrollToBeginning();
}

// The markup is read from a copy: the caller's text stays as it was.
void CGenericHelpText::LoadTextFromHandle(Handle text, Boolean styled) {
    XAssert(text);
    CAnchorList* anchors = New<CAnchorList>(&CAnchorList::IAnchorList);
    Handle visible = nullptr;
    try {
        // Two temporaries are held from here on, the list and the copied text; the catch block
        // disposes whichever is still ours.
        visible = XNewHandle(text);
        XThrowIfNULL(visible);
        // Stripping removes the markup from the copy and fills the list and the style runs. It
        // must come before SetTextHandle, so that the anchors' offsets count in the text that is
        // shown.
        std::vector<XTextStyleRun> runs = UHelpMarkup::StripStyleRuns(visible, anchors, GetTextMetrics());
        // A text too long for the pane throws here, leaving text and
        // anchors as they were.
        SetTextHandle(visible);
        ForgetCObject(&itsAnchorList);
        itsAnchorList = anchors;
        // The pane owns the list now; clearing the local pointer keeps the catch block from
        // disposing it if styling throws.
        anchors = nullptr;
        // Without styling the anchors are still kept, but a click finds an anchor by its
        // underline, so they answer only where the text is underlined anyway.
        if (styled) SetStyleTextScrap(0, GetLength(), runs, TRUE);
    } catch (...) {
        ForgetCObject(&anchors);
        XForgetHandle(&visible);
        throw;
    }
    XForgetHandle(&visible);
}

// The first byte is the length and the characters follow it. The temporary handle is disposed on
// both paths, since LoadTextFromHandle works on a copy of its own.
void CGenericHelpText::LoadTextFromStr255(const unsigned char* text, Boolean styled) {
    Handle h = XNewHandle(text + 1, text[0]);
    XThrowIfNULL(h);
    try {
        LoadTextFromHandle(h, styled);
    } catch (...) {
        XDisposeHandle(h);
        throw;
    }
    XDisposeHandle(h);
}

void CGenericHelpText::ClearText() {
    SetTextPtr("", 0);
    Refresh();
    // An empty read-only pane has no use for the keyboard, so it goes back to the supervisor if
    // this pane had it.
    if (gGopher == this && !IsEditable() && itsSupervisor) itsSupervisor->BecomeGopher(TRUE);
}

// ---------------------------------------------------------------------------
// The text's own behaviour

void CGenericHelpText::SelectAll(Boolean) {}

// An empty selection would show as a caret, which has no place in read-only text, so it is hidden.
void CGenericHelpText::SetSelection(SInt32 start, SInt32 end, Boolean redraw) {
    CStyleText::SetSelection(start, end, redraw);
    if (start == end) HideSelection(TRUE, redraw);
}

// Keys are not taken as typing but go to the supervisor, so a dialog's keys still work while the
// help text has the keyboard.
void CGenericHelpText::DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) {
    if (itsSupervisor) itsSupervisor->DoKeyDown(theChar, keyCode, macEvent);
}

void CGenericHelpText::DoClick(Point point, SInt16 modifiers, UInt32 when) {
    // Anchors come first: a press that starts on one never begins a text selection, even if the
    // mouse is let go elsewhere.
    if (ProcessClickInAnchor(point)) return;
    RCursor::SetIBeamCursor();
    CStyleText::DoClick(point, modifiers, when);
}

void CGenericHelpText::AdjustCursor(Point point, RgnHandle mouseRgn) {
    LongPt frame;
    WindToFrame(point, &frame);
    Point drawing;
    FrameToQD(&frame, &drawing);
    SInt32 offset = OffsetAtPoint(drawing);
    SInt32 start = 0, end = 0;
    if (CharInAnchor(offset) && FindAnchor(offset, &start, &end)) {
        RCursor::SetPointingHandCursor();
        if (!mouseRgn) return;
        // The region tells the caller where the cursor may stay as it is, here the whole anchor in
        // global coordinates.
        SetEmptyRgn(mouseRgn);
        RgnHandle part = NewRgn();
        for (const Rect& r : AnchorRects(start, end)) {
            Rect global;
            DrawingToGlobalR(&r, &global);
            RectRgn(part, &global);
            UnionRgn(mouseRgn, part, mouseRgn);
        }
        DisposeRgn(part);
        return;
    }
    RCursor::SetArrowCursor();
    if (!mouseRgn) return;
    // Off an anchor the region is only a 2 by 2 square round the mouse, so nearly any move asks
    // again. At v 50, h 100 it runs from 49 to 51 and from 99 to 101.
    LongRect around = {frame.v - 1, frame.h - 1, frame.v + 1, frame.h + 1};
    Rect global;
    FrameToGlobalR(&around, &global);
    RectRgn(mouseRgn, &global);
}

// ---------------------------------------------------------------------------
// Anchors

void CGenericHelpText::SetAnchorDef(CAnchorDef* def) {
    // Setting the definition already held must not dispose it, or the pane would keep a dead
    // pointer.
    if (def != itsAnchorDef) ForgetCObject(&itsAnchorDef);
    itsAnchorDef = def;
}

// The underline style alone marks an anchor; the anchor list is not asked. The offset just past
// the last character has no character and answers FALSE.
Boolean CGenericHelpText::CharInAnchor(SInt32 offset) {
    if (offset < 0 || offset >= GetLength()) return FALSE;
    XTextStyle style;
    GetCharStyle(offset, &style);
    return (style.face & underline) != 0;
}

// A point comes from the mouse, so an offset outside the text is an
// ordinary answer, not a fault.
Boolean CGenericHelpText::FindAnchor(SInt32 offset, SInt32* start, SInt32* end) {
    const SInt32 textLen = GetLength();
    if (offset < 0 || offset >= textLen) return FALSE;
    // The range grows both ways over underlined characters. With 10 to 14 underlined, offset 12
    // gives start 10 and end 15, one past the last. Two anchors that touch come out as one.
    SInt32 s = offset;
    while (s > 0 && CharInAnchor(s - 1)) --s;
    SInt32 e = offset;
    while (e < textLen && CharInAnchor(e)) ++e;
    *start = s;
    *end = std::max(s, e);
    // TRUE says only that the offset lies in the text. On a plain character after another plain
    // one, start and end are equal, so a caller that needs a real anchor tests CharInAnchor or
    // asserts start < end.
    return TRUE;
}

std::vector<Rect> CGenericHelpText::AnchorRects(SInt32 start, SInt32 end) {
    std::vector<Rect> rects;
    XTextEngine* engine = GetMacTE();
    if (!engine) return rects;
    // The text's layout is brought up to date before anything is measured, since all the places
    // below come from the engine.
    Prepare();
    CalcTERects();
    const SInt32 lastLine = engine->GetLineCount() - 1;
    LongRect view;
    engine->GetViewRect(&view);
    // Each end's point is on its line's baseline; a line after a final
    // return is as high as the last counted one.
    auto lineBox = [&](SInt32 offset, SInt32* top, SInt32* bottom, SInt32* h) {
        LongPt p;
        engine->GetPoint(offset, &p);
        const SInt32 line = std::min(engine->FindLine(offset), lastLine);
        *top = p.v - engine->GetLineAscent(line);
        *bottom = *top + engine->GetLineHeight(line);
        *h = p.h;
        return engine->FindLine(offset);
    };
    // A Rect holds 16-bit values, so edges are clamped before the test for emptiness. A box from
    // 40000 to 40012 becomes 32767 to 32767 and is dropped.
    auto add = [&](SInt32 top, SInt32 left, SInt32 bottom, SInt32 right) {
        auto c = [](SInt32 x) { return SInt16(std::clamp<SInt32>(x, -32768, 32767)); };
        Rect r = {c(top), c(left), c(bottom), c(right)};
        if (r.top < r.bottom && r.left < r.right) rects.push_back(r);
    };
    SInt32 top1, bottom1, h1, top2, bottom2, h2;
    const SInt32 line1 = lineBox(start, &top1, &bottom1, &h1);
    const SInt32 line2 = lineBox(end, &top2, &bottom2, &h2);
    // On one line the box runs from the start's place to the end's. Otherwise the first line's box
    // runs to the view's right edge and the last line's begins at its left edge.
    if (line1 == line2) {
        add(top1, h1, bottom1, h2);
    } else {
        add(top1, h1, bottom1, view.right);
        add(top2, view.left, bottom2, h2);
    }
    return rects;
}

// Gives each listed anchor's key with its first rectangle in window coordinates. An anchor whose
// start lies outside the text, or which has no visible extent, is left out, so the result can be
// shorter than the list.
std::vector<CGenericHelpText::AnchorPlace> CGenericHelpText::GetAnchorPlaces() {
    std::vector<AnchorPlace> places;
    for (SInt32 n = 1; itsAnchorList && n <= itsAnchorList->GetNumItems(); ++n) {
        const CAnchorList::AnchorItem item = itsAnchorList->GetNthAnchor(n);
        SInt32 start = 0, end = 0;
        if (!FindAnchor(item.start, &start, &end)) continue;
        const std::vector<Rect> rects = AnchorRects(start, end);
        if (rects.empty()) continue;
        LongRect frame;
        QDToFrameR(&rects.front(), &frame);
        AnchorPlace place = {item.key, {0, 0, 0, 0}};
        FrameToWindR(&frame, &place.inWindow);
        places.push_back(place);
    }
    return places;
}

void CGenericHelpText::GetAnchorRgn(SInt32 start, SInt32 end, RgnHandle rgn) {
    XAssertText(rgn, "aRgn");
    SetEmptyRgn(rgn);
    RgnHandle part = NewRgn();
    for (const Rect& r : AnchorRects(start, end)) {
        RectRgn(part, &r);
        UnionRgn(rgn, part, rgn);
    }
    DisposeRgn(part);
}

// Inverting is its own undo: a second call with the same range restores the pixels, so calls must
// come in pairs.
void CGenericHelpText::InvertAnchor(SInt32 start, SInt32 end) {
    std::vector<Rect> rects = AnchorRects(start, end);
    if (!gXGraphics) return;
    for (const Rect& r : rects) UGraphics::InvertRect(&r);
}

void CGenericHelpText::DrawingToGlobalR(const Rect* drawing, Rect* global) {
    LongRect frame;
    QDToFrameR(drawing, &frame);
    FrameToGlobalR(&frame, global);
}

// The engine answers the caret's place nearest the point; the character
// under the point is the one before it when the point lies left of it.
SInt32 CGenericHelpText::OffsetAtPoint(Point point) {
    LongPt frame;
    QDToFrame(point, &frame);
    SInt32 offset = GetCharOffset(&frame);
    // The step back is made only within a line. At a line's start it would land on the last
    // character of the line above.
    if (offset > 0 && FindLine(offset - 1) == FindLine(offset)) {
        LongPt at;
        GetCharPoint(offset, &at);
        // For a character 5 drawn from 40 to 48 and a point at 46, the nearest caret place is
        // offset 6 at 48; as 48 > 46, the answer is 5.
        if (at.h > frame.h) --offset;
    }
    return offset;
}

// TRUE means the press began on an anchor and is used up, whether or not the anchor was followed.
Boolean CGenericHelpText::ProcessClickInAnchor(Point point) {
    SInt32 offset = OffsetAtPoint(point);
    if (!CharInAnchor(offset)) return FALSE;
    RCursor::SetPointingHandCursor();
    if (TrackMouseInAnchor(offset, TRUE)) ResolveAnchor(offset);
    return TRUE;
}

// Follows the mouse until it is let go, dragged off or, where dragging is not allowed, moved out
// of the anchor. The offset must lie in an anchor; outside the text FindAnchor leaves both ends 0
// and the assertion fails.
Boolean CGenericHelpText::TrackMouseInAnchor(SInt32 offset, Boolean allowDrag) {
    SInt32 anchorStart = 0, anchorEnd = 0;
    FindAnchor(offset, &anchorStart, &anchorEnd);
    XAssertText(anchorStart < anchorEnd, "anchorStart < anchorEnd");
    if (!itsWindow) return FALSE;
    RgnHandle rgn = NewRgn();
    GetAnchorRgn(anchorStart, anchorEnd, rgn);
    Boolean shown = FALSE, inside = FALSE, held = TRUE, dragged = FALSE;
    try {
        Point where = {0, 0};
        for (;;) {
            held = itsWindow->TrackMouseLocation(&where);
            LongPt frame;
            WindToFrame(where, &frame);
            Point drawing;
            Prepare();
            FrameToQD(&frame, &drawing);
            inside = PtInRgn(drawing, rgn);
            // The place is worked out before this test, so the point of release decides whether
            // the anchor counts as clicked.
            if (!held) break;
            // The anchor is inverted only when the mouse crosses its edge; shown records the
            // present state, so that each way out of the loop can undo it.
            if (inside != shown) {
                InvertAnchor(anchorStart, anchorEnd);
                shown = inside;
            }
            // Leaving here with the button still down keeps held TRUE, which makes the result
            // FALSE.
            if (!inside && !allowDrag) break;
            if (allowDrag && itsAnchorDef && RDragReference::HasDragStarted()) {
                // The highlight comes off before the drag starts, since TrackAnchorDrag runs the
                // whole drag before it returns.
                if (shown) InvertAnchor(anchorStart, anchorEnd);
                shown = FALSE;
                TrackAnchorDrag(anchorStart, rgn);
                dragged = TRUE;
                break;
            }
        }
        if (shown) InvertAnchor(anchorStart, anchorEnd);
    } catch (...) {
        DisposeRgn(rgn);
        throw;
    }
    DisposeRgn(rgn);
    // A click counts only if the button was let go inside the anchor and no drag took place.
    return !held && inside && !dragged;
}

void CGenericHelpText::TrackAnchorDrag(SInt32 start, RgnHandle rgn) {
    XAssertText(itsAnchorDef, "itsAnchorDef");
    OSType flavor = 0;
    UInt32 value = 0;
    itsAnchorDef->GetAnchorDragData(FindAnchorKey(start), &flavor, &value);
    UInt8 bytes[4];
    // The value travels as four bytes with the highest first, whatever the processor's order:
    // 0x01020304 is sent as 01 02 03 04.
    PutBE32(bytes, value);
    // The drag's outline is in window coordinates.
    RgnHandle outline = NewRgn();
    CopyRgn(rgn, outline);
    SInt16 ph, pv;
    GetPortOrigin(&ph, &pv);
    // Taking away the port's origin turns drawing into window coordinates: with the origin at v
    // 30, a point at v 50 goes to 20.
    OffsetRgn(outline, SInt16(-ph), SInt16(-pv));
    try {
        RDragReference drag;
        drag.StartNewDrag();
        drag.AddDragItemFlavor(1, flavor, bytes, 4, flavorSenderOnly);
        drag.TrackDrag(outline);
    } catch (...) {
        DisposeRgn(outline);
        throw;
    }
    DisposeRgn(outline);
}

// Three ways are tried in order: the anchor's URL, then its key sent as a command, then its own
// words turned into a URL.
void CGenericHelpText::ResolveAnchor(SInt32 offset) {
    SInt32 start = 0, end = 0;
    if (!FindAnchor(offset, &start, &end)) return;
    Str255 url;
    if (!FindAnchorURL(start, url)) {
        const UInt32 key = FindAnchorKey(start);
        if (key != 0 && itsAnchorCmd != 0) {
            // Stored before the command is sent, so the supervisor can ask which anchor was
            // clicked while it handles the command.
            itsLastAnchor = key;
            if (itsSupervisor) itsSupervisor->DoCommand(itsAnchorCmd);
            return;
        }
        // The anchor's own words, or the URL string list 800 gives them.
        GetTextRange(url, start, end);
        UTQMLText::MapStringToURL(url);
    }
    RCursor::SetWatchCursor();
    XLauncher::OpenMacRomanURL(url);
}

// ---------------------------------------------------------------------------
// Menus drawn from the text

SInt32 CGenericHelpText::ChooseMenuAnchor(Point point) {
    SInt32 offset = OffsetAtPoint(point);
    if (!CharInAnchor(offset)) {
        RCursor::SetArrowCursor();
        return 0;
    }
    RCursor::SetPointingHandCursor();
    // Dragging is not allowed here, so moving off the anchor ends the tracking. The result is the
    // offset of the chosen anchor, or 0 for none.
    return TrackMouseInAnchor(offset, FALSE) ? offset : 0;
}

SInt32 CGenericHelpText::FindMenuAnchor(Point point, Rect* bounds) {
    SInt32 offset = OffsetAtPoint(point);
    SInt32 start = 0, end = 0;
    if (!CharInAnchor(offset) || !FindAnchor(offset, &start, &end)) return 0;
    RgnHandle rgn = NewRgn();
    GetAnchorRgn(start, end, rgn);
    // The bounds enclose all the anchor's rectangles, in drawing coordinates; they are left
    // untouched when 0 is returned above.
    GetRegionBounds(rgn, bounds);
    DisposeRgn(rgn);
    return offset;
}

// The offset must lie in an anchor, or the assertion fails. As the highlight is an inversion, a
// second call for the same anchor takes it off.
void CGenericHelpText::HiliteMenuAnchor(SInt32 offset, Boolean) {
    SInt32 anchorStart = 0, anchorEnd = 0;
    FindAnchor(offset, &anchorStart, &anchorEnd);
    XAssertText(anchorStart < anchorEnd, "anchorStart < anchorEnd");
    InvertAnchor(anchorStart, anchorEnd);
}

// ---------------------------------------------------------------------------
// Lookups

UInt32 CGenericHelpText::FindAnchorKey(SInt32 start) { return itsAnchorList ? itsAnchorList->LookupKey(start) : 0; }

Boolean CGenericHelpText::FindAnchorURL(SInt32 start, unsigned char* url) {
    // Emptied first, so the caller has a valid string even when there is no list.
    url[0] = 0;
    return itsAnchorList ? itsAnchorList->LookupURL(start, url) : FALSE;
}

SInt32 CGenericHelpText::FindAnchorHelpIndex(SInt32 start) {
    return itsAnchorList ? itsAnchorList->LookupHelpIndex(start) : 0;
}

void CGenericHelpText::GetTextRange(unsigned char* out, SInt32 start, SInt32 end) {
    Handle textH = GetTextHandle();
    XAssertText(textH, "textH");
    const SInt32 len = GetLength();
    start = std::clamp<SInt32>(start, 0, len);
    // The end is held to the clamped start, so the length is never negative: a range from 300 to
    // 310 in a text of 200 becomes 200 to 200 and gives an empty string.
    end = std::clamp<SInt32>(end, start, len);
    // The length must fit the string's first byte, so a longer range is cut to 255 characters.
    const SInt32 n = std::min<SInt32>(end - start, 255);
    out[0] = UInt8(n);
    XMemCopy(*textH + start, out + 1, n);
}

// Each line ends at the right edge of its last character; a line's return
// ends it where the return stands.
void CGenericHelpText::CalculateSize(SInt16* width, SInt16* height) {
    *width = 0;
    *height = 0;
    XTextEngine* engine = GetMacTE();
    if (!engine) return;
    Prepare();
    CalcTERects();
    LongRect dest;
    engine->GetDestRect(&dest);
    const UInt8* text = reinterpret_cast<const UInt8*>(*engine->GetTextHandle());
    const SInt32 lines = engine->GetLineCount();
    SInt32 widest = 0;
    for (SInt32 line = 0; line < lines; ++line) {
        const SInt32 lineStart = engine->GetLineStart(line);
        SInt32 lineEnd = engine->GetLineStart(line + 1);
        if (lineEnd <= lineStart) continue;
        LongPt p;
        SInt32 right;
        // A return is measured where it stands and so adds no width. At the end of the text there
        // is no next line, so the caret's place after the last character is the right edge.
        if (text[lineEnd - 1] == 13 || lineEnd == engine->GetLength()) {
            engine->GetPoint(text[lineEnd - 1] == 13 ? lineEnd - 1 : lineEnd, &p);
            right = p.h;
        } else {
            // The next line's start lies on the next line: measure the
            // last character instead.
            engine->GetPoint(lineEnd - 1, &p);
            XTextStyle style;
            engine->GetStyleAt(lineEnd - 1, &style);
            // The last character's left edge plus its width in its own style: at 90 and 7 wide,
            // the line ends at 97.
            right = p.h + GetTextMetrics()->Measure(style.font, style.size, style.face)->widths[text[lineEnd - 1]];
        }
        // Widths count from the left of the destination rectangle, so the text's place in the pane
        // does not add to them.
        widest = std::max(widest, right - dest.left);
    }
    *width = SInt16(std::min<SInt32>(widest, 32767));
    *height = SInt16(std::min<SInt32>(GetHeight(0, 32767), 32767));
}
