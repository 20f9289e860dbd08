// The clipboard whose window shows styled text: text that comes with style
// data ('styl') on the clipboard shows in a read-only multi-style pane in
// those styles; style data that does not fit the text (another program
// may put anything under our flavour) is passed over and the text shows
// plain. Everything else is shown as CClipboard shows it.
#pragma once

#include "CClipboard.h"

class CStyleTEClipboard : public CClipboard {
public:
    void IStyleTEClipboard(CDirectorOwner* app, Boolean withWindow) { IClipboard(app, withWindow); }

    CPane* MakeClipView(ResType type, Handle data) override;

protected:
    ~CStyleTEClipboard() override = default;
};
