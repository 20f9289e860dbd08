// An APC PowerNet UPS as its agent describes it ('UpsK' in the device's
// attribute ring): a copy of the module's last reading
// (UMIB_APCPowerNet::ReadUPSPowerNet) and when it was taken.
//
// The SNMP device makes the record on its first UPS reply and updates it
// from each one; the threshold test asks whether the UPS runs on line
// (an output status not read yet counts as on line), the poll script
// whether the device is a UPS at all, the device's information text prints
// it and the device's chart sets read its figures. The model text comes
// from the agent: it is neutralised before it is printed into styled text.
#pragma once

#include "CNetAttribute.h"
#include "UMIB_APCPowerNet.h"
#include "XDateTime.h"

class CUPSPowerNetInfo : public CNetAttribute {
public:
    static constexpr UInt32 kKey = FourCC("UpsK");
    enum : UInt32 { kOutputUnknown = 0, kOutputOnLine = 2, kOutputOnBattery = 3 };

    // Record and time zero; attached to router.
    void IUPSPowerNetInfo(CRouter* router);
    // Copies the reading; the record was updated now.
    void Update(const MIBUPSPowerNet* ups);

    // A device that gave no model has its sysObjectID as the model, and
    // devices under APC's 1.3.6.1.4.1.318.1.3.4 are not UPSes.
    Boolean IsUPS() const;
    // Output status onLine (2), or not read yet (0).
    Boolean IsOnLine() const;
    Boolean DoesBatteryNeedReplacing() const { return itsUPS.replaceIndicator == 2; }
    // "Unknown", "Normal", "Low", else "INVALID (n)".
    void GetBatteryStatus(unsigned char* text) const;
    // The output status's name ("onLine", "onBattery" ...), "Not
    // connected to UPS (0)" for 0, else "INVALID (n)".
    void GetOutputStatus(unsigned char* text) const;
    // Elapsed-time texts of at most two units.
    void GetTimeOnBattery(unsigned char* text) const;
    void GetRunTimeRemaining(unsigned char* text) const;
    // As the agent gave it (not neutralised).
    void GetModelName(unsigned char* text) const;
    // The low 16 bits of the field, signed.
    SInt16 GetBatteryCapacity() const { return SInt16(itsUPS.batteryCapacity); }
    SInt16 GetOutputLoad() const { return SInt16(itsUPS.outputLoad); }
    SInt16 GetTemperatureCelsius() const { return SInt16(itsUPS.batteryTemperature); }
    SInt16 GetAmbientTemperatureCelsius() const { return SInt16(itsUPS.ambientTemperature1); }
    SInt16 GetRelativeHumidity() const { return SInt16(itsUPS.humidity1); }
    SInt16 GetAmbientTemperatureCelsius2() const { return SInt16(itsUPS.ambientTemperature2); }
    SInt16 GetRelativeHumidity2() const { return SInt16(itsUPS.humidity2); }
    // The whole 32-bit Celsius field x 9 / 5 + 32, truncated toward zero,
    // as a 16-bit number (-1 gives 31).
    SInt16 GetTemperatureFahrenheit() const { return Fahrenheit(SInt32(itsUPS.batteryTemperature)); }
    SInt16 GetAmbientTemperatureFahrenheit() const { return Fahrenheit(itsUPS.ambientTemperature1); }
    SInt16 GetAmbientTemperatureFahrenheit2() const { return Fahrenheit(itsUPS.ambientTemperature2); }
    // The agent reads -1 for a probe it does not have.
    Boolean HasEnvironmentInfo() const { return itsUPS.ambientTemperature1 != -1; }
    Boolean HasEnvironmentInfo2() const { return itsUPS.ambientTemperature2 != -1; }
    // The first run of decimal digits in the model ("Smart-UPS 1400"
    // rates 1400 VA); 0 without one.
    SInt32 GetRatedCapacityVA() const;
    // 0 (invalid) before the first update.
    XDateTime GetTimeUpdated() const { return itsTimeUpdated; }

    // Printed only for a UPS (CRouter::PrintUPSInfo decides).
    void Print(CStream* stream, CInternet* map) override;

protected:
    ~CUPSPowerNetInfo() override = default;

private:
    static SInt16 Fahrenheit(SInt32 celsius) { return SInt16(SInt64(celsius) * 9 / 5 + 32); }

    MIBUPSPowerNet itsUPS = {};
    XDateTime itsTimeUpdated;
};
