#include "CRouter.h"

#include "CNetAttribute.h"

void CRouter::Dispose() {
    CObject::ForgetCObject(&itsNetAttributes);
    CNetCollaborator::Dispose();
}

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
