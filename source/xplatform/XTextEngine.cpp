// The text engine: storage and style runs, layout, selection and keys,
// scrap, styles and drawing. See XTextEngine.h for the contract.
#include "XTextEngine.h"

#include <algorithm>

#include "XGraphics.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {

// A CR belongs to the line it ends: BreakLine returns the offset after it, and LineWidth, LineLeft
// and Draw each treat it as a character of that line.
constexpr UInt8 kTextEngineCR = 13;
constexpr UInt8 kTextEngineSpace = 32;
// A wrap width at least this wide means the text does not wrap.
constexpr SInt32 kTextEngineNoWrap = 20000;
// The highlight behind selected text.
constexpr RGBColor kTextEngineHighlight = {0xB4B4, 0xD5D5, 0xFEFE};

// The process-wide private scrap.
struct TextEngineScrap {
    std::vector<UInt8> text;
    // Offsets here count from the start of the scrap text. The list is empty when the copy came
    // from an engine with a single style, and Paste then uses the insertion style.
    std::vector<XTextStyleRun> runs;
};
// Built at the first call and the same object for each caller, so text copied in one engine can be
// pasted in another.
TextEngineScrap& TheTextEngineScrap() {
    static TextEngineScrap scrap;
    return scrap;
}

// Grows the rectangle to cover both. An empty side counts as nothing instead of as a point: with
// {0, 0, 0, 0} in place, adding top 50, left 10 gives just that rectangle and not one stretched to
// the origin.
void UnionTextEngineRect(LongRect* into, const LongRect& r) {
    if (r.top >= r.bottom || r.left >= r.right) return;
    if (into->top >= into->bottom || into->left >= into->right) {
        *into = r;
        return;
    }
    into->top = std::min(into->top, r.top);
    into->left = std::min(into->left, r.left);
    into->bottom = std::max(into->bottom, r.bottom);
    into->right = std::max(into->right, r.right);
}

// Font, size and colour as mode chooses; the face is the caller's.
void ApplyTextEngineMode(XTextStyle* to, SInt16 mode, const XTextStyle& from) {
    // The mode bits are independent of each other; a field whose bit is clear keeps its value.
    if (mode & XTextEngine::kModeFont) to->font = from.font;
    if (mode & XTextEngine::kModeSize) to->size = from.size;
    if (mode & XTextEngine::kModeColor) to->color = from.color;
}

}  // namespace

// ---------------------------------------------------------------- Creation

XTextEngine::XTextEngine(XTextMetrics* metrics, const LongRect* dest, const LongRect* view, const XTextStyle* style,
                         Boolean multiStyle)
    : itsMetrics(metrics), itsMultiStyle(multiStyle), itsDest(*dest), itsView(*view) {
    // The metrics object is borrowed: the destructor disposes of the text handle only, so the
    // metrics must outlive the engine.
    XAssert(metrics);
    itsText = XNewHandle(0);
    XThrowIfNULL(itsText);
    // The run list is never left empty from here on. Reading the base style through front() and
    // RunIndexAt both depend on it, and the base measures just below already need this first run.
    itsRuns.push_back(Run{0, style ? *style : XTextStyle()});
    const XTextFontMeasures* m = GetBaseMeasures();
    itsFixedHeight = SInt16(m->ascent + m->descent + m->leading);
    itsFixedAscent = m->ascent;
    // Even without text this makes one line, so the lookups in itsLines have an entry to find.
    Recalculate();
}

XTextEngine::~XTextEngine() { XDisposeHandle(itsText); }

// Resizing the handle may move its block, so a pointer from here holds only until the next change
// of the text. Callers fetch it anew instead of keeping it.
const UInt8* XTextEngine::Bytes() const { return reinterpret_cast<const UInt8*>(*itsText); }

SInt32 XTextEngine::GetLength() const { return XGetHandleSize(itsText); }

// ---------------------------------------------------------------- Text

void XTextEngine::SetText(const void* text, SInt32 length) {
    // Checked before anything changes, so a bad length leaves the old text, runs and selection as
    // they were.
    if (length < 0 || length > kMaxLength) XThrow(-50);
    XThrowIfError(XResizeHandle(itsText, length));
    if (length > 0) XMemCopy(text, *itsText, length);
    // Keeps the first run, which starts at 0, so the whole new text takes the base style.
    itsRuns.resize(1);
    itsHasPendingStyle = FALSE;
    // The old offsets may lie past the new text. They are cleared before the layout, and the caret
    // is then put at the end of the text.
    itsSelStart = itsSelEnd = 0;
    Recalculate();
    SetSelectionInternal(length, length);
}

void XTextEngine::Insert(const void* text, SInt32 length) {
    static const std::vector<XTextStyleRun> none;
    InsertWithRuns(text, length, none);
}

// Puts text in front of the selection and deletes nothing; the selection moves along with its
// characters. With 3 to 5 selected, inserting 4 bytes leaves 7 to 9 selected.
void XTextEngine::InsertWithRuns(const void* text, SInt32 length, const std::vector<XTextStyleRun>& runs) {
    if (length < 0) XThrow(-50);
    if (length == 0) return;
    SInt32 start = itsSelStart, end = itsSelEnd;
    ReplaceRange(start, start, text, length, runs.empty() ? nullptr : &runs);
    SetSelectionInternal(start + length, end + length);
}

void XTextEngine::Delete() {
    if (itsSelStart == itsSelEnd) return;
    SInt32 start = itsSelStart;
    // The deleted text's style waits at the caret, so that typing over a
    // selection keeps its look.
    XTextStyle style;
    // Must be read before ReplaceRange, which drops the runs of the deleted characters.
    GetStyleAt(start, &style);
    ReplaceRange(start, itsSelEnd, nullptr, 0, nullptr);
    SetSelectionInternal(start, start);
    // Set last on purpose: both ReplaceRange and a changed selection clear the pending style, so
    // setting it any earlier would lose it.
    if (itsMultiStyle) {
        itsPendingStyle = style;
        itsHasPendingStyle = TRUE;
    }
}

// Replaces start...end with length bytes of text. New text takes runs
// (offsets from start) or else the insertion style. The selection is left
// to the caller; it is pinned into the new text here.
void XTextEngine::ReplaceRange(SInt32 start, SInt32 end, const void* text, SInt32 length,
                               const std::vector<XTextStyleRun>* runs) {
    SInt32 oldLength = GetLength();
    // The offsets must already be clamped and in order; each caller takes them from the selection,
    // which SetSelectionInternal keeps that way.
    XAssert(0 <= start && start <= end && end <= oldLength && length >= 0);
    SInt32 newLength = oldLength - (end - start) + length;
    if (newLength > kMaxLength) XThrow(-50);

    // Both styles are read while the old runs still stand. The insertion style may be the pending
    // one, which is cleared further down.
    XTextStyle insertStyle;
    GetInsertionStyle(&insertStyle);
    // The style of the first character behind the replaced range. Its run may start inside that
    // range and be dropped, so the style has to be carried over. At the end of the text the last
    // character is taken instead.
    XTextStyle afterStyle = itsRuns[RunIndexAt(std::min(end, std::max(oldLength - 1, SInt32(0))))].style;

    // Bytes first: the only step that can fail.
    SInt32 delta = length - (end - start);
    // Growing resizes before the tail moves, shrinking moves the tail before it resizes; otherwise
    // the tail would run past the block or be cut off. Removing 1 to 3 from "abcdef" moves "def"
    // to offset 1 and then cuts the block to 4 bytes.
    if (delta > 0) XThrowIfError(XResizeHandle(itsText, newLength));
    // Fetched after the resize, which may have moved the block.
    char* bytes = *itsText;
    // Source first, destination second, the reverse of memmove. The two areas can overlap.
    if (delta != 0) XMemMove(bytes + end, bytes + end + delta, oldLength - end);
    if (length > 0) XMemCopy(text, bytes + start, length);
    if (delta < 0) XThrowIfError(XResizeHandle(itsText, newLength));

    // With a single style the one run at 0 covers whatever the text becomes, so the runs need no
    // work.
    if (itsMultiStyle) {
        std::vector<Run> merged;
        merged.reserve(itsRuns.size() + (runs ? runs->size() : 1) + 1);
        for (const Run& r : itsRuns)
            if (r.start < start) merged.push_back(r);
        if (length > 0) {
            if (runs) {
                // Offsets must rise: a run at or before the last one taken, or at or past the end
                // of the new text, is skipped.
                SInt32 last = -1;
                for (const XTextStyleRun& r : *runs) {
                    if (r.start <= last || r.start >= length) continue;
                    // Text in front of the first given run takes the insertion style. A first run
                    // at 2, inserted at 10, gives runs at 10 and 12.
                    if (last < 0 && r.start > 0) merged.push_back(Run{start, insertStyle});
                    merged.push_back(Run{start + r.start, r.style});
                    last = r.start;
                }
                if (last < 0) merged.push_back(Run{start, insertStyle});
            } else {
                merged.push_back(Run{start, insertStyle});
            }
        }
        // The text behind the change starts a run of its own. It also stands in for an old run
        // starting exactly at end, which is why the loop below takes only runs starting after end.
        if (end < oldLength) merged.push_back(Run{start + length, afterStyle});
        for (const Run& r : itsRuns)
            if (r.start > end) merged.push_back(Run{r.start + delta, r.style});
        // Reached when the whole text is deleted; the list still needs its one run.
        if (merged.empty()) merged.push_back(Run{0, insertStyle});
        itsRuns.swap(merged);
        // Compares run starts with the text's length, so it has to come after the bytes have been
        // resized.
        NormaliseRuns();
    }
    itsHasPendingStyle = FALSE;
    itsSelStart = std::min(itsSelStart, newLength);
    itsSelEnd = std::min(itsSelEnd, newLength);
    // Last, because the layout reads the new bytes, the new length and the new runs.
    Relayout(start, end, start + length);
}

// Runs in order, the first at 0, none empty, none starting at or after the
// end of a non-empty text, no two neighbours alike.
void XTextEngine::NormaliseRuns() {
    // With length 10, the runs 0 A, 4 B, 4 C, 8 C, 10 D become 0 A, 4 C: B is empty, the second C
    // equals its neighbour and D starts at the end.
    SInt32 length = GetLength();
    std::vector<Run> out;
    out.reserve(itsRuns.size());
    for (size_t i = 0; i < itsRuns.size(); ++i) {
        Run r = itsRuns[i];
        if (length > 0 && r.start >= length) break;
        if (i + 1 < itsRuns.size() && itsRuns[i + 1].start <= r.start) continue;  // empty
        // Skipping a run is enough to merge it: a run stores no end, so the one before it simply
        // reaches further.
        if (!out.empty() && out.back().style == r.style) continue;
        out.push_back(r);
    }
    if (out.empty()) out.push_back(itsRuns.back());
    out.front().start = 0;
    itsRuns.swap(out);
}

SInt32 XTextEngine::RunIndexAt(SInt32 offset) const {
    // Finds the first run starting after offset and steps back one. With runs at 0, 5 and 9,
    // offset 4 gives 0, offset 5 gives 1 and offset 100 gives 2.
    auto it = std::upper_bound(itsRuns.begin(), itsRuns.end(), offset,
                               [](SInt32 o, const Run& r) { return o < r.start; });
    return it == itsRuns.begin() ? 0 : SInt32(it - itsRuns.begin()) - 1;
}

// ---------------------------------------------------------------- Layout

SInt32 XTextEngine::WrapWidth() const {
    SInt32 w = itsDest.right - itsDest.left;
    // The largest width keeps BreakLine's overflow test from firing, so only CRs end a line.
    return w >= kTextEngineNoWrap ? SInt32(0x7FFFFFFF) : w;
}

// Dropping the old lines first keeps Relayout from reusing any of them. That is needed when the
// width, the font or the fixed height changes, since old breaks and heights no longer hold.
void XTextEngine::Recalculate() {
    itsLines.clear();
    Relayout(0, GetLength(), GetLength());
}

// The start of the line after the one starting at start.
SInt32 XTextEngine::BreakLine(SInt32 start, SInt32 width) const {
    const UInt8* t = Bytes();
    SInt32 length = GetLength();
    size_t r = size_t(RunIndexAt(start));
    SInt32 runEnd = r + 1 < itsRuns.size() ? itsRuns[r + 1].start : length;
    // The width table is looked up once for each run and then indexed by character.
    const SInt16* w = itsMetrics->Measure(itsRuns[r].style.font, itsRuns[r].style.size, itsRuns[r].style.face)->widths;
    SInt32 x = 0;
    SInt32 lastBreak = -1;
    for (SInt32 i = start; i < length; ++i) {
        if (i == runEnd) {
            ++r;
            runEnd = r + 1 < itsRuns.size() ? itsRuns[r + 1].start : length;
            const XTextStyle& s = itsRuns[r].style;
            w = itsMetrics->Measure(s.font, s.size, s.face)->widths;
        }
        UInt8 c = t[i];
        // A CR ends its line whatever the width, and its own width is not counted.
        if (c == kTextEngineCR) return i + 1;
        x += w[c];
        if (c == kTextEngineSpace) {
            // Spaces hang past the edge; the line may break after them.
            lastBreak = i + 1;
            continue;
        }
        // With 10 for each character and a width of 50, "abc defg" passes the edge at "e" and
        // breaks after the space, at 4; "abcdefg" has no space and breaks at 5. Requiring i >
        // start leaves at least one character on a line, so Relayout moves on even when the width
        // is smaller than a character.
        if (x > width && i > start) return lastBreak > start ? lastBreak : i;
    }
    return length;
}

void XTextEngine::MeasureLine(Line* line, SInt32 end) const {
    if (!itsMultiStyle) {
        line->height = itsFixedHeight;
        line->ascent = itsFixedAscent;
        return;
    }
    // The three maxima are taken separately, so a mixed line can be higher than any of its fonts:
    // ascent 12 with descent 3 beside ascent 10 with descent 5 gives 17, though each alone needs
    // 15.
    SInt16 ascent = 0, descent = 0, leading = 0;
    SInt32 r = RunIndexAt(line->start);
    // Runs at least once, so that the line of an empty text gets the height of its run.
    do {
        const XTextStyle& s = itsRuns[size_t(r)].style;
        const XTextFontMeasures* m = itsMetrics->Measure(s.font, s.size, s.face);
        ascent = std::max(ascent, m->ascent);
        descent = std::max(descent, m->descent);
        leading = std::max(leading, m->leading);
        ++r;
    } while (size_t(r) < itsRuns.size() && itsRuns[size_t(r)].start < end);
    line->height = SInt16(ascent + descent + leading);
    line->ascent = ascent;
}

// Lays out again after start...oldEnd of the text became start...newEnd.
// Breaking starts one line before the change (a shorter word may now fit
// there) and stops once a new line start meets an old one behind the
// change: from there the old lines hold, shifted.
void XTextEngine::Relayout(SInt32 changeStart, SInt32 oldEnd, SInt32 newEnd) {
    SInt32 length = GetLength();
    SInt32 delta = newEnd - oldEnd;
    SInt32 width = WrapWidth();
    std::vector<Line> old;
    old.swap(itsLines);

    size_t first = 0;
    if (!old.empty() && length > 0) {
        // Finds the old line holding the change, then steps back one more. Lines before that are
        // kept untouched.
        auto it = std::upper_bound(old.begin(), old.end(), changeStart,
                                   [](SInt32 o, const Line& l) { return o < l.start; });
        first = it == old.begin() ? 0 : size_t(it - old.begin()) - 1;
        if (first > 0) --first;
    }
    itsLines.assign(old.begin(), old.begin() + SInt32(first));

    SInt32 s = first < old.size() ? old[first].start : 0;
    // Index of the old line to compare with. It only moves forward, as the new line starts rise
    // too.
    size_t j = first + 1;
    size_t rejoinAt = 0;  // index of the first kept old line, 0 for none
    SInt32 rejoinOldTop = 0;
    // An empty text still has one line, starting at 0, for the caret and for the line lookups.
    if (length == 0) {
        Line l{0, 0, 0, 0};
        MeasureLine(&l, 0);
        itsLines.assign(1, l);
    } else {
        while (s < length) {
            SInt32 e = BreakLine(s, width);
            Line l{s, 0, 0, 0};
            MeasureLine(&l, e);
            itsLines.push_back(l);
            s = e;
            // Old and new lines can agree only behind the changed text, so the comparison starts
            // there.
            if (s >= newEnd && s < length) {
                while (j < old.size() && (old[j].start < oldEnd || old[j].start + delta < s)) ++j;
                // From a shared start the characters and styles are the same, so the breaks are
                // too. Old starts 0, 10, 20, 30 with 3 bytes inserted at 12: a new line starting
                // at 23 meets the old 20, and the last two lines follow as 23 and 33.
                if (j < old.size() && old[j].start + delta == s) {
                    // At least 1, because a new line has just been added; that leaves 0 free to
                    // mean none.
                    rejoinAt = itsLines.size();
                    rejoinOldTop = old[j].top;
                    for (size_t k = j; k < old.size(); ++k) {
                        Line moved = old[k];
                        moved.start += delta;
                        itsLines.push_back(moved);
                    }
                    break;
                }
            }
        }
    }

    // Tops from the first line laid out.
    SInt32 top = first > 0 ? itsLines[first - 1].top + itsLines[first - 1].height : 0;
    // The kept lines are included: their heights hold, but their tops move when the lines above
    // grew or shrank in height or number.
    for (size_t k = first; k < itsLines.size(); ++k) {
        itsLines[k].top = top;
        top += itsLines[k].height;
    }
    if (rejoinAt > 0 && itsLines[rejoinAt].top == rejoinOldTop)
        InvalidateLines(SInt32(first), SInt32(rejoinAt) - 1);  // the lines below stayed put
    else
        InvalidateLines(SInt32(first), -1);
}

// Lines count from 0. The line count itself is a valid argument and stands for the empty line
// after a final CR, which has no entry in itsLines.
SInt32 XTextEngine::GetLineStart(SInt32 line) const {
    if (line >= GetLineCount()) return GetLength();
    return itsLines[size_t(std::max(line, SInt32(0)))].start;
}

SInt16 XTextEngine::GetLineHeight(SInt32 line) const {
    if (line >= GetLineCount()) {
        // The line after a final CR: as high as the last character's font.
        if (!itsMultiStyle) return itsFixedHeight;
        SInt16 h = 0;
        // GetStyleAt moves the offset back onto the last character.
        GetStyleAt(GetLength(), nullptr, &h, nullptr);
        return h;
    }
    return itsLines[size_t(std::max(line, SInt32(0)))].height;
}

SInt16 XTextEngine::GetLineAscent(SInt32 line) const {
    if (line >= GetLineCount()) {
        if (!itsMultiStyle) return itsFixedAscent;
        SInt16 a = 0;
        GetStyleAt(GetLength(), nullptr, nullptr, &a);
        return a;
    }
    return itsLines[size_t(std::max(line, SInt32(0)))].ascent;
}

// The top of line (from the destination's top); the line count gives the
// line after a final CR.
static SInt32 TextEngineLineTop(const XTextEngine& e, SInt32 line) {
    return e.GetHeight(0, line);
}

SInt32 XTextEngine::LineEnd(SInt32 line) const {
    return line + 1 < GetLineCount() ? itsLines[size_t(line) + 1].start : GetLength();
}

SInt32 XTextEngine::FindLine(SInt32 offset) const {
    SInt32 length = GetLength();
    // The caret after a final CR sits on a line of its own: in "ab\r" offset 3 gives 1, one past
    // the last entry of itsLines. Callers must not index itsLines with the result unchecked.
    if (offset >= length && length > 0 && Bytes()[length - 1] == kTextEngineCR) return GetLineCount();
    // An offset where one line ends and the next starts belongs to the later line.
    auto it = std::upper_bound(itsLines.begin(), itsLines.end(), offset,
                               [](SInt32 o, const Line& l) { return o < l.start; });
    return it == itsLines.begin() ? 0 : SInt32(it - itsLines.begin()) - 1;
}

SInt32 XTextEngine::GetHeight(SInt32 startLine, SInt32 endLine) const {
    SInt32 s = std::max(startLine, SInt32(1));
    SInt32 e = std::min(endLine, GetLineCount());
    if (e < s) return 0;
    const Line& last = itsLines[size_t(e) - 1];
    return last.top + last.height - itsLines[size_t(s) - 1].top;
}

// The width of line's characters from its start up to upTo.
SInt32 XTextEngine::LineWidth(SInt32 line, SInt32 upTo) const {
    if (line >= GetLineCount()) return 0;
    const UInt8* t = Bytes();
    SInt32 start = itsLines[size_t(line)].start;
    SInt32 x = 0;
    size_t r = size_t(RunIndexAt(start));
    // Goes run by run, since each run has its own width table; the last one is cut at upTo.
    while (start < upTo) {
        SInt32 runEnd = r + 1 < itsRuns.size() ? std::min(itsRuns[r + 1].start, upTo) : upTo;
        const XTextStyle& s = itsRuns[r].style;
        const SInt16* w = itsMetrics->Measure(s.font, s.size, s.face)->widths;
        for (SInt32 i = start; i < runEnd; ++i) x += w[t[i]];
        start = runEnd;
        ++r;
    }
    return x;
}

// Where line's first character starts, from the destination's left: its
// justification over the characters before the trailing spaces and CR.
SInt32 XTextEngine::LineLeft(SInt32 line) const {
    if (itsJust == kJustLeft) return 0;
    // The real width, not WrapWidth, whose value for unwrapped text would push the line far off to
    // the right.
    SInt32 wrap = itsDest.right - itsDest.left;
    SInt32 visibleEnd = line < GetLineCount() ? LineEnd(line) : GetLength();
    SInt32 start = GetLineStart(line);
    const UInt8* t = Bytes();
    while (visibleEnd > start && (t[visibleEnd - 1] == kTextEngineCR || t[visibleEnd - 1] == kTextEngineSpace))
        --visibleEnd;
    // With a width of 200 and 150 of visible text the slack is 50: a right-justified line starts
    // at 50, a centred one at 25. A line wider than the rectangle starts at its left edge.
    SInt32 slack = wrap - LineWidth(line, visibleEnd);
    if (slack <= 0) return 0;
    return itsJust == kJustRight ? slack : slack / 2;
}

void XTextEngine::GetPoint(SInt32 offset, LongPt* pt) const {
    offset = std::clamp(offset, SInt32(0), GetLength());
    SInt32 line = FindLine(offset);
    pt->h = itsDest.left + LineLeft(line) + LineWidth(line, offset);
    // The point lies on the baseline, not at the line's top.
    pt->v = itsDest.top + TextEngineLineTop(*this, line) + GetLineAscent(line);
}

SInt32 XTextEngine::GetOffset(const LongPt* pt) const {
    SInt32 length = GetLength();
    // 64-bit: a point far outside must not wrap around.
    SInt64 v = SInt64(pt->v) - itsDest.top;
    SInt32 line = 0;
    if (v > 0) {
        // The first top is 0 and v is above 0, so the search ends past the first line and stepping
        // back is valid. A point below the text gets the last line.
        auto it = std::upper_bound(itsLines.begin(), itsLines.end(), v,
                                   [](SInt64 y, const Line& l) { return y < l.top; });
        line = SInt32(it - itsLines.begin()) - 1;
        const Line& l = itsLines[size_t(line)];
        if (v >= l.top + l.height && line == GetLineCount() - 1 && length > 0 &&
            Bytes()[length - 1] == kTextEngineCR)
            return length;  // below the last line, after a final CR
    }
    SInt32 start = itsLines[size_t(line)].start;
    SInt32 end = LineEnd(line);
    const UInt8* t = Bytes();
    // The furthest a click on this line reaches: before its CR, before a
    // hanging space of a wrapped line, else the line's end.
    SInt32 reach = end;
    if (end > start && (t[end - 1] == kTextEngineCR || (end < length && t[end - 1] == kTextEngineSpace)))
        reach = end - 1;
    SInt64 h = SInt64(pt->h) - itsDest.left - LineLeft(line);
    SInt32 x = 0;
    size_t r = size_t(RunIndexAt(start));
    for (SInt32 i = start; i < reach; ++i) {
        while (r + 1 < itsRuns.size() && itsRuns[r + 1].start <= i) ++r;
        const XTextStyle& s = itsRuns[r].style;
        SInt32 w = itsMetrics->Measure(s.font, s.size, s.face)->widths[t[i]];
        // The nearer edge of the character wins. For a character 10 wide at x = 20, a point at 24
        // gives its own offset and one at 25 the next. A point left of the line gives the line's
        // start.
        if (2 * (h - x) < w) return i;
        x += w;
    }
    return reach;
}

void XTextEngine::SetRects(const LongRect* dest, const LongRect* view) {
    SInt32 oldWidth = WrapWidth();
    // Marked before and after, because InvalidateLines reads the current rectangles: once for the
    // area the text leaves and once for the one it takes.
    InvalidateLines(0, -1);
    itsDest = *dest;
    itsView = *view;
    // Moving the rectangles keeps the breaks, since line tops are stored relative to the
    // destination. Two widths that both mean no wrapping count as equal too.
    if (WrapWidth() != oldWidth) Recalculate();
    InvalidateLines(0, -1);
}

void XTextEngine::Scroll(SInt32 dh, SInt32 dv) {
    // Only the destination moves; the view stays, and its whole area has to be drawn again.
    OffsetLongRect(&itsDest, dh, dv);
    UnionTextEngineRect(&itsChanged, itsView);
}

void XTextEngine::SetJustification(SInt16 just) {
    itsJust = just;
    // Redrawing is enough: LineLeft works out the justification at each use and the line breaks do
    // not depend on it.
    InvalidateLines(0, -1);
}

// ---------------------------------------------------------------- Selection

void XTextEngine::SetSelection(SInt32 start, SInt32 end) {
    // Forgets the column kept for the up and down keys; -1 stands for none.
    itsUpDownH = -1;
    SetSelectionInternal(start, end);
}

void XTextEngine::SetSelectionInternal(SInt32 start, SInt32 end) {
    SInt32 length = GetLength();
    start = std::clamp(start, SInt32(0), length);
    end = std::clamp(end, SInt32(0), length);
    if (end < start) std::swap(start, end);
    // A style chosen at the caret is dropped once the selection really changes. Setting the same
    // selection again keeps it.
    if ((start != itsSelStart || end != itsSelEnd)) itsHasPendingStyle = FALSE;
    // Called before and after the change, so that both the old lines and the new ones are redrawn.
    InvalidateSelection();
    itsSelStart = start;
    itsSelEnd = end;
    // The caret shows at once after a move, whatever the blink had reached.
    itsCaretOn = TRUE;
    InvalidateSelection();
}

void XTextEngine::Key(UInt8 ch) {
    SInt32 length = GetLength();
    SInt32 start = itsSelStart, end = itsSelEnd;
    if (ch != kKeyUp && ch != kKeyDown) itsUpDownH = -1;
    // Characters that go into the text. They replace the selection in one step, with the pending
    // style or else the style before it.
    if ((ch >= 32 && ch != kKeyForwardDelete) || ch == kKeyTab || ch == kKeyReturn) {
        ReplaceRange(start, end, &ch, 1, nullptr);
        SetSelectionInternal(start + 1, start + 1);
        return;
    }
    switch (ch) {
        case kKeyBackspace:
            if (start == end) {
                if (start == 0) return;
                // Selects the character before the caret, so that Delete handles both cases and
                // keeps that character's style for the next typing.
                SetSelectionInternal(start - 1, start);
            }
            Delete();
            break;
        case kKeyForwardDelete:
            if (start == end) {
                if (end == length) return;
                SetSelectionInternal(start, start + 1);
            }
            Delete();
            break;
        case kKeyLeft:
            // With text selected, the left key only closes the selection to its start; the right
            // key closes it to its end.
            if (start == end && start > 0) --start;
            SetSelectionInternal(start, start);
            break;
        case kKeyRight:
            if (start == end && end < length) ++end;
            SetSelectionInternal(end, end);
            break;
        case kKeyUp:
        case kKeyDown: {
            SInt32 from = ch == kKeyUp ? start : end;
            LongPt p;
            GetPoint(from, &p);
            // The column is taken at the first up or down key and kept for those that follow. From
            // 80, passing a line that is only 30 wide, the caret returns to 80 on the next long
            // line.
            if (itsUpDownH < 0) itsUpDownH = p.h - itsDest.left;
            SInt32 line = FindLine(from);
            SInt32 target;
            if (ch == kKeyUp && line == 0) {
                target = 0;
            } else if (ch == kKeyDown && line >= GetLineCount() - 1) {
                // The text's end, which after a final CR is the line below.
                target = length;
            } else {
                SInt32 to = ch == kKeyUp ? line - 1 : line + 1;
                LongPt q;
                q.h = itsDest.left + itsUpDownH;
                // Aims at the line's baseline, so that GetOffset finds that line and then the
                // character nearest the kept column.
                q.v = itsDest.top + GetHeight(0, to) + GetLineAscent(to);
                target = GetOffset(&q);
            }
            SInt32 keepH = itsUpDownH;
            SetSelectionInternal(target, target);
            itsUpDownH = keepH;
            break;
        }
        default:
            break;
    }
}

// ---------------------------------------------------------------- Scrap

void XTextEngine::Copy() {
    TextEngineScrap& scrap = TheTextEngineScrap();
    scrap.text.assign(Bytes() + itsSelStart, Bytes() + itsSelEnd);
    scrap.runs.clear();
    // The runs are stored relative to the selection's start, the form ReplaceRange expects back
    // from Paste.
    if (itsMultiStyle) scrap.runs = GetStyleRuns(itsSelStart, itsSelEnd);
}

void XTextEngine::Cut() {
    Copy();
    Delete();
}

void XTextEngine::Paste() {
    const TextEngineScrap& scrap = TheTextEngineScrap();
    SInt32 start = itsSelStart;
    SInt32 count = SInt32(scrap.text.size());
    // The scrap is copied first: it may be this engine's own text's bytes.
    std::vector<UInt8> text = scrap.text;
    // An engine with a single style ignores the runs in the scrap and pastes plain text.
    std::vector<XTextStyleRun> runs = itsMultiStyle ? scrap.runs : std::vector<XTextStyleRun>();
    ReplaceRange(start, itsSelEnd, text.data(), count, runs.empty() ? nullptr : &runs);
    SetSelectionInternal(start + count, start + count);
}

void XTextEngine::SetScrap(const void* text, SInt32 length, const std::vector<XTextStyleRun>* runs) {
    TextEngineScrap& scrap = TheTextEngineScrap();
    const UInt8* p = static_cast<const UInt8*>(text);
    scrap.text.assign(p, p + std::max(length, SInt32(0)));
    // Cleared even when no runs are given, so that those of an earlier copy do not end up on the
    // new text.
    scrap.runs.clear();
    if (runs) scrap.runs = *runs;
}

const std::vector<UInt8>& XTextEngine::GetScrapText() { return TheTextEngineScrap().text; }

const std::vector<XTextStyleRun>& XTextEngine::GetScrapRuns() { return TheTextEngineScrap().runs; }

void XTextEngine::ClearScrap() {
    TheTextEngineScrap().text.clear();
    TheTextEngineScrap().runs.clear();
}

// ---------------------------------------------------------------- Mouse

Boolean XTextEngine::IsWordChar(UInt8 ch) {
    // ASCII punctuation, the underscore included, fails every test here, so a double-click in
    // foo_bar takes only one half.
    if ((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')) return TRUE;
    // Mac Roman's letters above 127: the accented letters 0x80-0x9F and
    // the scattered others (ß, Æ, Ø, µ, π, ª, º, Ω, æ, ø, ƒ, À, Ã, Õ, Œ,
    // œ, ÿ, Ÿ, the fi and fl ligatures, Â...Ù, ı).
    static constexpr UInt8 kOthers[] = {0xA7, 0xAE, 0xAF, 0xB5, 0xB9, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC4,
                                        0xCB, 0xCC, 0xCD, 0xCE, 0xCF, 0xD8, 0xD9, 0xDE, 0xDF, 0xE5, 0xE6,
                                        0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF, 0xF1, 0xF2,
                                        0xF3, 0xF4, 0xF5};
    if (ch >= 0x80 && ch <= 0x9F) return TRUE;
    return std::find(std::begin(kOthers), std::end(kOthers), ch) != std::end(kOthers);
}

void XTextEngine::FindWord(SInt32 offset, SInt32* start, SInt32* end) const {
    SInt32 length = GetLength();
    const UInt8* t = Bytes();
    offset = std::clamp(offset, SInt32(0), length);
    SInt32 at = -1;
    // The character after the offset comes first, then the one before it, so a click at a word's
    // end still finds the word: in "one two" offset 3 gives 0 to 3.
    if (offset < length && IsWordChar(t[offset]))
        at = offset;
    else if (offset > 0 && IsWordChar(t[offset - 1]))
        at = offset - 1;
    // No word on either side: the single character at the offset is taken, or an empty range at
    // the end of the text.
    if (at < 0) {
        *start = offset;
        *end = offset < length ? offset + 1 : offset;
        return;
    }
    SInt32 s = at, e = at + 1;
    while (s > 0 && IsWordChar(t[s - 1])) --s;
    while (e < length && IsWordChar(t[e])) ++e;
    *start = s;
    *end = e;
}

void XTextEngine::Click(const LongPt* pt, Boolean extend, Boolean doubleClick) {
    itsUpDownH = -1;
    SInt32 off = GetOffset(pt);
    if (doubleClick) {
        SInt32 s, e;
        FindWord(off, &s, &e);
        // The whole word becomes the anchor, so TrackClick keeps it selected whichever way the
        // mouse goes.
        itsAnchorStart = s;
        itsAnchorEnd = e;
        itsWordTracking = TRUE;
        SetSelectionInternal(s, e);
        return;
    }
    itsWordTracking = FALSE;
    // With 5 to 10 selected, extending to 7 gives 5 to 7, and extending to 2 gives 2 to 10.
    if (extend) {
        // The far end of the selection stays.
        SInt32 anchor = off >= itsSelStart ? itsSelStart : itsSelEnd;
        itsAnchorStart = itsAnchorEnd = anchor;
        SetSelectionInternal(std::min(anchor, off), std::max(anchor, off));
        return;
    }
    itsAnchorStart = itsAnchorEnd = off;
    SetSelectionInternal(off, off);
}

void XTextEngine::TrackClick(const LongPt* pt) {
    SInt32 off = GetOffset(pt);
    SInt32 s = off, e = off;
    if (itsWordTracking) FindWord(off, &s, &e);
    // Relies on the anchors left by the last Click. After a double-click on 4 to 7, dragging onto
    // the word 10 to 14 selects 4 to 14, and back onto 0 to 3 selects 0 to 7.
    SetSelectionInternal(std::min(itsAnchorStart, s), std::max(itsAnchorEnd, e));
}

// ---------------------------------------------------------------- Activation and caret

void XTextEngine::Activate() {
    if (itsActive) return;
    itsActive = TRUE;
    itsCaretOn = TRUE;
    InvalidateSelection();
}

void XTextEngine::Deactivate() {
    if (!itsActive) return;
    itsActive = FALSE;
    InvalidateSelection();
}

Boolean XTextEngine::Idle() {
    // Flips the caret at each call, so the blink rate is the caller's. TRUE tells that the caret's
    // area was added to the changed area and needs drawing.
    if (!itsActive || itsSelStart != itsSelEnd) return FALSE;
    itsCaretOn = !itsCaretOn;
    LongRect r;
    GetCaretRect(&r);
    UnionTextEngineRect(&itsChanged, r);
    return TRUE;
}

void XTextEngine::GetCaretRect(LongRect* r) const {
    LongPt p;
    GetPoint(itsSelStart, &p);
    SInt32 line = FindLine(itsSelStart);
    SInt32 top = itsDest.top + GetHeight(0, line);
    r->top = top;
    r->bottom = top + GetLineHeight(line);
    // One unit wide, just left of the insertion point; at the start of a left-justified line it
    // lies one outside the destination.
    r->left = p.h - 1;
    r->right = p.h;
}

// ---------------------------------------------------------------- Invalidation

// Lines first...last (last -1: to the end of the text and the view).
void XTextEngine::InvalidateLines(SInt32 first, SInt32 last) {
    LongRect r;
    r.left = std::min(itsView.left, itsDest.left);
    r.right = std::max(itsView.right, std::min(itsDest.right, itsDest.left + kTextEngineNoWrap));
    r.top = itsDest.top + GetHeight(0, first);
    // Reaches at least to the bottom of the view, so that lines left over from a longer text are
    // drawn over, and takes in the line after a final CR.
    if (last < 0) {
        r.bottom = std::max(itsView.bottom, itsDest.top + GetHeight(0, GetLineCount()) + GetLineHeight(GetLineCount()));
    } else {
        // One more than last, because GetHeight counts lines from 1.
        r.bottom = itsDest.top + GetHeight(0, last + 1);
        if (last >= GetLineCount()) r.bottom += GetLineHeight(GetLineCount());
    }
    UnionTextEngineRect(&itsChanged, r);
}

void XTextEngine::InvalidateSelection() {
    if (itsLines.empty()) return;
    InvalidateLines(FindLine(itsSelStart), FindLine(itsSelEnd));
}

void XTextEngine::TakeChangedArea(LongRect* r) {
    *r = itsChanged;
    // Hands the area over once; an empty rectangle starts the next collection.
    itsChanged = LongRect{0, 0, 0, 0};
}

// ---------------------------------------------------------------- Styles

void XTextEngine::GetBaseStyle(XTextStyle* style) const { *style = itsRuns.front().style; }

const XTextFontMeasures* XTextEngine::GetBaseMeasures() const {
    const XTextStyle& s = itsRuns.front().style;
    return itsMetrics->Measure(s.font, s.size, s.face);
}

void XTextEngine::SetLineHeight(SInt16 lineHeight, SInt16 ascent) {
    // With several styles MeasureLine takes each line's height from its fonts, so a fixed height
    // would have no effect.
    if (itsMultiStyle) return;
    itsFixedHeight = lineHeight;
    itsFixedAscent = ascent;
    Recalculate();
}

SInt16 XTextEngine::GetWidestChar() const {
    const XTextFontMeasures* m = GetBaseMeasures();
    return *std::max_element(std::begin(m->widths), std::end(m->widths));
}

SInt16 XTextEngine::GetFontLineHeight() const {
    const XTextFontMeasures* m = GetBaseMeasures();
    // The font's own height, which can differ from the one given to SetLineHeight.
    return SInt16(m->ascent + m->descent + m->leading);
}

void XTextEngine::GetStyleAt(SInt32 offset, XTextStyle* style, SInt16* lineHeight, SInt16* ascent) const {
    SInt32 length = GetLength();
    // An offset at or past the end gives the last character's style, and an empty text gives that
    // of its run. Each result pointer may be null.
    offset = std::clamp(offset, SInt32(0), std::max(length - 1, SInt32(0)));
    const XTextStyle& s = itsRuns[size_t(RunIndexAt(offset))].style;
    if (style) *style = s;
    if (lineHeight || ascent) {
        const XTextFontMeasures* m = itsMetrics->Measure(s.font, s.size, s.face);
        if (lineHeight) *lineHeight = SInt16(m->ascent + m->descent + m->leading);
        if (ascent) *ascent = m->ascent;
    }
}

void XTextEngine::GetInsertionStyle(XTextStyle* style) const {
    if (itsHasPendingStyle) {
        *style = itsPendingStyle;
        return;
    }
    // Typing continues the style of the character before the selection; at the start of the text
    // it takes the first character's.
    GetStyleAt(itsSelStart > 0 ? itsSelStart - 1 : 0, style);
}

Boolean XTextEngine::GetContinuousStyle(SInt16* mode, XTextStyle* style) const {
    SInt16 asked = *mode;
    if (!itsMultiStyle || itsSelStart == itsSelEnd) {
        if (itsMultiStyle)
            GetInsertionStyle(style);
        else
            *style = itsRuns.front().style;
        return TRUE;
    }
    SInt32 r = RunIndexAt(itsSelStart);
    *style = itsRuns[size_t(r)].style;
    // The mode goes in as the fields asked about and comes out as those alike over the whole
    // selection. The style holds the first run's values, also for fields that differ.
    SInt16 same = asked;
    for (++r; size_t(r) < itsRuns.size() && itsRuns[size_t(r)].start < itsSelEnd; ++r) {
        const XTextStyle& s = itsRuns[size_t(r)].style;
        if (s.font != style->font) same = SInt16(same & ~kModeFont);
        if (s.face != style->face) same = SInt16(same & ~kModeFace);
        if (s.size != style->size) same = SInt16(same & ~kModeSize);
        if (!(s.color.red == style->color.red && s.color.green == style->color.green &&
              s.color.blue == style->color.blue))
            same = SInt16(same & ~kModeColor);
    }
    *mode = same;
    return same == asked;
}

void XTextEngine::SetStyle(SInt16 mode, const XTextStyle* style) {
    // A face of 0 has no bits to toggle, so it is set as plain even when toggling is asked for.
    Boolean toggle = (mode & kModeToggleFace) && (mode & kModeFace) && style->face != 0;
    auto apply = [&](XTextStyle* s, Boolean allHave) {
        ApplyTextEngineMode(s, SInt16(mode & ~kModeFace), *style);
        if (toggle)
            s->face = allHave ? SInt16(s->face & ~style->face) : SInt16(s->face | style->face);
        else if (mode & kModeFace)
            s->face = style->face;
    };

    if (!itsMultiStyle) {
        XTextStyle& s = itsRuns.front().style;
        SInt16 oldFont = s.font, oldSize = s.size, oldFace = s.face;
        apply(&s, (s.face & style->face) == style->face);
        // A new colour alone leaves the layout standing. A new font, size or face also replaces a
        // height set through SetLineHeight.
        if (s.font != oldFont || s.size != oldSize || s.face != oldFace) {
            const XTextFontMeasures* m = GetBaseMeasures();
            itsFixedHeight = SInt16(m->ascent + m->descent + m->leading);
            itsFixedAscent = m->ascent;
            Recalculate();
        }
        InvalidateLines(0, -1);
        return;
    }

    // With only a caret no text changes; the style waits for the next insertion.
    if (itsSelStart == itsSelEnd) {
        XTextStyle pending;
        GetInsertionStyle(&pending);
        apply(&pending, (pending.face & style->face) == style->face);
        itsPendingStyle = pending;
        itsHasPendingStyle = TRUE;
        return;
    }

    // The face bits are taken off only when every selected run has them all. Toggling bit 1 turns
    // faces 1 and 3 into 0 and 2, but turns 0 and 1 both into 1.
    Boolean allHave = TRUE;
    for (SInt32 r = RunIndexAt(itsSelStart); size_t(r) < itsRuns.size() && itsRuns[size_t(r)].start < itsSelEnd; ++r)
        if ((itsRuns[size_t(r)].style.face & style->face) != style->face) allHave = FALSE;
    std::vector<XTextStyleRun> runs = GetStyleRuns(itsSelStart, itsSelEnd);
    for (XTextStyleRun& r : runs) apply(&r.style, allHave);
    SetStyleRuns(itsSelStart, itsSelEnd, runs);
}

std::vector<XTextStyleRun> XTextEngine::GetStyleRuns(SInt32 start, SInt32 end) const {
    SInt32 length = GetLength();
    start = std::clamp(start, SInt32(0), length);
    end = std::clamp(end, start, length);
    std::vector<XTextStyleRun> out;
    SInt32 r = RunIndexAt(start);
    do {
        XTextStyleRun run;
        // Starts are relative to the range and the first is always 0. With runs at 0, 5 and 9, the
        // range 3 to 9 gives starts 0 and 2. An empty range still gives one run.
        run.start = std::max(itsRuns[size_t(r)].start, start) - start;
        run.style = itsRuns[size_t(r)].style;
        const XTextFontMeasures* m = itsMetrics->Measure(run.style.font, run.style.size, run.style.face);
        run.lineHeight = SInt16(m->ascent + m->descent + m->leading);
        run.ascent = m->ascent;
        out.push_back(run);
        ++r;
    } while (size_t(r) < itsRuns.size() && itsRuns[size_t(r)].start < end);
    return out;
}

void XTextEngine::SetStyleRuns(SInt32 start, SInt32 end, const std::vector<XTextStyleRun>& runs) {
    if (runs.empty()) return;
    if (!itsMultiStyle) {
        // A single style cannot hold runs, so the first one's style goes to the whole text.
        XTextStyle s = runs.front().style;
        SetStyle(kModeAll, &s);
        return;
    }
    SInt32 length = GetLength();
    start = std::clamp(start, SInt32(0), length);
    end = std::clamp(end, start, length);
    if (start == end) return;

    // The runs of start...end as given, in order, inside the range.
    std::vector<Run> inside;
    for (const XTextStyleRun& r : runs) {
        SInt32 at = start + std::max(r.start, SInt32(0));
        if (at >= end) break;
        // Of two runs at the same place the later wins; a run that steps backwards is ignored.
        if (!inside.empty() && at <= inside.back().start) {
            if (at == inside.back().start) inside.back().style = r.style;
            continue;
        }
        inside.push_back(Run{at, r.style});
    }
    // The first run is stretched back to the start of the range, so that no old style stays in
    // front of it.
    inside.front().start = start;

    std::vector<Run> merged;
    merged.reserve(itsRuns.size() + inside.size() + 1);
    for (const Run& r : itsRuns)
        if (r.start < start) merged.push_back(r);
    merged.insert(merged.end(), inside.begin(), inside.end());
    // Looked up in the old runs, before the swap, so that the text behind the range keeps its
    // style.
    if (end < length) merged.push_back(Run{end, itsRuns[size_t(RunIndexAt(end))].style});
    for (const Run& r : itsRuns)
        if (r.start > end) merged.push_back(r);
    itsRuns.swap(merged);
    NormaliseRuns();
    // The text's length is unchanged, but new fonts can move the breaks and heights.
    Relayout(start, end, end);
    InvalidateLines(FindLine(start), FindLine(end));
}

// ---------------------------------------------------------------- Drawing

void XTextEngine::SetBackground(const RGBColor* color) {
    itsHasBackground = color != nullptr;
    if (color) itsBackground = *color;
}

void XTextEngine::Draw(XGraphics* g, const LongRect* area) {
    LongRect clip;
    clip.top = std::max(area->top, itsView.top);
    clip.left = std::max(area->left, itsView.left);
    clip.bottom = std::min(area->bottom, itsView.bottom);
    clip.right = std::min(area->right, itsView.right);
    // Returns before any state of the surface is touched, so there is nothing to restore.
    if (clip.top >= clip.bottom || clip.left >= clip.right) return;

    // The surface's state, restored at the end.
    SInt16 oldFont = g->GetFontFamily(), oldSize = g->GetFontSize(), oldFace = g->GetFontStyle();
    Boolean oldKerning = g->GetTextKerning();
    // Layout adds up single character widths, so kerning would set the drawn text apart from the
    // caret and the highlight.
    g->TextKerning(FALSE);
    RGBColor oldFore, oldBack;
    g->GetForeColor(&oldFore);
    g->GetBackColor(&oldBack);
    RgnHandle oldClip = g->NewRgn();
    g->GetClip(oldClip);
    Rect qdClip;
    LongToQDRect(&clip, &qdClip);
    g->ClipRect(&qdClip);

    const UInt8* t = Bytes();
    const char* chars = reinterpret_cast<const char*>(t);
    SInt32 length = GetLength();
    SInt32 count = GetLineCount();
    SInt32 wrapRight = std::min(itsDest.right, itsDest.left + kTextEngineNoWrap);
    Boolean highlight = itsActive && itsSelStart != itsSelEnd;
    // Start values that make the first run drawn set all three; later runs set only what differs.
    SInt16 curFont = -1, curSize = -1, curFace = -1;

    // With a background of its own the engine erases the whole area, below
    // the last line as well: a redraw after text went away leaves nothing
    // of it behind.
    if (itsHasBackground) {
        g->RGBBackColor(&itsBackground);
        g->EraseRect(&qdClip);
    }

    // The first line reaching into the clip.
    SInt32 firstV = clip.top - itsDest.top;
    auto it = std::upper_bound(itsLines.begin(), itsLines.end(), firstV,
                               [](SInt32 y, const Line& l) { return y < l.top; });
    SInt32 line = it == itsLines.begin() ? 0 : SInt32(it - itsLines.begin()) - 1;
    for (; line < count; ++line) {
        const Line& l = itsLines[size_t(line)];
        SInt32 top = itsDest.top + l.top;
        // Tops rise from line to line, so nothing further down can reach into the clip.
        if (top >= clip.bottom) break;
        SInt32 bottom = top + l.height;
        if (bottom <= clip.top) continue;
        SInt32 start = l.start, end = LineEnd(line);
        SInt32 left = itsDest.left + LineLeft(line);

        if (highlight && itsSelStart < end && itsSelEnd > start) {
            // A selection coming from an earlier line starts at the destination's left edge, not
            // at the justified text.
            SInt32 from = itsSelStart <= start ? itsDest.left : left + LineWidth(line, itsSelStart);
            // A selection that passes the line's end is painted to the right edge. The last line
            // without a CR has nothing behind it, so there the highlight stops at the text.
            SInt32 to = itsSelEnd >= end && (end < length || t[end - 1] == kTextEngineCR)
                            ? std::max(wrapRight, left + LineWidth(line, end))
                            : left + LineWidth(line, std::min(itsSelEnd, end));
            LongRect lr = {top, from, bottom, to};
            Rect r;
            LongToQDRect(&lr, &r);
            g->RGBForeColor(&kTextEngineHighlight);
            g->PaintRect(&r);
        }

        // Each run of the line in one piece: without kerning the surface
        // advances each character by the width measured here.
        SInt32 x = left;
        SInt32 baseline = top + l.ascent;
        SInt32 drawEnd = end > start && t[end - 1] == kTextEngineCR ? end - 1 : end;
        for (size_t r = size_t(RunIndexAt(start)); r < itsRuns.size() && itsRuns[r].start < drawEnd; ++r) {
            const Run& run = itsRuns[r];
            SInt32 from = std::max(run.start, start);
            SInt32 to = r + 1 < itsRuns.size() ? std::min(itsRuns[r + 1].start, drawEnd) : drawEnd;
            const SInt16* w = itsMetrics->Measure(run.style.font, run.style.size, run.style.face)->widths;
            SInt32 runX = x;
            // Added up before the visibility test, so that a run left of the clip still moves the
            // runs after it to their place.
            for (SInt32 i = from; i < to; ++i) x += w[t[i]];
            if (x <= clip.left || runX >= clip.right) continue;
            if (run.style.font != curFont) g->FontFamily(curFont = run.style.font);
            if (run.style.size != curSize) g->FontSize(curSize = run.style.size);
            if (run.style.face != curFace) g->FontStyle(curFace = run.style.face);
            g->RGBForeColor(&run.style.color);
            g->MoveTo(Pin16(runX), Pin16(baseline));
            g->DrawText(chars, SInt16(from), SInt16(to - from));
        }
    }

    // Drawn outside the loop, because the caret may stand on the line after a final CR, which the
    // loop does not visit.
    if (itsActive && itsCaretOn && itsSelStart == itsSelEnd) {
        LongRect cr;
        GetCaretRect(&cr);
        Rect r;
        LongToQDRect(&cr, &r);
        RGBColor black = {0, 0, 0};
        g->RGBForeColor(&black);
        g->PaintRect(&r);
    }

    // The saved clip must be set back before its region is disposed of. Any new return above this
    // point would have to do the same restoring.
    g->SetClip(oldClip);
    g->DisposeRgn(oldClip);
    g->RGBForeColor(&oldFore);
    g->RGBBackColor(&oldBack);
    g->FontFamily(oldFont);
    g->FontSize(oldSize);
    g->FontStyle(oldFace);
    g->TextKerning(oldKerning);
}
