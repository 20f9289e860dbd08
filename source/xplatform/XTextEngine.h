// The text engine behind every text pane: the text of one pane as Mac
// Roman bytes (CR = 13 ends a line) with its line starts, line heights,
// selection, caret, style runs and a scrap, laid out in a destination
// rectangle and drawn through XGraphics. It replaces the platform's
// multi-style text engine; the pane (CEditText and its subclasses) owns one
// and keeps the limits, undo and the system clipboard.
//
// Coordinates are the pane's drawing coordinates, 32-bit. The destination
// rectangle is where the text lays out: its top-left is the top-left of the
// first line and its right edge the wrap width (a right edge 20000 or more
// to the right of the left edge means no wrapping). The view rectangle is
// what shows: Draw touches nothing outside it. Scrolling moves the
// destination rectangle.
//
// Offsets are 0-based byte offsets, 0...length; line numbers are 0-based.
// The engine's line count is the number of laid-out lines and is at least 1
// (an empty text is one empty line). The line after a final CR is not in
// the count (the pane adds it, as GetNumLines does), but an offset there
// lies on it: its point is below the last counted line, one line height
// lower.
//
// Lines break at CR, after the last space that fits, or (a word longer
// than the line) after the last character that fits; spaces at a line's
// end hang past the right edge and do not cause a break; a line always
// holds at least one character.
//
// Heights: single-style text has one line height and ascent for every line
// (the font's ascent + descent + leading and its ascent, which
// SetLineHeight may raise for wider spacing); multi-style text gives each
// line the greatest ascent, descent and leading of the runs on it.
//
// The point of an offset: h the left edge of the character at the offset
// (the right edge of the line's last character at the line's end), v the
// baseline of its line. So GetOffset(GetPoint(o)) == o.
//
// The engine measures through an XTextMetrics the caller owns and keeps
// alive as long as the engine (XQtTextMetrics in the GUI, a fixed-width fake
// in unit tests). It never changes a text past kMaxLength bytes: such an
// insertion throws -50 before anything changes. Out of memory throws -108.
// Main thread only.
#pragma once

#include <vector>

#include "LongRect.h"
#include "XGeometry.h"
#include "XTypes.h"

class XGraphics;

// One style of characters: the font number of the port's font mapping, the
// face bits (bold 1, italic 2, underline 4, outline 8, shadow 16, condense
// 32, extend 64), the size in pixels and the colour.
struct XTextStyle {
    SInt16 font = 0;
    SInt16 face = 0;
    SInt16 size = 12;
    RGBColor color = {0, 0, 0};
    bool operator==(const XTextStyle& o) const {
        return font == o.font && face == o.face && size == o.size && color.red == o.color.red &&
               color.green == o.color.green && color.blue == o.color.blue;
    }
};

// A run of a style from start up to the next run's start (or the range's
// end). lineHeight and ascent are those of the style's font (ascent +
// descent + leading, and ascent); they are filled by the engine when it
// hands runs out and ignored when runs come in.
struct XTextStyleRun {
    SInt32 start = 0;
    SInt16 lineHeight = 0;
    SInt16 ascent = 0;
    XTextStyle style;
};

// The measures of one style's font.
struct XTextFontMeasures {
    SInt16 ascent = 0;
    SInt16 descent = 0;
    SInt16 leading = 0;
    // The advance in pixels of each Mac Roman byte.
    SInt16 widths[256] = {};
};

// Measures fonts for the engine. Implementations cache: Measure is called
// for every run of every line laid out.
class XTextMetrics {
public:
    virtual ~XTextMetrics() = default;
    // The measures of (font, size, face); the colour plays no part. The
    // result stays valid as long as the metrics object.
    virtual const XTextFontMeasures* Measure(SInt16 font, SInt16 size, SInt16 face) = 0;
};

class XTextEngine {
public:
    static constexpr SInt32 kMaxLength = 32767;

    // Mode bits of SetStyle and GetContinuousStyle.
    enum : SInt16 {
        kModeFont = 1,
        kModeFace = 2,
        kModeSize = 4,
        kModeColor = 8,
        kModeAll = 15,
        // With kModeFace: each face bit given is removed when the whole
        // selection has it, else added; face 0 still sets plain.
        kModeToggleFace = 32
    };

    // Justification.
    enum : SInt16 { kJustLeft = 0, kJustCentre = 1, kJustRight = -1 };

    // Keys of Key().
    enum : UInt8 {
        kKeyBackspace = 8,
        kKeyTab = 9,
        kKeyReturn = 13,
        kKeyLeft = 28,
        kKeyRight = 29,
        kKeyUp = 30,
        kKeyDown = 31,
        kKeyForwardDelete = 127
    };

    // An empty text with the given style, inactive, the selection 0, 0. A
    // single-style engine has one style for the whole text; a multi-style
    // one keeps style runs.
    XTextEngine(XTextMetrics* metrics, const LongRect* dest, const LongRect* view, const XTextStyle* style,
                Boolean multiStyle);
    ~XTextEngine();
    XTextEngine(const XTextEngine&) = delete;
    XTextEngine& operator=(const XTextEngine&) = delete;

    Boolean IsMultiStyle() const { return itsMultiStyle; }

    // ---- Text
    // The text handle itself (not a copy), sized to the text's length. A
    // caller may read it; after changing bytes in place (same length) it
    // calls Recalculate. Nobody else resizes or disposes it.
    Handle GetTextHandle() const { return itsText; }
    SInt32 GetLength() const;
    // Replaces the whole text (in one style: the style at offset 0, or the
    // engine's style when single-style); the selection becomes the caret at
    // the end.
    void SetText(const void* text, SInt32 length);
    // Inserts before the selection's start; the selection keeps its
    // characters (so a caret ends after the inserted text). The inserted
    // text takes the style at the selection (see GetInsertionStyle).
    void Insert(const void* text, SInt32 length);
    // The same, each character taking its style from runs (offsets from the
    // inserted text's start, in order, the first at 0; empty means as
    // Insert). A single-style engine ignores the runs.
    void InsertWithRuns(const void* text, SInt32 length, const std::vector<XTextStyleRun>& runs);
    // Removes the selection (nothing happens for a caret).
    void Delete();
    // Lays the whole text out again (line starts, heights).
    void Recalculate();

    // ---- Selection
    void GetSelection(SInt32* start, SInt32* end) const {
        *start = itsSelStart;
        *end = itsSelEnd;
    }
    // Both pinned to 0...length and ordered.
    void SetSelection(SInt32 start, SInt32 end);

    // ---- Keys and editing
    // A character above 31 (but 127), tab or CR replaces the selection;
    // backspace removes the selection or the character before the caret;
    // forward delete the selection or the character after it; the arrows
    // move the caret (left and right from a selection to its start or end,
    // up and down to the nearest offset on the line above or below (from
    // the first or last line: to the text's start or end), keeping
    // the horizontal position of a run of up and down moves). Other control
    // characters do nothing. Throws -50 when the text would pass kMaxLength.
    void Key(UInt8 ch);

    // The private scrap, shared by every engine of the process: text and its
    // style runs (offsets from the scrap text's start).
    void Cut();
    void Copy();
    // Replaces the selection with the scrap, with its runs in multi-style
    // text; the caret ends after it.
    void Paste();
    static void SetScrap(const void* text, SInt32 length, const std::vector<XTextStyleRun>* runs);
    static const std::vector<UInt8>& GetScrapText();
    // Empty when the scrap came without runs.
    static const std::vector<XTextStyleRun>& GetScrapRuns();
    static void ClearScrap();

    // ---- Mouse
    // A click at a point: without extend the selection becomes the caret at
    // the nearest offset, or the word there when doubleClick; with extend
    // it grows from its far end (the anchor) to the point. TrackClick, which
    // the caller's mouse loop calls with each new point, extends from the
    // anchor of the last Click, by whole words after a double click.
    void Click(const LongPt* pt, Boolean extend, Boolean doubleClick);
    void TrackClick(const LongPt* pt);
    // The word around offset: a run of word characters (letters and digits,
    // accented letters of Mac Roman included) holding the character at the
    // offset or, failing that, the one before it; else that one character.
    void FindWord(SInt32 offset, SInt32* start, SInt32* end) const;
    static Boolean IsWordChar(UInt8 ch);

    // ---- Activation and caret
    // Inactive engines draw neither caret nor selection.
    void Activate();
    void Deactivate();
    Boolean IsActive() const { return itsActive; }
    // A caret blink: turns the caret on or off. TRUE when the caller should
    // redraw the caret's rectangle (an active engine with an empty
    // selection). Changes of the selection turn the caret on.
    Boolean Idle();
    Boolean IsCaretOn() const { return itsCaretOn; }
    // The caret's rectangle: one pixel wide left of the point of the
    // selection's start, the height of its line.
    void GetCaretRect(LongRect* r) const;

    // ---- Layout geometry
    void GetDestRect(LongRect* r) const { *r = itsDest; }
    void GetViewRect(LongRect* r) const { *r = itsView; }
    // Sets both and lays the text out again when the wrap width changed.
    void SetRects(const LongRect* dest, const LongRect* view);
    // Moves the destination rectangle by dh, dv.
    void Scroll(SInt32 dh, SInt32 dv);
    SInt16 GetJustification() const { return itsJust; }
    void SetJustification(SInt16 just);

    // ---- Lines and metrics
    SInt32 GetLineCount() const { return SInt32(itsLines.size()); }
    // The start of line (0...count - 1); GetLineStart(count) is the length.
    SInt32 GetLineStart(SInt32 line) const;
    SInt16 GetLineHeight(SInt32 line) const;
    SInt16 GetLineAscent(SInt32 line) const;
    // The line holding offset, as the caret shows it: an offset at a line's
    // start belongs to that line; the text's length after a final CR gives
    // the line count (the line after it).
    SInt32 FindLine(SInt32 offset) const;
    // The height of lines startLine...endLine counted from 1 (so
    // GetHeight(0, n) is the first n lines and GetHeight(n, n) line n,
    // 1-based): startLine below 1 counts from 1, endLine past the count
    // stops at the last line; 0 when nothing remains.
    SInt32 GetHeight(SInt32 startLine, SInt32 endLine) const;
    void GetPoint(SInt32 offset, LongPt* pt) const;
    SInt32 GetOffset(const LongPt* pt) const;

    // ---- Styles
    // Single-style: the style of the whole text. Multi-style: the style at
    // offset 0 (used for empty text).
    void GetBaseStyle(XTextStyle* style) const;
    // The measures of the base style's font.
    const XTextFontMeasures* GetBaseMeasures() const;
    // Single-style only: the line height and ascent of every line (the
    // pane's spacing). Reset to the font's own by every change of font or
    // size.
    void SetLineHeight(SInt16 lineHeight, SInt16 ascent);
    // The widest character and the line height of the base style's font.
    SInt16 GetWidestChar() const;
    SInt16 GetFontLineHeight() const;

    // Sets the parts of style chosen by mode on the selection (on the whole
    // text when single-style). In multi-style text with a caret the style
    // waits for the next inserted text at that caret.
    void SetStyle(SInt16 mode, const XTextStyle* style);
    // The style of the character at offset (of the last character at the
    // end; the base style for empty text). lineHeight and ascent may be
    // NULL.
    void GetStyleAt(SInt32 offset, XTextStyle* style, SInt16* lineHeight = nullptr,
                    SInt16* ascent = nullptr) const;
    // The style new text at the selection takes: a style waiting at the
    // caret, else the style of the character before the selection's start,
    // else of the one at it.
    void GetInsertionStyle(XTextStyle* style) const;
    // *mode in: the parts to ask about; out: those the same over the whole
    // selection (for a caret, of the insertion style). style receives the
    // selection's first style. TRUE when every part asked about is
    // continuous.
    Boolean GetContinuousStyle(SInt16* mode, XTextStyle* style) const;
    // The style runs of start...end, offsets from start, the first at 0;
    // an empty range gives one run (the style at start).
    std::vector<XTextStyleRun> GetStyleRuns(SInt32 start, SInt32 end) const;
    // Applies runs (offsets from start) to start...end; runs past end are
    // ignored. Single-style: the first run's style becomes the whole text's.
    void SetStyleRuns(SInt32 start, SInt32 end, const std::vector<XTextStyleRun>& runs);

    // ---- Drawing
    // A colour the engine erases the area it draws with before drawing
    // (the pane's white or theme background), or NULL: the engine erases
    // nothing and the caller erases before Draw.
    void SetBackground(const RGBColor* color);
    // Draws the lines of the view rectangle that meet area (in drawing
    // coordinates): the highlight of the selection when active, each run in
    // its font, face, size and colour, and the caret when on. The surface's
    // font, colours and clip are restored afterwards.
    void Draw(XGraphics* g, const LongRect* area);
    // The area whose drawing changed since the last call (empty rectangle
    // when none); the caller refreshes it. Edits, styles, selection and
    // caret changes add to it.
    void TakeChangedArea(LongRect* r);

private:
    struct Line {
        SInt32 start;
        SInt32 top;  // from the destination's top
        SInt16 height;
        SInt16 ascent;
    };
    struct Run {
        SInt32 start;
        XTextStyle style;
    };

    const UInt8* Bytes() const;
    void ReplaceRange(SInt32 start, SInt32 end, const void* text, SInt32 length,
                      const std::vector<XTextStyleRun>* runs);
    void Relayout(SInt32 changeStart, SInt32 oldChangeEnd, SInt32 newChangeEnd);
    SInt32 BreakLine(SInt32 start, SInt32 width) const;
    void MeasureLine(Line* line, SInt32 end) const;
    SInt32 LineEnd(SInt32 line) const;
    SInt32 LineWidth(SInt32 line, SInt32 upTo) const;
    SInt32 LineLeft(SInt32 line) const;
    SInt32 RunIndexAt(SInt32 offset) const;
    void NormaliseRuns();
    void InvalidateLines(SInt32 first, SInt32 last);
    void InvalidateSelection();
    void SetSelectionInternal(SInt32 start, SInt32 end);
    SInt32 WrapWidth() const;

    XTextMetrics* itsMetrics;
    Handle itsText = nullptr;
    Boolean itsMultiStyle;
    std::vector<Run> itsRuns;
    std::vector<Line> itsLines;
    LongRect itsDest;
    LongRect itsView;
    SInt16 itsJust = kJustLeft;
    SInt32 itsSelStart = 0;
    SInt32 itsSelEnd = 0;
    SInt32 itsAnchorStart = 0;
    SInt32 itsAnchorEnd = 0;
    Boolean itsWordTracking = FALSE;
    SInt32 itsUpDownH = -1;
    Boolean itsActive = FALSE;
    Boolean itsCaretOn = FALSE;
    Boolean itsHasPendingStyle = FALSE;
    XTextStyle itsPendingStyle;
    SInt16 itsFixedHeight = 0;
    SInt16 itsFixedAscent = 0;
    Boolean itsHasBackground = FALSE;
    RGBColor itsBackground = {0xFFFF, 0xFFFF, 0xFFFF};
    LongRect itsChanged = {0, 0, 0, 0};
};
