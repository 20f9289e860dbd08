// Decoding received replies and traps, and the typed reads of bindings.
#include "USNMPReader.h"

#include <cstring>

#include "XPlatform.h"

// Decodes a received SNMP message into one shared packet and answers typed questions about its
// bindings. Initialize supplies the packet; SpecifyReply or SpecifyTrap then decodes a datagram
// into it and records whether that worked, and later reads refer to that message until the next
// one. A typed read finds the binding by position, checks its name, then checks its type. A
// failure at any step becomes 0, an empty string, a null pointer or false, so callers need no
// separate error handling for a malformed or incomplete answer.
RSNMPPkt* USNMPReader::gSNMP = nullptr;
UInt32 USNMPReader::gTrapForwarderIPAddr = 0;
// While this is false, bindings look missing and the variable count is 0, whatever a failed decode
// left in the packet.
Boolean USNMPReader::gDecoded = FALSE;
const RIPv4Address USNMPReader::cZeroIPv4Address;

namespace {

// Built on first use, so it does not depend on the order in which static objects in different
// source files are constructed. Being static, it can also be returned by reference.
const RSNMPObjectID& EmptyOID() {
    static const RSNMPObjectID empty;
    return empty;
}

const RSNMPObjectID& EnterprisesOID() {
    static const RSNMPObjectID enterprises("1.3.6.1.4.1");
    return enterprises;
}

const RSNMPObjectID& SysUpTimeOID() {
    static const RSNMPObjectID sysUpTime("1.3.6.1.2.1.1.3");
    return sysUpTime;
}

const RSNMPObjectID& SnmpTrapOID() {
    static const RSNMPObjectID snmpTrapOID("1.3.6.1.6.3.1.1.4.1");
    return snmpTrapOID;
}

void CopyToPString(const char* text, unsigned char* pstr) {
    size_t n = strlen(text);
    // The length must fit in the single leading byte.
    if (n > 255) n = 255;
    memcpy(pstr + 1, text, n);
    pstr[0] = UInt8(n);
}

}  // namespace

// ---------------------------------------------------------------------------
// Decoding

void USNMPReader::Initialize(RSNMPPkt* pkt) {
    XAssert(pkt);
    gSNMP = pkt;
    // From here on, bindings already in the packet can be read without a Specify call.
    gDecoded = TRUE;
}

SInt32 USNMPReader::SpecifyReply(unsigned char* data, SInt32 length, SInt32* requestID, SInt32* errorStatus,
                                 SInt32* errorIndex) {
    XAssert(gSNMP);
    SInt32 result = gSNMP->Decode(data, length);
    // The tag is tested even after a failed decode, so kBERErrNotResponse can replace the
    // decoder's own error code.
    if (gSNMP->GetPDUTag() != RSNMPPkt::kGetResponse) result = kBERErrNotResponse;
    // On failure the three results below are set to 0. Since an error status of 0 also means
    // success, callers must check the return value first.
    gDecoded = result == 0;
    *requestID = gDecoded ? gSNMP->GetRequestID() : 0;
    *errorStatus = gDecoded ? gSNMP->GetErrorStatus() : 0;
    *errorIndex = gDecoded ? gSNMP->GetErrorIndex() : 0;
    return result;
}

SInt32 USNMPReader::SpecifyTrap(UInt32 fromAddress, unsigned char* data, SInt32 length) {
    XAssert(gSNMP);
    // Stored before decoding, so it names the sender of the latest datagram even when that one is
    // rejected.
    gTrapForwarderIPAddr = fromAddress;
    SInt32 result = gSNMP->Decode(data, length);
    // Unlike in SpecifyReply, a decoder error is kept. A message that decodes but has another tag,
    // kTrapV2 included, is reported as kBERErrNotTrap and its bindings stay unreadable.
    if (result == 0 && gSNMP->GetPDUTag() != RSNMPPkt::kTrapV1) result = kBERErrNotTrap;
    gDecoded = result == 0;
    return result;
}

// ---------------------------------------------------------------------------
// Finding a binding

const RSNMPVar* USNMPReader::Var(SInt32 i) {
    // The lookups by position go through this test, so they need no packet check of their own.
    if (gSNMP == nullptr || !gDecoded) return nullptr;
    return gSNMP->NthVar(i);
}

const RSNMPVar* USNMPReader::Named(SInt32 i, const RSNMPObjectID& oid) {
    const RSNMPVar* var = Var(i);
    // Position alone does not prove what a binding holds: a GetNext past the end of a column is
    // answered with the next object. The name must therefore lie under the identifier asked for.
    return var != nullptr && var->GetName().Isa(oid) ? var : nullptr;
}

const RSNMPVar* USNMPReader::Named(SInt32 i, const RSNMPObjectID& oid, UInt32 sub) {
    const RSNMPVar* var = Var(i);
    // Here the name must continue oid with sub. For an entry and sub 2, entry.2.7 matches and
    // entry.3.7 does not.
    return var != nullptr && var->Isa(oid, sub) ? var : nullptr;
}

const RSNMPVar* USNMPReader::Named(SInt32 i, const RSNMPObjectID& oid, UInt32 sub1, UInt32 sub2) {
    const RSNMPVar* var = Var(i);
    // With column and row both given, only that row matches: entry, 2, 1 accepts entry.2.1 but not
    // entry.2.2.
    return var != nullptr && var->Isa(oid, sub1, sub2) ? var : nullptr;
}

namespace {

// Passes null through, so it can be wrapped around Named without a test in between.
const RSNMPVar* OfType(const RSNMPVar* var, UInt8 type) { return var != nullptr && var->IsType(type) ? var : nullptr; }

const RSNMPVar* Gauge(const RSNMPVar* var) {
    // An INTEGER is accepted as well as a Gauge, whereas the counter and time reads insist on
    // their exact type.
    return var != nullptr && (var->IsType(kASN_Gauge) || var->IsType(kASN_Integer)) ? var : nullptr;
}

// The cast restores the unsigned range: a value delivered as -1 becomes 4294967295.
UInt32 Unsigned(const RSNMPVar* var) { return var ? UInt32(var->GetIntegerVal()) : 0; }
SInt32 Signed(const RSNMPVar* var) { return var ? var->GetIntegerVal() : 0; }

// Writes the output in both cases, 0 when the binding is missing. The result is what tells a
// missing binding from a real 0.
template <typename T>
Boolean Store(const RSNMPVar* var, T value, T* out) {
    *out = var ? value : T(0);
    return var != nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Typed reads

UInt32 USNMPReader::ReadCounter(SInt32 i, const RSNMPObjectID& oid) {
    // A missing or mistyped binding and a true count of 0 look the same here. Use the overload
    // with a value pointer where the difference matters.
    return Unsigned(OfType(Named(i, oid), kASN_Counter));
}

UInt32 USNMPReader::ReadCounter(SInt32 i, const RSNMPObjectID& oid, UInt32 sub) {
    return Unsigned(OfType(Named(i, oid, sub), kASN_Counter));
}

UInt32 USNMPReader::ReadCounter(SInt32 i, const RSNMPObjectID& oid, UInt32 sub1, UInt32 sub2) {
    return Unsigned(OfType(Named(i, oid, sub1, sub2), kASN_Counter));
}

Boolean USNMPReader::ReadCounter(SInt32 i, const RSNMPObjectID& oid, UInt32 sub, UInt32* value) {
    const RSNMPVar* var = OfType(Named(i, oid, sub), kASN_Counter);
    return Store(var, Unsigned(var), value);
}

Boolean USNMPReader::ReadCounter64(SInt32 i, const RSNMPObjectID& oid, UInt64* value) {
    const RSNMPVar* var = OfType(Named(i, oid), kASN_Counter64);
    // The argument is evaluated before Store can test var, so the null case has to be handled
    // here.
    return Store(var, var ? var->GetCounter64Val() : 0, value);
}

Boolean USNMPReader::ReadCounter64(SInt32 i, const RSNMPObjectID& oid, UInt32 sub, UInt64* value) {
    const RSNMPVar* var = OfType(Named(i, oid, sub), kASN_Counter64);
    return Store(var, var ? var->GetCounter64Val() : 0, value);
}

UInt32 USNMPReader::ReadGauge(SInt32 i, const RSNMPObjectID& oid) { return Unsigned(Gauge(Named(i, oid))); }

UInt32 USNMPReader::ReadGauge(SInt32 i, const RSNMPObjectID& oid, UInt32 sub) {
    return Unsigned(Gauge(Named(i, oid, sub)));
}

Boolean USNMPReader::ReadGauge(SInt32 i, const RSNMPObjectID& oid, UInt32* value) {
    const RSNMPVar* var = Gauge(Named(i, oid));
    return Store(var, Unsigned(var), value);
}

Boolean USNMPReader::ReadGauge(SInt32 i, const RSNMPObjectID& oid, UInt32 sub, UInt32* value) {
    const RSNMPVar* var = Gauge(Named(i, oid, sub));
    return Store(var, Unsigned(var), value);
}

UInt32 USNMPReader::ReadTimeTicks(SInt32 i, const RSNMPObjectID& oid, UInt32 sub) {
    // TimeTicks are hundredths of a second, so 6000 is one minute, and the 32-bit value wraps
    // after about 497 days.
    return Unsigned(OfType(Named(i, oid, sub), kASN_TimeTicks));
}

SInt32 USNMPReader::ReadInteger(SInt32 i, const RSNMPObjectID& oid) {
    return Signed(OfType(Named(i, oid), kASN_Integer));
}

SInt32 USNMPReader::ReadInteger(SInt32 i, const RSNMPObjectID& oid, UInt32 sub) {
    return Signed(OfType(Named(i, oid, sub), kASN_Integer));
}

SInt32 USNMPReader::ReadInteger(SInt32 i, const RSNMPObjectID& oid, UInt32 sub1, UInt32 sub2) {
    return Signed(OfType(Named(i, oid, sub1, sub2), kASN_Integer));
}

Boolean USNMPReader::ReadInteger(SInt32 i, const RSNMPObjectID& oid, SInt32* value) {
    const RSNMPVar* var = OfType(Named(i, oid), kASN_Integer);
    return Store(var, Signed(var), value);
}

Boolean USNMPReader::ReadInteger(SInt32 i, const RSNMPObjectID& oid, UInt32 sub, SInt32* value) {
    const RSNMPVar* var = OfType(Named(i, oid, sub), kASN_Integer);
    return Store(var, Signed(var), value);
}

const RIPv4Address& USNMPReader::ReadAddress(SInt32 i, const RSNMPObjectID& oid) {
    const RSNMPVar* var = OfType(Named(i, oid), kASN_IpAddress);
    // The fallback is a static object, so the returned reference never points at a temporary.
    return var ? var->GetAddressVal() : cZeroIPv4Address;
}

const RIPv4Address& USNMPReader::ReadAddress(SInt32 i, const RSNMPObjectID& oid, UInt32 sub) {
    const RSNMPVar* var = OfType(Named(i, oid, sub), kASN_IpAddress);
    return var ? var->GetAddressVal() : cZeroIPv4Address;
}

UInt32 USNMPReader::ReadAddressAsLong(SInt32 i, const RSNMPObjectID& oid, UInt32 sub) {
    return ReadAddress(i, oid, sub).ToLong();
}

Boolean USNMPReader::ReadString(SInt32 i, const RSNMPObjectID& oid, unsigned char* pstr, SInt16 max) {
    const RSNMPVar* var = OfType(Named(i, oid), kASN_OctetString);
    // Cleared before the lookup result is used, so a false return leaves an empty string and not
    // the caller's old text.
    pstr[0] = 0;
    if (var) var->GetPStringVal(pstr, max);
    return var != nullptr;
}

Boolean USNMPReader::ReadString(SInt32 i, const RSNMPObjectID& oid, UInt32 sub, unsigned char* pstr, SInt16 max) {
    const RSNMPVar* var = OfType(Named(i, oid, sub), kASN_OctetString);
    pstr[0] = 0;
    if (var) var->GetPStringVal(pstr, max);
    return var != nullptr;
}

Boolean USNMPReader::ReadBytes(SInt32 i, const RSNMPObjectID& oid, UInt32 sub, unsigned char* out, SInt16 n) {
    // Must come before the memset, where a negative n would convert to a huge size. The output is
    // left untouched in this case.
    if (n <= 0) return FALSE;
    const RSNMPVar* var = OfType(Named(i, oid, sub), kASN_OctetString);
    SInt32 len = var ? var->GetBytesLen() : 0;
    // Lengths above 255 are compared as 255, so a 300-byte value matches n = 255 and its first 255
    // bytes are copied.
    if (len > 255) len = 255;
    // The length must match exactly: with n = 6, an 8-byte value gives six zero bytes and false,
    // not a truncated copy.
    if (var == nullptr || len != n) {
        memset(out, 0, size_t(n));
        return FALSE;
    }
    memcpy(out, var->GetBytesPtr(), size_t(n));
    return TRUE;
}

Boolean USNMPReader::Read2Bytes(SInt32 i, const RSNMPObjectID& oid, UInt32 sub, unsigned char* out) {
    const RSNMPVar* var = OfType(Named(i, oid, sub), kASN_OctetString);
    SInt32 len = var ? var->GetBytesLen() : 0;
    if (len == 2 || len == 4) {
        // Takes the last two bytes: a 2-byte value is copied whole, and 00 00 12 34 gives 12 34.
        // Other lengths, and a missing binding, fall through to zeros.
        memcpy(out, var->GetBytesPtr() + len - 2, 2);
        return TRUE;
    }
    out[0] = out[1] = 0;
    return FALSE;
}

const RSNMPObjectID* USNMPReader::ReadObjectIdentifier(SInt32 i, const RSNMPObjectID& oid) {
    const RSNMPVar* var = OfType(Named(i, oid), kASN_ObjectID);
    // The pointer refers to the value inside the binding, not to a copy, so take what you need
    // before decoding another message.
    return var ? &var->GetOIDVal() : nullptr;
}

const RSNMPObjectID* USNMPReader::ReadObjectIdentifier(SInt32 i, const RSNMPObjectID& oid, UInt32 sub) {
    const RSNMPVar* var = OfType(Named(i, oid, sub), kASN_ObjectID);
    return var ? &var->GetOIDVal() : nullptr;
}

UInt32 USNMPReader::ReadEnterpriseSubid(SInt32 i, const RSNMPObjectID& oid, UInt32 sub) {
    const RSNMPObjectID* value = ReadObjectIdentifier(i, oid, sub);
    return value ? ExtractEnterpriseSubid(value) : 0;
}

// ---------------------------------------------------------------------------
// Other queries

UInt32 USNMPReader::ExtractEnterpriseSubid(const RSNMPObjectID* oid) {
    XAssert(oid);
    // 1.3.6.1.4.1 is five groups; the enterprise number is the sixth.
    if (oid->GetSubidCount() < 6 || !oid->Isa(EnterprisesOID())) return 0;
    // The leading 1.3 counts as one group, so in 1.3.6.1.4.1.7319.2.1 the sixth is 7319. The count
    // test above keeps this index in range.
    return oid->GetNthSubid(6);
}

// Tests the name only, so a binding with a NULL value passes here but not in VariableExists. Note
// that the position is the last argument.
Boolean USNMPReader::CheckGroup(const RSNMPObjectID& oid, UInt32 sub, SInt32 i) { return Named(i, oid, sub) != nullptr; }

Boolean USNMPReader::VariableExists(SInt32 i, const RSNMPObjectID& oid) {
    const RSNMPVar* var = Named(i, oid);
    // NULL means the agent named the object without giving a value, so it counts as absent.
    return var != nullptr && !var->IsType(kASN_Null);
}

Boolean USNMPReader::VariableExists(SInt32 i, const RSNMPObjectID& oid, UInt32 sub) {
    const RSNMPVar* var = Named(i, oid, sub);
    return var != nullptr && !var->IsType(kASN_Null);
}

Boolean USNMPReader::VariableExists(SInt32 i, const RSNMPObjectID& oid, UInt32 sub1, UInt32 sub2) {
    const RSNMPVar* var = Named(i, oid, sub1, sub2);
    return var != nullptr && !var->IsType(kASN_Null);
}

UInt8 USNMPReader::GetVariableType(SInt32 i) {
    const RSNMPVar* var = Var(i);
    return var ? var->GetType() : 0;
}

const RSNMPObjectID& USNMPReader::GetVariableName(SInt32 i) {
    const RSNMPVar* var = Var(i);
    return var ? var->GetName() : EmptyOID();
}

// For a column with a single-number index this is the row: ifDescr.7 gives 7.
UInt32 USNMPReader::GetOidSuffix(SInt32 i) { return GetVariableName(i).GetLastSubid(); }

Boolean USNMPReader::IsEndOfTable() {
    SInt32 status = GetErrorStatus();
    if (status == 0) return FALSE;
    // Status 2 is noSuchName. If it points at binding 2 or later, the first binding was not the
    // one refused, so the row may exist and merely lack a column. Status 2 with index 1 ends the
    // table, status 2 with index 4 does not, and any other nonzero status does.
    return !(status == 2 && GetErrorIndex() >= 2);
}

SInt32 USNMPReader::GetVersion() { return gSNMP ? gSNMP->GetVersion() : 0; }
UInt8 USNMPReader::GetPDUTag() { return gSNMP ? gSNMP->GetPDUTag() : 0; }
// Checks the decoded flag, unlike the header getters around it, so loops bounded by this count do
// nothing after a failed decode.
SInt32 USNMPReader::GetVariableCount() { return gSNMP && gDecoded ? gSNMP->GetVarCount() : 0; }
SInt32 USNMPReader::GetRequestID() { return gSNMP ? gSNMP->GetRequestID() : 0; }
SInt32 USNMPReader::GetErrorStatus() { return gSNMP ? gSNMP->GetErrorStatus() : 0; }
SInt32 USNMPReader::GetErrorIndex() { return gSNMP ? gSNMP->GetErrorIndex() : 0; }
SInt32 USNMPReader::GetGenericTrap() { return gSNMP ? gSNMP->GetGenericTrap() : 0; }
SInt32 USNMPReader::GetSpecificTrap() { return gSNMP ? gSNMP->GetSpecificTrap() : 0; }
UInt32 USNMPReader::GetTrapAgentIPAddress() {
    // Only a trap that decoded has an address inside its own bytes.
    return gSNMP && gDecoded && gSNMP->GetPDUTag() == RSNMPPkt::kTrapV1 ? gSNMP->GetAgentIPAddress() : 0;
}

void USNMPReader::GetCommunity(unsigned char* pstr) {
    pstr[0] = 0;
    if (gSNMP && gDecoded) gSNMP->GetCommunity(pstr);
}

void USNMPReader::GetTrapOID(RSNMPObjectID* out) {
    // Emptied first, so an undecoded packet, another version or a missing binding gives an empty
    // identifier.
    out->RmvAllSubids();
    if (gSNMP == nullptr || !gDecoded) return;
    if (GetVersion() == 0) {
        gSNMP->GetEnterprise(*out);
    } else if (GetVersion() == 1 && GetVariableCount() >= 2) {
        // An SNMPv2 trap has no enterprise field. Its identity is the value of the second binding,
        // snmpTrapOID, which follows sysUpTime.
        const RSNMPObjectID* value = ReadObjectIdentifier(2, SnmpTrapOID());
        if (value) *out = *value;
    }
}

UInt32 USNMPReader::GetTrapTimeStamp() {
    if (gSNMP == nullptr || !gDecoded) return 0;
    // Version 1 carries the time in the trap header; for version 1 on the wire, meaning SNMPv2c,
    // it is the value of the first binding.
    if (GetVersion() == 0) return gSNMP->GetTimeStamp();
    if (GetVersion() == 1) {
        if (GetVariableCount() < 1) return 0;
        const RSNMPObjectID& sysUpTime = SysUpTimeOID();
        const RSNMPVar* var = OfType(Named(1, sysUpTime), kASN_TimeTicks);
        return Unsigned(var);
    }
    if (gDebug) gDebug->Printf("Unknown SNMP trap version.\r");
    return 0;
}

void USNMPReader::GetVariableValueAsString(SInt32 i, unsigned char* pstr) {
    pstr[0] = 0;
    const RSNMPVar* var = Var(i);
    // Neither name nor type is checked, so this suits listings of whatever a sender included.
    if (var) var->GetValueAsPString(pstr);
}

void USNMPReader::DumpPacketData() {
    if (gDebug == nullptr) return;
    SInt32 count = GetVariableCount();
    for (SInt32 i = 1; i <= count; ++i) {
        const RSNMPVar* var = Var(i);
        // The count is nonzero only for a decoded packet, so each position from 1 to count should
        // yield a binding.
        XAssert(var);
        Str255 name, value, type;
        var->GetName().GetValueAsPString(name);
        var->GetValueAsPString(value);
        varTypeToString(var->GetType(), type);
        gDebug->Printf(" %ld) %#s: \"%#s\" (%#s)\r", i, name, value, type);
    }
}

void varTypeToString(UInt8 type, unsigned char* pstr) {
    const char* text;
    switch (type) {
        case kASN_Integer: text = "INTEGER"; break;
        case kASN_OctetString: text = "OCTET STRING"; break;
        case kASN_Null: text = "NULL"; break;
        case kASN_ObjectID: text = "OBJECT IDENTIFIER"; break;
        case kASN_IpAddress: text = "IPAddress"; break;
        case kASN_Counter: text = "Counter32"; break;
        case kASN_Gauge: text = "Gauge32"; break;
        case kASN_TimeTicks: text = "TimeTicks32"; break;
        case kASN_Counter64: text = "Counter64"; break;
        // Covers tags outside the list, so text is set on each path before it is copied.
        default: text = "UNKNOWN"; break;
    }
    CopyToPString(text, pstr);
}
