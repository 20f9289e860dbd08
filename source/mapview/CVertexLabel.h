// The text of one vertex: one or more lines (separated by carriage
// returns, 0x0D, not terminated) in one font, size and style, at one of
// nine positions around the vertex or centred inside it. A vertex whose
// shape is an icon or a wire installs its label as its pane border, so the
// pane draws it around the frame; a rectangle, oval, cloud or text vertex
// draws it inside itself with the position forced to centre (4).
//
// Positions: row = code / 3 (above, middle, below), column = code % 3
// (left, centre, right); names "topleft" .. "bottomright" in code order.
// The label sits 2 pixels beside the frame horizontally and touches it
// vertically; lines lean toward the vertex (flush right in the left
// column, flush left in the right one, centred in the middle).
//
// Sizes come from the drawing surface's font (gXGraphics, or a scratch
// surface when there is none): the widest line, and line height x lines
// - leading. Values from files and clients never reach an assertion: a
// position outside 0..8 becomes 5 (right), a point size is kept within
// 1..127, an unknown position name is 5, an unknown style name 0.
//
// The vertex owns the label (as its border or parked); the label never
// outlives it.
#pragma once

#include <string>

#include "CPane.h"

class CColorDefinitions;
class CStream;
class CVertexPane;

class CVertexLabel : public CPaneBorder {
public:
    enum : SInt16 { kPositionCenter = 4, kPositionRight = 5, kPositionCount = 9 };

    void IVertexLabel(CVertexPane* vertex);
    void Dispose() override;

    // NULL or no bytes: no text.
    void SetLabelHandle(const char* text, SInt32 length);
    const std::string& GetText() const { return itsLabel; }
    SInt32 GetLength() const { return SInt32(itsLabel.size()); }

    // The text measured again, on the surface in use (gXGraphics).
    void Measure() { CalcLabelSize(); }
    void GetTextParams(SInt16* font, SInt16* size, SInt16* style) const;
    void SetTextParams(SInt16 font, SInt16 size, SInt16 style);
    void GetSize(SInt16* width, SInt16* height) const;
    SInt16 GetNumLines() const { return itsNumLines; }
    SInt16 GetAscent() const { return itsAscent; }
    SInt16 GetLineHeight() const { return itsLineHeight; }

    SInt16 GetPosition() const { return itsPosition; }
    void SetPosition(SInt16 position);
    Boolean IsVisible() const { return itsVisible; }
    void SetVisible(Boolean on) { itsVisible = on; }
    Boolean IsDimmed() const { return itsDimmed; }
    void SetDimmed(Boolean on) { itsDimmed = on; }

    // s: length-prefixed; compared ignoring case.
    Boolean ContainsSubstring(const unsigned char* s) const;
    // One line's height in that font: font height less leading.
    static SInt16 CalcLabelHeight(SInt16 font, SInt16 size, SInt16 style);
    // -1 flush right (left column), 0 flush left (right column), 1 centred.
    SInt16 GetJustification() const;
    CColorDefinitions* GetColorDefinitions() const;

    static const char* GetPositionStr(SInt16 position);
    // The label element of the map XML; the text escaped for XML, then in
    // the styled-text transfer form (CR as LF, bytes above 0x7F as Latin-1
    // or "\\x" and four hex digits).
    void SaveXML(CStream* stream) const;
    static SInt16 GetPositionNum(const char* name);
    static const char* GetStyleStr(SInt16 style);
    static SInt16 GetStyleNum(const char* name);
    // The next carriage return at or after from, length when none, -1
    // when from is at or past the length.
    static SInt32 NextCarriageReturn(const char* text, SInt32 from, SInt32 length);

    // r: the vertex's frame on entry, the label's rectangle on return.
    void CalcBorderRect(Rect* r) override;
    // In colour code 19 ("labels") of the graph's colour definitions.
    void DrawBorder(const Rect* r) override;
    // The text with its top-left at (h, v); the surface keeps the label's
    // font afterwards.
    void DrawLabel(SInt16 h, SInt16 v);

protected:
    ~CVertexLabel() override = default;

private:
    void CalcLabelSize();
    void DrawTextBox(const Rect* box, SInt16 justification);

    CVertexPane* itsVertex = nullptr;
    std::string itsLabel;
    SInt16 itsSize = 9;
    SInt16 itsFont = 3;
    SInt16 itsStyle = 0;
    SInt16 itsWidth = 0;
    SInt16 itsHeight = 0;
    UInt8 itsAscent = 0;
    UInt8 itsLineHeight = 0;
    SInt16 itsPosition = kPositionRight;
    SInt16 itsNumLines = 0;
    Boolean itsVisible = TRUE;
    Boolean itsDimmed = FALSE;
};
