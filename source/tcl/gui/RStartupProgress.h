// What the application's start-up screen offers the progress reports: while
// it is up, UProgress shows its reports there instead of in the progress
// window. The application installs it with its start-up screen (and
// removes it, NULL, when the screen goes); without one every report goes
// to the progress window.
#pragma once

#include "XTypes.h"

struct RStartupProgress {
    Boolean (*isVisible)();
    void (*update)(SInt32 min, SInt32 max, SInt16 mesg, const unsigned char* str);
    void (*updateMax)(SInt32 max);
    void (*updateDelta)(SInt32 delta);
    void (*updateMessage)(SInt16 mesg, const unsigned char* str);
    void (*idle)();

    // Returns the one it replaces.
    static const RStartupProgress* Install(const RStartupProgress* screen) {
        const RStartupProgress* previous = Slot();
        Slot() = screen;
        return previous;
    }
    static const RStartupProgress* Installed() { return Slot(); }
    // The screen when it is installed and up, else NULL.
    static const RStartupProgress* Visible() {
        const RStartupProgress* screen = Slot();
        return screen && screen->isVisible() ? screen : nullptr;
    }

private:
    static const RStartupProgress*& Slot() {
        static const RStartupProgress* installed = nullptr;
        return installed;
    }
};
