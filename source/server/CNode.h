// The monitored device, as far as the name-resolution tasks reach it.
//
// The device base of the network model replaces this with the full class;
// until then this is the seam: the device's address (owned by the device,
// never NULL), its DNS or NBP name, and the NR... calls through which a
// finished lookup reports back. A task never owns its device.
#pragma once

#include "CCollaborator.h"
#include "CNodeAddr.h"

class CNameResolutionTask;

class CNode : public CCollaborator {
public:
    CNodeAddr* GetAddress() const { return itsAddress; }
    // The DNS or NBP name, empty when none.
    virtual void GetDNSNBPName(unsigned char* name) = 0;
    // A different address was found; the device takes it.
    virtual void NRInformAddressChange(CNodeAddr* addr) = 0;
    virtual void NRInformAddressUnknown() = 0;
    virtual void NRInformDNSNameChange(const unsigned char* name) = 0;
    virtual void NRInformDNSNameUnknown() = 0;
    virtual void NRInformAddressTTLChange(UInt32 seconds) = 0;
    // The task is ending; the device forgets it.
    virtual void NRForgetNameResolver(CNameResolutionTask* task) = 0;

protected:
    ~CNode() override = default;

    CNodeAddr* itsAddress = nullptr;
};
