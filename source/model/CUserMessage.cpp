#include "CUserMessage.h"

void CUserMessage::IUserMessage(UInt16 event, CRouter* device, SInt16 extra) {
    XAssertText(device, "router");
    itsEvent = event;
    itsDevice = device;
    itsExtra = extra;
    itsTime = XDateTime(XDateTime::kNow);
}

CUserMessage* CUserMessage::Clone() const {
    CUserMessage* copy = New<CUserMessage>(&CUserMessage::IUserMessage, itsEvent, itsDevice, itsExtra);
    copy->itsTime = itsTime;
    return copy;
}
