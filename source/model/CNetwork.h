// One segment of a map: the links (device interfaces) attached to it and
// the network identifiers that number it.
//
// The network list owns its networks (a network joins in INetwork and
// leaves in Dispose); a network owns its link list but not the links,
// which belong to their devices. Broadcasts to its dependents:
//   0x5000 being disposed, 0x5001 identifiers changed, 0x5002 link
//   attached, 0x5003 link detached, 0x5004 name set, 0x5005 utilization
//   rose to 95 or more, 0x5006 fell to 94 or less, 0x5007 a link asked for
//   its label to be redrawn (the link's info), 0x5008 the subnet scan of
//   one of its identifiers changed (the identifier).
// Each identifier sits in this network's list (which owns it) and in the
// network list's identifier map under this network.
#pragma once

#include "CNetCollaborator.h"
#include "RNetidDiscFlags.h"

class CInternet;
class CLink;
class CList;
class CListOfLinks;
class CNetworkID;
class CNetworkIDList;
class CNetworkList;
class CNodeAddr;
class CStream;
class CWebStream;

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
    // fn(device of each link, data).
    virtual void DoForAdjacentDevices1(CObjectFunc1 fn, void* data);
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
    CNetworkID* AddIDOld(SInt32 type, UInt32 low, UInt32 high, UInt32 mask);
    // Removes and disposes the equal identifier; 0x5001. False when absent.
    Boolean RmvID(const CNetworkID* netid);
    CNetworkID* FindNetID(const CNetworkID* netid) const;
    // The first identifier of netid's type, or NULL.
    CNetworkID* FindNetSameType(const CNetworkID* netid) const;
    CNetworkIDList* GetNetIDList() const { return itsNetIDs; }
    void CheckNetIDListInvariant();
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
    // With links: LocalEquilibriate, then the device of the first link
    // on a switch spreads the identifiers through the switches.
    virtual void GlobalEquilibriate();
    // That device spreads netid alone.
    void GlobalEquilibriateAdd(CNetworkID* netid);
    // The switch spreading: adds what is missing (AddID), removes what is
    // present (RmvID); true when anything changed.
    Boolean SpreadUnionList(CList* list);
    Boolean SpreadNetid(const CNetworkID* netid);
    Boolean UnspreadNetid(const CNetworkID* netid);
    // oldNet (not this) hands over its identifiers, then its links.
    void Merge(CNetwork* oldNet);
    // This network's identifiers go to net (one 0x5001 there); an
    // identifier net already has is disposed, its user-entered mark kept.
    void MyCopyNetIDs(CNetwork* net);
    // Every link moves to net (not this).
    void CopyLinks(CNetwork* net);

    // The type, speed and MTU of the first link of known type; false when
    // there is none.
    Boolean GetNetTypeInfo(NetTypeInfo* info);

    // Traffic into the network is what its devices send: the sums of the
    // links' outbound packets/s, bytes/s and errors/min (a rate without a
    // value adds 0). SumOutTraffic the same of the inbound rates.
    void SumInTraffic(SInt32* pkts, SInt32* bytes, SInt32* errs);
    void SumOutTraffic(SInt32* pkts, SInt32* bytes, SInt32* errs);
    // Each link of an SNMP device, last to first, asks its device for the
    // hardware addresses behind the interface.
    void ResolveEthernetAddresses();

    // --- Subnet scans of the identifiers (kept by the network list)
    RNetidDiscFlags GetNetidDiscoveryFlags(const CNetworkID* netid) const;
    // netid must be one of the network's.
    void SetNetidDiscoveryFlags(const CNetworkID* netid, RNetidDiscFlags flags);
    Boolean IsAnyNetidInDiscovery() const;
    // Every identifier is scanned with flags.
    void StartAdjacentDiscovery(RNetidDiscFlags flags);
    // The link addresses here that define exactly netid.
    SInt32 GetLocalNetIDAddressCount(const CNetworkID* netid);
    // The same over this network and every network reached through
    // switches.
    SInt32 GetGlobalNetIDAddressCount(const CNetworkID* netid);
    // The visited mark of walks over the network graph; set on a new
    // network.
    Boolean GetOnceOnlyFlag() const { return itsOnceOnly; }
    void SetOnceOnlyFlag(Boolean flag) { itsOnceOnly = flag; }

    // --- Texts
    // The traffic sums, two lines of styled text.
    void PrintShortInfo(CStream* stream) override;
    // Name, identifiers (the first ten), traffic sums, busy percentage and
    // the comment with its URLs marked up.
    void PrintLongInfo(CStream* stream) override;
    void PrintNetworkInfo(CStream* stream);
    void PrintNetworkComment(CStream* stream);
    // "*popuptext.html" (any case) is the pop-up text; any other method is
    // the map's page of that name, titled with the network's name.
    virtual Boolean DoHTMLMethod(CWebStream* stream, const unsigned char* method);
    virtual Boolean DoHTMLMethod_PopupText(CWebStream* stream);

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
    // The first link whose device is a switch, or NULL.
    CLink* FirstSwitchLink();
    void SumTraffic(Boolean in, SInt32* pkts, SInt32* bytes, SInt32* errs);
    static SInt32 CountAdjacent(CNetwork* net, const CNetworkID* netid, SInt32 depth);

    CNetworkList* itsSupervisor = nullptr;
    CListOfLinks* itsLinks = nullptr;
    CNetworkIDList* itsNetIDs = nullptr;
    Handle itsUserName = nullptr;
    Handle itsComment = nullptr;
    UInt16 itsUtilization = 0;
    Boolean itsOnceOnly = TRUE;
    Boolean itsIDsChanged = FALSE;
};
