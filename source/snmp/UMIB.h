// The root of the MIB modules: makes the one shared SNMP packet, hands it
// to the reader and the writer and sets up every module's identifiers;
// counter arithmetic; and the test whether a datagram is SNMP.
//
// A static class. Initialize is called once at start-up (it throws -108
// when the packet or a buffer can't be had, and start-up fails then);
// Destroy frees the packet and the writer's buffers at shut-down. UMIB
// owns the packet; the reader and the writer only point at it.
//
// IsSNMPType has two forms: the one here takes what a UDP datagram
// carries (source port and bytes) and the DDP type, so this library needs
// no sockets; the form taking a received socket is defined with the
// sockets in the server library (UMIB_Socket.cpp).
#pragma once

#include <initializer_list>

#include "RSNMPObjectID.h"
#include "RSNMPPkt.h"
#include "UPrintf.h"
#include "XTypes.h"

class CSocket;

class UMIB {
public:
    UMIB() = delete;

    static void Initialize();
    static void Destroy();
    static RSNMPPkt* GetPacket() { return cSNMP; }

    // new - old modulo 2^32 and 2^64; wrapped when new < old.
    static UInt32 DiffCounters(UInt32 newValue, UInt32 oldValue) { return newValue - oldValue; }
    static Boolean IsCounterWrapped(UInt32 newValue, UInt32 oldValue) { return newValue < oldValue; }
    static UInt64 DiffCounters64(UInt64 newValue, UInt64 oldValue) { return newValue - oldValue; }
    static Boolean IsCounter64Wrapped(UInt64 newValue, UInt64 oldValue) { return newValue < oldValue; }

    // A UDP datagram from port 161, or of more than 2 bytes beginning with
    // a SEQUENCE tag (0x30).
    static Boolean IsSNMPType(UInt16 sourcePort, const unsigned char* data, SInt32 length);
    // A DDP datagram of type 8 (SNMP over AppleTalk).
    static Boolean IsSNMPDDPType(UInt16 ddpType) { return ddpType == kSNMPDDPType; }
    // The datagram the socket received last: the UDP or DDP test above;
    // false for any other kind of socket. Defined in the server library.
    static Boolean IsSNMPType(CSocket* socket);

    enum : UInt16 { kSNMPPort = 161, kSNMPDDPType = 8 };

    // For the modules. Adds entry.c for each column c, followed by row - 1
    // when row >= firstIndexedRow (GetNext then answers with row itself,
    // or the next one); bare otherwise.
    static void AddColumns(const RSNMPObjectID& entry, std::initializer_list<UInt32> columns, SInt32 row,
                           SInt32 firstIndexedRow = 1);
    // Adds entry.c followed by the n index bytes, each one sub-identifier
    // (bare when bytes is null).
    static void AddColumns(const RSNMPObjectID& entry, std::initializer_list<UInt32> columns,
                           const unsigned char* bytes, SInt32 n);
    // A GetNext answer that is still a row of the table: no end-of-table
    // error, the number of bindings asked for, binding 1 still in the first
    // column and holding a value: not NULL (an SNMPv1 error answer is the
    // request sent back, and snmpd names the last binding that ran out, so
    // the error index alone does not end the walk) and not an SNMPv2
    // exception (endOfMibView comes under the name asked for).
    // The index just before an address: its four bytes (first octet high)
    // minus 1, or null for address 0 (the first row: bare columns).
    static const unsigned char* IndexBefore(UInt32 address, unsigned char bytes[4]);
    // The same for a 6-byte Ethernet address; null for all zeros.
    static const unsigned char* IndexBefore(const UInt8 address[6], unsigned char bytes[6]);
    static Boolean IsTableRow(SInt32 count, const RSNMPObjectID& entry, UInt32 firstColumn);

    // The system's printf into a length-prefixed string (cut to 255).
    template <typename... Args>
    static void PPrintf(unsigned char* pstr, const char* format, const Args&... args) {
        pstr[0] = 0;
        UPrintf::Format(AppendToPString, pstr, format, args...);
    }

private:
    static void AppendToPString(void* pstr, const char* bytes, SInt32 len);

    static RSNMPPkt* cSNMP;
};
