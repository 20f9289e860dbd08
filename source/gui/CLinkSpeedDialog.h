// The link speed dialog's static entry: asks the user for a link's speed
// (bits per second, or megabits with speedInMegabits) and whether it runs
// full duplex, offering the reported speed and whether the link's type is
// full duplex by nature. TRUE with both answers when the user confirms;
// FALSE, both left alone, when the user cancels.
//
// The dialog itself is not in this program yet: until it is, no dialog is
// installed and the entry answers FALSE as a cancel would; the anchor
// that asks for it does nothing. Tests install a dialog of their own.
#pragma once

#include "XTypes.h"

class CLinkSpeedDialog {
public:
    using Dialog = Boolean (*)(UInt32 reportedSpeed, UInt32* speed, Boolean typeIsFullDuplex, Boolean* fullDuplex,
                               Boolean speedInMegabits);

    static Dialog SetDialog(Dialog dialog);
    static Boolean IsAvailable();
    static Boolean ChooseLinkSpeed(UInt32 reportedSpeed, UInt32* speed, Boolean typeIsFullDuplex, Boolean* fullDuplex,
                                   Boolean speedInMegabits);
};
