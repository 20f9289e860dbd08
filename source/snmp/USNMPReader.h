// The reading side of the one shared SNMP packet: decodes a received reply
// or trap into it and offers typed reads of its bindings.
//
// A static facade (class functions and class-wide data only, never made):
// UMIB::Initialize hands it the packet, which UMIB owns. Every read names
// a binding by its 1-based index and an identifier, and matches only when
// the binding's name starts with the identifier (extended by the given
// sub-identifiers) and its type is one the read accepts. A read that does
// not match never fails loudly: it returns 0, false, an empty string or
// zero bytes, and the forms with an output pointer store 0 there. The same
// holds for an index outside the binding count and for every read after a
// Specify call that failed: the count and the bytes come from a peer.
//
// After SpecifyReply or SpecifyTrap the pointer values of the bindings
// (strings, the community) point into the caller's datagram: read them
// before that buffer is reused.
//
// Failures: SpecifyReply returns -12 for anything but a GetResponse,
// SpecifyTrap -13 for anything but an SNMPv1 Trap-PDU, both otherwise the
// decoder's code (RBERBuf.h). Nothing here throws on outside input.
//
// Main thread only: one packet, one message at a time, not locked.
#pragma once

#include "RIPv4Address.h"
#include "RSNMPObjectID.h"
#include "RSNMPPkt.h"
#include "XTypes.h"

class USNMPReader {
public:
    USNMPReader() = delete;

    // Asserts "pkt"; remembers the packet (not owned).
    static void Initialize(RSNMPPkt* pkt);
    static RSNMPPkt* GetPacket() { return gSNMP; }
    // Forgets the packet (UMIB::Destroy frees it): every read is then a
    // no-match.
    static void Destroy() { gSNMP = nullptr; }

    // Decodes a datagram expected to be a GetResponse. On a non-zero result
    // the three outputs are 0.
    static SInt32 SpecifyReply(unsigned char* data, SInt32 length, SInt32* requestID, SInt32* errorStatus,
                               SInt32* errorIndex);
    // Decodes a datagram expected to be an SNMPv1 trap sent from
    // fromAddress (first octet high). 0, -13 or a decoding code.
    static SInt32 SpecifyTrap(UInt32 fromAddress, unsigned char* data, SInt32 length);

    // Typed reads (see above). Counter 0x41.
    static UInt32 ReadCounter(SInt32 i, const RSNMPObjectID& oid);
    static UInt32 ReadCounter(SInt32 i, const RSNMPObjectID& oid, UInt32 sub);
    static UInt32 ReadCounter(SInt32 i, const RSNMPObjectID& oid, UInt32 sub1, UInt32 sub2);
    static Boolean ReadCounter(SInt32 i, const RSNMPObjectID& oid, UInt32 sub, UInt32* value);
    // Counter64 0x46.
    static Boolean ReadCounter64(SInt32 i, const RSNMPObjectID& oid, UInt64* value);
    static Boolean ReadCounter64(SInt32 i, const RSNMPObjectID& oid, UInt32 sub, UInt64* value);
    // Gauge 0x42, or INTEGER 0x02 (agents disagree on which one they send).
    static UInt32 ReadGauge(SInt32 i, const RSNMPObjectID& oid);
    static UInt32 ReadGauge(SInt32 i, const RSNMPObjectID& oid, UInt32 sub);
    static Boolean ReadGauge(SInt32 i, const RSNMPObjectID& oid, UInt32* value);
    static Boolean ReadGauge(SInt32 i, const RSNMPObjectID& oid, UInt32 sub, UInt32* value);
    // TimeTicks 0x43.
    static UInt32 ReadTimeTicks(SInt32 i, const RSNMPObjectID& oid, UInt32 sub);
    // INTEGER 0x02.
    static SInt32 ReadInteger(SInt32 i, const RSNMPObjectID& oid);
    static SInt32 ReadInteger(SInt32 i, const RSNMPObjectID& oid, UInt32 sub);
    static SInt32 ReadInteger(SInt32 i, const RSNMPObjectID& oid, UInt32 sub1, UInt32 sub2);
    static Boolean ReadInteger(SInt32 i, const RSNMPObjectID& oid, SInt32* value);
    static Boolean ReadInteger(SInt32 i, const RSNMPObjectID& oid, UInt32 sub, SInt32* value);
    // IpAddress 0x40: the four bytes, or cZeroIPv4Address.
    static const RIPv4Address& ReadAddress(SInt32 i, const RSNMPObjectID& oid);
    static const RIPv4Address& ReadAddress(SInt32 i, const RSNMPObjectID& oid, UInt32 sub);
    static UInt32 ReadAddressAsLong(SInt32 i, const RSNMPObjectID& oid, UInt32 sub);
    // OCTET STRING 0x04 as a length-prefixed string of at most max bytes;
    // emptied on no match.
    static Boolean ReadString(SInt32 i, const RSNMPObjectID& oid, unsigned char* pstr, SInt16 max);
    static Boolean ReadString(SInt32 i, const RSNMPObjectID& oid, UInt32 sub, unsigned char* pstr, SInt16 max);
    // An OCTET STRING of exactly n bytes (after cutting to 255) into out;
    // n zero bytes otherwise.
    static Boolean ReadBytes(SInt32 i, const RSNMPObjectID& oid, UInt32 sub, unsigned char* out, SInt16 n);
    // Two bytes: a 2-byte string as it is, the last two of a 4-byte one,
    // zeros otherwise.
    static Boolean Read2Bytes(SInt32 i, const RSNMPObjectID& oid, UInt32 sub, unsigned char* out);
    // OBJECT IDENTIFIER 0x06: the value (inside the packet), or null.
    static const RSNMPObjectID* ReadObjectIdentifier(SInt32 i, const RSNMPObjectID& oid);
    static const RSNMPObjectID* ReadObjectIdentifier(SInt32 i, const RSNMPObjectID& oid, UInt32 sub);
    // The enterprise number of an OBJECT IDENTIFIER value, else 0.
    static UInt32 ReadEnterpriseSubid(SInt32 i, const RSNMPObjectID& oid, UInt32 sub);

    // Asserts "oid". The sixth group of an identifier under 1.3.6.1.4.1
    // that has at least six groups; else 0.
    static UInt32 ExtractEnterpriseSubid(const RSNMPObjectID* oid);
    // Binding i's name starts with oid.sub (a GetNext answer still lies in
    // the column asked for).
    static Boolean CheckGroup(const RSNMPObjectID& oid, UInt32 sub, SInt32 i);
    // The name matches and the type is not NULL (an SNMPv2 exception
    // counts as existing); false for i outside the bindings.
    static Boolean VariableExists(SInt32 i, const RSNMPObjectID& oid);
    static Boolean VariableExists(SInt32 i, const RSNMPObjectID& oid, UInt32 sub);
    static Boolean VariableExists(SInt32 i, const RSNMPObjectID& oid, UInt32 sub1, UInt32 sub2);
    // Type tag and name of binding i; 0 and the empty identifier outside.
    static UInt8 GetVariableType(SInt32 i);
    static const RSNMPObjectID& GetVariableName(SInt32 i);
    // The last group of binding i's name (one-index tables: the row); 0
    // for an empty name or i outside.
    static UInt32 GetOidSuffix(SInt32 i);
    // True when the error status is not 0, except noSuchName (2) with an
    // error index of 2 or more (an optional column an agent lacks).
    static Boolean IsEndOfTable();

    static SInt32 GetVersion();
    static UInt8 GetPDUTag();
    // 0 after a failed Specify call.
    static SInt32 GetVariableCount();
    static SInt32 GetRequestID();
    static SInt32 GetErrorStatus();
    static SInt32 GetErrorIndex();
    static SInt32 GetGenericTrap();
    static SInt32 GetSpecificTrap();
    // The received community as a length-prefixed string.
    static void GetCommunity(unsigned char* pstr);
    // Empties out; version 0: the enterprise; version 1: binding 2's
    // identifier value when binding 2 is named snmpTrapOID.
    static void GetTrapOID(RSNMPObjectID* out);
    // Version 0: the time stamp; version 1: binding 1's sysUpTime ticks;
    // otherwise the line "Unknown SNMP trap version." and 0.
    static UInt32 GetTrapTimeStamp();
    // The agent address of a trap that decoded; 0 for anything else.
    static UInt32 GetTrapAgentIPAddress();
    static UInt32 GetTrapForwarderIPAddress() { return gTrapForwarderIPAddr; }
    // Binding i's value text (at most 255 characters); empty outside.
    static void GetVariableValueAsString(SInt32 i, unsigned char* pstr);
    // One debug line per binding: index, name, value and type name.
    static void DumpPacketData();

    static const RIPv4Address cZeroIPv4Address;

private:
    // Binding i of a packet that decoded, or null.
    static const RSNMPVar* Var(SInt32 i);
    // Binding i when its name starts with the identifier, or null.
    static const RSNMPVar* Named(SInt32 i, const RSNMPObjectID& oid);
    static const RSNMPVar* Named(SInt32 i, const RSNMPObjectID& oid, UInt32 sub);
    static const RSNMPVar* Named(SInt32 i, const RSNMPObjectID& oid, UInt32 sub1, UInt32 sub2);

    static RSNMPPkt* gSNMP;
    static UInt32 gTrapForwarderIPAddr;
    // False after a Specify call that failed: no binding is read then.
    static Boolean gDecoded;
};

// The name of a type tag ("INTEGER", "Counter32", ..., "UNKNOWN") as a
// length-prefixed string.
void varTypeToString(UInt8 type, unsigned char* pstr);
