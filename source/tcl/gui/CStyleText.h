// The multi-style text pane: every character carries its own font, face,
// size and colour (help texts and the clipboard window show it). Font,
// size and face commands apply to the selection, lines keep their own
// heights, and the spacing is always single. Its edit and style tasks keep
// the styles of what they change, so Undo gives text back with its styles.
//
// Styles come and go as style scraps: the style runs of a range, each run's
// start counted from the range's start (XTextStyleRun; the 'styl' form of
// the clipboard is written and read at the clipboard's edge only).
//
// Errors: an engine or a scrap that cannot be had throws -108; an insertion
// past 32000 bytes -50, before anything changes.
#pragma once

#include <vector>

#include "CEditText.h"

class CStyleText : public CEditText {
public:
    // Lines of their own heights, scales 1, no whole lines.
    void IStyleText(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt32 hEncl,
                    SInt32 vEncl, SizingOption hSizing, SizingOption vSizing, SInt16 lineWidth);
    virtual void IStyleTextX();
    // The text pane's template, then IStyleTextX.
    void IViewTemp(CView* enclosure, CBureaucrat* supervisor, const RViewTemplate& viewData) override;

    // Steps of 10 pixels across and the default font size down.
    void SetScrollPane(CScrollPane* pane) override;

    // --- Styles on the selection
    // mode: 1 font, 2 face, 4 size, 8 colour, 32 toggle the face bits.
    virtual void SetStyle(SInt16 mode, const XTextStyle* style, Boolean redraw);
    void SetFontNumber(SInt16 font) override;
    void SetFontStyle(SInt16 face) override;
    void SetFontSize(SInt16 size) override;
    virtual void SetFontColor(const RGBColor* color);
    // Single spacing whatever the command.
    void SetSpacingCmd(SInt32 cmd) override;

    // --- Text with styles
    // Inserts at the selection, each character in its run's style.
    virtual void InsertWithStyles(const void* text, SInt32 length, const std::vector<XTextStyleRun>& scrap);
    // The style scrap of the selection.
    virtual std::vector<XTextStyleRun> GetStyleTextScrap();
    // The style scrap of any range.
    virtual std::vector<XTextStyleRun> GetStyleScrapOf(SInt32 start, SInt32 end);
    // Applies a scrap to start...end.
    virtual void SetStyleTextScrap(SInt32 start, SInt32 end, const std::vector<XTextStyleRun>& scrap, Boolean redraw);

    CTextEditTask* MakeEditTask(SInt32 cmd) override;
    CTask* MakeStyleTask(SInt32 cmd) override;

protected:
    ~CStyleText() override = default;

    void MakeMacTE() override;
    // After a change of styles: the lines' heights, framing and bounds.
    void StylesChanged(Boolean redraw);
};
