// Replies and traps built in the test with the codec itself, and fed to
// the shared reader.
#pragma once

#include <deque>
#include <string>

#include "RSNMPPkt.h"
#include "SNMPTestHelpers.h"
#include "UMIB.h"
#include "USNMPReader.h"
#include "USNMPWriter.h"
#include "XDateTime.h"

namespace snmptest {

// A message of any PDU: bindings named by dotted text with typed values.
class Answer {
public:
    // The request id is 77 in each answer; error status and index are what an agent would report,
    // 0 for success.
    explicit Answer(UInt8 tag = RSNMPPkt::kGetResponse, SInt32 errorStatus = 0, SInt32 errorIndex = 0)
        : itsPkt(tag) {
        itsPkt.SetRequestID(77);
        itsPkt.SetErrorStatus(errorStatus);
        itsPkt.SetErrorIndex(errorIndex);
    }
    // Gives direct access for settings that the chained calls do not cover, such as a trap's
    // header.
    RSNMPPkt& Pkt() { return itsPkt; }
    Answer& Version(SInt32 v) {
        itsPkt.SetVersion(v);
        return *this;
    }
    // The binding is left as AddVariable makes it, which is NULL.
    Answer& Null(const std::string& name) {
        Add(name);
        return *this;
    }
    Answer& Int(const std::string& name, SInt32 v, UInt8 type = kASN_Integer) {
        Add(name).SetIntegerVal(v, type);
        return *this;
    }
    // The cast keeps the 32 bits and the type tag makes the encoder write them as unsigned:
    // 4294967295 passes through here as -1 and goes out as 00 FF FF FF FF.
    Answer& Counter(const std::string& name, UInt32 v) { return Int(name, SInt32(v), kASN_Counter); }
    Answer& Gauge(const std::string& name, UInt32 v) { return Int(name, SInt32(v), kASN_Gauge); }
    Answer& Ticks(const std::string& name, UInt32 v) { return Int(name, SInt32(v), kASN_TimeTicks); }
    Answer& C64(const std::string& name, UInt64 v) {
        Add(name).SetCounter64Val(v);
        return *this;
    }
    Answer& Str(const std::string& name, const std::string& v, UInt8 type = kASN_OctetString) {
        // The variable refers to the bytes until Encode runs, so a copy is kept as long as this
        // object lives. Adding to the end of a deque leaves its elements in place; a growing
        // vector would move short strings together with their characters.
        itsKeep.push_back(v);
        Add(name).SetBytesVal(reinterpret_cast<const unsigned char*>(itsKeep.back().data()),
                              SInt32(itsKeep.back().size()), type);
        return *this;
    }
    Answer& Hex(const std::string& name, const std::string& hex) {
        Bytes b = FromHex(hex);
        // The string is built from a range, so zero bytes in the hex stay part of the value.
        return Str(name, std::string(b.begin(), b.end()));
    }
    // An exception such as noSuchObject is a bare tag with length 0.
    Answer& Exception(const std::string& name, UInt8 type) { return Str(name, "", type); }
    Answer& Oid(const std::string& name, const std::string& value) {
        Add(name).SetOIDVal(RSNMPObjectID(value.c_str()));
        return *this;
    }
    Answer& Addr(const std::string& name, UInt32 v) {
        Add(name).SetAddressVal(RIPv4Address::FromLong(v));
        return *this;
    }
    Bytes Encode() {
        unsigned char buffer[4000];
        SInt32 length = sizeof buffer;
        // A failure gives an empty datagram, which the decoder then refuses.
        if (itsPkt.Encode(buffer, length) != 0) return Bytes();
        return Bytes(buffer, buffer + length);
    }

private:
    RSNMPVar& Add(const std::string& name) {
        itsPkt.AddVariable(name.c_str());
        // Positions count from 1, so the count is the position of the binding just added.
        return *itsPkt.NthVar(itsPkt.GetVarCount());
    }
    RSNMPPkt itsPkt;
    std::deque<std::string> itsKeep;
};

// The shared packet for one test; the datagram stays alive as long as the
// reader may point into it.
class SharedPacket {
public:
    SharedPacket() { UMIB::Initialize(); }
    ~SharedPacket() { UMIB::Destroy(); }
    // A copy would call Destroy a second time for one Initialize.
    SharedPacket(const SharedPacket&) = delete;
    SharedPacket& operator=(const SharedPacket&) = delete;

    SInt32 Reply(const Bytes& datagram) {
        // Stored before reading, because the reader may keep pointers into it. The next Reply or
        // Trap replaces the bytes, so read what is needed first.
        itsData = datagram;
        SInt32 id, status, index;
        return USNMPReader::SpecifyReply(itsData.data(), SInt32(itsData.size()), &id, &status, &index);
    }
    SInt32 Reply(Answer& answer) { return Reply(answer.Encode()); }
    SInt32 Trap(UInt32 from, const Bytes& datagram) {
        itsData = datagram;
        return USNMPReader::SpecifyTrap(from, itsData.data(), SInt32(itsData.size()));
    }

private:
    Bytes itsData;
};

inline std::string OidText(const RSNMPObjectID& oid) {
    char text[256];
    oid.GetValueAsString(text, 255);
    return text;
}

// A Pascal string: the first byte is the length, the text follows without a terminating zero.
inline std::string PText(const unsigned char* pstr) { return std::string(pstr + 1, pstr + 1 + pstr[0]); }

// Traps the writer begins while it lives come from `local` and carry the
// time stamp of tick 60 (one second of a tick clock started at 0): 100.
class TrapAtTick60 {
public:
    explicit TrapAtTick60(UInt32 local) {
        sLocal = local;
        itsAddress = USNMPWriter::SetLocalAddressSource([]() -> UInt32 { return sLocal; });
        sNow = 0;
        itsClock = XSetTickClock([]() -> UInt64 { return sNow; });
        // Reads the clock while it stands at 0, so that ticks count from there; one second later
        // is tick 60, or 100 hundredths of a second in the trap.
        XTickCount();
        sNow = 1000000000;
    }
    ~TrapAtTick60() {
        // Both hooks are shared by the process, so the previous ones go back even when a test
        // returns early.
        XSetTickClock(itsClock);
        USNMPWriter::SetLocalAddressSource(itsAddress);
    }
    TrapAtTick60(const TrapAtTick60&) = delete;
    TrapAtTick60& operator=(const TrapAtTick60&) = delete;

private:
    // Static because the lambdas given to the hooks capture nothing; two of these objects alive at
    // once would therefore share address and time.
    static inline UInt32 sLocal = 0;
    static inline UInt64 sNow = 0;
    USNMPWriter::LocalAddressSource itsAddress;
    XTickClock itsClock;
};

}  // namespace snmptest
