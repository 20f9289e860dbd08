// Building requests and traps in the shared packet.
#include "USNMPWriter.h"

#include <cstring>

#include "XDateTime.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XSocketInterfaces.h"

namespace {

// The default source of a trap's agent address. The query also hands back a network mask, which is
// dropped here.
UInt32 MachineIPAddress() {
    UInt32 address = 0, mask = 0;
    try {
        XSocketInterfaces::GetIPAddress(&address, &mask);
    } catch (...) {
        // A failing interface query leaves the trap without an address
        // rather than the caller without a trap.
        XCaughtException();
        // Returns a literal 0, so anything the query stored in address before it threw is not
        // used.
        return 0;
    }
    return address;
}

}  // namespace

RSNMPPkt* USNMPWriter::gSNMP = nullptr;
unsigned char* USNMPWriter::gCommunity = nullptr;
// The community block holds the bare characters without a length byte, so their count is kept
// here.
SInt16 USNMPWriter::gCommunityLen = 0;
unsigned char* USNMPWriter::gPktBuffer = nullptr;
// Code of the first add that failed since the last Begin, or 0.
SInt32 USNMPWriter::gAddError = 0;
USNMPWriter::LocalAddressSource USNMPWriter::gLocalAddress = MachineIPAddress;

// May be called again: blocks that already exist are kept, while the community goes back to the
// default. The community block has to exist before SetCommunity, which asserts it.
void USNMPWriter::Initialize(RSNMPPkt* pkt) {
    XAssert(pkt);
    gSNMP = pkt;
    if (gCommunity == nullptr) {
        gCommunity = reinterpret_cast<unsigned char*>(XNewPtr(255));
        XThrowIfNULL(gCommunity);
    }
    Str255 community;
    RSNMPPkt::GetDefaultCommunity(community);
    SetCommunity(community);
    if (gPktBuffer == nullptr) {
        gPktBuffer = reinterpret_cast<unsigned char*>(XNewPtr(kPktBufferSize));
        XThrowIfNULL(gPktBuffer);
    }
}

// gLocalAddress is not reset, so a replaced address source stays in force after this.
void USNMPWriter::Destroy() {
    // The daemon's shut-down may come without a start-up before it.
    XForgetPtr(&gCommunity);
    XForgetPtr(&gPktBuffer);
    gCommunityLen = 0;
    gSNMP = nullptr;
}

void USNMPWriter::SetCommunity(const unsigned char* pstr) {
    XAssert(gCommunity);
    memmove(gCommunity, pstr + 1, pstr[0]);
    gCommunityLen = pstr[0];
}

// The count came from a length byte in SetCommunity, so it is at most 255 and the narrowing loses
// nothing. pstr needs room for that many bytes plus one.
void USNMPWriter::GetCommunity(unsigned char* pstr) {
    XAssert(gCommunity);
    memmove(pstr + 1, gCommunity, size_t(gCommunityLen));
    pstr[0] = UInt8(gCommunityLen);
}

// ---------------------------------------------------------------------------
// Messages

void USNMPWriter::Begin(UInt8 tag, SInt32 requestID, SInt32 version) {
    XAssert(gSNMP && gCommunity);
    gSNMP->Reset();
    gSNMP->SetPDUTag(tag);
    gSNMP->SetRequestID(requestID);
    gSNMP->SetCommunity(gCommunity, gCommunityLen);
    gSNMP->SetVersion(version);
    // Without this, one failed binding in an earlier message would make every later EncodePacket
    // return its code.
    gAddError = 0;
}

void USNMPWriter::BeginGetRequest(SInt32 requestID, SInt32 version) {
    Begin(RSNMPPkt::kGetRequest, requestID, version);
}

void USNMPWriter::BeginGetNextRequest(SInt32 requestID, SInt32 version) {
    Begin(RSNMPPkt::kGetNextRequest, requestID, version);
}

void USNMPWriter::BeginSetRequest(SInt32 requestID, SInt32 version) {
    Begin(RSNMPPkt::kSetRequest, requestID, version);
}

void USNMPWriter::BeginTrapMessage(const RSNMPObjectID& enterprise, SInt32 generic, SInt32 specific) {
    XAssert(gCommunity);
    // Asked before Begin touches the packet, so a source that throws leaves the previous message
    // as it was. A null source gives address 0.
    UInt32 local = gLocalAddress ? gLocalAddress() : 0;
    Begin(RSNMPPkt::kTrapV1, 0, 0);
    gSNMP->SetEnterprise(enterprise);
    gSNMP->SetGenericTrap(generic);
    gSNMP->SetSpecificTrap(specific);
    gSNMP->SetAgentIPAddress(local);
    // Ticks are sixtieths of a second; the stamp counts hundredths, in the
    // same wrapping 32 bits.
    gSNMP->SetTimeStamp(UInt32(XTickCount() * 5u / 3u));
}

// Hands back the previous source so that the caller can restore it.
USNMPWriter::LocalAddressSource USNMPWriter::SetLocalAddressSource(LocalAddressSource source) {
    LocalAddressSource old = gLocalAddress;
    gLocalAddress = source;
    return old;
}

// ---------------------------------------------------------------------------
// Bindings

template <typename F>
SInt32 USNMPWriter::Add(F add) {
    // Runs one add and turns an RBERError into a return code; exceptions of other types pass
    // through to the caller.
    XAssert(gSNMP);
    try {
        add();
        return 0;
    } catch (const RBERError& e) {
        // Keeps the earliest code: if a 51st binding gives -9 and a later name -6, each call
        // returns its own code but EncodePacket returns -9.
        if (gAddError == 0) gAddError = e.code;
        return e.code;
    }
}

SInt32 USNMPWriter::AddVariable(const RSNMPObjectID& oid) {
    return Add([&] { gSNMP->AddVariable(oid); });
}

SInt32 USNMPWriter::AddVariable(const RSNMPObjectID& oid, UInt32 sub) {
    return Add([&] { gSNMP->AddVariable(oid, sub); });
}

SInt32 USNMPWriter::AddVariable(const RSNMPObjectID& oid, UInt32 sub1, UInt32 sub2) {
    return Add([&] { gSNMP->AddVariable(oid, sub1, sub2); });
}

SInt32 USNMPWriter::AddVariable(const RSNMPObjectID& oid, UInt32 sub, const RIPv4Address& address) {
    return Add([&] { gSNMP->AddVariable(oid, sub, address); });
}

SInt32 USNMPWriter::AddVariable(const RSNMPObjectID& oid, UInt32 sub, const unsigned char* bytes, SInt32 n) {
    return Add([&] { gSNMP->AddVariable(oid, sub, bytes, n); });
}

SInt32 USNMPWriter::AddVariable(const char* text) {
    return Add([&] { gSNMP->AddVariable(text); });
}

// Answers 0 without a packet, where the other calls assert. A binding that failed to be added is
// not counted.
SInt32 USNMPWriter::GetVariableCount() { return gSNMP ? gSNMP->GetVarCount() : 0; }

void USNMPWriter::SetVariableValue(SInt32 i, const unsigned char* pstr) {
    XAssertText(i >= 1, "index >= 1");
    RSNMPVar* var = gSNMP->NthVar(i);
    XAssert(var);
    var->SetBytesVal(pstr + 1, pstr[0]);
}

void USNMPWriter::SetVariableValueInteger(SInt32 i, SInt32 v) {
    XAssertText(i >= 1, "index >= 1");
    RSNMPVar* var = gSNMP->NthVar(i);
    XAssert(var);
    var->SetIntegerVal(v);
}

SInt32 USNMPWriter::EncodePacket(unsigned char* buffer, SInt32* length) {
    XAssert(gSNMP);
    // *length still holds the buffer's size on this path, so a caller must check the result before
    // taking it as a message length.
    if (gAddError != 0) return gAddError;
    return gSNMP->Encode(buffer, *length);
}

unsigned char* USNMPWriter::GetPacketBuffer() {
    XAssert(gPktBuffer);
    return gPktBuffer;
}

// Works from the last byte up: a zero byte becomes 0xFF and passes the borrow on, and the first
// non-zero byte absorbs it. With n = 2, 01 00 becomes 00 FF and returns 2, while 00 00 becomes FF
// FF and returns 0.
SInt32 USNMPWriter::SubtractOne(unsigned char* bytes, SInt32 n) {
    for (SInt32 i = n - 1; i >= 0; --i) {
        if (bytes[i] != 0) {
            --bytes[i];
            return n;
        }
        bytes[i] = 0xFF;  // borrow
    }
    return 0;
}
