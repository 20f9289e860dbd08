// The threshold objects a map owns, one of each kind, and assigns to its
// devices by probe kind: a device that answers is judged by its threshold
// object, which returns a level (0 okay, 1 warning, 2 alarm) and a reason
// code that the device's kind turns into text.
//
// The map owns the three objects and disposes them with itself; devices
// only point at theirs. Levels outside 0 to 2 are programming errors. The
// CAMar and SNMP tests judge only devices of their kind (CNEDRouter,
// CSNMPRouter): any other device is okay, its reason untouched, since a
// map file can pair any kind with any threshold.
#pragma once

#include "CObject.h"

class CRouter;

typedef SInt32 ThresholdLevel;
enum : SInt32 { kThresholdOkay = 0, kThresholdWarning = 1, kThresholdAlarm = 2 };

class CThresholdLevel : public CObject {
public:
    virtual void IThresholdLevel() {}
    // The level of device; *reason gets the reason code (0 none).
    virtual ThresholdLevel TestThreshold(CRouter* device, SInt16* reason) = 0;
    // The text of a reason code; empty here.
    virtual void GetThresholdReason(CRouter* device, SInt16 reason, unsigned char* out);

protected:
    ~CThresholdLevel() override = default;
};

// CAMar devices: seven {warning, alarm} pairs over the device's load.
class CThresholdLevelNED : public CThresholdLevel {
public:
    enum { kNumPairs = 7 };
    void IThresholdLevel() override;
    ThresholdLevel TestThreshold(CRouter* device, SInt16* reason) override;
    // Pairs 0-6: free memory, interrupt %, STR, busy %, switches, worst
    // link's errors, worst link's busy %; reason codes are pair + 1.
    SInt16 GetWarning(int pair) const { return itsPairs[pair][0]; }
    SInt16 GetAlarm(int pair) const { return itsPairs[pair][1]; }
    void SetThreshold(int pair, SInt16 warning, SInt16 alarm);

protected:
    ~CThresholdLevelNED() override = default;

private:
    SInt16 itsPairs[kNumPairs][2] = {};
};

// Devices whose result is set from outside (TCP scripts, URL fetches and
// the fake-router probes): the next test returns what was set.
class CThresholdLevelScript : public CThresholdLevel {
public:
    void IThresholdLevel() override;
    ThresholdLevel TestThreshold(CRouter* device, SInt16* reason) override;
    void SetThreshLevel(ThresholdLevel level) { itsLevel = level; }
    void SetThreshReason(SInt16 reason) { itsReason = reason; }
    SInt16 GetThreshReason() const { return itsReason; }

protected:
    ~CThresholdLevelScript() override = default;

private:
    ThresholdLevel itsLevel = kThresholdOkay;
    SInt16 itsReason = 0;
};

// SNMP devices: interface errors plus discards per minute of a polled link.
class CThresholdLevelSNMP : public CThresholdLevel {
public:
    void IThresholdLevel() override;
    ThresholdLevel TestThreshold(CRouter* device, SInt16* reason) override;
    // Reasons above 1000: the text of the probe type's custom query
    // threshold (reason - 1000); out unchanged otherwise.
    void GetThresholdReason(CRouter* device, SInt16 reason, unsigned char* out) override;
    // level 1 the warning threshold, 2 the alarm threshold; any other
    // level is a programming error (callers check outside values).
    UInt32 GetInterfaceErrors(ThresholdLevel level) const;
    void SetInterfaceErrors(ThresholdLevel level, UInt32 value);

protected:
    ~CThresholdLevelSNMP() override = default;

private:
    UInt32 itsWarningErrors = 2;
    UInt32 itsAlarmErrors = 10;
};
