// The abstract text pane: a scrollable panorama that owns what every text
// pane of the GUI shares whatever holds its characters: the keys (a
// typing run is one undoable task), the Edit menu commands and the style
// commands (each an undoable task handed up the chain of command), the menu
// updates and check marks, scrolling to the selection and whole-line
// framing. CEditText keeps the text; the storage, metric, selection and
// editing operations are abstract here.
//
// Text is Mac Roman bytes with CR (13) line ends; offsets are 0-based byte
// offsets, line numbers 0-based.
//
// Broadcasts to its dependents (and, as a bureaucrat, to its supervisor
// first): kTextSelectionChanged (info NULL) whenever the selection moved
// otherwise than by typing; kTextChanged (info: a TextChangeRecord, valid
// during the call) when an edit task did, undid or redid its change.
//
// Tasks: the pane makes its edit and style tasks (MakeEditTask,
// MakeStyleTask), announces them up the chain and keeps two pointers: the
// typing task while a typing run lasts, and the task it last handed up.
// Both are cleared by the task when it is disposed; a pane disposed before
// its last task leaves that task without a pane (its Undo then does
// nothing), so a document that still holds it never reaches a freed pane.
//
// Commands: 18 Cut, 19 Copy, 20 Paste, 21 Clear, 23 Select All; 30 to 37
// plain and the face bits, 40 to 42 alignment, 50 to 52 spacing, and the
// items of the Font menu (10) and the Size menu (11), whose numbers are
// -(menu * 65536 + item). Cut, Paste and Clear beep on a read-only pane;
// the style commands are swallowed by a pane that is not stylable.
// Assertion: "wantsClicks == TRUE" (source/tcl/CAbstractText) for Copy.
#pragma once

#include <string>

#include "CPanorama.h"
#include "XTextEngine.h"

class CTextEditTask;
class CTask;

// The record of kTextChanged: what an edit task changed. Range 0 is what
// the change produced (its text is filled when the change is undone),
// range 1 what was there before.
struct TextChangeRange {
    Handle text;
    SInt32 start;
    SInt32 end;
    SInt32 selStart;
    SInt32 selEnd;
};
struct TextChangeRecord {
    TextChangeRange range[2];
    Boolean done;  // done or redone: TRUE; undone: FALSE
};

class CAbstractText : public CPanorama {
public:
    enum : SInt32 { kTextSelectionChanged = 3, kTextChanged = 4 };
    enum : SInt32 {
        cmdCut = 18,
        cmdCopy = 19,
        cmdPaste = 20,
        cmdClear = 21,
        cmdSelectAll = 23,
        cmdPlain = 30,
        cmdBold = 31,
        cmdItalic = 32,
        cmdUnderline = 33,
        cmdOutline = 34,
        cmdShadow = 35,
        cmdCondense = 36,
        cmdExtend = 37,
        cmdAlignRight = 40,
        cmdAlignLeft = 41,
        cmdAlignCenter = 42,
        cmdSingleSpace = 50,
        cmdOneAndHalfSpace = 51,
        cmdDoubleSpace = 52
    };
    enum : SInt16 { kFontMenuID = 10, kSizeMenuID = 11 };
    // Flags.
    enum : UInt32 {
        kFixedLineHeights = 0x80000000u,
        kWholeLines = 0x40000000u,
        kEditable = 0x20000000u,
        kStylable = 0x10000000u,
        kHorizontalScroll = 0x08000000u
    };

    // lineWidth: the width of the lines in pixels; 0 or less wraps at the
    // frame's width. Editable, stylable, fixed line heights; takes clicks
    // and the keyboard.
    void IAbstractText(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt32 hEncl,
                       SInt32 vEncl, SizingOption hSizing, SizingOption vSizing, SInt16 lineWidth);
    // After the panorama's part, 16-bit words: line width (38), options
    // (40: 0x100 whole lines, 0x200 horizontal scrolling), editable (42)
    // and stylable (44), then Specify with them; whether the text is
    // selectable is the view part's wantsClicks.
    void IViewTemp(CView* enclosure, CBureaucrat* supervisor, const RViewTemplate& viewData) override;
    enum : SInt32 { kTextTemplateLength = 46 };
    enum : SInt16 { kTemplateWholeLines = 0x100, kTemplateHorizontalScroll = 0x200 };
    void Dispose() override;

    // The undo-text index edit tasks get (style tasks this + 5); 0 gives
    // every task index 0.
    static SInt16 cFirstTaskIndex;

    // --- Specification. editable and stylable take effect only with
    // selectable.
    virtual void Specify(Boolean editable, Boolean selectable, Boolean stylable);
    virtual void GetSpecification(Boolean* editable, Boolean* selectable, Boolean* stylable);
    Boolean IsEditable() const { return (textFlags & kEditable) != 0; }
    Boolean IsStylable() const { return (textFlags & kStylable) != 0; }
    SInt16 GetLineWidth() const { return lineWidth; }

    // --- Text
    virtual void SetTextString(const unsigned char* text);
    // The handle is only read.
    virtual void SetTextHandle(Handle text);
    virtual void SetTextPtr(const void* text, SInt32 length) = 0;
    // The text itself, not a copy: the pane's to change.
    virtual Handle GetTextHandle() = 0;
    // A new handle with bytes start up to min(end, length), the caller's;
    // NULL here.
    virtual Handle CopyTextRange(SInt32 start, SInt32 end);
    virtual void InsertTextPtr(const void* text, SInt32 length, Boolean redraw) = 0;
    virtual void InsertTextHandle(Handle text, Boolean redraw);
    virtual SInt32 GetLength() = 0;
    // The text the inspector shows for this pane (Mac Roman): the text
    // itself here; a pane that hides its characters shows what it draws.
    virtual std::string GetInspectedText();

    // --- Fonts and styles
    virtual void SetFontNumber(SInt16 font) = 0;
    // Nothing when no font has that name.
    virtual void SetFontName(const unsigned char* name);
    // 0 sets plain; other bits toggle.
    virtual void SetFontStyle(SInt16 face) = 0;
    virtual void SetFontSize(SInt16 size) = 0;
    virtual void SetTextMode(SInt16 mode) = 0;
    virtual void SetAlignCmd(SInt32 cmd) = 0;
    virtual SInt32 GetAlignCmd() = 0;
    virtual void SetSpacingCmd(SInt32 cmd) = 0;
    // 0 here.
    virtual SInt32 GetSpacingCmd() { return 0; }
    virtual void SetHorizontalScroll(Boolean on);
    virtual void GetCharStyle(SInt32 offset, XTextStyle* style) = 0;
    // The style continuous over the selection: *mode (1 font, 2 face, 4
    // size, 8 colour) in, the continuous ones out.
    virtual Boolean GetTextStyle(SInt16* mode, XTextStyle* style) = 0;

    // --- Metrics
    // In the old numbering: lines startLine..endLine counted from 1, so
    // (0, n) is the first n lines.
    virtual SInt32 GetHeight(SInt32 startLine, SInt32 endLine) = 0;
    virtual SInt32 Get1Height(SInt32 line) { return GetHeight(line, line); }
    virtual SInt32 GetCharOffset(const LongPt* point) = 0;
    virtual void GetCharPoint(SInt32 offset, LongPt* point) = 0;
    // The character just before (after) the offset, length-prefixed, and
    // the offset moved over it; empty at the text's start (end).
    virtual void GetCharBefore(SInt32* offset, unsigned char* chars) = 0;
    virtual void GetCharAfter(SInt32* offset, unsigned char* chars) = 0;
    virtual SInt32 FindLine(SInt32 offset) = 0;
    virtual SInt32 GetNumLines() = 0;
    virtual void SetWholeLines(Boolean on);
    virtual Boolean GetWholeLines() { return (textFlags & kWholeLines) != 0; }

    // --- Selection
    virtual void SetSelection(SInt32 start, SInt32 end, Boolean redraw) = 0;
    virtual void GetSelection(SInt32* start, SInt32* end) = 0;
    virtual void SelectAll(Boolean redraw);
    // Broadcasts kTextSelectionChanged, then ends a typing run.
    virtual void SelectionChanged();
    virtual void HideSelection(Boolean hide, Boolean redraw) = 0;

    // --- Editing
    virtual void PerformEditCommand(SInt32 cmd) = 0;
    virtual void TypeChar(char ch, SInt16 modifiers) = 0;
    virtual CTextEditTask* MakeEditTask(SInt32 cmd);
    virtual CTask* MakeStyleTask(SInt32 cmd);
    CTextEditTask* GetTypingTask() const { return itsTypingTask; }
    CTask* GetLastTask() const { return itsLastTask; }
    // The tasks' side of the two pointers.
    void ForgetTask(CTask* task);

    // --- The chain of command
    void DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) override;
    void DoAutoKey(char theChar, UInt8 keyCode, EventRecord* macEvent) override;
    void DoCommand(SInt32 theCommand) override;
    void UpdateMenus() override;
    Boolean BecomeGopher(Boolean becoming) override;

    void ScrollToSelection() override;

    // Whether a command is one of the style commands above.
    static Boolean IsStyleCommand(SInt32 cmd);

protected:
    ~CAbstractText() override = default;

    // Runs use with the pane's port, or any port (font names and numbers).
    template <class F>
    void WithFontPort(F&& use);
    // Ends a typing run: the typing task is forgotten (its owner keeps it).
    void EndTypingRun();
    // The fields both initialisers start from: the line width, fixed line
    // heights, editable and stylable, the menu caches empty, no tasks.
    void InitTextFields(SInt16 aLineWidth);
    // The height of the first line of text (old numbering: line 1).
    SInt16 FirstLineHeight() { return SInt16(Get1Height(1)); }

    CTextEditTask* itsTypingTask = nullptr;
    SInt16 lineWidth = 0;
    SInt16 cachedFont = SInt16(0x8000);
    SInt32 cachedFontCmd = 0;
    SInt16 cachedSize = SInt16(0x8000);
    SInt32 cachedSizeCmd = 0;
    UInt32 textFlags = 0;
    CTask* itsLastTask = nullptr;
};
