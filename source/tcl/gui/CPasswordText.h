// A dialog field for a password: the pane shows one bullet (165, Mac
// Roman) per character and the field keeps the characters themselves, at
// most 255, which GetTextString answers.
//
// Keys: the dialog keys and any key with Command go on as in any field;
// backspace removes the selection or the character before the caret from
// both; a printable character replaces the selection and shows a bullet,
// unless 255 characters are kept already (then nothing happens); any other
// key is ignored. Paste puts the clipboard's printable characters in over
// the selection as far as there is room, Clear removes the selection; Cut
// and Copy are disabled, so a password never reaches the clipboard. The
// field records no undoable change: undoing one would bring back bullets
// without the characters behind them.
//
// Assertion: "str".
#pragma once

#include "CDialogText.h"

class CPasswordText : public CDialogText {
public:
    // Line width 255; an empty password.
    void IPasswordText(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt32 hEncl,
                       SInt32 vEncl, SizingOption hSizing, SizingOption vSizing);

    // The password itself.
    void GetTextString(unsigned char* str) override;
    // Keeps str (cut at 255) and shows as many bullets.
    void SetTextString(const unsigned char* str) override;

    void DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) override;
    void DoCommand(SInt32 theCommand) override;
    void UpdateMenus() override;

    void InsertChar(SInt32 offset, UInt8 ch);
    void DeleteChar(SInt32 start, SInt32 end);
    static Boolean IsPasswordChar(UInt8 ch);

protected:
    ~CPasswordText() override = default;

    // Shows as many bullets as the password has characters, the caret at
    // caret.
    void ShowMask(SInt32 caret);

    Str255 realText = {0};
};
