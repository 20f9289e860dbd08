// The writing side of the one shared SNMP packet: begins a request or an
// SNMPv1 trap in it, adds bindings and encodes it into a buffer.
//
// A static facade (class functions and class-wide data only, never made):
// UMIB::Initialize hands it the packet, which UMIB owns; the writer owns
// its community block and the 2500-byte send buffer (freed by Destroy).
// The community stays until SetCommunity is called again: every caller
// sets it before each request.
//
// Failures: a binding that cannot be added (a 51st binding, -9; a name
// past 128 content bytes, -6) adds nothing and is remembered; the next
// EncodePacket returns that code and encodes nothing, so a request built
// from a peer's values never throws. Begin* forgets it. EncodePacket
// otherwise returns the packet's encoding code (RBERBuf.h). Initialize
// throws -108 when its blocks can't be had.
//
// Main thread only: one packet, one message at a time, not locked.
#pragma once

#include "RIPv4Address.h"
#include "RSNMPObjectID.h"
#include "RSNMPPkt.h"
#include "XTypes.h"

class USNMPWriter {
public:
    enum : SInt32 { kPktBufferSize = 2500 };
    // Where a trap's agent address comes from: the machine's own IPv4
    // address (first octet high). Replaceable for tests.
    typedef UInt32 (*LocalAddressSource)();

    USNMPWriter() = delete;

    // Asserts "pkt"; remembers the packet; the community becomes the
    // default community (RSNMPPkt::GetDefaultCommunity).
    static void Initialize(RSNMPPkt* pkt);
    static void Destroy();

    // A length-prefixed string; copied.
    static void SetCommunity(const unsigned char* pstr);
    static void GetCommunity(unsigned char* pstr);

    static void BeginGetRequest(SInt32 requestID, SInt32 version);
    static void BeginGetNextRequest(SInt32 requestID, SInt32 version);
    static void BeginSetRequest(SInt32 requestID, SInt32 version);
    // SNMPv1 trap from this machine's address, stamped with the tick count
    // in hundredths of a second.
    static void BeginTrapMessage(const RSNMPObjectID& enterprise, SInt32 generic, SInt32 specific);

    // Each adds one NULL binding named: the identifier; oid.sub;
    // oid.sub1.sub2; oid.sub and the address bytes; oid.sub and each of
    // the n bytes as a sub-identifier. 0, or the code (also remembered).
    static SInt32 AddVariable(const RSNMPObjectID& oid);
    static SInt32 AddVariable(const RSNMPObjectID& oid, UInt32 sub);
    static SInt32 AddVariable(const RSNMPObjectID& oid, UInt32 sub1, UInt32 sub2);
    static SInt32 AddVariable(const RSNMPObjectID& oid, UInt32 sub, const RIPv4Address& address);
    static SInt32 AddVariable(const RSNMPObjectID& oid, UInt32 sub, const unsigned char* bytes, SInt32 n);
    // Dotted text, for names a user typed.
    static SInt32 AddVariable(const char* text);
    static SInt32 GetVariableCount();
    // Asserts "index >= 1" and "var". Binding i becomes an OCTET STRING of
    // the string's bytes, which must live until the message is encoded.
    static void SetVariableValue(SInt32 i, const unsigned char* pstr);
    // Asserts as above; binding i becomes INTEGER v.
    static void SetVariableValueInteger(SInt32 i, SInt32 v);

    // length: the buffer's size on entry, the message's length on return.
    static SInt32 EncodePacket(unsigned char* buffer, SInt32* length);
    // Asserts "gPktBuffer".
    static unsigned char* GetPacketBuffer();

    // The n bytes as one big-endian number minus 1; returns n, or 0 when
    // the number was 0 (every byte then 0xFF).
    static SInt32 SubtractOne(unsigned char* bytes, SInt32 n);

    static LocalAddressSource SetLocalAddressSource(LocalAddressSource source);

private:
    static void Begin(UInt8 tag, SInt32 requestID, SInt32 version);
    template <typename F>
    static SInt32 Add(F add);

    static RSNMPPkt* gSNMP;
    static unsigned char* gCommunity;
    static SInt16 gCommunityLen;
    static unsigned char* gPktBuffer;
    static SInt32 gAddError;
    static LocalAddressSource gLocalAddress;
};
