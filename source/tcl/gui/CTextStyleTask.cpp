/*
 * Carries out one style command on a text pane and swaps the result with the earlier look on each
 * later Undo or Redo. Do saves the style, alignment and spacing before it changes anything, then
 * works out a kind from the command number. Undo relies on that kind to choose which saved value
 * goes back, so Do must run first, with a pane set.
 */
#include "CTextStyleTask.h"

#include "CWindow.h"
#include "XPlatform.h"

namespace {

// A negative command holds the menu ID in the high 16 bits of its negated value: -327683 negates
// to 0x50003, giving menu 5. Subtracting as unsigned keeps the most negative value from
// overflowing.
SInt16 StyleTaskMenuOf(SInt32 cmd) { return cmd >= 0 ? 0 : SInt16((UInt32(0) - UInt32(cmd)) >> 16); }

// The number a Size-menu item's text begins with; 0 without digits.
SInt16 StyleTaskSizeOf(const unsigned char* text) {
    SInt32 n = 0;
    for (int i = 1; i <= text[0] && text[i] >= '0' && text[i] <= '9'; ++i) {
        n = n * 10 + (text[i] - '0');
        // Checked after each digit, so n never passes 327679 and cannot overflow; "40000" gives 0.
        if (n > 0x7FFF) return 0;
    }
    return SInt16(n);
}

}  // namespace

void CTextStyleTask::ITextStyleTask(CAbstractText* pane, SInt32 command, SInt16 index) {
    ITask(index);
    itsPane = pane;
    itsCommand = command;
    itsKind = 0;
}

void CTextStyleTask::Dispose() {
    if (itsPane) itsPane->ForgetTask(this);
    itsPane = nullptr;
    CTask::Dispose();
}

void CTextStyleTask::Do() {
    SaveStyle();
    savedAlignCmd = itsPane->GetAlignCmd();
    savedSpacingCmd = itsPane->GetSpacingCmd();
    SInt16 menu = StyleTaskMenuOf(itsCommand);
    if (menu == CAbstractText::kFontMenuID || menu == CAbstractText::kSizeMenuID) {
        Str255 text;
        // Without a gBartender the text stays empty, so a size command reads 0 and leaves the size
        // alone.
        text[0] = 0;
        if (gBartender) gBartender->GetCmdText(itsCommand, text);
        if (menu == CAbstractText::kFontMenuID) {
            itsKind = kKindFont;
            itsPane->SetFontName(text);
        } else {
            itsKind = kKindSize;
            // An item that names no size changes nothing.
            if (SInt16 size = StyleTaskSizeOf(text)) itsPane->SetFontSize(size);
        }
    } else if (itsCommand == CAbstractText::cmdPlain) {
        itsKind = kKindFace;
        itsPane->SetFontStyle(0);
    } else if (itsCommand > CAbstractText::cmdPlain && itsCommand <= CAbstractText::cmdExtend) {
        itsKind = kKindFace;
        // Each face command maps to one bit: 31 gives 1, 33 gives 4.
        itsPane->SetFontStyle(SInt16(1 << (itsCommand - CAbstractText::cmdBold)));
    } else if (itsCommand >= CAbstractText::cmdAlignRight && itsCommand <= CAbstractText::cmdAlignCenter) {
        itsKind = kKindAlign;
        itsPane->SetAlignCmd(itsCommand);
    } else if (itsCommand >= CAbstractText::cmdSingleSpace && itsCommand <= CAbstractText::cmdDoubleSpace) {
        itsKind = kKindSpacing;
        itsPane->SetSpacingCmd(itsCommand);
    }
}

void CTextStyleTask::Undo() {
    CTask::Undo();
    if (!itsPane) return;
    itsPane->Prepare();
    // SaveStyle overwrites savedStyle, which RestoreStyle reads, so the old style is held here and
    // put back between the two calls.
    XTextStyle before = savedStyle;
    SaveStyle();
    XTextStyle now = savedStyle;
    savedStyle = before;
    RestoreStyle();
    savedStyle = now;
}

void CTextStyleTask::SaveStyle() {
    SInt16 mode = XTextEngine::kModeAll;
    itsPane->GetTextStyle(&mode, &savedStyle);
}

void CTextStyleTask::RestoreStyle() {
    switch (itsKind) {
        case kKindFont: itsPane->SetFontNumber(savedStyle.font); break;
        case kKindFace:
            if (itsCommand == CAbstractText::cmdPlain) {
                // Plain forgets the face it replaced: put it back whole.
                itsPane->SetFontStyle(0);
                // On Redo the saved face is normally 0, the plain state Undo found, so the text
                // stays plain.
                if (savedStyle.face) itsPane->SetFontStyle(savedStyle.face);
            } else {
                itsPane->SetFontStyle(SInt16(1 << (itsCommand - CAbstractText::cmdBold)));
            }
            break;
        case kKindSize: itsPane->SetFontSize(savedStyle.size); break;
        case kKindAlign: {
            // Read before the setter replaces it, or the next exchange would have nothing to
            // return to.
            SInt32 current = itsPane->GetAlignCmd();
            itsPane->SetAlignCmd(savedAlignCmd);
            savedAlignCmd = current;
            break;
        }
        case kKindSpacing: {
            SInt32 current = itsPane->GetSpacingCmd();
            itsPane->SetSpacingCmd(savedSpacingCmd);
            savedSpacingCmd = current;
            break;
        }
        default: break;
    }
}
