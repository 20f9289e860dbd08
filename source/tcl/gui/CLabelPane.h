// A one-line text label that sizes itself to its text and can act as a
// link: a click inverts it while the mouse stays inside and, released
// inside, sends its command (when not 0) to the supervisor.
//
// Every setter (label, number, font, face, size) sizes the pane again:
// its width becomes the label's string width and its height the font's
// ascent plus descent, in the label's font. The label is drawn at x 0 with
// its baseline at y = the text size.
//
// A label holds at most 254 bytes: a longer one (a device name from a map
// file or a remote client can be one) is cut there rather than refused.
// Assertions: "s != NULL" (SetLabel, GetLabel) and
// "itsEnclosure == p->GetEnclosure()" (MoveRightOfPane), source/tcl/gui/CLabelPane.
#pragma once

#include "CPane.h"

class CLabelPane : public CPane {
public:
    enum : SInt32 { kMaxLabelLength = 254 };
    enum : SInt32 { kLabelTemplateLength = 28 };

    // A 1 x 1 pane at the place, sticky both ways, taking clicks: an
    // empty label in font 1, plain, size 12, without a command.
    void ILabelPane(CView* enclosure, CBureaucrat* supervisor, SInt32 hEncl, SInt32 vEncl);
    // After the pane's part: font (16-bit at 22), face (byte at 25), size
    // (16-bit at 26), label (length-prefixed at 28).
    void IViewTemp(CView* enclosure, CBureaucrat* supervisor, const RViewTemplate& viewData) override;

    virtual void SetLabel(const unsigned char* s, Boolean redraw);
    void GetLabel(unsigned char* s) const;
    const unsigned char* GetLabelText() const { return theLabel; }
    // The number in decimal.
    virtual void SetIntegerLabel(SInt32 n, Boolean redraw);
    virtual void SetTextFont(SInt16 font, Boolean redraw);
    virtual void SetTextFace(SInt16 face, Boolean redraw);
    virtual void SetTextSize(SInt16 size, Boolean redraw);
    SInt16 GetTextFont() const { return itsFont; }
    SInt16 GetTextFace() const { return itsFace; }
    SInt16 GetTextSize() const { return itsSize; }
    void SetCommand(SInt32 command) { itsCommand = command; }
    SInt32 GetCommand() const { return itsCommand; }
    Boolean IsHilited() const { return hilited; }

    // The label's font, face and size follow the pane's preparation.
    void Prepare() override;
    void Draw(Rect* area) override;
    void DoClick(Point where, SInt16 modifiers, UInt32 when) override;
    // Sends the command when it is not 0.
    virtual void DoGoodClick();
    // The same tracking as a click; TRUE when released inside, without
    // sending anything.
    Boolean TrackMouseClick();
    // Invert the pane, only when the state changes.
    virtual void Hilite();
    virtual void UnHilite();
    // Underlined, and plain again; both redraw.
    virtual void Select();
    virtual void UnSelect();
    // Moves the label (redrawing) so that its left edge lies gap pixels
    // right of the other pane's right edge; both share one enclosure.
    void MoveRightOfPane(CPane* p, SInt16 gap);
    // A border along the bottom only, in the colour halfway between
    // foreground and background.
    void DottedUnderline();

protected:
    ~CLabelPane() override = default;

    // Sizes the pane to the label in its font.
    void ResizeToLabel(Boolean redraw);
    // Follows the mouse until the button comes up, inverted while inside;
    // TRUE when it came up inside (left inverted).
    Boolean TrackHilite();

    Str255 theLabel = {0};
    SInt32 itsCommand = 0;
    SInt16 itsFont = 1;
    SInt16 itsFace = 0;
    SInt16 itsSize = 12;
    Boolean hilited = FALSE;
};
