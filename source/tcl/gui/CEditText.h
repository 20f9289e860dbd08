// The text pane over the system's text engine (XTextEngine): the text
// itself (Mac Roman, at most 32000 bytes), its selection, line metrics,
// font, alignment and line spacing, the exchange of the engine's private
// scrap with the system clipboard around Cut, Copy and Paste, the caret's
// blinking, printing, and drawing on white or on a theme background.
//
// The engine lays the text out in the pane's drawing coordinates: its view
// rectangle is the pane's interior, its destination rectangle starts at the
// interior's top-left less the scroll position and is the line width wide
// (the interior's width when the line width is 0 or less). The pane uses
// long coordinates, so a text taller than 16-bit coordinates reach still
// draws; frame points (GetCharOffset, GetCharPoint) are converted at the
// engine's edge. A point of an offset is the left edge of its character on
// its line's baseline.
//
// The engine measures through the metrics the pane is given
// (SetTextMetrics; Qt's measures of the port's fonts when none is set),
// which must outlive every pane made while they are in force.
//
// Limits and errors: a change past 32000 bytes throws -50 before anything
// changes (CheckInsertion), so does a Paste whose text would not fit; a
// failed trial allocation, a failed copy or no engine -108. Assertions
// (code 1, source/tcl/CEditText): "lineNum >= 0", "macTE", "numLines >= 0",
// "offset <= SHRT_MAX".
#pragma once

#include "CAbstractText.h"

class XTextEngine;
class XTextMetrics;
class CPrinter;

class CEditText : public CAbstractText {
public:
    enum : SInt32 { kMaxTextLength = 32000 };

    // Whole lines on; then IEditTextX.
    void IEditText(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt32 hEncl, SInt32 vEncl,
                   SizingOption hSizing, SizingOption vSizing, SInt16 lineWidth);
    // White background, no brush, the engine made, single spacing, flush
    // left, 12-pixel text.
    virtual void IEditTextX();
    // The text pane's template, then IEditTextX.
    void IViewTemp(CView* enclosure, CBureaucrat* supervisor, const RViewTemplate& viewData) override;
    void Dispose() override;

    // The measures new panes' engines use; NULL: the port's fonts through
    // Qt. Returns the previous.
    static XTextMetrics* SetTextMetrics(XTextMetrics* metrics);
    static XTextMetrics* GetTextMetrics();

    // --- Backgrounds. A brush of 0 is none; cThemeBkgd is the one of every
    // pane without its own (the pane-drawn menus set it while they draw).
    void SetWhiteBackground(Boolean on) { whiteBackground = on; }
    void SetThemeBackground(SInt16 brush) { themeBrush = brush; }
    static void SetAllThemeBackground(SInt16 brush) { cThemeBkgd = brush; }
    static SInt16 GetAllThemeBackground() { return cThemeBkgd; }
    // The colour a theme brush paints.
    static RGBColor ThemeBrushColor(SInt16 brush);

    XTextEngine* GetMacTE() const { return macTE; }

    // --- Text
    void SetTextPtr(const void* text, SInt32 length) override;
    Handle GetTextHandle() override;
    Handle CopyTextRange(SInt32 start, SInt32 end) override;
    void InsertTextPtr(const void* text, SInt32 length, Boolean redraw) override;
    SInt32 GetLength() override;
    // The first 255 bytes at most.
    virtual void GetTextString(unsigned char* text);

    // --- Fonts and styles
    void SetFontNumber(SInt16 font) override;
    void SetFontStyle(SInt16 face) override;
    void SetFontSize(SInt16 size) override;
    void SetTextMode(SInt16 mode) override;
    void SetAlignCmd(SInt32 cmd) override;
    SInt32 GetAlignCmd() override { return alignCmd; }
    virtual void SetAlignment(SInt16 just);
    void SetSpacingCmd(SInt32 cmd) override;
    SInt32 GetSpacingCmd() override { return spacingCmd; }
    void GetCharStyle(SInt32 offset, XTextStyle* style) override;
    Boolean GetTextStyle(SInt16* mode, XTextStyle* style) override;
    // The engine's base style with its font's ascent, descent and leading.
    virtual void GetTEFontInfo(SInt16* ascent, SInt16* descent, SInt16* leading);
    SInt16 GetTextMode() const { return textMode; }

    // --- Metrics
    SInt32 GetHeight(SInt32 startLine, SInt32 endLine) override;
    SInt32 GetCharOffset(const LongPt* point) override;
    void GetCharPoint(SInt32 offset, LongPt* point) override;
    void GetCharBefore(SInt32* offset, unsigned char* chars) override;
    void GetCharAfter(SInt32* offset, unsigned char* chars) override;
    SInt32 FindLine(SInt32 offset) override;
    SInt32 GetNumLines() override;
    virtual SInt32 GetLineStart(SInt32 line);
    void SetWholeLines(Boolean on) override;

    // --- Selection
    void SetSelection(SInt32 start, SInt32 end, Boolean redraw) override;
    void GetSelection(SInt32* start, SInt32* end) override;
    void HideSelection(Boolean hide, Boolean redraw) override;

    // --- Editing
    // -50 past 32000 bytes; -108 when the growth cannot be had.
    virtual void CheckInsertion(SInt32 count, Boolean useSelection);
    void PerformEditCommand(SInt32 cmd) override;
    void TypeChar(char ch, SInt16 modifiers) override;

    // --- Layout
    virtual void CalcTERects();
    virtual void AdjustBounds();

    // --- The chain of command and the view
    void Dawdle(SInt32* maxSleep) override;
    void AdjustCursor(Point point, RgnHandle mouseRgn) override;
    void Activate() override;
    void Deactivate() override;
    void DoClick(Point point, SInt16 modifiers, UInt32 when) override;
    void Draw(Rect* area) override;
    void Scroll(SInt32 dh, SInt32 dv, Boolean redraw) override;
    void GetSteps(SInt16* h, SInt16* v) override;
    void ResizeFrame(const Rect* delta) override;
    void AboutToPrint(SInt16* first, SInt16* last) override;
    void PrintPage(SInt16 page, SInt16 pageWidth, SInt16 pageHeight, CPrinter* printer) override;
    void DonePrinting() override;
    void Paginate(CPrinter* printer, SInt16 pageWidth, SInt16 pageHeight) override;

    // The pane whose click is being tracked, during the click only.
    static CEditText* cMyEditText;

protected:
    ~CEditText() override = default;

    // The engine over the interior; -108 when it cannot be made.
    virtual void MakeMacTE();
    // A single- or multi-style engine over the interior, in 12-pixel text.
    void MakeEngine(Boolean multiStyle);
    // Refreshes what the engine's last change touched.
    void RefreshChanged();
    // Drawing coordinates of a frame point and back.
    void FrameToDrawing(const LongPt* frame, LongPt* drawing);
    void DrawingToFrame(const LongPt* drawing, LongPt* frame);
    void FrameToDrawingR(const LongRect* frame, LongRect* drawing);
    // The background in force: the pane's brush, else cThemeBkgd, else
    // white (or none without the white-background flag).
    Boolean BackgroundColor(RGBColor* color);

    XTextEngine* macTE = nullptr;
    SInt32 spacingCmd = cmdSingleSpace;
    SInt32 alignCmd = cmdAlignLeft;
    Boolean whiteBackground = TRUE;
    SInt16 themeBrush = 0;
    SInt16 textMode = 1;
    // The page's size while a page prints (0 otherwise).
    SInt16 printWidth = 0;
    SInt16 printHeight = 0;
    // When the caret last blinked (ticks).
    UInt32 lastBlink = 0;

    static SInt16 cThemeBkgd;
    static XTextMetrics* cTextMetrics;
};
