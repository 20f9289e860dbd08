// A keyed record that a probe kind attaches to a device to keep what it
// learned about it (counters, ping times, DNS answers, bridge tables ...),
// found by a four-character key.
//
// The records of one device form a circular singly linked ring; a record
// alone points to itself. The ring owns all its members: disposing any
// member disposes the whole ring. The device holds one member
// (CRouter::AddNetAttribute). Joining a record that is already in a ring,
// or a NULL record, is a programming error (assertion).
#pragma once

#include "CObject.h"

class CInternet;
class CRouter;
class CStream;

class CNetAttribute : public CObject {
public:
    // Alone in its ring, with the key.
    void INetAttribute(UInt32 key);
    // Every other member is taken out and disposed, then this one.
    void Dispose() override;

    // The device takes this record into its ring.
    void AddToRouter(CRouter* router);
    // Links a single record in right after this one.
    void Add(CNetAttribute* attribute);
    // This record when its key matches, else the first other member with
    // the key, else NULL.
    CNetAttribute* Find(UInt32 key);
    // Reset on this record, then on every other member.
    void ResetStats();
    Boolean IsSingle() const { return itsNext == this; }

    // A copy of the record for a device that takes over from another;
    // NULL when the kind is not copied.
    virtual CNetAttribute* Clone() { return nullptr; }
    // Forgets what was collected; nothing here.
    virtual void Reset() {}
    // The record's lines in the device's information text (styled text);
    // nothing here. map is the device's map, NULL for a device on a bare
    // node list.
    virtual void Print(CStream* /*stream*/, CInternet* /*map*/) {}

    UInt32 GetKey() const { return itsKey; }
    CNetAttribute* GetNext() const { return itsNext; }

protected:
    ~CNetAttribute() override = default;

private:
    UInt32 itsKey = 0;
    CNetAttribute* itsNext = this;
};
