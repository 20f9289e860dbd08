// libFuzzer entry point for SNMP messages: a datagram decodes or gives one
// of the decoder's codes; a decoded message prints every field, encodes
// again (or meets one of the encoder's size limits) and decodes from its
// own bytes to the same fields; printed identifiers parse back.
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "RSNMPObjectIDIterator.h"
#include "RSNMPPkt.h"

namespace {

// Decides whether a failed decode ended in a way the decoder is meant to report. Zero is not in
// the list, so the caller has to test for success first. A code added to the decoder must be added
// here too, or the first input that meets it counts as a finding.
bool KnownDecodeCode(SInt32 code) {
    switch (code) {
        case kBERErrNoRoom:
        case kBERErrPastEnd:
        case kBERErrIntegerLength:
        case kBERErrOIDTooLong:
        case kBERErrUnexpectedTag:
        case kBERErrAddressLength:
        case kBERErrBadSubid:
            return true;
        default:
            return false;
    }
}

// Counts the sub-identifiers by walking them and holds each against GetNthSubid. Positions start
// at 1, which is why walked goes up before the comparison.
void CheckIdentifier(const RSNMPObjectID& oid) {
    char text[256];
    oid.GetValueAsString(text, 255);
    SInt32 count = oid.GetSubidCount();
    RSNMPObjectIDIterator it(&oid);
    UInt32 v;
    SInt32 walked = 0;
    while (it.NextSubid(v)) {
        ++walked;
        if (v != oid.GetNthSubid(walked)) tqfuzz::Finding("the walk and GetNthSubid differ");
    }
    if (walked != count) tqfuzz::Finding("the walk and GetSubidCount differ");
    // For an empty identifier this asks for position 1, which must also give 0.
    if (oid.GetNthSubid(count + 1) != 0) tqfuzz::Finding("a group past the last");
    if (count > 0 && oid.GetLastSubid() != oid.GetNthSubid(count)) tqfuzz::Finding("GetLastSubid");
    // Text that was not cut parses back to the same identifier.
    if (!oid.IsEmpty() && strlen(text) < 240) {
        // Equality and ordering are both asked, so that Compare cannot call two identifiers
        // different that operator== calls equal.
        RSNMPObjectID back(text);
        if (!(back == oid) || RSNMPObjectID::Compare(back, oid) != 0) tqfuzz::Finding("printed identifier parses differently");
    }
}

// The order of the arguments matters: a is the message as it was received, b the same message
// after encoding and decoding, and the null case below looks at b alone.
void SameFields(const RSNMPPkt& a, const RSNMPPkt& b) {
    unsigned char ca[256], cb[256];
    a.GetCommunity(ca);
    b.GetCommunity(cb);
    // The community starts with its length byte, so length + 1 bytes cover length and text
    // together: "public" compares 7 bytes. Different lengths already differ in the first byte.
    if (a.GetVersion() != b.GetVersion() || memcmp(ca, cb, size_t(ca[0]) + 1) != 0 || a.GetPDUTag() != b.GetPDUTag())
        tqfuzz::Finding("message header differs after encoding");
    // A version 1 trap has its own header fields in place of the request ID and error fields.
    // Testing a's tag is enough, as b's was compared with it above.
    if (a.GetPDUTag() == RSNMPPkt::kTrapV1) {
        RSNMPObjectID ea, eb;
        a.GetEnterprise(ea);
        b.GetEnterprise(eb);
        if (!(ea == eb) || a.GetAgentAddressTag() != b.GetAgentAddressTag() ||
            a.GetAgentIPAddress() != b.GetAgentIPAddress() || a.GetGenericTrap() != b.GetGenericTrap() ||
            a.GetSpecificTrap() != b.GetSpecificTrap() || a.GetTimeStamp() != b.GetTimeStamp())
            tqfuzz::Finding("trap header differs after encoding");
    } else if (a.GetRequestID() != b.GetRequestID() || a.GetErrorStatus() != b.GetErrorStatus() ||
               a.GetErrorIndex() != b.GetErrorIndex()) {
        tqfuzz::Finding("PDU header differs after encoding");
    }
    // Compared before the loop, which indexes both messages by a's count.
    if (a.GetVarCount() != b.GetVarCount()) tqfuzz::Finding("binding count differs after encoding");
    for (SInt32 i = 1; i <= a.GetVarCount(); ++i) {
        const RSNMPVar& va = *a.NthVar(i);
        const RSNMPVar& vb = *b.NthVar(i);
        if (!(va.GetName() == vb.GetName()) || va.GetType() != vb.GetType()) tqfuzz::Finding("binding name or type");
        bool same = true;
        switch (va.GetType()) {
            case kASN_Integer:
            case kASN_Counter:
            case kASN_Gauge:
            case kASN_TimeTicks:
                same = va.GetIntegerVal() == vb.GetIntegerVal();
                break;
            case kASN_Counter64:
                same = va.GetCounter64Val() == vb.GetCounter64Val();
                break;
            case kASN_ObjectID:
                same = va.GetOIDVal() == vb.GetOIDVal();
                break;
            case kASN_IpAddress:
                same = memcmp(va.GetAddressVal().itsBytes, vb.GetAddressVal().itsBytes, 4) == 0;
                break;
            case kASN_Null:
                // Written as 05 00 whatever it carried.
                same = vb.GetBytesLen() == 0;
                break;
            default:
                // Lengths are compared first so that memcmp stays inside both values, and an empty
                // value skips it because its pointer need not be usable.
                same = va.GetBytesLen() == vb.GetBytesLen() &&
                       (va.GetBytesLen() == 0 || memcmp(va.GetBytesPtr(), vb.GetBytesPtr(), size_t(va.GetBytesLen())) == 0);
                break;
        }
        if (!same) tqfuzz::Finding("binding value differs after encoding");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("RSNMPPkt_fuzz", true);
    // Both packets are kept from one input to the next, so Decode also has to replace whatever the
    // previous message left in them.
    static RSNMPPkt* first = new RSNMPPkt(0);
    static RSNMPPkt* second = new RSNMPPkt(0);
    if (size > 70000) return 0;
    // The decoder works in place on the datagram's own bytes.
    std::vector<unsigned char> datagram(data, data + size);
    SInt32 code = first->Decode(datagram.data(), SInt32(size));
    if (code != 0) {
        if (!KnownDecodeCode(code)) tqfuzz::Finding("unknown decoding code");
        return 0;
    }
    if (first->GetVarCount() < 0 || first->GetVarCount() > RSNMPPkt::kMaxVars) tqfuzz::Finding("binding count");
    // Bindings are numbered from 1 to the count; with no bindings this asks for 0 and 1.
    if (first->NthVar(0) || first->NthVar(first->GetVarCount() + 1)) tqfuzz::Finding("a binding out of range");
    unsigned char pstr[256];
    first->GetCommunity(pstr);
    for (SInt32 i = 1; i <= first->GetVarCount(); ++i) {
        const RSNMPVar& var = *first->NthVar(i);
        CheckIdentifier(var.GetName());
        if (var.IsType(kASN_ObjectID)) CheckIdentifier(var.GetOIDVal());
        char text[256];
        // The texts are not compared; the calls let the sanitizers watch the writes. The limit of
        // 31 makes longer values be cut.
        var.GetValueAsString(text, 255);
        var.GetValueAsString(text, 31);
        var.GetValueAsPString(pstr);
        var.GetPStringVal(pstr, 255);
    }
    if (first->GetVarCount() == 0) return 0;  // nothing to send: a message has a binding

    std::vector<unsigned char> encoded(4000);
    // Goes into Encode as the room available, 4000 bytes, and is then the length given to Decode.
    SInt32 length = SInt32(encoded.size());
    code = first->Encode(encoded.data(), length);
    if (code == kBERErrNoRoom) return 0;  // past a part's size limit
    if (code != 0) tqfuzz::Finding("encoding a decoded message failed");
    // Decoded into the other packet, because first is still needed for the comparison.
    code = second->Decode(encoded.data(), length);
    if (code != 0) tqfuzz::Finding("our own message does not decode");
    SameFields(*first, *second);
    return 0;
}
