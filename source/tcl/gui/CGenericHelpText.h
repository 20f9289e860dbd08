// A read-only styled text for explanations in dialogs and status windows,
// whose text comes from a text resource (with an optional style resource)
// or from the program's light markup (UHelpMarkup), which also sets its
// anchors.
//
// Anchors are underlined runs of text that act as links. A click on one
// opens the URL its anchor names; or, for a key anchor while an anchor
// command is set, makes the key the last anchor and sends the command to
// the supervisor; otherwise the anchor's own words are looked up in string
// list 800 (UTQMLText::MapStringToURL) and the URL found, or the words
// themselves, are opened. URLs are opened with XLauncher's URL opener, so
// only the schemes it allows ever reach a program. With an anchor
// definition (CAnchorDef) an anchor can be dragged; anchors can also serve
// as the items of a menu drawn from the text (ChooseMenuAnchor and its
// kin).
//
// The text takes no typing (every key goes to the supervisor), is never
// selected as a whole, and hides its caret when the selection is empty.
//
// Errors: a missing text resource throws -192, memory -108. Assertions
// (code 1, source/tcl/CGenericHelpText): "anchorStart < anchorEnd",
// "itsAnchorDef", "aRgn", "textH", "(offset >= 0) && (offset < textLen)".
#pragma once

#include <vector>

#include "CStyleText.h"

class CAnchorDef;
class CAnchorList;

class CGenericHelpText : public CStyleText {
public:
    // A 1 x 1 text, elastic both ways, read-only but selectable, fitted to
    // the enclosure less 2 pixels on every side, scrolled to the top.
    void IGenericHelpText(CView* enclosure, CBureaucrat* supervisor);
    // The same at the given place and size, not fitted.
    void IGenericHelpText(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt32 left,
                          SInt32 top, SizingOption hSizing, SizingOption vSizing, SInt16 lineWidth);
    void Dispose() override;

    // --- Loading
    // Text resource id (-192 when there is none) styled by style resource
    // id when there is one; no markup, no anchors; selection and scroll at
    // the top.
    virtual void LoadTextFromResource(SInt16 id);
    // Markup, read into a new anchor list; without styled the runs are
    // dropped (the anchors stay). The caller's handle is left as it was.
    virtual void LoadTextFromHandle(Handle text, Boolean styled);
    virtual void LoadTextFromStr255(const unsigned char* text, Boolean styled);
    // Empties the text; a read-only text that held the keyboard hands it
    // to its supervisor.
    virtual void ClearText();

    // --- Anchors
    // Owned from here; the old one is disposed.
    void SetAnchorDef(CAnchorDef* def);
    CAnchorDef* GetAnchorDef() const { return itsAnchorDef; }
    SInt32 GetAnchorCmd() const { return itsAnchorCmd; }
    void SetAnchorCmd(SInt32 cmd) { itsAnchorCmd = cmd; }
    // The key of the key anchor last clicked, for the supervisor handling
    // the anchor command.
    UInt32 GetLastAnchor() const { return itsLastAnchor; }
    CAnchorList* GetAnchorList() const { return itsAnchorList; }

    // Whether the character at offset belongs to an anchor (is underlined).
    virtual Boolean CharInAnchor(SInt32 offset);
    // The underlined run around offset: FALSE when offset is outside the
    // text.
    virtual Boolean FindAnchor(SInt32 offset, SInt32* start, SInt32* end);
    // The anchor's area in drawing coordinates: one line high, or across
    // lines the rest of the first line and the start of the last.
    virtual void GetAnchorRgn(SInt32 start, SInt32 end, RgnHandle rgn);
    // A click at a point (drawing coordinates): FALSE when no anchor is
    // there; otherwise the mouse is followed and a release inside the
    // anchor resolves it.
    virtual Boolean ProcessClickInAnchor(Point point);
    // Follows the mouse while the button is down, the anchor shown
    // inverted while the mouse is over it. With allowDrag and an anchor
    // definition a drag gesture drags the anchor; without allowDrag
    // leaving the anchor ends at once. TRUE when the button came up inside
    // the anchor without a drag.
    virtual Boolean TrackMouseInAnchor(SInt32 offset, Boolean allowDrag);
    virtual void TrackAnchorDrag(SInt32 start, RgnHandle rgn);
    // Opens or sends what the anchor at offset stands for (see above).
    virtual void ResolveAnchor(SInt32 offset);

    // --- Menus drawn from the text. Offsets of 0 mean none.
    // Where the button is released inside the anchor under the point.
    virtual SInt32 ChooseMenuAnchor(Point point);
    // The anchor under the point and its bounds (drawing coordinates).
    virtual SInt32 FindMenuAnchor(Point point, Rect* bounds);
    virtual void HiliteMenuAnchor(SInt32 offset, Boolean hilite);

    // Where each anchor of the list shows: its key and its first line's
    // rectangle in window coordinates, in the list's order.
    struct AnchorPlace {
        UInt32 key;
        Rect inWindow;
    };
    std::vector<AnchorPlace> GetAnchorPlaces();

    // --- Lookups in the anchor list by start offset: 0, FALSE with an
    // empty URL, or 0 without a list.
    virtual UInt32 FindAnchorKey(SInt32 start);
    virtual Boolean FindAnchorURL(SInt32 start, unsigned char* url);
    virtual SInt32 FindAnchorHelpIndex(SInt32 start);
    // The characters from start to end, at most 255.
    virtual void GetTextRange(unsigned char* out, SInt32 start, SInt32 end);
    // The widest line's width and the whole text's height, in pixels.
    virtual void CalculateSize(SInt16* width, SInt16* height);

    // --- The white-background option (the dialogs' help texts take it):
    // white behind the text and inside the scroll pane that holds it. Off
    // at first: the text stands on whatever is behind it.
    virtual void SetWhiteBackgroundOption(Boolean on);
    Boolean GetWhiteBackgroundOption() const { return itsWhiteBackground; }

    // --- The text's own behaviour
    void SelectAll(Boolean redraw) override;
    void SetSelection(SInt32 start, SInt32 end, Boolean redraw) override;
    void DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) override;
    void DoClick(Point point, SInt16 modifiers, UInt32 when) override;
    void AdjustCursor(Point point, RgnHandle mouseRgn) override;

protected:
    ~CGenericHelpText() override = default;

    void IGenericHelpTextX();
    // The character under a point in drawing coordinates.
    SInt32 OffsetAtPoint(Point point);
    // The anchor's one or two rectangles in drawing coordinates (empty
    // ones left out).
    std::vector<Rect> AnchorRects(SInt32 start, SInt32 end);
    // Inverts the anchor's rectangles on the pane's surface.
    void InvertAnchor(SInt32 start, SInt32 end);
    // A drawing rectangle in global coordinates.
    void DrawingToGlobalR(const Rect* drawing, Rect* global);

    CAnchorList* itsAnchorList = nullptr;
    CAnchorDef* itsAnchorDef = nullptr;
    SInt32 itsAnchorCmd = 0;
    UInt32 itsLastAnchor = 0;
    Boolean itsWhiteBackground = FALSE;
};
