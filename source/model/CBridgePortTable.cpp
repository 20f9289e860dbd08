/*
 * Keeps whole port rows by value in one array, and both adding and looking up go through the same
 * linear search by port number, so a port has at most one entry.
 */
#include "CBridgePortTable.h"

#include "CArray.h"
#include "CRouter.h"

void CBridgePortTable::IBridgePortTable(CRouter* router) {
    INetAttribute(kKey);
    itsEntries = New<CArray>(&CArray::IArray, SInt32(sizeof(MIBBridgePortEntry)));
    router->AddNetAttribute(this);
}

void CBridgePortTable::Dispose() {
    CObject::ForgetCObject(&itsEntries);
    CNetAttribute::Dispose();
}

SInt32 CBridgePortTable::GetNumEntries() const { return itsEntries->GetNumItems(); }

SInt32 CBridgePortTable::FindBridgePort(UInt32 port) const {
    return itsEntries->FindElement1(
        [](void* item, void* key) {
            return Boolean(static_cast<MIBBridgePortEntry*>(item)->bridgePort == *static_cast<UInt32*>(key));
        },
        &port);
}

// An entry may itself hold 0, so a caller that must tell it from a missing port has to ask
// FindBridgePort.
UInt32 CBridgePortTable::FindIfIndex(UInt32 port) const {
    SInt32 index = FindBridgePort(port);
    if (index < 0) return 0;
    MIBBridgePortEntry entry;
    itsEntries->GetArrayItem(&entry, index);
    return entry.ifIndex;
}

// After ports 3 and 7, a second row for 3 overwrites position 1 and the count stays 2.
void CBridgePortTable::AddEntry(const MIBBridgePortEntry* entry) {
    SInt32 index = FindBridgePort(entry->bridgePort);
    if (index < 0)
        itsEntries->InsertAtEnd(entry);
    else
        itsEntries->SetArrayItem(entry, index);
}
