/*
 * Keeps two texts in step: the characters themselves in realText, a string led by its length byte,
 * and a row of mask characters of the same length in the inherited text. As they match one for
 * one, selection offsets read from the display index realText directly. A typed key changes
 * realText first and then the display through TypeChar; paste, clear and SetTextString change
 * realText and rebuild the row with ShowMask.
 */
#include "CPasswordText.h"

#include <algorithm>
#include <string>

#include "CClipboard.h"
#include "CWindow.h"
#include "UString.h"
#include "UTextFieldRules.h"
#include "XCanvasWindow.h"
#include "XEvents.h"
#include "XMemory.h"
#include "XPlatform.h"

void CPasswordText::IPasswordText(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height,
                                  SInt32 hEncl, SInt32 vEncl, SizingOption hSizing, SizingOption vSizing) {
    realText[0] = 0;
    IDialogText(enclosure, supervisor, width, height, hEncl, vEncl, hSizing, vSizing, 255);
}

void CPasswordText::GetTextString(unsigned char* str) {
    XAssertText(str != nullptr, "str");
    UString::CopyPString(realText, str);
}

void CPasswordText::SetTextString(const unsigned char* str) {
    UString::CopyPString(str, realText, UTextFieldRules::kMaxPasswordLength);
    // The count comes from realText, not str, so a string that was cut gets its caret after the
    // last character kept.
    ShowMask(realText[0]);
}

void CPasswordText::ShowMask(SInt32 caret) {
    // Call this after realText has changed, as its length byte sets the number of bullets. The
    // selection follows the text because the old offsets belonged to the old row.
    const std::string mask(realText[0], char(UTextFieldRules::kPasswordMask));
    SetTextPtr(mask.data(), SInt32(mask.size()));
    SetSelection(caret, caret, TRUE);
}

void CPasswordText::InsertChar(SInt32 offset, UInt8 ch) { UTextFieldRules::InsertChar(realText, offset, ch); }

void CPasswordText::DeleteChar(SInt32 start, SInt32 end) {
    // An empty range trips this assertion; cmdClear, which may have only a caret, calls the rules
    // directly instead.
    XAssertText(start < end, "start < end");
    XAssertText(end - start <= realText[0], "end - start <= textLen");
    UTextFieldRules::DeleteChar(realText, start, end);
}

Boolean CPasswordText::IsPasswordChar(UInt8 ch) { return UTextFieldRules::IsPasswordChar(ch); }

// ---------------------------------------------------------------- keys and commands

void CPasswordText::DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) {
    // Without an event the key counts as pressed with no modifiers.
    const Boolean command = macEvent != nullptr && (macEvent->modifiers & cmdKey) != 0;
    if (command || UTextFieldRules::IsDialogKey(UInt8(theChar), keyCode)) {
        CDialogText::DoKeyDown(theChar, keyCode, macEvent);
        return;
    }
    SInt32 start = 0, end = 0;
    GetSelection(&start, &end);
    // EditPassword changes realText and answers what the display must do. The old selection still
    // stands in the bullets, so TypeChar repeats the edit there: with "abcd" and 1 to 3 selected,
    // typing x leaves "axd" and two bullets become one.
    switch (UTextFieldRules::EditPassword(realText, start, end, UInt8(theChar), command)) {
        case UTextFieldRules::kPasswordTypeMask:
            TypeChar(char(UTextFieldRules::kPasswordMask), macEvent ? SInt16(macEvent->modifiers) : 0);
            AnnounceFieldChange();
            break;
        case UTextFieldRules::kPasswordToField:
            // Backspace (the real text has lost its characters already);
            // line feed and the Clear key would change the bullets alone.
            if (theChar == 8) {
                TypeChar(theChar, macEvent ? SInt16(macEvent->modifiers) : 0);
                AnnounceFieldChange();
            }
            break;
        case UTextFieldRules::kPasswordIgnore:
            break;
    }
}

void CPasswordText::DoCommand(SInt32 theCommand) {
    SInt32 start = 0, end = 0;
    GetSelection(&start, &end);
    switch (theCommand) {
        // A command can arrive without the menu, so disabling the items in UpdateMenus is not
        // enough; both stop here, before the base sees them.
        case cmdCut:
        case cmdCopy:
            return;
        case cmdPaste: {
            if (!IsEditable()) {
                SysBeep(3);
                return;
            }
            Handle text = nullptr;
            if (!gClipboard || !gClipboard->GetData(FourCC("TEXT"), &text) || !text) return;
            const SInt32 count = UTextFieldRules::PastePassword(realText, start, end,
                                                                reinterpret_cast<const unsigned char*>(*text),
                                                                XGetHandleSize(text));
            XDisposeHandle(text);
            // The length less count is what remained around the paste, which caps start. Pasting
            // "xyz" over 1 to 3 of "abcd" gives "axyzd": min(1, 5 - 3) + 3 puts the caret at 4,
            // before the d.
            ShowMask(std::min<SInt32>(start, realText[0] - count) + count);
            AnnounceFieldChange();
            return;
        }
        case cmdClear:
            if (!IsEditable()) {
                SysBeep(3);
                return;
            }
            UTextFieldRules::DeleteChar(realText, start, end);
            ShowMask(std::min<SInt32>(start, realText[0]));
            AnnounceFieldChange();
            return;
        default:
            CDialogText::DoCommand(theCommand);
    }
}

void CPasswordText::UpdateMenus() {
    CDialogText::UpdateMenus();
    if (!gBartender) return;
    // Comes after the base call, so that whatever it enabled is taken back.
    gBartender->DisableCmd(cmdCut);
    gBartender->DisableCmd(cmdCopy);
}
