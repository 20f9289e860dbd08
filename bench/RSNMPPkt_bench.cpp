// Encoding and decoding of three SNMP messages beside net-snmp's library
// on the same messages: the one-binding GetRequest every SNMP poll sends,
// a GetResponse of 50 interface counters, and a v1 trap with two bindings.
//
// Encoding: RSNMPPkt::Encode against snmp_build (built from the back, as
// net-snmp's tools and agent send), both into a buffer made beforehand.
// Decoding: RSNMPPkt::Decode against snmp_comstr_parse (version and
// community) followed by snmp_pdu_parse, which needs a PDU to fill and
// frees its bindings with it. Each benchmark checks its result once.
#include <benchmark/benchmark.h>
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "RIPv4Address.h"
#include "RSNMPPkt.h"

namespace {

// Fill never gives the packet a community, so the byte comparison in EncodeOurs holds only while
// this text equals the one the packet carries by itself.
const char kCommunity[] = "tansel";

// The decoding checks expect 1, 50 and 2 bindings for these kinds in this order; a change to Fill
// must be made in MakePDU and in both checks too.
enum Kind { kGetRequest, kResponse50, kTrap };

// Turns dotted text into arcs, "1.3.6" into {1, 3, 6}. The text may hold only decimal numbers and
// dots: strtoul does not advance over anything else, and the loop would not end.
std::vector<oid> Arcs(const char* text) {
    std::vector<oid> arcs;
    const char* p = text;
    while (*p) {
        arcs.push_back(strtoul(p, const_cast<char**>(&p), 10));
        if (*p == '.') ++p;
    }
    return arcs;
}

// The message in our packet.
void Fill(RSNMPPkt& pkt, Kind kind) {
    // OurMessage passes the same packet for each kind, so what the previous message left has to go
    // first.
    pkt.Reset();
    if (kind == kGetRequest) {
        pkt.SetPDUTag(RSNMPPkt::kGetRequest);
        pkt.SetRequestID(1);
        pkt.AddVariable("1.3.6.1.2.1.1.3.0");
    } else if (kind == kResponse50) {
        pkt.SetPDUTag(RSNMPPkt::kGetResponse);
        pkt.SetRequestID(0x12345670);
        RSNMPObjectID ifInOctets("1.3.6.1.2.1.2.2.1.10");
        for (UInt32 i = 1; i <= 50; ++i) {
            pkt.AddVariable(ifInOctets, i);
            // Each value has its top bit set (i = 1 gives 0x9ABC1EEF), so the SInt32 is negative
            // while the counter is unsigned. BER then needs a leading zero byte, five content
            // bytes in all, which tests the longest 32-bit form.
            pkt.NthVar(SInt32(i))->SetIntegerVal(SInt32(0x9ABC0000u + i * 7919u), kASN_Counter);
        }
    } else {
        static const unsigned char kRouter[] = "router";
        pkt.SetPDUTag(RSNMPPkt::kTrapV1);
        pkt.SetEnterprise(RSNMPObjectID("1.3.6.1.4.1.8072.2.3"));
        pkt.SetAgentIPAddress(0x7F000001);
        // Generic trap 6 means enterprise-specific, which gives the specific number below its
        // meaning.
        pkt.SetGenericTrap(6);
        pkt.SetSpecificTrap(17);
        pkt.SetTimeStamp(12345);
        pkt.AddVariable("1.3.6.1.2.1.1.5.0");
        // The length is 6, not sizeof kRouter, which would count the terminating NUL.
        pkt.NthVar(1)->SetBytesVal(kRouter, 6);
        pkt.AddVariable("1.3.6.1.2.1.2.2.1.1.3");
        pkt.NthVar(2)->SetIntegerVal(3);
    }
}

// The same message as a net-snmp PDU.
netsnmp_pdu* MakePDU(Kind kind) {
    // The caller owns the result and releases it with snmp_free_pdu.
    netsnmp_pdu* pdu;
    if (kind == kGetRequest) {
        pdu = snmp_pdu_create(SNMP_MSG_GET);
        pdu->reqid = 1;
        std::vector<oid> name = Arcs("1.3.6.1.2.1.1.3.0");
        snmp_add_null_var(pdu, name.data(), name.size());
    } else if (kind == kResponse50) {
        pdu = snmp_pdu_create(SNMP_MSG_RESPONSE);
        pdu->reqid = 0x12345670;
        // snmp_pdu_create presets both error fields to -1, while a response without an error
        // carries zeros.
        pdu->errstat = 0;
        pdu->errindex = 0;
        for (UInt32 i = 1; i <= 50; ++i) {
            std::vector<oid> name = Arcs("1.3.6.1.2.1.2.2.1.10");
            name.push_back(i);
            u_long v = 0x9ABC0000u + i * 7919u;
            snmp_pdu_add_variable(pdu, name.data(), name.size(), ASN_COUNTER, &v, sizeof v);
        }
    } else {
        pdu = snmp_pdu_create(SNMP_MSG_TRAP);
        std::vector<oid> enterprise = Arcs("1.3.6.1.4.1.8072.2.3");
        // Taken from malloc because snmp_free_pdu frees the enterprise, and likewise the community
        // below, together with the PDU.
        pdu->enterprise = static_cast<oid*>(malloc(enterprise.size() * sizeof(oid)));
        memcpy(pdu->enterprise, enterprise.data(), enterprise.size() * sizeof(oid));
        pdu->enterprise_length = enterprise.size();
        const u_char agent[4] = {127, 0, 0, 1};
        memcpy(pdu->agent_addr, agent, 4);
        pdu->trap_type = 6;
        pdu->specific_type = 17;
        pdu->time = 12345;
        std::vector<oid> n1 = Arcs("1.3.6.1.2.1.1.5.0"), n2 = Arcs("1.3.6.1.2.1.2.2.1.1.3");
        snmp_pdu_add_variable(pdu, n1.data(), n1.size(), ASN_OCTET_STR, "router", 6);
        long three = 3;
        snmp_pdu_add_variable(pdu, n2.data(), n2.size(), ASN_INTEGER, &three, sizeof three);
    }
    pdu->version = SNMP_VERSION_1;
    pdu->community = static_cast<u_char*>(malloc(sizeof kCommunity));
    memcpy(pdu->community, kCommunity, sizeof kCommunity);
    // The copy includes the NUL, but only the 6 characters before it belong in the message.
    pdu->community_len = strlen(kCommunity);
    return pdu;
}

struct NetSNMP {
    netsnmp_session session;
    NetSNMP() {
        setenv("MIBS", "", 1);
        setenv("MIBDIRS", "/dev/null", 1);
        // Makes snmp_build write from the end of the buffer towards its start. Build depends on
        // this when it looks for the message.
        netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_REVERSE_ENCODE, 1);
        // Fills the whole session with defaults, so it must come before the fields set below.
        snmp_sess_init(&session);
        session.version = SNMP_VERSION_1;
        session.community = reinterpret_cast<u_char*>(const_cast<char*>(kCommunity));
        session.community_len = strlen(kCommunity);
    }
    // The message net-snmp builds (empty on failure).
    std::vector<unsigned char> Build(netsnmp_pdu* pdu, std::vector<u_char>& block) {
        // offset counts the bytes written at the back: with a 4096-byte block and an offset of 40,
        // the message is bytes 4056 to 4095.
        size_t size = block.size(), offset = 0;
        u_char* p = block.data();
        // The library may reallocate a buffer that is too small, which a vector's storage must not
        // undergo, so the block has to be ample. The largest message here has 50 bindings of 21
        // bytes, about 1,100 bytes with its headers.
        if (snmp_build(&p, &size, &offset, &session, pdu) != 0 || p != block.data()) return {};
        return std::vector<unsigned char>(p + size - offset, p + size);
    }
};

// The library is set up on the first call and only once.
NetSNMP& Lib() {
    static NetSNMP lib;
    return lib;
}

std::vector<unsigned char> OurMessage(Kind kind) {
    static RSNMPPkt pkt(0);
    Fill(pkt, kind);
    std::vector<unsigned char> b(2500);
    // Holds the capacity going in and the encoded size coming out.
    SInt32 length = SInt32(b.size());
    if (pkt.Encode(b.data(), length) != 0) return {};
    b.resize(size_t(length));
    return b;
}

void EncodeOurs(benchmark::State& state, Kind kind) {
    RSNMPPkt pkt(0);
    Fill(pkt, kind);
    unsigned char buffer[2500];
    for (auto _ : state) {
        // Set again each time, because Encode replaces the capacity with the message's size.
        SInt32 length = sizeof buffer;
        SInt32 rc = pkt.Encode(buffer, length);
        benchmark::DoNotOptimize(rc);
        benchmark::DoNotOptimize(buffer);
    }
    // The same bytes as net-snmp's.
    netsnmp_pdu* pdu = MakePDU(kind);
    std::vector<u_char> block(4096);
    // Compared after the loop, so the second encoding and net-snmp's build are not timed.
    if (Lib().Build(pdu, block) != OurMessage(kind)) state.SkipWithError("the messages differ");
    snmp_free_pdu(pdu);
}

void EncodeNetSNMP(benchmark::State& state, Kind kind) {
    netsnmp_pdu* pdu = MakePDU(kind);
    std::vector<u_char> block(4096);
    NetSNMP& lib = Lib();
    for (auto _ : state) {
        // Offset must restart at zero: snmp_build takes it as bytes already written and would put
        // the next message in front of the last.
        size_t size = block.size(), offset = 0;
        u_char* p = block.data();
        int rc = snmp_build(&p, &size, &offset, &lib.session, pdu);
        benchmark::DoNotOptimize(rc);
        benchmark::DoNotOptimize(p);
    }
    if (Lib().Build(pdu, block).empty()) state.SkipWithError("snmp_build failed");
    snmp_free_pdu(pdu);
}

void DecodeOurs(benchmark::State& state, Kind kind) {
    std::vector<unsigned char> message = OurMessage(kind);
    RSNMPPkt pkt(0);
    for (auto _ : state) {
        SInt32 rc = pkt.Decode(message.data(), SInt32(message.size()));
        benchmark::DoNotOptimize(rc);
    }
    // The packet has been decoded into many times by now, so the count also shows that bindings
    // are replaced and do not pile up.
    if (message.empty() || pkt.Decode(message.data(), SInt32(message.size())) != 0 ||
        pkt.GetVarCount() != (kind == kResponse50 ? 50 : kind == kTrap ? 2 : 1))
        state.SkipWithError("decoding failed");
}

// Returns the number of bindings parsed, -1 on failure.
int ParseNetSNMP(std::vector<unsigned char>& message) {
    u_char community[256];
    size_t communityLen = sizeof community;
    long version;
    size_t left = message.size();
    // Returns the start of the PDU and lowers left to the bytes from there on, which
    // snmp_pdu_parse needs as its limit.
    u_char* pduStart = snmp_comstr_parse(message.data(), &left, community, &communityLen, &version);
    if (pduStart == nullptr) return -1;
    // The command 0 is a placeholder; parsing sets the real one from the message.
    netsnmp_pdu* pdu = snmp_pdu_create(0);
    int count = -1;
    if (snmp_pdu_parse(pdu, pduStart, &left) == 0) {
        count = 0;
        for (netsnmp_variable_list* v = pdu->variables; v; v = v->next_variable) ++count;
    }
    snmp_free_pdu(pdu);
    return count;
}

void DecodeNetSNMP(benchmark::State& state, Kind kind) {
    // Called only for its setup, so that the first timed parse does not pay for it.
    Lib();
    // Both decoders read the bytes our encoder made, so they do the same work.
    std::vector<unsigned char> message = OurMessage(kind);
    for (auto _ : state) {
        int count = ParseNetSNMP(message);
        benchmark::DoNotOptimize(count);
    }
    if (ParseNetSNMP(message) != (kind == kResponse50 ? 50 : kind == kTrap ? 2 : 1))
        state.SkipWithError("snmp_pdu_parse failed");
}

// The middle argument only names the run, as in EncodeOurs/GetRequest; the last one is passed as
// kind. Each pair stands together so that the two times are printed side by side.
BENCHMARK_CAPTURE(EncodeOurs, GetRequest, kGetRequest);
BENCHMARK_CAPTURE(EncodeNetSNMP, GetRequest, kGetRequest);
BENCHMARK_CAPTURE(EncodeOurs, Response50, kResponse50);
BENCHMARK_CAPTURE(EncodeNetSNMP, Response50, kResponse50);
BENCHMARK_CAPTURE(EncodeOurs, TrapV1, kTrap);
BENCHMARK_CAPTURE(EncodeNetSNMP, TrapV1, kTrap);
BENCHMARK_CAPTURE(DecodeOurs, GetRequest, kGetRequest);
BENCHMARK_CAPTURE(DecodeNetSNMP, GetRequest, kGetRequest);
BENCHMARK_CAPTURE(DecodeOurs, Response50, kResponse50);
BENCHMARK_CAPTURE(DecodeNetSNMP, Response50, kResponse50);
BENCHMARK_CAPTURE(DecodeOurs, TrapV1, kTrap);
BENCHMARK_CAPTURE(DecodeNetSNMP, TrapV1, kTrap);

}  // namespace
