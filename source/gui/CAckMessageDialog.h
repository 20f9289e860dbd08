// The acknowledgement dialog (template 532): a message (item 3, at most
// 255 characters, starting empty) and, when the check box "Don't send any
// notifications for" (item 5) is on, a quiet period of 1 to 15 minutes
// (number box, item 6) offered as the last value confirmed (10 at first,
// for the run of the program).
//
// ChooseAckMessage clears the message and the minutes before the dialog
// opens, so a cancelled dialog answers FALSE with an empty message and 0
// minutes. On OK: the message typed, the box's value becomes the one
// offered next, and the minutes are that value with the check box on,
// else 0. Assertions: "mesg", "minutes".
#pragma once

#include "CGenericDLOGDirector.h"

class CAckMessageDialog : public CGenericDLOGDirector {
public:
    enum : SInt16 { kDialogID = 532, kMessageItem = 3, kQuietItem = 5, kMinutesItem = 6 };
    enum : SInt32 { kMinMinutes = 1, kMaxMinutes = 15 };

    static Boolean ChooseAckMessage(unsigned char* mesg, UInt16* minutes);
    virtual Boolean TalkToUser(unsigned char* mesg, UInt16* minutes);

    static UInt16 cDefaultMinutes;

protected:
    ~CAckMessageDialog() override = default;
};
