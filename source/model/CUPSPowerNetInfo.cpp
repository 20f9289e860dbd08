// The UPS record and its lines in the device's information text.
#include "CUPSPowerNetInfo.h"

#include "CRouter.h"
#include "CStream.h"
#include "MacRomanLiteral.h"
#include "RTimeTicks.h"
#include "UString.h"
#include "UTQMLText.h"

namespace {

// Indexed by status code minus one, since the codes start at 1: entry 0 is code 1 and entry 1,
// "onLine", is code 2, the value of kOutputOnLine. The order therefore has to follow the codes,
// and the number of entries has to agree with the upper bound of 12 in GetOutputStatus.
const char* const kOutputStatus[] = {"unknown",
                                     "onLine",
                                     "onBattery",
                                     "onSmartBoost",
                                     "timedSleeping",
                                     "softwareBypass",
                                     "off",
                                     "rebooting",
                                     "switchedBypass",
                                     "hardwareFailureBypass",
                                     "sleepingUntilPowerReturn",
                                     "onSmartTrim"};

}  // namespace

// The record is attached to the router last, once the reading and the time are reset, so nobody
// walking the router's attributes meets it with old values.
void CUPSPowerNetInfo::IUPSPowerNetInfo(CRouter* router) {
    INetAttribute(kKey);
    itsUPS = {};
    itsTimeUpdated = XDateTime();
    router->AddNetAttribute(this);
}

// The whole struct is copied, so the caller may reuse its own afterwards; ups must not be null.
// Cutting the model's length byte down to the array size matters to the later readers, because
// GetRatedCapacityVA and the Pascal string calls go by model[0] and would otherwise run past the
// field.
void CUPSPowerNetInfo::Update(const MIBUPSPowerNet* ups) {
    itsUPS = *ups;
    // The module never makes a longer model; a copy from elsewhere could.
    if (itsUPS.model[0] > sizeof itsUPS.model - 1) itsUPS.model[0] = sizeof itsUPS.model - 1;
    itsTimeUpdated = XDateTime(XDateTime::kNow);
}

Boolean CUPSPowerNetInfo::IsUPS() const {
    return !UString::HasPrefixExactMatch(itsUPS.model, "1.3.6.1.4.1.318.1.3.4"_p);
}

Boolean CUPSPowerNetInfo::IsOnLine() const {
    return itsUPS.outputStatus == kOutputOnLine || itsUPS.outputStatus == kOutputUnknown;
}

// Code 0 has no case of its own here, unlike in GetOutputStatus: a record that was never updated
// reads "INVALID (0)".
void CUPSPowerNetInfo::GetBatteryStatus(unsigned char* text) const {
    switch (itsUPS.batteryStatus) {
        case 1:
            UString::Printf(text, "Unknown");
            break;
        case 2:
            UString::Printf(text, "Normal");
            break;
        case 3:
            UString::Printf(text, "Low");
            break;
        default:
            UString::Printf(text, "INVALID (%d)", SInt32(itsUPS.batteryStatus));
            break;
    }
}

void CUPSPowerNetInfo::GetOutputStatus(unsigned char* text) const {
    // Held unsigned, so a negative number from the agent becomes a very large one, fails the range
    // test and is not used as an index. The cast back to signed in the last branch prints it as it
    // was sent, for instance "INVALID (-1)".
    const UInt32 status = itsUPS.outputStatus;
    if (status >= 1 && status <= 12)
        UString::Printf(text, "%s", kOutputStatus[status - 1]);
    else if (status == 0)
        UString::Printf(text, "Not connected to UPS (%d)", 0);
    else
        UString::Printf(text, "INVALID (%d)", SInt32(status));
}

void CUPSPowerNetInfo::GetTimeOnBattery(unsigned char* text) const {
    RTimeTicks(itsUPS.timeOnBattery).GetElapsedTimeString(text, 2);
}

void CUPSPowerNetInfo::GetRunTimeRemaining(unsigned char* text) const {
    RTimeTicks(itsUPS.runTimeRemaining).GetElapsedTimeString(text, 2);
}

void CUPSPowerNetInfo::GetModelName(unsigned char* text) const { UString::CopyPString(itsUPS.model, text); }

// Walks the Pascal string from index 1, as byte 0 is the length. For "Smart-UPS 1400" the first
// loop skips ten characters and stops at i = 11; the second builds 1, 14, 140, 1400. Only the
// first run of digits counts, so a model text that is an object identifier beginning "1.3" gives
// 1.
SInt32 CUPSPowerNetInfo::GetRatedCapacityVA() const {
    const unsigned char* model = itsUPS.model;
    SInt32 i = 1;
    while (i <= model[0] && (model[i] < '0' || model[i] > '9')) ++i;
    // The digits come from the agent: taken modulo 2^32 as the program's
    // number reading does, never overflowing.
    UInt32 value = 0;
    for (; i <= model[0] && model[i] >= '0' && model[i] <= '9'; ++i) value = value * 10 + UInt32(model[i] - '0');
    return SInt32(value);
}

// The buffer text is shared by the status, time and battery getters, so each result has to be
// printed before the next getter overwrites it.
void CUPSPowerNetInfo::Print(CStream* s, CInternet*) {
    Str255 text, model;
    s->Printf("≤B5≥Power Supply Information≤P0≥\r"_mr);
    // Works on a copy: itsUPS.model stays as the agent sent it, for GetModelName and
    // GetRatedCapacityVA.
    UTQMLText::NeutralizeBrackets(itsUPS.model, model);
    s->Printf("  ≤4≥UPS Model:≤0≥  %#s\r"_mr, model);

    GetOutputStatus(text);
    // Neither branch ends the line; the time on battery that follows completes it with the return
    // character.
    if (IsOnLine())
        s->Printf("  ≤4≥UPS Status:≤0≥  %#s"_mr, text);
    else
        s->Printf("  ≤4≥UPS Status:≤0≥  ≤1≥%#s≤0≥"_mr, text);
    if (itsUPS.timeOnBattery != 0) {
        GetTimeOnBattery(text);
        s->Printf(" ≤Gi3≥(%#s)≤PM0≥\r"_mr, text);
    } else {
        s->Printf(" ≤Gi3≥(Not on battery)≤PM0≥\r"_mr);
    }

    GetBatteryStatus(text);
    s->Printf("  ≤4≥Battery Status:≤0≥  %#s ≤Gi3≥(≤u#UpsC≥%ld≤pi≥ %% capacity)≤PM0≥\r"_mr, text,
              itsUPS.batteryCapacity);
    GetRunTimeRemaining(text);
    s->Printf("  ≤4≥Runtime Remaining:≤0≥  %#s\r"_mr, text);
    // A model without digits shows here as "(of 0 VA)".
    s->Printf("  ≤4≥Output Load:≤0≥  ≤u2#UpsL≥%ld≤p0≥ %% ≤Gi3≥(of %d VA)≤PM0≥\r"_mr, itsUPS.outputLoad,
              GetRatedCapacityVA());
    // Fahrenheit is worked out in whole numbers: 21 °C gives 189 / 5 = 37, plus 32, so 69 °F is
    // printed.
    s->Printf("  ≤4≥Temperature:≤0≥  ≤u2#UpsT≥%d≤p0≥ °Celsius ≤Gi3≥(≤u#UpsF≥%d≤pi≥ °F)≤PM0≥\r"_mr,
              GetTemperatureCelsius(), GetTemperatureFahrenheit());
    // Without a first probe the text ends here, so the second probe is looked at only when the
    // first one is present.
    if (!HasEnvironmentInfo()) return;
    s->Printf("  ≤4≥Ambient Temperature:≤0≥  ≤u2#UpMT≥%d≤p0≥ °Celsius ≤Gi3≥(≤u#UpMF≥%d≤pi≥ °F)≤PM0≥\r"_mr,
              GetAmbientTemperatureCelsius(), GetAmbientTemperatureFahrenheit());
    s->Printf("  ≤4≥Relative Humidity:≤0≥    ≤u2#UpMH≥%d≤p0≥ %%\r"_mr, GetRelativeHumidity());
    if (!HasEnvironmentInfo2()) return;
    s->Printf("  ≤3≥Note: This device supports a second environmental probe.≤0≥\r"_mr);
    s->Printf("  ≤4≥Ambient Temperature:≤0≥  ≤u2#UpMT≥%d≤p0≥ °Celsius ≤Gi3≥(≤u#UpMF≥%d≤pi≥ °F)≤PM0≥\r"_mr,
              GetAmbientTemperatureCelsius2(), GetAmbientTemperatureFahrenheit2());
    s->Printf("  ≤4≥Relative Humidity:≤0≥    ≤u2#UpMH≥%d≤p0≥ %%\r"_mr, GetRelativeHumidity2());
}
