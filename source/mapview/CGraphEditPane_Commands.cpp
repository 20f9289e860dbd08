// The editing commands of the graph canvas: the menus' numbers turned
// into the editing operations, and the menus' states.
#include "CGraphEditPane.h"

#include <cstdlib>
#include <string>

#include "CVertexLabel.h"
#include "CVertexPane.h"
#include "CWindow.h"
#include "UString.h"
#include "XGraphics.h"

// Negative numbers carry a menu and an item packed as -(menu * 65536 + item): -8781829 is menu
// 134, item 5, so DoColorVertices(5). Other numbers are plain commands. What neither switch
// handles goes to the supervisor's chain, or is dropped when there is none.
void CGraphEditPane::DoCommand(SInt32 theCommand) {
    if (theCommand < 0) {
        const SInt16 menu = SInt16((-theCommand) >> 16);
        const SInt16 item = SInt16((-theCommand) & 0xFFFF);
        switch (menu) {
            case kFontMenu: {
                if (!gBartender) return;
                Str255 name;
                gBartender->GetCmdText(theCommand, name);
                // The font is looked up by the item's text, not its position, so an empty text
                // changes nothing.
                if (gXGraphics && name[0] > 0) DoSetFont(gXGraphics->GetFontNumber(name));
                return;
            }
            case kSizeMenu: {
                if (!gBartender) return;
                Str255 text;
                gBartender->GetCmdText(theCommand, text);
                std::string digits(reinterpret_cast<const char*>(text + 1), text[0]);
                // A size item's text is the number; anything else is no size.
                const long size = std::strtol(digits.c_str(), nullptr, 10);
                // strtol gives 0 for text that doesn't start with a number, which the lower bound
                // rejects; "12" gives 12, and 128 is refused.
                if (size > 0 && size <= 127) DoSetSize(SInt16(size));
                return;
            }
            case kToolMenu:
                // Items 1 to 5 are the GrafTool values themselves. Another item of this menu ends
                // here and does not go up the chain.
                if (item >= toolSelect && item <= toolLabel) SetTool(item);
                return;
            // Items count from 1 and positions from 0, so item 1 sets position 0.
            // UpdateMenusVertexSelected adds the 1 back for its mark.
            case kPositionMenu: DoSetPosition(SInt16(item - 1)); return;
            case kColorMenu: DoColorVertices(item); return;
            default: break;
        }
        if (itsSupervisor) CGraphPane::DoCommand(theCommand);
        return;
    }
    switch (theCommand) {
        case cmdClear:
        case cmdRemoteClear: DoClear(); break;
        case cmdSelectAll:
        case cmdRemoteSelectAll: SelectAll(); break;
        case cmdPlain: DoSetStyle(0); break;
        case cmdLabel: DoLabelVertices(); break;
        case cmdShapeRect: DoShapeVertices(CVertexPane::kShapeRect); break;
        case cmdShapeOval: DoShapeVertices(CVertexPane::kShapeOval); break;
        case cmdShapeIcon: DoShapeVertices(0); break;
        case cmdShapeCloud: DoShapeVertices(CVertexPane::kShapeCloud); break;
        case cmdShapeText: DoShapeVertices(CVertexPane::kShapeText); break;
        case cmdRemoteConnect: DoConnectVertices(); break;
        default:
            // Each command from cmdBold to cmdExtend stands for one style bit: 31 gives 1, 33
            // gives 4, 37 gives 64.
            if (theCommand >= cmdBold && theCommand <= cmdExtend)
                DoSetStyle(SInt16(1 << (theCommand - cmdBold)));
            else if (itsSupervisor)
                CGraphPane::DoCommand(theCommand);
            break;
    }
}

// The chain runs first, so what this graph enables is added to the state its supervisors leave.
void CGraphEditPane::UpdateMenus() {
    if (itsSupervisor) CGraphPane::UpdateMenus();
    if (!gBartender) return;
    const SInt32 selected = GetNumSelVertices();
    if (itsTool == toolArrow && selected > 0)
        for (SInt32 command = cmdFontItem; command <= cmdLastAttributeItem; ++command) gBartender->EnableCmd(command);
    // NthSelVertex counts from 1. With several vertices selected no attribute is marked, as theirs
    // may differ.
    if (selected == 1) UpdateMenusVertexSelected(NthSelVertex(1));
    if (GetNumVertices() > 0) {
        gBartender->EnableCmd(cmdSelectAll);
        gBartender->EnableCmd(cmdSelectOther);
    }
}

// Uses gBartender unchecked: UpdateMenus has already returned when there is none, and another
// caller must make sure of the same.
void CGraphEditPane::UpdateMenusVertexSelected(CVertexPane* vertex) {
    XAssertText(vertex, "v");
    gBartender->CheckMarkCmd(ConvertShapeToCommand(vertex->GetShape()), TRUE);
    const SInt16 color = vertex->GetColor();
    gBartender->CheckMarkItem(kColorMenu, color == kColorShownFirst ? 1 : color, TRUE);
    CVertexLabel* label = vertex->GetVertexLabel();
    // A vertex without a label gets only its shape and colour marks.
    if (label) {
        SInt16 font = 0, size = 0, style = 0;
        label->GetTextParams(&font, &size, &style);
        if (gXGraphics) {
            Str255 name;
            gXGraphics->GetFontName(font, name);
            // An item number of 0 means the menu doesn't list this font, and nothing is marked;
            // the size below works alike.
            if (SInt16 item = gBartender->FindItemText(kFontMenu, name)) gBartender->CheckMarkItem(kFontMenu, item, TRUE);
        }
        Str255 sizeText;
        UString::StdToP(std::to_string(size), sizeText);
        if (SInt16 item = gBartender->FindItemText(kSizeMenu, sizeText)) gBartender->CheckMarkItem(kSizeMenu, item, TRUE);
        // Plain is the absence of bits, so it is marked alone. Otherwise each set bit marks its
        // own command: style 5 marks 31 and 33.
        if (style == 0)
            gBartender->CheckMarkCmd(cmdPlain, TRUE);
        else
            for (SInt32 bit = 0; bit <= cmdExtend - cmdBold; ++bit)
                if (style & (1 << bit)) gBartender->CheckMarkCmd(cmdBold + bit, TRUE);
        gBartender->CheckMarkItem(kPositionMenu, SInt16(label->GetPosition() + 1), TRUE);
    }
}
