/*
 * Issues request identifiers and remembers when the latest ones were sent. IssueIdentifier and
 * SetIdentifier both end in Store, which fills the ring, and the GetTimestamp forms search it
 * through Find. The IsCurrent forms look only at itsCurrentID, so clearing that refuses replies
 * while the send times remain.
 */
#include "RPacketHistory.h"

#include "XPlatform.h"

UInt32 RPacketHistory::cUniqueID = 0xFABCDE;

void RPacketHistory::ClearAll() {
    itsNextSlot = 0;
    itsCurrentID = 0;
    for (SInt16 i = 0; i < kMaxPackets; ++i) {
        itsIDs[i] = 0;
        itsTimestamps[i].SetInvalid();
    }
}

UInt32 RPacketHistory::IssueUniqueID() {
    if (cUniqueID > 0x7FFFFFE)
        cUniqueID = 1;
    else
        cUniqueID += 1;
    // The first call gives 0xFABCDF0. The largest counter value, 0x7FFFFFF, gives 0x7FFFFFF0, and
    // the call after it gives 16.
    return cUniqueID << 4;
}

void RPacketHistory::Store(UInt32 id) {
    itsIDs[itsNextSlot] = id;
    itsTimestamps[itsNextSlot].SetCurrentTime();
    itsNextSlot = SInt16((itsNextSlot + 1) % kMaxPackets);
}

void RPacketHistory::IssueIdentifier(SInt16 retry) {
    if (retry == 0) {
        itsCurrentID = IssueUniqueID();
        XAssert(itsCurrentID != 0);
    } else {
        itsCurrentID += 1;
    }
    Store(itsCurrentID);
}

void RPacketHistory::SetIdentifier(UInt32 id) {
    itsCurrentID = id;
    Store(itsCurrentID);
}

XTimeStamp RPacketHistory::Find(UInt32 id, UInt32 mask) const {
    // Slots are searched by position, not by age. Only the stored identifier is masked, so id must
    // already fit the mask, as the narrow parameter types ensure.
    for (SInt16 i = 0; i < kMaxPackets; ++i)
        if ((itsIDs[i] & mask) == id) return itsTimestamps[i];
    XTimeStamp none;
    none.SetInvalid();
    return none;
}

XTimeStamp RPacketHistory::GetTimestamp(UInt32 id) const { return Find(id, 0xFFFFFFFF); }
XTimeStamp RPacketHistory::GetTimestamp16(UInt16 id) const { return Find(id, 0xFFFF); }
XTimeStamp RPacketHistory::GetTimestamp8(UInt8 id) const { return Find(id, 0xFF); }

Boolean RPacketHistory::IsCurrent(UInt32 id) const { return itsCurrentID != 0 && (id >> 4) == (itsCurrentID >> 4); }

Boolean RPacketHistory::IsCurrent16(UInt16 id) const {
    return itsCurrentID != 0 && (UInt32(id) >> 4) == ((itsCurrentID & 0xFFFF) >> 4);
}

Boolean RPacketHistory::IsCurrent8(UInt8 id) const {
    return itsCurrentID != 0 && (UInt32(id) >> 4) == ((itsCurrentID & 0xFF) >> 4);
}
