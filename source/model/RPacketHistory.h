// Request identifiers of datagram probes, and the send times of the last
// three requests, so that a reply is matched to its own request.
//
// A probe kind embeds one history. Each poll cycle takes a fresh
// identifier from the counter all histories share: a multiple of 16,
// never 0, always below 2^31. Re-sends of the cycle add 1, so the low
// four bits count them and IsCurrent accepts a reply to any request of
// the cycle while refusing replies to earlier cycles (this holds for at
// most 16 requests a cycle). The three slots form a ring: a send time can
// be found until three later requests were issued. An identifier that is
// not found gives an invalid time stamp, never an error.
//
// Main thread only; the shared counters are not locked.
#pragma once

#include "XDateTime.h"

class RPacketHistory {
public:
    enum : SInt16 { kMaxPackets = 3 };
    // The counter behind IssueUniqueID, shared by all histories.
    static UInt32 cUniqueID;

    // Every slot and the current identifier 0; probe kinds call it when
    // they are made.
    void ClearAll();
    // retry 0: a new identifier for a new cycle; otherwise the current one
    // plus 1. The identifier and the time now take the next slot.
    void IssueIdentifier(SInt16 retry);
    // As IssueIdentifier, with an identifier the protocol itself chose.
    void SetIdentifier(UInt32 id);
    // The send time of the first slot holding id (or its low 16 or 8
    // bits); invalid when none does.
    XTimeStamp GetTimestamp(UInt32 id) const;
    XTimeStamp GetTimestamp16(UInt16 id) const;
    XTimeStamp GetTimestamp8(UInt8 id) const;
    // id belongs to the current cycle: same upper 28 bits (of the low 16
    // or 8 bits for the short forms). False when none is current.
    Boolean IsCurrent(UInt32 id) const;
    Boolean IsCurrent16(UInt16 id) const;
    Boolean IsCurrent8(UInt8 id) const;
    // Once a reply was accepted, later copies of it are refused.
    void ClearCurrentID() { itsCurrentID = 0; }
    UInt32 GetCurrentID() const { return itsCurrentID; }

    // The next cycle's identifier: the counter advances (back to 1 past
    // 0x7FFFFFE) and is shifted left by 4.
    static UInt32 IssueUniqueID();

private:
    void Store(UInt32 id);
    XTimeStamp Find(UInt32 id, UInt32 mask) const;

    SInt16 itsNextSlot = 0;
    UInt32 itsIDs[kMaxPackets] = {0, 0, 0};
    XTimeStamp itsTimestamps[kMaxPackets];
    UInt32 itsCurrentID = 0;
};

// A request identifier of 8, 16 or 32 bits from a counter per width that
// all probes share. GetNextID(0) takes the next value of the counter
// (wrapping at its width and skipping 0); any other argument keeps the
// identifier, so a re-send carries the same one. Probe kinds pass their
// retry number.
template <typename T>
class RPacketID {
public:
    static inline T cID = 0;

    T GetNextID(SInt16 keep) {
        if (keep == 0) {
            cID = T(cID + 1);
            if (cID == 0) cID = 1;
            itsID = cID;
        }
        return itsID;
    }
    T GetID() const { return itsID; }

private:
    T itsID = 0;
};

typedef RPacketID<UInt8> RPacketID8;
typedef RPacketID<UInt16> RPacketID16;
typedef RPacketID<UInt32> RPacketID32;
