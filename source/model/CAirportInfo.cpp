// The wireless record: station walks, ageing, the address walk of the
// Aironet details, and its lines in the device's information text.
#include "CAirportInfo.h"

#include <algorithm>
#include <cstring>

#include "CArray.h"
#include "CRouter.h"
#include "CStream.h"
#include "MacRomanLiteral.h"
#include "DNRUtil.h"
#include "UString.h"
#include "UTQMLText.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {

// No six-byte address compares greater than this one, so it serves both as the start value of a
// search for the smallest address and as the answer when there is none.
const UInt8 kNoAddress[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

Boolean IsZero(const UInt8* address) {
    return std::all_of(address, address + 6, [](UInt8 b) { return b == 0; });
}

}  // namespace

void CAirportInfo::IAirportInfo(CRouter* router) {
    INetAttribute(kKey);
    itsStationCount = 0;
    itsStations = New<CArray>(&CArray::IArray, SInt32(sizeof(Station)));
    router->AddNetAttribute(this);
}

// The name handles must go before the array does, as the items hold the sole pointers to them. The
// test of itsStations covers a record whose array was not made.
void CAirportInfo::Dispose() {
    if (itsStations) {
        Station station;
        for (SInt32 i = 1; i <= itsStations->GetNumItems(); ++i) {
            itsStations->GetArrayItem(&station, i);
            if (station.name) XDisposeHandle(station.name);
        }
    }
    CObject::ForgetCObject(&itsStations);
    CNetAttribute::Dispose();
}

SInt32 CAirportInfo::GetNumStations() const { return itsStations->GetNumItems(); }

// The result is a copy, but its name handle still belongs to the record: the caller must not
// dispose it, and a later update or ageing of the station may free it.
CAirportInfo::Station CAirportInfo::GetStation(SInt32 n) const {
    Station station;
    itsStations->GetArrayItem(&station, n);
    return station;
}

SInt32 CAirportInfo::FindStation(const UInt8* address) const {
    return itsStations->FindElement1(
        [](void* item, void* key) { return Boolean(memcmp(static_cast<Station*>(item)->address, key, 6) == 0); },
        const_cast<UInt8*>(address));
}

// Works on the caller's copy of a station and frees the old handle at once. A caller that took the
// copy from the array must store it back, or the array keeps a pointer to a freed name. A NULL or
// empty name leaves the station without one.
void CAirportInfo::SetName(Station* station, const unsigned char* name) {
    if (station->name) XDisposeHandle(station->name);
    station->name = name && name[0] > 0 ? XNewHandle(name + 1, name[0]) : nullptr;
}

Boolean CAirportInfo::AddStation(const UInt8* address, const unsigned char* name, SInt16 signal, SInt16 noise) {
    if (itsStations->GetNumItems() >= kMaxStations) {
        // The flag keeps a long table from printing one line per surplus row; AgeStations clears
        // it once there is room.
        if (!itsCapReported) {
            itsCapReported = TRUE;
            gDebug->Printf("CAirportInfo - more than %ld stations, the rest are ignored\r", SInt32(kMaxStations));
        }
        return FALSE;
    }
    Station station = {};
    memcpy(station.address, address, 6);
    station.signal = signal;
    station.noise = noise;
    station.age = kSeen;
    // The station was zeroed above, so SetName finds no old name to free.
    SetName(&station, name);
    try {
        itsStations->InsertAtEnd(&station);
    } catch (...) {
        // Until the insertion succeeds, no array item owns the new name, so it is freed here
        // before the error goes on.
        if (station.name) XDisposeHandle(station.name);
        throw;
    }
    return TRUE;
}

void CAirportInfo::UpdateStats(const MIBAirportStats* stats) { SetStationCount(stats->stationCount); }

void CAirportInfo::UpdateStats(const MIBCiscoWirelessStats* stats) { SetStationCount(stats->stationCount); }

void CAirportInfo::SetStationCount(UInt32 count) {
    itsStationCount = SInt32(count);
    itsTimeUpdated = XDateTime(XDateTime::kNow);
    // With no stations there may be no row to start the ageing, so it happens here: a station last
    // seen at age 3 goes 2, 1, 0 and is removed at the third report of 0 in a row.
    if (itsStationCount == 0) AgeStations();
}

void CAirportInfo::UpdateStation(const MIBAirportStationEntry* entry) {
    // Ageing has to come before the search, because it can delete items and shift positions. A
    // station at age 1 is dropped here; if a row of this walk names it, it is added anew at the
    // end, without its IP address.
    if (entry->stationIndex == 1) AgeStations();
    SInt32 index = FindStation(entry->ethernetAddress);
    if (index < 0) {
        AddStation(entry->ethernetAddress, entry->stationName, SInt16(entry->signal), SInt16(entry->noise));
        return;
    }
    Station station;
    itsStations->GetArrayItem(&station, index);
    SetName(&station, entry->stationName);
    station.signal = SInt16(entry->signal);
    station.noise = SInt16(entry->noise);
    station.age = kSeen;
    // Until this store the array item still points at the name SetName has just freed.
    itsStations->SetArrayItem(&station, index);
}

void CAirportInfo::UpdateStation(const MIBCiscoWirelessStationEntry* entry) {
    if (IsZero(entry->ethernetAddress) || entry->column2 == 2008) return;
    SInt32 index = FindStation(entry->ethernetAddress);
    if (index < 0) {
        AddStation(entry->ethernetAddress, nullptr, SInt16(entry->signal), 0);
        return;
    }
    Station station;
    itsStations->GetArrayItem(&station, index);
    // The rest of the copy, name and IP address included, goes back into the array unchanged.
    station.signal = SInt16(entry->signal);
    station.noise = 0;
    station.age = kSeen;
    itsStations->SetArrayItem(&station, index);
}

void CAirportInfo::UpdateStation(const MIBCiscoWirelessStationInfo* info) {
    SInt32 index = FindStation(info->ethernetAddress);
    // Details alone do not make a station: an address without a table row is dropped.
    if (index < 0) return;
    Station station;
    itsStations->GetArrayItem(&station, index);
    station.ipAddress = info->ipAddress;
    station.age = kSeen;
    itsStations->SetArrayItem(&station, index);
}

void CAirportInfo::AgeStations() {
    XAssertText(itsStations, "itsStations");
    Station station;
    // Runs from the end because DeleteItem moves the later items down by one; those have been
    // visited already, so no station is skipped or aged twice.
    for (SInt32 i = itsStations->GetNumItems(); i >= 1; --i) {
        itsStations->GetArrayItem(&station, i);
        station.age -= 1;
        if (station.age <= 0) {
            if (station.name) XDisposeHandle(station.name);
            itsStations->DeleteItem(i);
        } else {
            itsStations->SetArrayItem(&station, i);
        }
    }
    if (itsStations->GetNumItems() < kMaxStations) itsCapReported = FALSE;
}

void CAirportInfo::GetFirstMacAddress(UInt8* address) const {
    memcpy(address, kNoAddress, 6);
    Station station;
    for (SInt32 i = 1; i <= itsStations->GetNumItems(); ++i) {
        itsStations->GetArrayItem(&station, i);
        if (memcmp(station.address, address, 6) < 0) memcpy(address, station.address, 6);
    }
}

// The given address need not belong to a station, so a walk can go on after its last station was
// removed. With stations ending in 02, 05 and 09 and otherwise equal, 05 gives 09, and 09 gives
// false.
Boolean CAirportInfo::GetNextMacAddress(UInt8* address) const {
    UInt8 next[6];
    memcpy(next, kNoAddress, 6);
    Boolean found = FALSE;
    Station station;
    for (SInt32 i = 1; i <= itsStations->GetNumItems(); ++i) {
        itsStations->GetArrayItem(&station, i);
        // The found flag lets the first greater address in without comparing it to next; otherwise
        // a station whose address is six 0xFF bytes would not be found.
        if (memcmp(station.address, address, 6) > 0 && (!found || memcmp(station.address, next, 6) < 0)) {
            memcpy(next, station.address, 6);
            found = TRUE;
        }
    }
    memcpy(address, next, 6);
    return found;
}

void CAirportInfo::Print(CStream* s, CInternet*) {
    s->Printf("≤B5≥Wireless Base Station Information≤P0≥\r"_mr);
    s->Printf("  ≤4≥Number of Active Stations:≤0≥  ≤U2#AiUs≥%ld≤P0≥\r"_mr, itsStationCount);
    Station station;
    for (SInt32 i = 1; i <= itsStations->GetNumItems(); ++i) {
        itsStations->GetArrayItem(&station, i);
        Str255 label, plain, ip;
        label[0] = 0;
        if (station.name) {
            const SInt32 n = std::min<SInt32>(XGetHandleSize(station.name), 255);
            label[0] = UInt8(n);
            memcpy(label + 1, *station.name, size_t(n));
        } else {
            UString::Printf(label, "%2.2X-%2.2X-%2.2X-%2.2X-%2.2X-%2.2X", station.address[0], station.address[1],
                            station.address[2], station.address[3], station.address[4], station.address[5]);
        }
        // The label column is 20 bytes wide with its colon. A name of 25 bytes becomes 18 of its
        // own, the ellipsis and the colon; an Ethernet address of 17 characters gets the colon and
        // two spaces.
        if (label[0] >= 20) {
            label[0] = 19;
            label[19] = 0xC9;  // the ellipsis, one Mac Roman byte
        }
        label[++label[0]] = ':';
        while (label[0] < 20) label[++label[0]] = ' ';
        UTQMLText::NeutralizeBrackets(label, plain);
        // A row sets age 3 and the next walk's ageing makes it 2, so a station shows dashes
        // instead of figures from then until it is seen again.
        const Boolean stale = station.age <= 2;
        if (station.ipAddress == 0) {
            if (stale)
                s->Printf("    ≤1≥%#s≤0≥ ≤3≥-- %% signal -- %% noise≤0≥\r"_mr, plain);
            else
                s->Printf("    ≤4≥%#s≤0≥ %d %% ≤3≥signal≤0≥ %d %% ≤3≥noise≤0≥\r"_mr, plain, station.signal,
                          station.noise);
            continue;
        }
        // Once the IP address is known it takes the place of the noise figure in the line.
        const UInt32 a = station.ipAddress;
        DNR_AddrToString(a, ip);
        if (stale)
            s->Printf("    ≤1≥%#s≤0≥ ≤3≥-- %% signal≤0≥ (%#s)\r"_mr, plain, ip);
        else
            s->Printf("    ≤4≥%#s≤0≥ %d %% ≤3≥signal (%#s)≤0≥\r"_mr, plain, station.signal, ip);
    }
}
