// The identifiers of one network, kept sorted by CNetworkID::Compare: IP
// before AppleTalk, by network address, the wider subnet first.
//
// The list owns its identifiers: Dispose disposes every one, then the list;
// RmvID hands the removed identifier to the caller. Callers test for an
// equal identifier (FindNetID) before adding, so no two are equal.
// Positions are 1-based; the list broadcasts as every CArray does.
#pragma once

#include "CList.h"

class CNetworkID;
class CNodeAddr;

class CNetworkIDList : public CList {
public:
    void INetworkIDList();
    void Dispose() override;

    // Inserts netid at its sorted position.
    void AddID(CNetworkID* netid);
    // The first position whose identifier does not sort before netid.
    SInt32 FindInsertionIndex(const CNetworkID* netid);
    // True, with its position, when an equal identifier is stored.
    Boolean FindEqualIndex(const CNetworkID* netid, SInt32* index);
    // The position of the equal identifier, or 0.
    SInt32 FindNetIDIndex(const CNetworkID* netid);
    // The equal stored identifier, or NULL.
    CNetworkID* FindNetID(const CNetworkID* netid);
    // Takes the equal stored identifier out and returns it (the caller
    // disposes it); NULL when there is none.
    CNetworkID* RmvID(const CNetworkID* netid);
    // Takes the identifier at index out without disposing it.
    void RmvIDIndex(SInt32 index);
    CNetworkID* NthNetworkID(SInt32 index) const;
    // The first stored identifier of netid's type, or NULL.
    CNetworkID* FindNetSameType(const CNetworkID* netid) const;
    // Of the identifiers holding addr, the one with the largest mask (the
    // later of equal masks); NULL when none holds it.
    CNetworkID* ContainsAddress(const CNodeAddr* addr) const;

    void CheckInvariant();

protected:
    ~CNetworkIDList() override = default;
};
