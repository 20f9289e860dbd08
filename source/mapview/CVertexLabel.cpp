/*
 * Keeps a vertex's text together with its measured size, and places, draws and saves it. Every
 * change of text or font ends in CalcLabelSize, which stores the widest line, the line count and
 * the font metrics; placement and drawing then rely on those stored values. DrawBorder turns the
 * vertex frame into the label rectangle with CalcBorderRect and hands its corner to DrawLabel,
 * which draws one line itself and passes several to DrawTextBox. Measuring and multi-line drawing
 * split the text with the same NextCarriageReturn loop, so they agree on what a line is.
 */
#include "CVertexLabel.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "CColorDefinitions.h"
#include "CGraphPane.h"
#include "CHandleStream.h"
#include "CVertexPane.h"
#include "RTQMLWriter.h"
#include "RXMLWriter.h"
#include "SKForgetObject.h"
#include "SKMeasuringFont.h"
#include "UString.h"
#include "XGraphics.h"
#include "XPlatform.h"

#undef XSOURCE_FILE
#define XSOURCE_FILE "source/gui/CVertexLabel"

namespace {

// Indexed by position code, row times 3 plus column: "right" is row 1, column 2, so code 5.
// GetPositionNum returns the index it finds, so reordering the names changes what saved names
// mean.
const char* const kPositionNames[CVertexLabel::kPositionCount] = {
    "topleft", "top", "topright", "left", "center", "right", "bottomleft", "bottom", "bottomright"};
const char* const kStyleNames[] = {"plain", "bold", "italic", "bolditalic"};

constexpr UInt8 kCR = 0x0D;
// A line's width is measured in 16 bits: 6 pixels a byte stays below that.
constexpr SInt32 kMaxMeasuredLine = 5000;

// Pins a metric to the 8-bit range instead of letting it wrap: 300 becomes 255, where a plain cast
// would give 44.
UInt8 ToByte(SInt32 v) { return UInt8(std::clamp<SInt32>(v, 0, 255)); }

}  // namespace

// ---------------------------------------------------------------------------
// Construction

void CVertexLabel::IVertexLabel(CVertexPane* vertex) {
    XAssertText(vertex, "v");
    IPaneBorder(0);
    itsVertex = vertex;
    itsLabel.clear();
    itsSize = 9;
    itsFont = 3;
    itsStyle = 0;
    itsPosition = kPositionRight;
    itsNumLines = 0;
    itsVisible = TRUE;
    itsDimmed = FALSE;
    // Must come last, since it measures with the font, size, style and text set above.
    CalcLabelSize();
}

void CVertexLabel::Dispose() {
    itsLabel.clear();
    CPaneBorder::Dispose();
}

// ---------------------------------------------------------------------------
// Text and parameters

void CVertexLabel::SetLabelHandle(const char* text, SInt32 length) {
    if (!text || length <= 0)
        itsLabel.clear();
    else
        itsLabel.assign(text, size_t(length));
    CalcLabelSize();
}

void CVertexLabel::GetTextParams(SInt16* font, SInt16* size, SInt16* style) const {
    *font = itsFont;
    *size = itsSize;
    *style = itsStyle;
}

void CVertexLabel::SetTextParams(SInt16 font, SInt16 size, SInt16 style) {
    itsFont = font;
    // The metrics derived from the size are 8-bit fields: keep it where
    // they cannot wrap.
    itsSize = std::clamp<SInt16>(size, 1, 127);
    // Stored unchecked, unlike the size; GetStyleStr answers an empty string outside 0 to 3, and
    // SaveXML masks the value before using it as an index.
    itsStyle = style;
    CalcLabelSize();
}

void CVertexLabel::GetSize(SInt16* width, SInt16* height) const {
    XAssert(itsNumLines >= 0);
    *width = itsWidth;
    *height = itsHeight;
}

void CVertexLabel::SetPosition(SInt16 position) {
    // Nothing is measured again here, because the label's size does not depend on where it sits.
    itsPosition = (position >= 0 && position < kPositionCount) ? position : SInt16(kPositionRight);
}

Boolean CVertexLabel::ContainsSubstring(const unsigned char* s) const {
    // An empty label matches nothing, whatever s holds.
    if (itsLabel.empty()) return FALSE;
    return UString::FindSubstringCaseInsens(itsLabel.data(), GetLength(), s, 0) >= 0;
}

SInt16 CVertexLabel::CalcLabelHeight(SInt16 font, SInt16 size, SInt16 style) {
    SKMeasuringFont measure(font, size, style);
    return SInt16(measure->GetFontHeight() - measure->GetFontLeading());
}

SInt16 CVertexLabel::GetJustification() const {
    switch (itsPosition % 3) {
        case 0: return -1;
        case 2: return 0;
        default: return 1;
    }
}

CColorDefinitions* CVertexLabel::GetColorDefinitions() const {
    CGraphPane* graph = itsVertex->GetGraph();
    XAssertText(graph, "itsGraph");
    return graph->GetColorDefinitions();
}

// Returning length when no carriage return is left lets callers handle the unterminated last line;
// their next start, length + 1, then gives -1 and ends the loop. For "ab", CR, "c" (length 4) the
// results are 2, 4, -1. A carriage return at the very end adds no empty line after it.
SInt32 CVertexLabel::NextCarriageReturn(const char* text, SInt32 from, SInt32 length) {
    if (from >= length) return -1;
    const void* cr = memchr(text + from, kCR, size_t(length - from));
    return cr ? SInt32(static_cast<const char*>(cr) - text) : length;
}

void CVertexLabel::CalcLabelSize() {
    SKMeasuringFont measure(itsFont, itsSize, itsStyle);
    SInt32 width = 0, lines = 0;
    const char* text = itsLabel.data();
    SInt32 length = GetLength();
    for (SInt32 from = 0, end; (end = NextCarriageReturn(text, from, length)) >= 0; from = end + 1) {
        // The minimum is taken in 32 bits before narrowing, so a very long line is measured by its
        // first 5000 bytes rather than by a wrapped count.
        SInt16 count = SInt16(std::min(end - from, kMaxMeasuredLine));
        if (count > 0)
            width = std::max<SInt32>(
                width, measure->GetTextWidth(reinterpret_cast<const unsigned char*>(text + from), 0, count));
        // Empty lines count too: "a", CR, CR, "b" makes three lines.
        ++lines;
    }
    itsWidth = SInt16(width);
    itsNumLines = SInt16(std::min<SInt32>(lines, 32767));
    itsLineHeight = ToByte(measure->GetFontHeight());
    itsAscent = ToByte(measure->GetFontAscent());
    // The leading below the last line is not part of the label: three lines of height 12 with
    // leading 2 give 36 - 2 = 34.
    itsHeight = SInt16(std::clamp<SInt32>(SInt32(itsLineHeight) * itsNumLines - measure->GetFontLeading(), -32768,
                                          32767));
}

// ---------------------------------------------------------------------------
// Names

const char* CVertexLabel::GetPositionStr(SInt16 position) {
    if (position < 0 || position >= kPositionCount) return "right";
    return kPositionNames[position];
}

SInt16 CVertexLabel::GetPositionNum(const char* name) {
    XAssertText(name, "cstr");
    for (SInt16 i = 0; i < kPositionCount; ++i)
        if (UString::CompareCaseInsensC(name, kPositionNames[i]) == 0) return i;
    return kPositionRight;
}

const char* CVertexLabel::GetStyleStr(SInt16 style) {
    if (style < 0 || style > 3) return "";
    return kStyleNames[style];
}

SInt16 CVertexLabel::GetStyleNum(const char* name) {
    if (!name) return 0;
    for (SInt16 i = 0; i < 4; ++i)
        if (UString::CompareCaseInsensC(name, kStyleNames[i]) == 0) return i;
    return 0;
}

// ---------------------------------------------------------------------------
// Placement and drawing

void CVertexLabel::CalcBorderRect(Rect* r) {
    SInt32 w = itsWidth, h = itsHeight;
    SInt32 left, top;
    // With a frame from 100 to 140 and a label 30 wide, the left edge becomes 68, 105 or 142 for
    // the left, middle and right columns.
    switch (itsPosition % 3) {
        case 0: left = SInt32(r->left) - 2 - w; break;
        case 1: left = (SInt32(r->left) + r->right - w) / 2; break;
        default: left = SInt32(r->right) + 2; break;
    }
    // With a frame from 50 to 70 and a label 12 high, the top becomes 38, 54 or 70 for the three
    // rows.
    switch (itsPosition / 3) {
        case 0: top = SInt32(r->top) - h; break;
        case 1: top = (SInt32(r->top) + r->bottom - h) / 2; break;
        default: top = r->bottom; break;
    }
    // The frame is overwritten only now, because both switches above still read its edges.
    r->left = SInt16(left);
    r->top = SInt16(top);
    r->right = SInt16(left + w);
    r->bottom = SInt16(top + h);
}

void CVertexLabel::DrawBorder(const Rect* frame) {
    if (!gXGraphics) return;
    // CalcBorderRect works in place, so it gets a copy and the caller's frame stays as it was.
    Rect r = *frame;
    CalcBorderRect(&r);
    RGBColor saved;
    gXGraphics->GetForeColor(&saved);
    // Either flag is enough to dim the text: the label's own or its vertex's.
    GetColorDefinitions()->SpecifyForeColor(CColorDefinitions::kLabels, itsDimmed || itsVertex->IsDimmed());
    DrawLabel(r.left, r.top);
    gXGraphics->RGBForeColor(&saved);
}

void CVertexLabel::DrawLabel(SInt16 h, SInt16 v) {
    if (itsLabel.empty() || !gXGraphics) return;
    gXGraphics->FontFamily(itsFont);
    gXGraphics->FontSize(itsSize);
    gXGraphics->FontStyle(itsStyle);
    if (itsNumLines > 1) {
        // Rect fields run top, left, bottom, right.
        Rect box = {v, h, SInt16(v + itsHeight), SInt16(h + itsWidth + 1)};
        DrawTextBox(&box, GetJustification());
    } else {
        // Text is drawn from its baseline, so the ascent is added to the top edge.
        gXGraphics->MoveTo(h, SInt16(v + itsAscent));
        gXGraphics->DrawText(itsLabel.data(), 0, SInt16(std::min<SInt32>(GetLength(), kMaxMeasuredLine)));
    }
    gXGraphics->PenNormal();
}

void CVertexLabel::DrawTextBox(const Rect* box, SInt16 justification) {
    const char* text = itsLabel.data();
    SInt32 length = GetLength();
    SInt32 baseline = SInt32(box->top) + itsAscent;
    for (SInt32 from = 0, end; (end = NextCarriageReturn(text, from, length)) >= 0; from = end + 1) {
        SInt16 count = SInt16(std::min(end - from, kMaxMeasuredLine));
        SInt32 lw = count > 0 ? gXGraphics->GetTextWidth(reinterpret_cast<const unsigned char*>(text + from), 0, count)
                              : 0;
        SInt32 x;
        if (justification == -1)
            x = box->right - lw;
        else if (justification == 1)
            x = (SInt32(box->left) + box->right) / 2 - lw / 2;
        else
            x = box->left;
        gXGraphics->MoveTo(SInt16(x), SInt16(baseline));
        if (count > 0) gXGraphics->DrawText(text + from, 0, count);
        // Advances for empty lines as well, keeping later lines at the height CalcLabelSize
        // allowed for.
        baseline += itsLineHeight;
    }
}

// ---------------------------------------------------------------------------
// Map XML

void CVertexLabel::SaveXML(CStream* stream) const {
    XAssert(stream);
    SInt16 font = 0, size = 0, style = 0;
    GetTextParams(&font, &size, &style);
    Str255 fontName;
    // Leaves an empty name to write when there is no drawing surface to ask.
    fontName[0] = 0;
    if (gXGraphics) gXGraphics->GetFontName(font, fontName);
    CGraphPane::EncodeXMLAttribute(fontName);
    static const char* const kStyles[] = {"plain", "bold", "italic", "bolditalic"};
    // The mask keeps the index inside the four names: style 5 is written as "bold". Visibility is
    // written only when the label is hidden, so a missing attribute stands for visible.
    stream->Printf("<label pos='%s' font='%#s' size='%d' style='%s'%s>", GetPositionStr(itsPosition), fontName, size,
                   kStyles[style & 3], itsVisible ? "" : " visible='false'");
    if (!itsLabel.empty()) {
        // Escaped into a scratch buffer that grows as needed, then through
        // the styled-text writer, which rewrites the scratch bytes in place.
        std::string text = itsLabel;
        // Works on the copy, so the label itself keeps its control bytes.
        text.erase(std::remove_if(text.begin(), text.end(),
                                  [](char c) { return CGraphPane::IsXMLControlByte(static_cast<unsigned char>(c)); }),
                   text.end());
        SKForgetObject scratch(New<CHandleStream>(&CHandleStream::IHandleStream, Handle(nullptr), SInt32(2048)));
        scratch->Open(WriteStream);
        RXMLWriter(scratch.Get()).WritePCData(text.data(), SInt32(text.size()));
        Handle escaped = static_cast<CHandleStream*>(scratch.Get())->GetStreamHandle();
        RTQMLWriter(stream).ModifyWrite(escaped);
    }
    // Written for an empty label too, so its position and font are still saved.
    stream->Printf("</label>");
}
