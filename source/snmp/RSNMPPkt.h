// One SNMP message in decoded form: version (0 SNMPv1, 1 SNMPv2c),
// community, PDU tag and header, and up to 50 variable bindings.
//
// The packet encodes itself into a caller's buffer and decodes a received
// datagram in place: after Decode the community, the agent address and the
// pointer values of the bindings point into the received bytes and are
// valid only while those bytes stay unchanged. The packet owns its four
// scratch buffers (500, 500, 2000 and 500 bytes: message header, PDU
// header, binding list, one binding), which also bound what it can encode;
// the caller owns the buffers a message is encoded into or decoded from.
//
// PDU tags: 0xA0 GetRequest, 0xA1 GetNextRequest, 0xA2 GetResponse, 0xA3
// SetRequest, 0xA4 SNMPv1 Trap (enterprise, agent address, generic and
// specific trap, time stamp in place of request id, error status and
// index), 0xA7 SNMPv2-Trap. A received tag is kept whatever its value.
//
// Encode and Decode return 0 or an error code (RBERBuf.h): -2 when the
// message or one of its parts does not fit, -3 for a length past the end
// of the data or of the enclosing element, -4, -6, -7, -8, -14. They never
// throw and never write an exception line; each kind of failure writes one
// debug line at most once a minute, so a flood of hostile datagrams cannot
// fill the log. A message with more than 50 bindings decodes as its first
// 50 (result 0, with the same once-a-minute line). After a failed Decode
// the fields hold whatever was decoded before the failure; read none.
//
// The default community ("tansel" unless changed with SetDefaultCommunity)
// is a setting; no debug line ever shows a community.
//
// One packet serves one message at a time on the thread that owns it; it
// is not locked.
#pragma once

#include "RBERBuf.h"
#include "RSNMPObjectID.h"
#include "RSNMPVar.h"

class RSNMPPkt {
public:
    enum : SInt32 { kMaxVars = 50 };
    enum : UInt8 {
        kGetRequest = 0xA0,
        kGetNextRequest = 0xA1,
        kGetResponse = 0xA2,
        kSetRequest = 0xA3,
        kTrapV1 = 0xA4,
        kTrapV2 = 0xA7
    };

    // Throws -108 when a scratch buffer can't be had.
    explicit RSNMPPkt(UInt8 pduTag);
    RSNMPPkt(const RSNMPPkt&) = delete;
    RSNMPPkt& operator=(const RSNMPPkt&) = delete;

    // Version 0, the default community, every header field 0, no bindings,
    // no enterprise, no agent address; the PDU tag stays.
    void Reset();

    // The community used by Reset (at most 255 bytes).
    static void SetDefaultCommunity(const unsigned char* pstr);
    static void GetDefaultCommunity(unsigned char* pstr);

    SInt32 GetVersion() const { return itsVersion; }
    void SetVersion(SInt32 version) { itsVersion = version; }
    // Cut to 255 bytes.
    void GetCommunity(unsigned char* pstr) const;
    // The bytes are not copied and must outlive the encoding.
    void SetCommunity(const unsigned char* bytes, SInt32 length);
    UInt8 GetPDUTag() const { return itsPDUTag; }
    void SetPDUTag(UInt8 tag) { itsPDUTag = tag; }
    SInt32 GetRequestID() const { return itsRequestID; }
    void SetRequestID(SInt32 id) { itsRequestID = id; }
    SInt32 GetErrorStatus() const { return itsErrorStatus; }
    void SetErrorStatus(SInt32 status) { itsErrorStatus = status; }
    SInt32 GetErrorIndex() const { return itsErrorIndex; }
    void SetErrorIndex(SInt32 index) { itsErrorIndex = index; }

    // SNMPv1 traps.
    void GetEnterprise(RSNMPObjectID& oid) const { oid = itsEnterprise; }
    void SetEnterprise(const RSNMPObjectID& oid) { itsEnterprise = oid; }
    // The four agent-address bytes as one value (first octet high) when
    // the address is an IpAddress of 4 bytes; else 0.
    UInt32 GetAgentIPAddress() const;
    void SetAgentIPAddress(UInt32 address);
    UInt8 GetAgentAddressTag() const { return itsAgentAddrTag; }
    SInt32 GetGenericTrap() const { return itsGenericTrap; }
    void SetGenericTrap(SInt32 generic) { itsGenericTrap = generic; }
    SInt32 GetSpecificTrap() const { return itsSpecificTrap; }
    void SetSpecificTrap(SInt32 specific) { itsSpecificTrap = specific; }
    UInt32 GetTimeStamp() const { return itsTimeStamp; }
    void SetTimeStamp(UInt32 hundredths) { itsTimeStamp = hundredths; }

    SInt32 GetVarCount() const { return itsVarCount; }
    // Binding 1 to GetVarCount(); NULL for any other index.
    RSNMPVar* NthVar(SInt32 index);
    const RSNMPVar* NthVar(SInt32 index) const;

    // Each appends a binding of type NULL; with 50 bindings present it
    // throws RBERError -9 and adds nothing, and a name that would pass 128
    // content bytes throws -6 and adds nothing. Names: the identifier; the
    // dotted text; oid.sub; oid.sub1.sub2; oid.sub and the four address
    // bytes; oid.sub and each of the n bytes as one sub-identifier.
    void AddVariable(const RSNMPObjectID& oid);
    void AddVariable(const char* text);
    void AddVariable(const RSNMPObjectID& oid, UInt32 sub);
    void AddVariable(const RSNMPObjectID& oid, UInt32 sub1, UInt32 sub2);
    void AddVariable(const RSNMPObjectID& oid, UInt32 sub, const RIPv4Address& address);
    void AddVariable(const RSNMPObjectID& oid, UInt32 sub, const unsigned char* bytes, SInt32 n);
    void RemoveAllVars() { itsVarCount = 0; }

    // length holds the buffer's size on entry and the message's length on
    // return. A message has at least one binding.
    SInt32 Encode(unsigned char* buffer, SInt32& length);
    SInt32 Decode(unsigned char* data, SInt32 length);

private:
    void EncodePkt(unsigned char* buffer, SInt32& length);
    void DecodePkt(unsigned char* data, SInt32 length);
    // The next free binding, cleared, for a name to be built in; -9 when
    // there is none. It counts once its name is complete.
    RSNMPVar& NextFreeVar();

    SInt32 itsVersion;
    const unsigned char* itsCommunity;
    SInt32 itsCommunityLen;
    UInt8 itsPDUTag;
    SInt32 itsRequestID;
    SInt32 itsErrorStatus;
    SInt32 itsErrorIndex;
    RSNMPObjectID itsEnterprise;
    UInt8 itsAgentAddrTag;
    const unsigned char* itsAgentAddr;
    SInt32 itsAgentAddrLen;
    SInt32 itsGenericTrap;
    SInt32 itsSpecificTrap;
    UInt32 itsTimeStamp;
    SInt32 itsVarCount;
    RSNMPVar itsVars[kMaxVars];
    RBERBuf itsHeaderBuf;
    RBERBuf itsPDUHeaderBuf;
    RBERBuf itsVarListBuf;
    RBERBuf itsVarBuf;
    // The bytes SetAgentIPAddress points the agent address at; each packet
    // has its own, so setting one packet's address never changes another's.
    unsigned char itsAgentIPAddressBuf[4];
};
