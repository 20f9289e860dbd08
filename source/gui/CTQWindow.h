// The window of a map: a document window whose zoom fits it to the map.
// Zooming out takes the map document's optimal size (the map's content
// with its scroll bars and the summary bar); with Option held, or
// Ctrl+Shift (window managers take Alt), it takes the framework's standard
// size instead. The window's director must be a map document
// ("(doc) && INSTANCEOF(doc, CTQDoc)"). Main thread only.
#pragma once

#include "CWindow.h"

class CTQWindow : public CWindow {
public:
    enum : SInt16 { kOptionKeyCode = 58, kCommandKeyCode = 55, kShiftKeyCode = 56 };

    void GetStandardRect(Rect* r) override;
    // Option, or Ctrl+Shift, is held now.
    static Boolean OptionHeld();

protected:
    ~CTQWindow() override = default;
};
