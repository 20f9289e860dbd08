#include "COutageList.h"

// Two 32-bit times and a pointer: 16 bytes on a 64-bit machine. The list
// lives in memory only, so no stored form depends on the size.
static_assert(sizeof(OutageListItem) == 16, "outage items are two times and a pointer");

namespace {

SInt32 LaterDownFirst(const void* a, const void* b) {
    UInt32 da = static_cast<const OutageListItem*>(a)->down.GetSeconds();
    UInt32 db = static_cast<const OutageListItem*>(b)->down.GetSeconds();
    return da > db ? -1 : da < db ? 1 : 0;
}

}  // namespace

void COutageList::IOutageList(XDateTime since) {
    IArray(sizeof(OutageListItem));
    itsSince = since;
}

void COutageList::AddOutage(XDateTime down, XDateTime up, CRouter* device) {
    if (up.GetSeconds() <= itsSince.GetSeconds()) return;
    OutageListItem item = {down, up, device};
    InsertAtEnd(&item);
}

void COutageList::Sort() { SortArray(LaterDownFirst); }
