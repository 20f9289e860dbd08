// SNMP messages: the header, the PDU and the binding list, both ways.
#include "RSNMPPkt.h"

#include <cstring>

#include "XByteOrder.h"
#include "XDateTime.h"
#include "XPlatform.h"

namespace {

// Length byte first, no NUL. Reset gives a packet a pointer into this array and its own copy of
// the length, so after a change a packet needs another Reset to pick up both.
Str255 sDefaultCommunity = {6, 't', 'a', 'n', 's', 'e', 'l'};

// Failure lines: one per kind a minute. Datagrams come from anyone; a
// stream of broken ones must not bury the rest of the debug log.
enum LogOperation { kLogDecode = 0, kLogEncode = 1 };
// One minute at 60 ticks a second.
const UInt32 kLogInterval = 60 * 60;  // ticks
UInt32 sNextLogTick[2][16];           // 0: due

// Maps a code to one of 16 slots: 0 to -14 take slots 0 to 14, so -3 uses slot 3, and any other
// code shares slot 15. An assertion shares slot 1 with code -1. The result must stay below the
// second dimension of sNextLogTick.
SInt32 LogSlot(SInt32 code) {
    if (code == kErrAssertion) return 1;
    if (code <= 0 && code >= -14) return -code;  // 0 is the 51st-binding stop
    return 15;
}

bool TimeToLog(LogOperation op, SInt32 code) {
    UInt32& next = sNextLogTick[op][LogSlot(code)];
    // A call that comes too early leaves the due time alone, so a steady stream of failures still
    // gets its line each minute.
    if (next != 0 && !RTickCount::IsPast(next)) return false;
    next = XTickCount() + kLogInterval;
    // 0 means due at once, so a sum that wraps to exactly 0 is moved to 1.
    if (next == 0) next = 1;
    return gDebug != nullptr;
}

void LogFailure(LogOperation op, SInt32 code) {
    // TimeToLog also returns false when there is no gDebug, so the pointer can be used below
    // without another test.
    if (!TimeToLog(op, code)) return;
    gDebug->Timestamp();
    gDebug->Printf(" RSNMPPkt::%s failed: code=%ld (logged once a minute)\r", op == kLogDecode ? "Decode" : "Encode",
                   code);
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction and fields

RSNMPPkt::RSNMPPkt(UInt8 pduTag)
    : itsPDUTag(pduTag), itsHeaderBuf(500), itsPDUHeaderBuf(500), itsVarListBuf(2000), itsVarBuf(500) {
    // The initialiser list sets just the tag and the buffers; Reset gives the remaining header
    // fields, the pointers and the binding count their first values.
    Reset();
}

void RSNMPPkt::Reset() {
    itsVersion = 0;
    itsCommunity = sDefaultCommunity + 1;
    itsCommunityLen = sDefaultCommunity[0];
    itsRequestID = itsErrorStatus = itsErrorIndex = 0;
    // Only the count is cleared. Old bindings stay in the array until NextFreeVar clears a slot
    // for reuse.
    itsVarCount = 0;
    itsEnterprise.RmvAllSubids();
    itsTimeStamp = 0;
    itsAgentAddrTag = 0;
    itsAgentAddr = nullptr;
    itsAgentAddrLen = 0;
    itsGenericTrap = itsSpecificTrap = 0;
}

void RSNMPPkt::SetDefaultCommunity(const unsigned char* pstr) {
    // The length byte travels with the text, hence the + 1. At most 256 bytes are moved.
    memmove(sDefaultCommunity, pstr, size_t(pstr[0]) + 1);
}

void RSNMPPkt::GetDefaultCommunity(unsigned char* pstr) { memmove(pstr, sDefaultCommunity, size_t(sDefaultCommunity[0]) + 1); }

void RSNMPPkt::GetCommunity(unsigned char* pstr) const {
    XAssert(itsCommunity);
    // The community may come from a datagram and be longer than a length byte can express, so it
    // is held to 0 to 255 before the copy. pstr needs room for 256 bytes.
    SInt32 n = itsCommunityLen < 255 ? itsCommunityLen : 255;
    if (n < 0) n = 0;
    memmove(pstr + 1, itsCommunity, size_t(n));
    pstr[0] = UInt8(n);
}

void RSNMPPkt::SetCommunity(const unsigned char* bytes, SInt32 length) {
    itsCommunity = bytes;
    itsCommunityLen = length;
}

UInt32 RSNMPPkt::GetAgentIPAddress() const {
    if (itsAgentAddrTag != kASN_IpAddress || itsAgentAddrLen != 4 || itsAgentAddr == nullptr) return 0;
    return GetBE32(itsAgentAddr);
}

void RSNMPPkt::SetAgentIPAddress(UInt32 address) {
    // Stored first octet high, as the message carries it: 0x0A000001 becomes 0A 00 00 01. The
    // pointer then leads into this packet, so it stays valid as long as the packet does.
    PutBE32(itsAgentIPAddressBuf, address);
    itsAgentAddr = itsAgentIPAddressBuf;
    itsAgentAddrTag = kASN_IpAddress;
    itsAgentAddrLen = 4;
}

// ---------------------------------------------------------------------------
// Bindings

RSNMPVar* RSNMPPkt::NthVar(SInt32 index) {
    // Indexes are 1-based, like the error index in SNMP, while the array starts at 0.
    if (index < 1 || index > itsVarCount) return nullptr;
    return &itsVars[index - 1];
}

const RSNMPVar* RSNMPPkt::NthVar(SInt32 index) const {
    if (index < 1 || index > itsVarCount) return nullptr;
    return &itsVars[index - 1];
}

RSNMPVar& RSNMPPkt::NextFreeVar() {
    // Tested before the slot is formed, since itsVars[50] would lie past the array.
    if (itsVarCount >= kMaxVars) ThrowBERError(kBERErrTooManyVars);
    RSNMPVar& var = itsVars[itsVarCount];
    var.Clear();
    var.SetNullVal();
    return var;
}

void RSNMPPkt::AddVariable(const RSNMPObjectID& oid) {
    // The count is raised only after the name is built. If building throws, the half-made binding
    // stays uncounted, and the next NextFreeVar clears the same slot. The other overloads keep
    // this order too.
    NextFreeVar().GetName() = oid;
    ++itsVarCount;
}

void RSNMPPkt::AddVariable(const char* text) {
    NextFreeVar().GetName().SetValue(text);
    ++itsVarCount;
}

void RSNMPPkt::AddVariable(const RSNMPObjectID& oid, UInt32 sub) {
    RSNMPObjectID& name = NextFreeVar().GetName();
    name = oid;
    name.AddSubid(sub);
    ++itsVarCount;
}

void RSNMPPkt::AddVariable(const RSNMPObjectID& oid, UInt32 sub1, UInt32 sub2) {
    RSNMPObjectID& name = NextFreeVar().GetName();
    name = oid;
    name.AddSubid(sub1);
    name.AddSubid(sub2);
    ++itsVarCount;
}

void RSNMPPkt::AddVariable(const RSNMPObjectID& oid, UInt32 sub, const RIPv4Address& address) {
    RSNMPObjectID& name = NextFreeVar().GetName();
    name = oid;
    name.AddSubid(sub);
    name.Concat(address);
    ++itsVarCount;
}

void RSNMPPkt::AddVariable(const RSNMPObjectID& oid, UInt32 sub, const unsigned char* bytes, SInt32 n) {
    RSNMPObjectID& name = NextFreeVar().GetName();
    name = oid;
    name.AddSubid(sub);
    // A byte of 128 or more takes two content bytes, so a long run can reach the 128-byte limit of
    // a name before n bytes are in.
    for (SInt32 i = 0; i < n; ++i) name.AddSubid(bytes[i]);
    ++itsVarCount;
}

// ---------------------------------------------------------------------------
// Encoding

SInt32 RSNMPPkt::Encode(unsigned char* buffer, SInt32& length) {
    SInt32 code;
    try {
        // Both exception types are turned into codes here, so callers see only a return value.
        // length is assigned as the last step of EncodePkt, after everything has been written.
        EncodePkt(buffer, length);
        return 0;
    } catch (const RBERError& e) {
        code = e.code;
    } catch (const XPlatform_Exception& e) {
        // An assertion (reported already) comes back as its code.
        code = e.code;
    }
    LogFailure(kLogEncode, code);
    return code;
}

void RSNMPPkt::EncodePkt(unsigned char* buffer, SInt32& length) {
    // The scratch buffers are kept from one message to the next, so each is rewound before use;
    // otherwise the previous message's bytes would be sent again. itsVarBuf is rewound once per
    // binding instead.
    itsHeaderBuf.Rewind();
    itsPDUHeaderBuf.Rewind();
    itsVarListBuf.Rewind();
    RBERBuf out(buffer, length);

    itsHeaderBuf.EncodeTag(kASN_Integer);
    itsHeaderBuf.EncodeLV(itsVersion);
    itsHeaderBuf.EncodeTag(kASN_OctetString);
    itsHeaderBuf.EncodeLV(itsCommunity, itsCommunityLen);

    // An SNMPv1 trap has its own header layout. The field order here must match the one DecodePkt
    // reads.
    if (itsPDUTag == kTrapV1) {
        itsPDUHeaderBuf.EncodeTag(kASN_ObjectID);
        itsPDUHeaderBuf.EncodeLV(itsEnterprise);
        itsPDUHeaderBuf.EncodeTag(itsAgentAddrTag);
        itsPDUHeaderBuf.EncodeLV(itsAgentAddr, itsAgentAddrLen);
        itsPDUHeaderBuf.EncodeTag(kASN_Integer);
        itsPDUHeaderBuf.EncodeLV(itsGenericTrap);
        itsPDUHeaderBuf.EncodeTag(kASN_Integer);
        itsPDUHeaderBuf.EncodeLV(itsSpecificTrap);
        itsPDUHeaderBuf.EncodeTag(kASN_TimeTicks);
        // Time ticks are unsigned: from 0x80000000 up, the signed form would encode a negative
        // number.
        itsPDUHeaderBuf.EncodeUnsignedLV(itsTimeStamp);
    } else {
        itsPDUHeaderBuf.EncodeTag(kASN_Integer);
        itsPDUHeaderBuf.EncodeLV(itsRequestID);
        itsPDUHeaderBuf.EncodeTag(kASN_Integer);
        itsPDUHeaderBuf.EncodeLV(itsErrorStatus);
        itsPDUHeaderBuf.EncodeTag(kASN_Integer);
        itsPDUHeaderBuf.EncodeLV(itsErrorIndex);
    }

    // An empty binding list raises an assertion, which Encode returns as its code.
    XAssert(itsVarCount > 0);
    for (SInt32 i = 0; i < itsVarCount; ++i) {
        // A binding's length precedes its contents, so each one is built apart first, then
        // measured and appended to the list.
        itsVarBuf.Rewind();
        itsVars[i].Encode(&itsVarBuf);
        itsVarListBuf.EncodeTag(kASN_Sequence);
        itsVarListBuf.EncodeLength(itsVarBuf.GetWritten());
        itsVarListBuf.Concat(itsVarBuf);
    }

    // The outer lengths come from the sizes of the parts, so the message
    // is written in one pass.
    SInt32 listTLV = itsVarListBuf.LengthTLV(0);
    // Sizes are worked out from the inside: the list with its tag and length, then the PDU header
    // plus that list with the PDU's own tag and length. The sequence length below is therefore the
    // message header plus pduTLV.
    SInt32 pduTLV = itsPDUHeaderBuf.LengthTLV(listTLV);
    out.EncodeTag(kASN_Sequence);
    out.EncodeLength(itsHeaderBuf.GetWritten() + pduTLV);
    out.Concat(itsHeaderBuf);
    out.EncodeTag(itsPDUTag);
    out.EncodeLength(itsPDUHeaderBuf.GetWritten() + listTLV);
    out.Concat(itsPDUHeaderBuf);
    out.EncodeTag(kASN_Sequence);
    out.EncodeLength(itsVarListBuf.GetWritten());
    out.Concat(itsVarListBuf);
    // Replaces the buffer size the caller passed in with the number of bytes written.
    length = out.GetWritten();
}

// ---------------------------------------------------------------------------
// Decoding

SInt32 RSNMPPkt::Decode(unsigned char* data, SInt32 length) {
    SInt32 code;
    try {
        // Refuses a negative length, and a null pointer that claims to have bytes, before a buffer
        // is laid over the data.
        if (length < 0 || (data == nullptr && length > 0)) ThrowBERError(kBERErrPastEnd);
        DecodePkt(data, length);
        return 0;
    } catch (const RBERError& e) {
        code = e.code;
    } catch (const XPlatform_Exception& e) {
        code = e.code;
    }
    LogFailure(kLogDecode, code);
    return code;
}

void RSNMPPkt::DecodePkt(unsigned char* data, SInt32 length) {
    // Each element's contents are read through a buffer that ends where
    // they end: nothing inside can run into what follows.
    // Nothing of an earlier message may stay behind: the agent address of
    // a trap points into that message's bytes, which may be gone.
    itsEnterprise.RmvAllSubids();
    itsAgentAddrTag = 0;
    itsAgentAddr = nullptr;
    itsAgentAddrLen = 0;
    itsGenericTrap = itsSpecificTrap = 0;
    itsTimeStamp = 0;
    RBERBuf message(data, length);
    SInt32 len;
    message.ExpectTag(kASN_Sequence);
    message.DecodeLength(len, TRUE);
    // DecodeLength must come first: it sets len, which both takes the contents out of message and
    // bounds body. The PDU, the list and each binding are opened the same way.
    RBERBuf body(message.DecodeRaw(len), len);

    unsigned char* bytes;
    body.ExpectTag(kASN_Integer);
    body.DecodeLV(itsVersion);
    body.ExpectTag(kASN_OctetString);
    body.DecodeLV(bytes, itsCommunityLen);
    // Points into the received bytes without copying, as the agent address does below.
    itsCommunity = bytes;
    // Any tag is accepted; only kTrapV1 selects the trap layout, and every other value is read as
    // request id, error status and error index.
    body.DecodeTag(itsPDUTag);
    body.DecodeLength(len, TRUE);
    RBERBuf pdu(body.DecodeRaw(len), len);

    if (itsPDUTag == kTrapV1) {
        pdu.ExpectTag(kASN_ObjectID);
        pdu.DecodeLV(itsEnterprise);
        pdu.DecodeTag(itsAgentAddrTag);
        pdu.DecodeLV(bytes, itsAgentAddrLen);
        itsAgentAddr = bytes;
        pdu.ExpectTag(kASN_Integer);
        pdu.DecodeLV(itsGenericTrap);
        pdu.ExpectTag(kASN_Integer);
        pdu.DecodeLV(itsSpecificTrap);
        pdu.ExpectTag(kASN_TimeTicks);
        pdu.DecodeLV(itsTimeStamp);
    } else {
        pdu.ExpectTag(kASN_Integer);
        pdu.DecodeLV(itsRequestID);
        pdu.ExpectTag(kASN_Integer);
        pdu.DecodeLV(itsErrorStatus);
        pdu.ExpectTag(kASN_Integer);
        pdu.DecodeLV(itsErrorIndex);
    }

    pdu.ExpectTag(kASN_Sequence);
    pdu.DecodeLength(len, TRUE);
    RBERBuf list(pdu.DecodeRaw(len), len);
    // Starts the count again, so the bindings of this message overwrite the earlier ones from the
    // first slot.
    itsVarCount = 0;
    while (list.GetRemaining() > 0) {
        // Reached only with bytes left after 50 bindings, so a message of exactly 50 ends the loop
        // normally. The return is a success, and the remaining bytes are not parsed.
        if (itsVarCount == kMaxVars) {
            // The first 50 are the message; the rest is dropped.
            if (TimeToLog(kLogDecode, 0)) {
                gDebug->Timestamp();
                gDebug->Printf(" RSNMPPkt::Decode: more than %ld bindings, the rest ignored (logged once a minute)\r",
                               SInt32(kMaxVars));
            }
            return;
        }
        list.ExpectTag(kASN_Sequence);
        list.DecodeLength(len, TRUE);
        RBERBuf binding(list.DecodeRaw(len), len);
        itsVars[itsVarCount].Decode(&binding);
        // Counted after its Decode returns, so a binding that throws is not included.
        ++itsVarCount;
    }
}
