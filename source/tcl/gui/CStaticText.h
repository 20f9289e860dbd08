// A label: a pane (not a text pane) that draws a block of text in one font,
// size and face, wrapped at its frame's width and justified right (40),
// centred (42) or left (anything else). It takes no clicks and no keys.
//
// The text is Mac Roman bytes (CR ends a line) in a handle the pane owns.
// Setting a text equal byte for byte to the one shown changes nothing;
// font, size, face and alignment are stored without redrawing (the next
// drawing shows them).
//
// Errors: no memory for the text: -108, thrown. Assertions
// (source/tcl/gui/CStaticText): "aLineWidth == -1", "len >= 0",
// "data != NULL", "dataH".
#pragma once

#include "CPane.h"

class CStaticText : public CPane {
public:
    enum : SInt32 { kAlignRight = 40, kAlignLeft = 41, kAlignCenter = 42 };

    // lineWidth must be -1 (the frame's width). Font 0, size 12, plain,
    // left, an empty text.
    virtual void IEditText(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt32 hEncl,
                           SInt32 vEncl, SizingOption hSizing, SizingOption vSizing, SInt16 aLineWidth);
    void Dispose() override;

    virtual void SetTextPtr(const void* data, SInt32 len);
    virtual void SetTextHandle(Handle dataH);
    virtual void SetTextString(const unsigned char* text);
    // The pane's own handle.
    virtual Handle GetTextHandle() const { return itsText; }
    virtual SInt32 GetLength() const;

    virtual void SetFontNumber(SInt16 font) { itsFont = font; }
    virtual void SetFontSize(SInt16 size) { itsSize = size; }
    virtual void SetFontStyle(SInt16 face) { itsFace = face; }
    virtual void SetAlignCmd(SInt32 cmd) { itsAlignCmd = cmd; }
    SInt16 GetFontNumber() const { return itsFont; }
    SInt16 GetFontSize() const { return itsSize; }
    SInt16 GetFontStyle() const { return itsFace; }
    SInt32 GetAlignCmd() const { return itsAlignCmd; }
    // A label is neither editable nor selectable: nothing to specify.
    virtual void Specify(Boolean, Boolean, Boolean) {}

    void Draw(Rect* area) override;

protected:
    ~CStaticText() override = default;

    Handle itsText = nullptr;
    SInt16 itsFont = 0;
    SInt16 itsSize = 12;
    SInt16 itsFace = 0;
    SInt32 itsAlignCmd = kAlignLeft;
};
