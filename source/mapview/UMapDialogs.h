// The dialogs the map's commands ask for their values, installed by the
// GUI program at start-up. The canvas is shared with the daemon, which
// installs none: there a command whose dialog is missing stays disabled
// and does nothing. Each answers TRUE when the user confirmed, with the
// values in its arguments (see the GUI's dialogs of the same names).
#pragma once

#include "XGeometry.h"
#include "XTypes.h"

class CInterPaneUtil;
class RIconID;
struct InterThreshSettings;

struct UMapDialogs {
    Boolean (*chooseRotate)(SInt16* degrees) = nullptr;
    Boolean (*chooseScale)(SInt16* horiz, SInt16* vert) = nullptr;
    Boolean (*chooseAlignment)(SInt32* horizCmd, SInt32* vertCmd) = nullptr;
    Boolean (*chooseNetworkSize)(SInt16* count) = nullptr;
    Boolean (*chooseCommunity)(unsigned char* community) = nullptr;
    Boolean (*chooseTimeout)(SInt32* timeout) = nullptr;
    Boolean (*chooseComment)(Handle comment) = nullptr;
    Boolean (*chooseWatermarks)(CInterPaneUtil* pane) = nullptr;
    // The icon (in-out; an invalid one starts from the last chosen) shown
    // over the colour given.
    Boolean (*chooseIcon)(RIconID* icon, RGBColor* color) = nullptr;
    Boolean (*chooseThresholds)(InterThreshSettings* settings) = nullptr;

    // The set in force (all NULL until installed).
    static UMapDialogs& Installed();
};
