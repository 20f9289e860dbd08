// The text settings a pane draws with: font, face, size and transfer mode,
// each applied only when its bit is set in the mask (1 font, 2 face, 4
// size, 0x20 mode; all bits apply everything). Restore saves the current
// surface's four settings and applies the masked ones; PutBack sets the
// saved four again. Both act on gXGraphics and do nothing when there is no
// current surface; PutBack does nothing before a Restore has saved
// anything. No windows or screens: the daemon links it too.
#pragma once

#include "CEnvironment.h"

struct TextEnvRec {
    SInt16 setMask;
    SInt16 font;
    SInt16 size;
    SInt16 face;
    SInt16 mode;
};

class CTextEnvirons : public CEnvironment {
public:
    enum : SInt16 { kSetFont = 1, kSetFace = 2, kSetSize = 4, kSetMode = 0x20, kSetAll = -1 };

    // An empty mask and zero settings.
    void ITextEnvirons();

    void SetTextInfo(const TextEnvRec* rec) { itsSettings = *rec; }
    void GetTextInfo(TextEnvRec* rec) const { *rec = itsSettings; }

    void Restore() override;
    void PutBack() override;

protected:
    ~CTextEnvirons() override = default;

    TextEnvRec itsSettings = {0, 0, 0, 0, 0};
    SInt16 savedFont = 0;
    SInt16 savedSize = 0;
    SInt16 savedFace = 0;
    SInt16 savedMode = 0;
    // Whether a Restore saved the four above.
    Boolean saved = FALSE;
};
