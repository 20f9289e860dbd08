// The DNS probe's record of a device ('DnsI'): what the last answer of
// the device's DNS server said. The authoritative-answer, recursion-
// desired and recursion-available bits and the response code come from
// the answer's header; up to four addresses of its A records are kept (0
// is an empty slot, a fifth address is dropped). Made on the first valid
// answer and kept in the device's ring, which owns it. Main thread only.
#pragma once

#include "CNetAttribute.h"

class CRouter;

class CDNSRouterInfo : public CNetAttribute {
public:
    static constexpr UInt32 kKey = FourCC("DnsI");
    enum : SInt32 { kMaxAddresses = 4 };

    // Every field cleared; the record joins the device's ring.
    void IDNSRouterInfo(CRouter* router);

    // The three bits and the response code of the answer's header flags.
    void Update(UInt16 flags);
    void ClearIPAddr();
    // Into the first empty slot; nothing once all four are taken.
    void AddIPAddr(UInt32 address);
    void Reset() override;
    // The "DNS Information" section of the device's information text, only
    // when the device has its parameter record: the "Domain Name" parameter
    // as stored, the addresses, the response code and the three bits.
    void Print(CStream* stream, CInternet* map) override;

    UInt32 GetIPAddr(SInt32 index) const { return itsAddresses[index]; }
    UInt16 GetResponseCode() const { return itsResponseCode; }
    UInt32 GetAuthoritative() const { return itsAuthoritative; }
    UInt32 GetRecursionDesired() const { return itsRecursionDesired; }
    UInt32 GetRecursionAvailable() const { return itsRecursionAvailable; }

protected:
    ~CDNSRouterInfo() override = default;

private:
    CRouter* itsRouter = nullptr;
    UInt32 itsAuthoritative = 0;
    UInt32 itsRecursionDesired = 0;
    UInt32 itsRecursionAvailable = 0;
    UInt16 itsResponseCode = 0;
    UInt32 itsAddresses[kMaxAddresses] = {0, 0, 0, 0};
};
