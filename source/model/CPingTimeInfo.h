// The round-trip record of a device ('Ping'): the last, smallest and
// largest round-trip time since the last reset, and the duplicates of the
// last reply. The ping and echo probes update it; the device's
// information text prints it.
#pragma once

#include "CNetAttribute.h"
#include "XDateTime.h"

class CInternet;
class CStream;

class CPingTimeInfo : public CNetAttribute {
public:
    static constexpr UInt32 kKey = FourCC("Ping");

    // Key 'Ping', all values 0, taken into the device's ring.
    void IPingTimeInfo(CRouter* router);

    // A reply with the identifier of the last one counted is a duplicate:
    // only the duplicate count and its time change. Any other reply sets
    // the round-trip time and widens the minimum and maximum.
    void Update(UInt16 id, UInt32 rtt);
    void Reset() override;
    // The round-trip, minimum and maximum lines in the styled-text markup.
    void Print(CStream* stream, CInternet* map) override;

    UInt32 GetRTT() const { return itsRTT; }
    UInt32 GetMinRTT() const { return itsMinRTT; }
    UInt32 GetMaxRTT() const { return itsMaxRTT; }
    UInt16 GetDupCount() const { return itsDupCount; }
    XDateTime GetTimeUpdated() const { return itsTimeUpdated; }

protected:
    ~CPingTimeInfo() override = default;

private:
    UInt32 itsRTT = 0;  // milliseconds, as the others
    UInt32 itsMinRTT = 0;
    UInt32 itsMaxRTT = 0;
    UInt32 itsLastDupRTT = 0;
    UInt16 itsLastID = 0;
    UInt16 itsDupCount = 0;
    XDateTime itsTimeUpdated;
};
