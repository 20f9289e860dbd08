/*
 * Asks a device's dependents, by a broadcast that returns synchronously with their answer, whether
 * to hold a message back.
 */
#include "CDeviceConditionList.h"

#include "CRouter.h"
#include "CUserMessage.h"
#include "XPlatform.h"

Boolean CDeviceConditionList::IsMessageBlocked(CUserMessage* message) {
    XAssertText(message, "message");
    XAssertText(message->GetDevice(), "message->GetRouter()");
    UInt8 blocked = 0;
    message->GetDevice()->BroadcastChange(kNotificationBlocked, &blocked);
    return blocked != 0;
}
