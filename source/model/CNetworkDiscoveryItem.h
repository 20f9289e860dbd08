// The scan of one network identifier: walks its host addresses, sends each
// address not yet on the map one probe per method of its flags, and adds
// an answering address as a new device of the method's probe type.
//
// The discovery list owns the item and paces it (one probe per Poll); the
// item owns its copy of the identifier and its current address. A walk
// that passed the last address is done; the item stays 240 ticks longer
// for late replies (IsReallyDone) and then the list removes it. A device
// found by any method but the router scan (0x8) gets attribute bit 0x20;
// the list announces it (0x6502 for a router, 0x6503 otherwise).
//
// Broken preconditions are assertions; a request the SNMP writer cannot
// encode is thrown with its code. Main thread only.
#pragma once

#include "CObject.h"
#include "RNetidDiscFlags.h"

class CNetworkDiscoveryList;
class CNetworkID;
class CNodeAddr;
class CSocket;

class CNetworkDiscoveryItem : public CObject {
public:
    // Ticks a finished walk still takes late replies.
    enum : UInt32 { kDoneLingerTicks = 240 };

    // Scans a copy of netid; no methods yet (SetDiscoveryFlags starts it).
    void INetworkDiscoveryItem(CNetworkDiscoveryList* list, const CNetworkID* netid);
    void Dispose() override;

    // flags must not be empty; the walk starts again at the first address.
    void SetDiscoveryFlags(RNetidDiscFlags flags);
    RNetidDiscFlags GetDiscoveryFlags() const { return itsFlags; }
    Boolean EqualDiscoveryFlags(RNetidDiscFlags flags) const { return itsFlags == flags; }
    Boolean EqualsNetworkID(const CNetworkID* netid) const;
    CNetworkID* GetNetworkID() const { return itsNetworkID; }
    UInt32 GetAddressesLeft() const { return itsAddressesLeft; }
    Boolean IsDone() const { return itsDone; }
    // Done, and the late replies' time is over.
    Boolean IsReallyDone() const;

    // One probe (see SendNextProbe).
    void Poll() { SendNextProbe(); }
    // A reply from addr that no device claimed (name and ttl from a
    // reverse DNS answer, else empty and 0): true when addr lies in the
    // identifier and the reply answers one of the item's methods. An
    // accepted reply sends the next probe at once.
    Boolean Receive(CNodeAddr* addr, CSocket* sock, const unsigned char* name, UInt32 ttl);
    // The map has a device or link with addr.
    Boolean IsAddressDiscovered(CNodeAddr* addr);

protected:
    ~CNetworkDiscoveryItem() override = default;

private:
    // The methods left for the current address.
    UInt32 AvailableMethods();
    void SendNextProbe();
    void AdvanceAddress();
    void MarkDone();
    void SendOneProbe(CNodeAddr* addr, SInt32 probeNumber);
    void SendDNSProbe(CNodeAddr* addr);
    void SendSNMPProbe(CNodeAddr* addr);
    void AddOneProbeResponse(UInt32 method, CNodeAddr* addr, const unsigned char* name, UInt32 ttl);
    static Boolean Answers(UInt32 method, CSocket* sock, const unsigned char* name);

    CNetworkDiscoveryList* itsDiscoveryList = nullptr;
    CNetworkID* itsNetworkID = nullptr;
    CNodeAddr* itsCurrentAddr = nullptr;
    RNetidDiscFlags itsFlags;
    SInt32 itsProbeNumber = 0;
    Boolean itsDone = FALSE;
    UInt32 itsDoneTick = 0;
    UInt32 itsAddressesLeft = 0;
};
