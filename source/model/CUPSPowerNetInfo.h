// The APC PowerNet UPS values of a device ('UpsK' in its attribute ring),
// as far as the threshold test reads them: the model identifier and the
// output status. The SNMP probe fills the record with the rest of the UPS
// values when the UPS tables land.
#pragma once

#include "CNetAttribute.h"
#include "UString.h"

class CUPSPowerNetInfo : public CNetAttribute {
public:
    static constexpr UInt32 kKey = FourCC("UpsK");
    enum : SInt32 { kOutputUnknown = 0, kOutputOnLine = 2, kOutputOnBattery = 3 };

    void IUPSPowerNetInfo() { INetAttribute(kKey); }
    // A device that gave no model has its sysObjectID as the model, and
    // devices under APC's 1.3.6.1.4.1.318.1.3.4 are not UPSes.
    Boolean IsUPS() const { return !UString::HasPrefixExactMatch(itsModel, "1.3.6.1.4.1.318.1.3.4"_p); }
    // Output status onLine (2), or not read yet (0).
    Boolean IsOnLine() const { return itsOutputStatus == kOutputOnLine || itsOutputStatus == kOutputUnknown; }
    void SetModel(const unsigned char* model) { UString::CopyPString(model, itsModel); }
    void SetOutputStatus(SInt32 status) { itsOutputStatus = status; }

protected:
    ~CUPSPowerNetInfo() override = default;

private:
    Str255 itsModel = {0};
    SInt32 itsOutputStatus = kOutputUnknown;
};
