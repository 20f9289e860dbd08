// A pane's drawing environment: settings of the drawing surface a pane
// wants in force while it draws (a text pane's font, for example). The pane
// owns it (CPane::AppendEnvironment) and disposes it with itself; Prepare
// asks it to Restore, which saves what it changes and applies its own, and
// the end of DrawAll asks it to PutBack what Restore saved.
#pragma once

#include "CObject.h"

class CEnvironment : public CObject {
public:
    // Saves the surface's current settings that this environment sets,
    // then applies its own. Does nothing without a current surface.
    virtual void Restore() = 0;
    // Sets again what the last Restore saved.
    virtual void PutBack() = 0;

protected:
    ~CEnvironment() override = default;
};
