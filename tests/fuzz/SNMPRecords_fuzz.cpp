// libFuzzer entry point for the SNMP device records filled from agents'
// replies. The input is a series of chunks, each an operation byte, a
// 16-bit big-endian length and that many bytes of a datagram (a copy of
// exactly that size, so a read past it is seen). Each datagram goes to
// SpecifyReply; when it is a reply, the operation's MIB read runs on it
// and, when the read takes it, the record of the operation is made (once)
// and updated: bridge base values, a bridge port, repeater counters (two
// forms), APC UPS values, AirPort and Aironet counts, station rows and
// station details; one operation starts an Aironet walk (AgeStations).
// At the end every record prints. Findings: an assertion, a station
// array past its cap, a station address walk out of order, and a byte
// from the four bracket characters inside a text the agent gave (the UPS
// model, a station label).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "CAirportInfo.h"
#include "CBridgeInfo.h"
#include "CBridgePortTable.h"
#include "CHandleStream.h"
#include "CNodeList.h"
#include "CRepeaterInfo.h"
#include "CSNMPRouter.h"
#include "CUPSPowerNetInfo.h"
#include "FuzzSupport.h"
#include "UMIB.h"
#include "UMIB_APCPowerNet.h"
#include "UMIB_Airport.h"
#include "UMIB_Bridge.h"
#include "UMIB_CiscoWireless.h"
#include "UMIB_Repeater.h"
#include "USNMPReader.h"
#include "XMemory.h"

namespace {

using tqfuzz::Finding;

class FuzzDevice : public CSNMPRouter {
protected:
    ~FuzzDevice() override = default;
};

template <class T>
T* Record(CRouter* device, void (T::*init)(CRouter*)) {
    if (auto* record = dynamic_cast<T*>(device->GetNetAttribute(T::kKey))) return record;
    return New<T>(init, device);
}

bool IsBracket(unsigned char c) { return c == 0xB2 || c == 0xB3 || c == 0xC7 || c == 0xC8; }

std::string Printed(CNetAttribute* record) {
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 256);
    record->Print(out, nullptr);
    Handle text = out->GetStreamHandle();
    std::string result(*text, size_t(XGetHandleSize(text)));
    CObject::ForgetCObject(&out);
    return result;
}

// The bytes between `after` and the next carriage return.
void CheckPlain(const std::string& text, const std::string& after, const char* what) {
    for (size_t at = text.find(after); at != std::string::npos; at = text.find(after, at + 1)) {
        const size_t from = at + after.size(), end = text.find('\r', from);
        if (std::any_of(text.begin() + SInt64(from), end == std::string::npos ? text.end() : text.begin() + SInt64(end),
                        [](char c) { return IsBracket(static_cast<unsigned char>(c)); }))
            Finding(what);
    }
}

void Apply(CRouter* device, UInt8 op) {
    switch (op % 11) {
        case 0: {
            MIBBridgeInfo info;
            if (UMIB_Bridge::ReadBridgeInfo(&info)) Record(device, &CBridgeInfo::IBridgeInfo)->Update(&info);
            break;
        }
        case 1: {
            MIBBridgePortEntry entry;
            if (UMIB_Bridge::ReadBridgePortEntry(&entry)) {
                CBridgePortTable* ports = Record(device, &CBridgePortTable::IBridgePortTable);
                ports->AddEntry(&entry);
                if (ports->FindIfIndex(entry.bridgePort) != entry.ifIndex) Finding("bridge port lost its entry");
            }
            break;
        }
        case 2:
        case 3: {
            MIBRptrInfo info;
            if (op % 11 == 2 ? UMIB_Repeater::ReadRptrInfo(&info) : UMIB_Repeater::ReadRptrInfo_Asante(&info))
                Record(device, &CRepeaterInfo::IRepeaterInfo)->Update(&info);
            break;
        }
        case 4: {
            MIBUPSPowerNet ups;
            if (UMIB_APCPowerNet::ReadUPSPowerNet(&ups))
                Record(device, &CUPSPowerNetInfo::IUPSPowerNetInfo)->Update(&ups);
            break;
        }
        case 5: {
            MIBAirportStats stats;
            if (UMIB_Airport::ReadAirportStats(&stats))
                Record(device, &CAirportInfo::IAirportInfo)->UpdateStats(&stats);
            break;
        }
        case 6: {
            MIBAirportStationEntry entry;
            if (UMIB_Airport::ReadAirportStationTable(&entry))
                Record(device, &CAirportInfo::IAirportInfo)->UpdateStation(&entry);
            break;
        }
        case 7: {
            MIBCiscoWirelessStats stats;
            if (UMIB_CiscoWireless::ReadAironetStats(&stats))
                Record(device, &CAirportInfo::IAirportInfo)->UpdateStats(&stats);
            break;
        }
        case 8: {
            MIBCiscoWirelessStationEntry entry;
            if (UMIB_CiscoWireless::ReadAironetStationTable(&entry))
                Record(device, &CAirportInfo::IAirportInfo)->UpdateStation(&entry);
            break;
        }
        case 9: {
            MIBCiscoWirelessStationInfo info;
            if (UMIB_CiscoWireless::ReadAironetStationInfo(&info))
                Record(device, &CAirportInfo::IAirportInfo)->UpdateStation(&info);
            break;
        }
        default:
            Record(device, &CAirportInfo::IAirportInfo)->AgeStations();
            break;
    }
}

void Check(CRouter* device) {
    if (auto* ups = dynamic_cast<CUPSPowerNetInfo*>(device->GetNetAttribute(CUPSPowerNetInfo::kKey)))
        CheckPlain(Printed(ups),
                   "UPS Model:\xB2"
                   "0\xB3  ",
                   "a bracket byte of the agent in the UPS model");
    if (auto* airport = dynamic_cast<CAirportInfo*>(device->GetNetAttribute(CAirportInfo::kKey))) {
        if (airport->GetNumStations() > CAirportInfo::kMaxStations) Finding("station array past its cap");
        const std::string text = Printed(airport);
        // Every station label is 20 bytes after its style code.
        for (const char* head : {"    \xB2"
                                 "4\xB3",
                                 "    \xB2"
                                 "1\xB3"})
            for (size_t at = text.find(head); at != std::string::npos; at = text.find(head, at + 1))
                if (std::any_of(text.begin() + SInt64(at + 7), text.begin() + SInt64(std::min(text.size(), at + 27)),
                                [](char c) { return IsBracket(static_cast<unsigned char>(c)); }))
                    Finding("a bracket byte of the agent in a station label");
        UInt8 address[6], previous[6];
        airport->GetFirstMacAddress(address);
        for (SInt32 n = 1; n < airport->GetNumStations(); ++n) {
            memcpy(previous, address, 6);
            if (!airport->GetNextMacAddress(address) || memcmp(address, previous, 6) <= 0)
                Finding("the station address walk is out of order");
        }
    }
    for (UInt32 key : {CBridgeInfo::kKey, CRepeaterInfo::kKey})
        if (CNetAttribute* record = device->GetNetAttribute(key)) Printed(record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("SNMPRecords_fuzz", true);
    static CNodeList* list = [] {
        UMIB::Initialize();
        return New<CNodeList>(&CNodeList::INodeList, nullptr);
    }();
    auto* device = New<FuzzDevice>([](FuzzDevice* d) { d->IRouter(list, RProbeTypeID(4)); });
    size_t at = 0;
    while (at + 3 <= size) {
        const UInt8 op = data[at];
        size_t length = (size_t(data[at + 1]) << 8) | data[at + 2];
        at += 3;
        length = std::min(length, size - at);
        std::vector<unsigned char> datagram(data + at, data + at + length);
        at += length;
        SInt32 id, status, index;
        if (USNMPReader::SpecifyReply(datagram.data(), SInt32(datagram.size()), &id, &status, &index) == 0)
            Apply(device, op);
    }
    Check(device);
    device->Dispose();
    return 0;
}
