// The links of a device (which owns them through this list) or of a
// network (which does not), in order of addition.
#pragma once

#include "CList.h"

class CLink;
class CNetworkID;
class CNodeAddr;
class CRouter;

class CListOfLinks : public CList {
public:
    void IListOfLinks() { IList(); }
    // Disposes the links, then the list.
    void Dispose() override;
    // Disposes every link, CLink::cDisposingOfLinks set meanwhile.
    void DisposeLinks();

    void AddLink(CLink* link);
    void RmvLink(CLink* link);
    SInt32 GetNumLinks() const { return GetNumItems(); }
    // 1-based.
    CLink* NthLink(SInt32 n) const;

    // The first placeholder link (interface ID 0), or NULL.
    CLink* GetFakeLink() const;
    // The first link with that interface ID, or NULL.
    CLink* LookupLink(SInt32 id) const;
    // The first link holding an address equal to addr, or NULL.
    CLink* FindAddress(CNodeAddr* addr) const;
    // No link holds an address that defines netid.
    Boolean OldNetworkID(CNetworkID* netid) const;
    // By interface ID ascending, signed (CAMar identifiers first).
    void SortByID();

    // Before a poll: every link unseen, every address aged.
    void AgeLinks(CRouter* router);
    // After a poll, last to first: addresses not seen again go; a link not
    // seen goes too when all is true, or when it still holds an address.
    void RemoveOldLinks(CRouter* router, Boolean all);

protected:
    ~CListOfLinks() override = default;
};
