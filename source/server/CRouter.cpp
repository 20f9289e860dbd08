#include "CRouter.h"

#include "CNetAttribute.h"

void CRouter::Dispose() {
    CObject::ForgetCObject(&itsNetAttributes);
    CNode::Dispose();
}

Boolean CRouter::HasAddress(CNodeAddr* addr) {
    CNodeAddr* own = GetAddress();
    return own && own->IsValid() && own->IsEqual(addr);
}

// The notification lists arrive with the device's status and notification
// handling; until then a device has no queue to run.
void CRouter::PollNotifyQueue() {}

CNetAttribute* CRouter::GetNetAttribute(UInt32 code) {
    return itsNetAttributes ? itsNetAttributes->Find(code) : nullptr;
}

void CRouter::AddNetAttribute(CNetAttribute* attr) {
    XAssert(attr);
    XAssert(attr->IsSingle());
    if (itsNetAttributes)
        itsNetAttributes->Add(attr);
    else
        itsNetAttributes = attr;
}
