// The shared packet, the modules' start-up and the counter helpers.
#include "UMIB.h"

#include <cstring>
#include <new>

#include "UMIB_APCPowerNet.h"
#include "UMIB_AppleTalk.h"
#include "UMIB_Airport.h"
#include "UMIB_Bridge.h"
#include "UMIB_CiscoWireless.h"
#include "UMIB_Ethernet.h"
#include "UMIB_RFC1213.h"
#include "UMIB_RFC1573.h"
#include "UMIB_Repeater.h"
#include "UMIB_SNMPv2.h"
#include "UMIB_Topowatcher.h"
#include "UMIB_UPS.h"
#include "USNMPReader.h"
#include "USNMPWriter.h"
#include "XPlatform.h"

// Creates the packet behind all requests and answers, hands it to the reader and the writer, and
// has each module parse its identifiers. Initialize must therefore run before a module builds or
// reads a message. The other functions serve table walks: AddColumns and IndexBefore name the
// place just before the wanted row, and IsTableRow tells whether the GetNext answer is still
// inside the table.
RSNMPPkt* UMIB::cSNMP = nullptr;

void UMIB::Initialize() {
    // A repeated call keeps the existing packet instead of leaking it.
    if (cSNMP == nullptr) {
        try {
            cSNMP = new RSNMPPkt(RSNMPPkt::kGetRequest);
        } catch (const std::bad_alloc&) {
            XThrow(kErrMemFull);
        }
    }
    USNMPReader::Initialize(cSNMP);
    USNMPWriter::Initialize(cSNMP);
    UMIB_RFC1213::Initialize();
    UMIB_RFC1573::Initialize();
    UMIB_AppleTalk::Initialize();
    UMIB_Bridge::Initialize();
    UMIB_Repeater::Initialize();
    UMIB_APCPowerNet::Initialize();
    UMIB_Airport::Initialize();
    UMIB_CiscoWireless::Initialize();
    UMIB_Ethernet::Initialize();
    UMIB_Topowatcher::Initialize();
    UMIB_SNMPv2::Initialize();
    UMIB_UPS::Initialize();
}

// The reader and the writer are shut down first because they point at the packet. The null
// afterwards lets a later Initialize make a new one.
void UMIB::Destroy() {
    USNMPReader::Destroy();
    USNMPWriter::Destroy();
    delete cSNMP;
    cSNMP = nullptr;
}

Boolean UMIB::IsSNMPType(UInt16 sourcePort, const unsigned char* data, SInt32 length) {
    // Decided before data and length are looked at, so TRUE does not promise that there are bytes
    // to decode.
    if (sourcePort == kSNMPPort) return TRUE;
    return data != nullptr && length > 2 && data[0] == 0x30;
}

void UMIB::AddColumns(const RSNMPObjectID& entry, std::initializer_list<UInt32> columns, SInt32 row,
                      SInt32 firstIndexedRow) {
    for (UInt32 column : columns) {
        // Row 5 asks for entry.c.4, whose successor is entry.c.5 if that row exists. The test for
        // row >= 1 keeps row - 1 from going below zero when firstIndexedRow is 0 or less.
        if (row >= firstIndexedRow && row >= 1) {
            USNMPWriter::AddVariable(entry, column, UInt32(row - 1));
        } else {
            USNMPWriter::AddVariable(entry, column);
        }
    }
}

void UMIB::AddColumns(const RSNMPObjectID& entry, std::initializer_list<UInt32> columns, const unsigned char* bytes,
                      SInt32 n) {
    for (UInt32 column : columns) {
        if (bytes != nullptr) {
            USNMPWriter::AddVariable(entry, column, bytes, n);
        } else {
            USNMPWriter::AddVariable(entry, column);
        }
    }
}

Boolean UMIB::IsTableRow(SInt32 count, const RSNMPObjectID& entry, UInt32 firstColumn) {
    if (USNMPReader::IsEndOfTable() || USNMPReader::GetVariableCount() != count) return FALSE;
    if (!USNMPReader::CheckGroup(entry, firstColumn, 1)) return FALSE;
    UInt8 type = USNMPReader::GetVariableType(1);
    // The range test relies on the three exception tags being consecutive.
    return type != kASN_Null && (type < kASN_NoSuchObject || type > kASN_EndOfMibView);
}

const unsigned char* UMIB::IndexBefore(UInt32 address, unsigned char bytes[4]) {
    if (address == 0) return nullptr;
    for (int i = 0; i < 4; ++i) bytes[i] = UInt8(address >> (24 - 8 * i));
    USNMPWriter::SubtractOne(bytes, 4);
    return bytes;
}

const unsigned char* UMIB::IndexBefore(const UInt8 address[6], unsigned char bytes[6]) {
    memcpy(bytes, address, 6);
    return USNMPWriter::SubtractOne(bytes, 6) == 0 ? nullptr : bytes;
}

void UMIB::AppendToPString(void* data, const char* bytes, SInt32 len) {
    unsigned char* pstr = static_cast<unsigned char*>(data);
    // Clips to the room left: with 250 bytes present and 10 to add, 5 are copied. The length byte
    // must be valid beforehand, which is why PPrintf zeroes it.
    SInt32 n = len < 255 - pstr[0] ? len : 255 - pstr[0];
    if (n <= 0) return;
    memcpy(pstr + 1 + pstr[0], bytes, size_t(n));
    pstr[0] = UInt8(pstr[0] + n);
}
