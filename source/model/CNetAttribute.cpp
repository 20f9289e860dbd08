/*
 * Keeps a device's keyed records in a circular list without a head, so that a walk can start at
 * any member and ends when it comes back to it.
 */
#include "CNetAttribute.h"

#include "CRouter.h"

void CNetAttribute::INetAttribute(UInt32 key) {
    itsKey = key;
    itsNext = this;
}

void CNetAttribute::Dispose() {
    // Each member leaves the ring before its own Dispose, so that Dispose
    // finds it single and ends only itself.
    while (itsNext != this) {
        XAssert(itsNext != NULL);
        CNetAttribute* other = itsNext;
        itsNext = other->itsNext;
        other->itsNext = other;
        other->Dispose();
    }
    CObject::Dispose();
}

void CNetAttribute::AddToRouter(CRouter* router) {
    XAssert(router);
    router->AddNetAttribute(this);
}

void CNetAttribute::Add(CNetAttribute* attribute) {
    XAssert(attribute);
    XAssert(attribute->itsNext == attribute);
    // The newcomer must take over the old successor first, or the rest of the ring is lost: adding
    // C to A in A-B gives A-C-B.
    attribute->itsNext = itsNext;
    itsNext = attribute;
}

CNetAttribute* CNetAttribute::Find(UInt32 key) {
    // With duplicate keys, the record asked wins.
    if (itsKey == key) return this;
    for (CNetAttribute* attr = itsNext; attr != this; attr = attr->itsNext) {
        XAssert(attr);
        if (attr->itsKey == key) return attr;
    }
    return nullptr;
}

void CNetAttribute::ResetStats() {
    Reset();
    for (CNetAttribute* attr = itsNext; attr != this; attr = attr->itsNext) {
        XAssert(attr);
        attr->Reset();
    }
}
