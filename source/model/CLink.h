// One interface of a device attached to one network: an edge of the map.
//
// The device owns its links (through its CListOfLinks); the network keeps
// them in a link list of its own without owning them. A link owns its
// interface addresses and name handles. Its traffic figures come from
// RLinkTraffic.
//
// Broadcasts: 0x4000 update (only while polling), 0x4001 being disposed,
// 0x4002 moved to another network. 0x4003 goes to the network alone
// (ProviderChanged), which redraws its label.
//
// Flags: bits 0-1 the status (0 up, 1 down, 2 acknowledged; 3 reads as
// 2), 0x4 polling, 0x8 full duplex, 0x10 seen in the current poll, 0x20
// extended counters, 0x40 64-bit counters, 0x80 promiscuous, 0x100
// connector present, 0x200 high-speed (speed in megabits per second).
//
// A link owns its chart data sets (CStripChartDataList), one per charted
// statistic (CLinkChartData).
//
// Texts are the system's styled text: codes between 0xB2 and 0xB3; a code
// holding "U#" and a statistic code (such as "Util") makes the value after
// it a chart anchor for that statistic. Interface type names come from the
// program's string lists 701 (CAMar link types, entry n for type -n) and 702
// (interface types, entry n for type n; a trailing "#" marks a full-duplex
// type).
#pragma once

#include "CNetCollaborator.h"
#include "RLinkTraffic.h"

class CInternet;
class CLinkAddr;
class CList;
class CNetwork;
class CNetworkID;
class CNodeAddr;
class CRouter;
class CStream;
class CStripChartData;
class CStripChartDataList;
class CTQFileLoader;
class CWebStream;

enum LinkStatus : UInt32 { kLinkUp = 0, kLinkDown = 1, kLinkAcked = 2 };

class CLink : public CNetCollaborator, public RLinkTraffic {
public:
    enum : SInt32 { kLinkUpdate = 0x4000, kLinkDisposed = 0x4001, kLinkMoved = 0x4002, kLinkLabel = 0x4003 };
    enum : UInt32 {
        kStatusMask = 0x3,
        kPolling = 0x4,
        kFullDuplex = 0x8,
        kAgeFlag = 0x10,
        kIfGroup = 0x20,
        k64BitCounters = 0x40,
        kPromiscuous = 0x80,
        kConnector = 0x100,
        kHighSpeed = 0x200
    };
    // The program's string lists of type names.
    enum : SInt16 { kCamarTypeStrings = 701, kIfTypeStrings = 702 };

    // Attaches to network (which must exist); polling, connector present,
    // status up, no samples, no addresses, speeds and MTU 0.
    virtual void ILink(CRouter* router, CNetwork* network, SInt32 ifIndex);
    // Broadcasts 0x4001, tells the map 0x2005 (broadcasting on), leaves
    // its device (which re-equilibrates when it is a switch and the link
    // had addresses), detaches from the network and re-equilibrates it,
    // disposes what it owns.
    void Dispose() override;

    // Format version 0 up; fields newer than the version keep ILink's.
    virtual void Load(CStream* stream, SInt32 version);
    // The same at the map file's format version, with the unique ID checked
    // by the loader (a duplicate becomes 0).
    void Load(CStream* stream, CTQFileLoader* loader);
    virtual void Save(CStream* stream);

    // Moves to net (both must exist): 0x4002, then both networks
    // re-equilibrate (old first).
    void ReattachNet(CNetwork* net);
    CNetwork* GetNetwork() const { return itsNetwork; }
    CRouter* GetRouter() const { return itsRouter; }
    // The device's map; NULL without a device or map.
    CInternet* GetInternet() const;
    void Update();
    // The device went down: no figures until two new samples.
    void Crash();
    void InformNetworkLabelUpdate();

    // Set to true while a link list disposes all its links at once.
    static Boolean cDisposingOfLinks;
    // Set to true while the map disposes a device replaced by one of
    // another probe kind (its links' views stay in step with the new one).
    static Boolean cCopyingOfRouter;
    // Marks the map's document changed; nothing without one.
    void SetDirtyBit();
    CStripChartDataList* GetChartDataList() const { return itsCharts; }
    // The link's set for the statistic code, made (with its chart file) and
    // added to the chart list on first use; NULL, with a debug line, when
    // the code names no file or the chart folder or file cannot be had.
    CStripChartData* GetChartDataSet(OSType stat);

    // Assigned by the map's document on first use; 0 without one.
    UInt32 GetUniqueID();
    SInt32 GetID() const { return itsID; }
    void SetID(SInt32 id) { itsID = id; }
    Boolean IsFakeLink() const { return itsID == 0; }

    SInt16 GetType() override { return itsType; }
    // A new type sets the full-duplex flag to the type's default.
    void SetType(SInt16 type);
    // The type is marked full duplex in list 702 (serial lines, ISDN, ATM,
    // SONET, tunnels ...); CAMar and unknown types are not.
    static Boolean IsLinkTypeFullDuplex(SInt16 type);
    Boolean IsReportedFullDuplex() { return IsLinkTypeFullDuplex(itsType); }
    Boolean IsFullDuplex() override { return HasFlag(kFullDuplex); }
    void SetFullDuplex(Boolean on) { SetFlag(kFullDuplex, on); }

    UInt32 GetReportedSpeed() const { return itsReportedSpeed; }
    void SetReportedSpeed(UInt32 v) { itsReportedSpeed = v; }
    UInt32 GetPreferredSpeed() const { return itsPreferredSpeed; }
    void SetPreferredSpeed(UInt32 v) { itsPreferredSpeed = v; }
    // The preferred speed when set, else the reported one.
    UInt32 GetSpeed() override { return itsPreferredSpeed ? itsPreferredSpeed : itsReportedSpeed; }
    UInt32 GetMTU() const { return itsMTU; }
    void SetMTU(UInt32 v) { itsMTU = v; }

    // At most 255 bytes each; an absent one reads empty.
    void GetIfDescr(unsigned char* text) const { GetText(itsIfDescr, text); }
    void SetIfDescr(const unsigned char* text) { SetText(&itsIfDescr, text); }
    void GetIfName(unsigned char* text) const { GetText(itsIfName, text); }
    void SetIfName(const unsigned char* text) { SetText(&itsIfName, text); }
    void GetIfAlias(unsigned char* text) const { GetText(itsIfAlias, text); }
    void SetIfAlias(const unsigned char* text) { SetText(&itsIfAlias, text); }

    // 6 bytes.
    void GetPhysAddress(UInt8* octets) const;
    void SetPhysAddress(const UInt8* octets);
    Boolean HasPhysAddress() const;
    // "00-1A-2B-3C-4D-5E".
    void GetPhysAddressString(unsigned char* text) const;

    Boolean HasPromiscuousMode() const { return HasFlag(kPromiscuous); }
    void SetHasPromiscuousMode(Boolean on) { SetFlag(kPromiscuous, on); }
    Boolean HasConnector() const { return HasFlag(kConnector); }
    void SetHasConnector(Boolean on) { SetFlag(kConnector, on); }
    Boolean HasHighSpeedLink() override { return HasFlag(kHighSpeed); }
    void SetHighSpeedLink(Boolean on) { SetFlag(kHighSpeed, on); }
    Boolean GetAgeFlagUpdated() const { return HasFlag(kAgeFlag); }
    void SetAgeFlagUpdated(Boolean on) { SetFlag(kAgeFlag, on); }
    // The device's options to leave errors and discards out of the error
    // figures; off without a device.
    Boolean IgnoreErrors() override;
    Boolean IgnoreDiscards() override;

    LinkStatus GetStatus() const;
    void SetStatus(LinkStatus status) { itsFlags = (itsFlags & ~kStatusMask) | status; }
    // SNMP ifOperStatus and ifAdminStatus (1 up, 2 down): acknowledged
    // when switched off, down when not working, else up. A change clears
    // the samples.
    void SetStatus(SInt32 operStatus, SInt32 adminStatus);

    Boolean IsPolling() const { return HasFlag(kPolling); }
    // A change clears the samples; switching off still broadcasts 0x4000.
    void SetPolling(Boolean on);

    // --- Texts
    // "NA" for the placeholder link, the CAMar label for a CAMar link, else
    // the interface ID.
    void GetIDString(unsigned char* text);
    // "device:ID"; the link must have a device.
    void GetNickName(unsigned char* text);
    // A CAMar type (negative) from list 701 (empty when it has none),
    // "Unknown (0)", an interface type from list 702 without its mark, or
    // "ifType = n" for a type the list does not hold.
    static void LinkTypeToString(SInt16 type, unsigned char* text);
    // speed in bits per second, or megabits per second when highSpeed:
    // "Unknown speed", "999 Bps", "64 KBit", "1.544 MBit", "10 GBit" ...
    static void LinkSpeedToString(UInt32 speed, Boolean highSpeed, unsigned char* text);
    // "FD" or empty.
    static void LinkDuplexToString(Boolean fullDuplex, unsigned char* text);
    // "UP", "DOWN" or "ACK".
    static void GetStatusName(LinkStatus status, unsigned char* text);
    // Utilization and error percentage, for the map's link labels.
    void PrintShortInfo(CStream* stream) override;
    // The interface and its statistics (the placeholder link: what is
    // known of it).
    void PrintLongInfo(CStream* stream) override;
    // "*popuptext.html" (any case) inserts the long text; any other method
    // writes that page of the map's web folder titled with the nick name.
    Boolean DoHTMLMethod(CWebStream* stream, const unsigned char* method);
    Boolean DoHTMLMethod_PopupText(CWebStream* stream);
    // One "dbug" event line with the figures behind a utilization.
    void LogUtilizationCalculation(RPercent percent);

    // --- Addresses
    // Each addition or removal tells the device (CRouter::AddressesChanged),
    // whose map indexes its addresses.
    // The equal address, or a new one, with the mask or range and age 1.
    CLinkAddr* AddLinkAddress(CNodeAddr* addr, UInt32 maskOrRange);
    CLinkAddr* AddLinkAddress(CNodeAddr* addr, UInt32 netStart, UInt32 netEnd);
    CLinkAddr* FindLinkAddress(CNodeAddr* addr);
    // The first address that defines netid.
    CLinkAddr* FindLinkAddress(CNetworkID* netid);
    SInt32 GetLinkAddressCount() const;
    CLinkAddr* GetNthLinkAddress(SInt32 n) const;
    void DoForLinkAddress1(CObjectFunc1 fn, void* data);
    void AgeLinkAddressList();
    // Removes the addresses of age 0; the network re-equilibrates when
    // any went.
    void CleanLinkAddressList();
    // The placeholder link of a device that answered from addr: moves to
    // the network holding addr (or is disposed soon when the map has
    // none), takes that network's type, speed and MTU, and keeps addr as
    // its only address.
    void UpdateFakeLink(CNodeAddr* addr);

protected:
    ~CLink() override = default;

private:
    // A new invalid address at the end, for Load to fill.
    CLinkAddr* AddLinkAddress();
    void PrintInterfaceInfo(CStream* stream);
    void PrintFakeInterfaceInfo(CStream* stream);
    void PrintAddressInfo(CStream* stream);
    void PrintInterfaceStats(CStream* stream);
    // The device's nick name; empty without a device.
    void GetDeviceNickName(unsigned char* text) const;

    Boolean HasFlag(UInt32 flag) const { return (itsFlags & flag) != 0; }
    void SetFlag(UInt32 flag, Boolean on) { itsFlags = on ? (itsFlags | flag) : (itsFlags & ~flag); }
    static void GetText(Handle h, unsigned char* text);
    static void SetText(Handle* h, const unsigned char* text);

    UInt32 itsUniqueID = 0;
    SInt32 itsID = 0;
    UInt32 itsFlags = 0;
    CRouter* itsRouter = nullptr;
    CNetwork* itsNetwork = nullptr;
    Handle itsIfDescr = nullptr;
    Handle itsIfName = nullptr;
    Handle itsIfAlias = nullptr;
    SInt16 itsType = 0;
    UInt8 itsPhysAddress[6] = {};
    CList* itsAddresses = nullptr;
    UInt32 itsReportedSpeed = 0;
    UInt32 itsPreferredSpeed = 0;
    UInt32 itsMTU = 0;
    CStripChartDataList* itsCharts = nullptr;
};
