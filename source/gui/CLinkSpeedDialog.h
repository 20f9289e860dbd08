// The link speed dialog (template 530): asks for a link's speed (bits per
// second, or megabits when the link counts in megabits) and whether it
// runs full duplex, offering the reported speed.
//
// Items: 6 the reported speed ("%lu", right-aligned); 1 the actual speed,
// 0 to 4294967295 (CLinkSpeedText: the framework's integer field is
// signed 32-bit and, unsigned, would take "-5" as 4294967291); 2 the
// interface type, "Baseband" (1) or "Full-Duplex" (2); 8 "Set Default"
// (command 102) puts the reported speed and duplex back without ending the
// dialog; 9 and 10 the unit labels, "Mbps" when the link counts in
// megabits. Cancel answers FALSE and leaves both alone; any other ending
// answers TRUE with the speed typed and whether Full-Duplex is chosen.
//
// SetDialog installs an answer in place of the dialog (NULL: the dialog);
// tests of the windows that ask for a speed answer through it.
// Assertions: "speed", "fullDuplex".
#pragma once

#include "CDialogText.h"
#include "CGenericDLOGDirector.h"

class CLinkSpeedDialog : public CGenericDLOGDirector {
public:
    enum : SInt16 {
        kDialogID = 530,
        kSpeedItem = 1,
        kTypeItem = 2,
        kReportedItem = 6,
        kSetDefaultItem = 8,
        kUnitItem1 = 9,
        kUnitItem2 = 10
    };
    enum : SInt16 { kBaseband = 1, kFullDuplex = 2 };
    enum : SInt32 { cmdSetDefault = 102 };

    using Dialog = Boolean (*)(UInt32 reportedSpeed, UInt32* speed, Boolean typeIsFullDuplex, Boolean* fullDuplex,
                               Boolean speedInMegabits);
    static Dialog SetDialog(Dialog dialog);

    static Boolean ChooseLinkSpeed(UInt32 reportedSpeed, UInt32* speed, Boolean typeIsFullDuplex, Boolean* fullDuplex,
                                   Boolean speedInMegabits);
    virtual Boolean TalkToUser(UInt32 reportedSpeed, UInt32* speed, Boolean typeIsFullDuplex, Boolean* fullDuplex,
                               Boolean speedInMegabits);
    void DoCommand(SInt32 theCommand) override;

protected:
    ~CLinkSpeedDialog() override = default;
    // Makes the speed field in the place of its item (a frame).
    virtual void MakeSpeedField();

    UInt32 itsReportedSpeed = 0;
    Boolean itsReportedFullDuplex = FALSE;
    Boolean itsInMbps = FALSE;
};

// A field of a whole number from 0 to 4294967295, read in 64 bits: only
// digits are typed; a text that is no such number is reported as the
// integer fields report theirs (list 133: 3 no number, 4 outside 0 to
// 4294967295) and refused.
class CLinkSpeedText : public CDialogText {
public:
    static constexpr UInt64 kMaxSpeed = 4294967295u;

    // The number the text holds, when it is one within the range.
    Boolean GetSpeed(UInt64* speed);
    void SetSpeed(UInt64 speed);

    Boolean Validate() override;
    void DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) override;

protected:
    ~CLinkSpeedText() override = default;
};
