// One segment of a map: the links (device interfaces) attached to it and
// the network identifiers that number it.
//
// The network list owns its networks (a network joins in INetwork and
// leaves in Dispose); a network owns its link list but not the links,
// which belong to their devices. Broadcasts to its dependents:
//   0x5000 being disposed, 0x5001 identifiers changed, 0x5002 link
//   attached, 0x5003 link detached, 0x5004 name set, 0x5005 utilization
//   rose to 95 or more, 0x5006 fell to 94 or less, 0x5007 a link asked for
//   its label to be redrawn (the link's info).
// Each identifier sits in this network's list (which owns it) and in the
// network list's identifier map under this network.
//
// Work in progress: traffic sums, switch spreading, merging, discovery
// and printing join this class next.
#pragma once

#include "CNetCollaborator.h"

class CInternet;
class CLink;
class CListOfLinks;
class CNetworkID;
class CNetworkIDList;
class CNetworkList;
class CNodeAddr;

// What a network knows of the medium its links share.
struct NetTypeInfo {
    SInt16 type;
    UInt32 speed;
    UInt32 mtu;
};

class CNetwork : public CNetCollaborator {
public:
    enum : SInt32 {
        kNetworkDisposed = 0x5000,
        kNetIDsChanged = 0x5001,
        kLinkAttached = 0x5002,
        kLinkDetached = 0x5003,
        kNameChanged = 0x5004,
        kUtilizationHigh = 0x5005,
        kUtilizationNormal = 0x5006,
        kLinkLabelChanged = 0x5007,
        kDiscoveryChanged = 0x5008
    };

    // Joins list (which must exist), with a copy of netid when given
    // (registered, not broadcast).
    virtual void INetwork(CNetworkList* list, const CNetworkID* netid = nullptr);
    // Disposes the links still attached (their RmvLink finds no list),
    // broadcasts 0x5000, leaves the list and, with broadcasting on, tells
    // the map 0x2004.
    void Dispose() override;

    virtual void AddLink(CLink* link);
    // Nothing while the network disposes its links.
    virtual void RmvLink(CLink* link);
    virtual SInt32 GetNumLinks();
    // 1-based.
    virtual CLink* GetNthLink(SInt32 n);
    virtual void DoForLinks1(CObjectFunc1 fn, void* data);
    virtual CLink* FindLink1(CObjectTest1 fn, void* data);
    virtual CInternet* GetInternet();

    // Name (a length byte and its characters), identifier count (plain 32
    // bits), each identifier, comment. Load takes format versions 0 up (the
    // comment from 7 on); an identifier stored twice is skipped with a
    // debug line; a negative count is refused as bad data.
    virtual void Load(CStream* stream, SInt32 version);
    virtual void Save(CStream* stream);

    // --- Identifiers
    // Adds a copy (flags cleared); 0x5001. Returns the copy.
    CNetworkID* AddID(const CNetworkID* netid);
    // Removes and disposes the equal identifier; 0x5001. False when absent.
    Boolean RmvID(const CNetworkID* netid);
    CNetworkID* FindNetID(const CNetworkID* netid) const;
    // The most specific identifier holding addr, or NULL.
    CNetworkID* ContainsAddress(const CNodeAddr* addr) const;
    SInt32 NumNetworkID() const;
    // 1-based.
    CNetworkID* GetNetworkID(SInt32 n) const;
    // Broadcasting off; identifier changes meanwhile give one 0x5001 at
    // the end.
    void BeginNetworkChanges();
    void EndNetworkChanges();
    // The identifiers again from the links' addresses: derived ones no
    // address defines go, user-entered ones stay.
    void LocalEquilibriate();
    // LocalEquilibriate; spreading through switches comes with the
    // device's switch handling.
    virtual void GlobalEquilibriate() { LocalEquilibriate(); }

    // The type, speed and MTU of the first link of known type; false when
    // there is none.
    Boolean GetNetTypeInfo(NetTypeInfo* info);

    // --- Names and utilization
    void GetUserDefinedName(unsigned char* text) const;
    // 0x5004.
    void SetUserDefinedName(const unsigned char* text);
    // The name; else the first identifier (" ..." when there are more);
    // else "<Unnumbered Segment>".
    void GetNickName(unsigned char* text) const;
    // The name begins with text, ignoring case; false without a name.
    Boolean MatchesName(const unsigned char* text) const;
    // NULL when none; the network keeps it.
    Handle GetUserComment() const { return itsComment; }
    // Stores a copy.
    void SetUserComment(Handle textH);
    // 0x5005 when crossing up to 95, 0x5006 when falling to 94 or less.
    void SetUtilization(UInt16 percent);
    UInt16 GetUtilization() const { return itsUtilization; }

    // A link's 0x4003 goes out as 0x5007 with the same info.
    void ProviderChanged(CCollaborator* provider, SInt32 code, void* info) override;

protected:
    ~CNetwork() override = default;

private:
    void MyAddNetID(CNetworkID* netid);
    void MyRmvNetID(CNetworkID* netid, SInt32 index);

    CNetworkList* itsSupervisor = nullptr;
    CListOfLinks* itsLinks = nullptr;
    CNetworkIDList* itsNetIDs = nullptr;
    Handle itsUserName = nullptr;
    Handle itsComment = nullptr;
    UInt16 itsUtilization = 0;
    Boolean itsIDsChanged = FALSE;
};
