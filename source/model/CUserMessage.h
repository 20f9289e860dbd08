// One notification event of a device: what happened (the event bits of
// the notification lists: 1 down, 2 up, 4 alarm, 8 warning, 16 OK,
// 32 acknowledged, 256 trap), to which device, when, and one extra value
// (the level left for an OK event, the acknowledgement code for an
// acknowledged one, else 0).
//
// The device makes one per event, hands it to its notification list and
// disposes it when the list returns; the list keeps copies (Clone) of what
// it holds on to. The message only points at its device. Message texts and
// templates come with the notification senders.
#pragma once

#include "CObject.h"
#include "XDateTime.h"

class CRouter;

class CUserMessage : public CObject {
public:
    // device must exist (assertion "router"); the time is now.
    void IUserMessage(UInt16 event, CRouter* device, SInt16 extra);
    // A new message with the same event, device, extra and time.
    CUserMessage* Clone() const;

    UInt16 GetEvent() const { return itsEvent; }
    CRouter* GetDevice() const { return itsDevice; }
    SInt16 GetExtra() const { return itsExtra; }
    XDateTime GetTime() const { return itsTime; }

protected:
    ~CUserMessage() override = default;

private:
    UInt16 itsEvent = 0;
    CRouter* itsDevice = nullptr;
    SInt16 itsExtra = 0;
    XDateTime itsTime;
};
