// The conditions under which a device's notifications are held back. It
// holds no conditions of its own: a message is blocked when one of the
// device's dependents, asked with change code 0x3015 and a pointer to a
// one-byte flag, sets the flag (the map's vertex of a device that the
// map's reference point cannot reach does, and writes its own event line).
#pragma once

#include "CObject.h"

class CUserMessage;

class CDeviceConditionList : public CObject {
public:
    enum : SInt32 { kNotificationBlocked = 0x3015 };

    void IDeviceConditionList() {}
    // The message must still have its device.
    Boolean IsMessageBlocked(CUserMessage* message);

protected:
    ~CDeviceConditionList() override = default;
};
