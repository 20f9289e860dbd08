// What a wireless base station reports ('AirK' in the device's attribute
// ring): its station count and, for every station seen, the station's
// name, Ethernet address, signal, noise and IP address. Filled from the
// AirPort/KarlNet and Aironet modules (UMIB_Airport, UMIB_CiscoWireless)
// and printed in the device's information text.
//
// Stations are found by address. Each walk of the station table starts by
// ageing every station (an AirPort row with station index 1 does it
// itself; the Aironet walk, which has no row number, calls AgeStations
// before its first row); a station seen again is back at age 3, one not
// seen in three walks in a row is removed. A reported count of 0 ages the
// stations without a walk.
//
// The record keeps at most kMaxStations stations: the station table comes
// from the agent, so rows for new stations beyond the cap are ignored,
// with one debug line until there is room again. Names come from the
// agent too and are neutralised before they are printed. The record owns
// its stations and their names.
#pragma once

#include "CNetAttribute.h"
#include "UMIB_Airport.h"
#include "UMIB_CiscoWireless.h"
#include "XDateTime.h"

class CArray;

class CAirportInfo : public CNetAttribute {
public:
    static constexpr UInt32 kKey = FourCC("AirK");
    enum : SInt32 { kMaxStations = 5000 };
    enum : SInt8 { kSeen = 3 };

    struct Station {
        Handle name;  // owned; NULL for no name
        UInt8 address[6];
        SInt16 signal;
        SInt16 noise;
        SInt8 age;
        UInt32 ipAddress;
    };

    // Count 0, no stations; attached to router.
    void IAirportInfo(CRouter* router);
    // Releases the stations' names and the array.
    void Dispose() override;

    // The count becomes the reported one; a count of 0 ages the stations.
    void UpdateStats(const MIBAirportStats* stats);
    void UpdateStats(const MIBCiscoWirelessStats* stats);
    // An AirPort/KarlNet row: station index 1 ages the stations first; the
    // station of the row's address takes name, signal, noise and age 3
    // (its IP address stays), or is added.
    void UpdateStation(const MIBAirportStationEntry* entry);
    // An Aironet row: ignored for an all-zero address or a column-2 value
    // of 2008; else the station takes the signal (column 9), noise 0 and
    // age 3, or is added without a name.
    void UpdateStation(const MIBCiscoWirelessStationEntry* entry);
    // Aironet details: the station of that address, if any, takes the IP
    // address and age 3.
    void UpdateStation(const MIBCiscoWirelessStationInfo* info);
    // Every station one walk older; those at age 0 go.
    void AgeStations();

    SInt32 GetStationCount() const { return itsStationCount; }
    // When the count was last reported; invalid before the first report.
    XDateTime GetTimeUpdated() const { return itsTimeUpdated; }
    SInt32 GetNumStations() const;
    // 1-based, in array order.
    Station GetStation(SInt32 n) const;
    // The smallest station address (bytes compared most significant
    // first); FF-FF-FF-FF-FF-FF without stations.
    void GetFirstMacAddress(UInt8* address) const;
    // address becomes the smallest station address greater than it: true;
    // false, with six 0xFF bytes, when there is none.
    Boolean GetNextMacAddress(UInt8* address) const;

    void Print(CStream* stream, CInternet* map) override;

protected:
    ~CAirportInfo() override = default;

private:
    // The station's 1-based position, or -1.
    SInt32 FindStation(const UInt8* address) const;
    // Appends a station at age 3; false (one debug line) at the cap.
    Boolean AddStation(const UInt8* address, const unsigned char* name, SInt16 signal, SInt16 noise);
    static void SetName(Station* station, const unsigned char* name);
    void SetStationCount(UInt32 count);

    SInt32 itsStationCount = 0;
    XDateTime itsTimeUpdated;
    CArray* itsStations = nullptr;
    Boolean itsCapReported = FALSE;
};
