// Custom SNMP probes at scale, without a network: 1,000 devices of a
// custom probe of 10 variables (counters, gauges, integers, texts) and 20
// thresholds, beside 1,000 devices of the built-in SNMP kind polling one
// interface's counters. The shared UDP socket sends nothing; each reply is
// the agent's, encoded once at set-up and handed to the device as the
// shared socket would. Each device's request carries an identifier of its
// own, as in a running map, and its replies answer that identifier.
//
// One poll of a device: its request encoded, its reply parsed into its
// caches (the custom probe) or its link's counters (the built-in kind),
// its threshold test (the custom probe's 20 thresholds, none of which
// holds, so every one is tested), and its long information text (the
// custom probe's template filled with its 10 values). Reported: CPU time
// per poll of each kind; the goal is the custom poll at most three times
// the built-in one.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "BenchMap.h"
#include "CHandleStream.h"
#include "CInternet.h"
#include "CLink.h"
#include "CNetworkServices.h"
#include "CProbeType.h"
#include "CProbeTypeDatabase.h"
#include "CSNMPRouter.h"
#include "CSNMPRouterQuery.h"
#include "CSocket.h"
#include "CThresholdLevel.h"
#include "RBERBuf.h"
#include "RPacketHistory.h"
#include "RSNMPPkt.h"
#include "SKForgetObject.h"
#include "SKNodeAddr.h"
#include "UMIB.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XSocketUtils.h"

namespace {

// Compares the cost of one poll for two fleets of devices that share the class CSNMPRouter and
// differ in probe type. Setup installs the process-wide services once and loads the custom probe
// from kDefinition; it has to run before MakeFleet, which fills a map with one kind of device.
// BM_PollOnce encodes the replies beforehand, and Poll then takes each device through send, parse,
// threshold test and text. The replies answer fixed identifiers, so RequestID, the packet counter
// set in Poll and the device's index have to stay in step.
constexpr SInt32 kBuiltIn = 3;
constexpr SInt32 kCustom = 4;
constexpr int kDevices = 1000;

// Setup insists on ten variables and twenty thresholds from this text, and BM_PollOnce looks for
// the start of its display section, so edits here need matching edits there. The limits sit clear
// of the values in CustomReply: queue is 7 against 100 and 500, oper is 1 against 0x10, and speed
// is 1000000000 against a minimum of 10000000.
const char kDefinition[] =
    "<header>\npackage=\"com.bench\"\nprobe_name=\"custom\"\nhuman_name=\"Custom\"\ntype=\"custom-snmp\"\n</header>\n"
    "<snmp-device-variables>\n"
    "inOctets, 1.3.6.1.2.1.2.2.1.10.${ifIndex}, DEFAULT, \"In on ${devicename}\"\n"
    "outOctets, 1.3.6.1.2.1.2.2.1.16.${ifIndex}, PER-SECOND\n"
    "inErrors, 1.3.6.1.2.1.2.2.1.14.${ifIndex}, PER-MINUTE\n"
    "outErrors, 1.3.6.1.2.1.2.2.1.20.${ifIndex}, PER-MINUTE\n"
    "speed, 1.3.6.1.2.1.2.2.1.5.${ifIndex}, DEFAULT\n"
    "queue, 1.3.6.1.2.1.2.2.1.21.${ifIndex}, TOTAL-VALUE\n"
    "admin, 1.3.6.1.2.1.2.2.1.7.${ifIndex}, DEFAULT\n"
    "oper, 1.3.6.1.2.1.2.2.1.8.${ifIndex}, INTEGER\n"
    "descr, 1.3.6.1.2.1.2.2.1.2.${ifIndex}, DEFAULT\n"
    "name, 1.3.6.1.2.1.1.5.0, STRING\n"
    "</snmp-device-variables>\n"
    "<snmp-device-thresholds>\n"
    "ALARM: ${oper} <> 1 \"${descr} is down\"\n"
    "ALARM: ${admin} = 3 \"${descr} is testing\"\n"
    "ALARM: ${inErrors} > 1000\n"
    "ALARM: ${outErrors} > 1000\n"
    "ALARM: ${inOctets} > 100000000 \"${inOctets} bytes a second into ${descr}\"\n"
    "ALARM: ${outOctets} > 100000000\n"
    "ALARM: ${queue} >= 500\n"
    "ALARM: ${descr} =~ \"^err\" \"${descr}\"\n"
    "ALARM: ${name} = \"broken\"\n"
    "ALARM: ${speed} < 1000\n"
    "WARNING: ${inErrors} > 100\n"
    "WARNING: ${outErrors} > 100\n"
    "WARNING: ${inOctets} > 50000000\n"
    "WARNING: ${outOctets} > 50000000\n"
    "WARNING: ${queue} >= 100\n"
    "WARNING: ${descr} !~ \"^eth\"\n"
    "WARNING: ${name} = \"${devicename}\"\n"
    "WARNING: ${speed} < 10000000\n"
    "WARNING: ${admin} <> 1\n"
    "WARNING: ${oper} >= 0x10\n"
    "</snmp-device-thresholds>\n"
    "<snmp-device-display>\n"
    "${descr} (${name}) at ${deviceaddress}: admin ${admin}, oper ${oper}, speed ${speed}\n"
    "In ${inOctets} B/s, out ${outOctets} B/s; errors in ${inErrors}/min, out ${outErrors}/min; queue ${queue}\n"
    "</snmp-device-display>\n";

// Null until Setup has loaded the probe type. BenchProbes hands it out for custom devices, so
// Setup has to come before any of them is made.
CSNMPRouterQuery* gQuery = nullptr;

class BenchProbes : public CProbeTypeDatabase {
public:
    // Names are Pascal strings: the first byte is the length and the text follows. An unknown name
    // gives 0, an id that ProbeExists rejects.
    SInt32 LookupByName(const unsigned char* name) override {
        const std::string n(reinterpret_cast<const char*>(name + 1), name[0]);
        return n == "com.quillbay.snmp" ? kBuiltIn : n == "com.bench.custom" ? kCustom : 0;
    }
    Boolean ProbeExists(SInt32 id) override { return id == kBuiltIn || id == kCustom; }
    void GetProbeHumanName(SInt32 id, unsigned char* out) override { GetProbeName(id, out); }
    // Writes the length byte and then the text with no terminator, so out needs 18 bytes for the
    // longer, built-in name. Any id other than kCustom gets the built-in name.
    void GetProbeName(SInt32 id, unsigned char* out) override {
        const char* n = id == kCustom ? "com.bench.custom" : "com.quillbay.snmp";
        out[0] = UInt8(strlen(n));
        memcpy(out + 1, n, out[0]);
    }
    Boolean IsAddressTypeLegal(SInt32, NodeAddrType) override { return TRUE; }
    Boolean IsSnmpProbeID(SInt32) override { return TRUE; }
    Boolean IsTcpProbeID(SInt32) override { return FALSE; }
    Boolean IsUrlProbeID(SInt32) override { return FALSE; }
    // This sets the two kinds apart: AllocRouter makes a CSNMPRouter for both, but only kCustom
    // comes with a query.
    CSNMPRouterQuery* GetProbeSNMPRouterQuery(SInt32 id) override { return id == kCustom ? gQuery : nullptr; }
    CRouter* AllocRouter(SInt32) override { return CSNMPRouter::Alloc(); }

protected:
    ~BenchProbes() override = default;
};

// One object serves a whole fleet. Each Hold overwrites the reply before it, so a device has to
// parse its datagram before the next one is held.
class AgentDatagram : public CSocket {
public:
    void IAgentDatagram() { ISocket(2500, kIPUDPSocket); }
    // The data has to fit the 2500 given to ISocket, which is also the size of the buffer in
    // Encode. The caller passes the polled device's own address as the source, so the datagram
    // appears to come from that device's agent.
    void Hold(UInt32 source, const std::vector<unsigned char>& data) {
        itsSource = source;
        itsPktType = UMIB::kSNMPPort;
        itsPktLen = SInt32(data.size());
        memcpy(itsPkt, data.data(), data.size());
        itsTimestamp.SetCurrentTime();
    }

protected:
    ~AgentDatagram() override = default;
};

// The identifier of the first request of a cycle started with the
// packet counter at `counter`.
SInt32 RequestID(UInt32 counter) { return SInt32((counter + 1) << 4); }

std::vector<unsigned char> Encode(RSNMPPkt& pkt, SInt32 requestID) {
    pkt.SetRequestID(requestID);
    std::vector<unsigned char> bytes(2500);
    SInt32 length = SInt32(bytes.size());
    // The length goes in as the buffer's size and comes back as the encoded size. A failure gives
    // an empty vector, which Hold would turn into a packet of length 0.
    if (pkt.Encode(bytes.data(), length) != 0) return {};
    bytes.resize(size_t(length));
    return bytes;
}

void Add(RSNMPPkt& pkt, const char* name, UInt8 type, SInt32 value) {
    pkt.AddVariable(name);
    // NthVar counts from 1, so the variable count is the index of the one just added.
    pkt.NthVar(pkt.GetVarCount())->SetIntegerVal(value, type);
}

// Answers for interface 2, the ifIndex that MakeFleet sets, with the uptime first and then the ten
// variables in kDefinition's order. A step moves the uptime by 3000 hundredths, which is 30
// seconds, so 300000 more octets make 10000 a second and one more error makes 2 a minute, far
// below the limits.
std::vector<unsigned char> CustomReply(UInt32 step, SInt32 requestID) {
    static const std::string descr = "eth0", name = "bench";
    RSNMPPkt pkt(RSNMPPkt::kGetResponse);
    Add(pkt, "1.3.6.1.2.1.1.3.0", kASN_TimeTicks, SInt32(1000 + step * 3000));
    Add(pkt, "1.3.6.1.2.1.2.2.1.10.2", kASN_Counter, SInt32(step * 300000));
    Add(pkt, "1.3.6.1.2.1.2.2.1.16.2", kASN_Counter, SInt32(step * 200000));
    Add(pkt, "1.3.6.1.2.1.2.2.1.14.2", kASN_Counter, SInt32(step));
    Add(pkt, "1.3.6.1.2.1.2.2.1.20.2", kASN_Counter, SInt32(step * 2));
    Add(pkt, "1.3.6.1.2.1.2.2.1.5.2", kASN_Gauge, 1000000000);
    Add(pkt, "1.3.6.1.2.1.2.2.1.21.2", kASN_Gauge, 7);
    Add(pkt, "1.3.6.1.2.1.2.2.1.7.2", kASN_Integer, 1);
    Add(pkt, "1.3.6.1.2.1.2.2.1.8.2", kASN_Integer, 1);
    pkt.AddVariable("1.3.6.1.2.1.2.2.1.2.2");
    // The lengths 4 here and 5 below are those of the two texts and have to change with them.
    pkt.NthVar(pkt.GetVarCount())->SetBytesVal(reinterpret_cast<const unsigned char*>(descr.data()), 4);
    pkt.AddVariable("1.3.6.1.2.1.1.5.0");
    pkt.NthVar(pkt.GetVarCount())->SetBytesVal(reinterpret_cast<const unsigned char*>(name.data()), 5);
    return Encode(pkt, requestID);
}

// Answers for interface 1, the one MakeFleet creates a link for. Counters are the step times 1000
// times the column number, so column 10 reads 30000 at step 3; columns 7, 8 and 9 stay at 1
// throughout.
std::vector<unsigned char> BuiltInReply(UInt32 step, SInt32 requestID) {
    RSNMPPkt pkt(RSNMPPkt::kGetResponse);
    const int columns[] = {10, 16, 7, 8, 11, 12, 14, 13, 17, 18, 20, 19, 9};
    for (int column : columns) {
        const std::string name = "1.3.6.1.2.1.2.2.1." + std::to_string(column) + ".1";
        const UInt8 type = column == 7 || column == 8 ? kASN_Integer : column == 9 ? kASN_TimeTicks : kASN_Counter;
        Add(pkt, name.c_str(), type, type == kASN_Counter ? SInt32(step * 1000 * column) : 1);
    }
    Add(pkt, "1.3.6.1.2.1.1.3.0", kASN_TimeTicks, SInt32(1000 + step * 3000));
    return Encode(pkt, requestID);
}

// BM_PollOnce releases only map and sock; the device pointers come from the map's AddRouter and
// are not deleted separately.
struct Fleet {
    CInternet* map = nullptr;
    std::vector<CSNMPRouter*> devices;
    AgentDatagram* sock = nullptr;
    UInt32 script[1] = {0};
};

void Setup() {
    // The static makes the set-up run once per process, although every run of either benchmark
    // calls Setup.
    static bool ready = [] {
        static tqbench::QuietDebug quiet;
        gDebug = &quiet;
        XSocketUtils::SetAuthDaemonPathName("/nonexistent");
        gUserList = New<tqbench::BenchUsers>(&tqbench::BenchUsers::IUserList);
        gProbeTypeDatabase = new BenchProbes;
        CNetworkServices::Initialize();
        CNetworkServices::InitEchoData();
        // Cleared before any device exists, so that Send in Poll costs the encoding of a request
        // but puts nothing on the network.
        CNetworkServices::cUDPEnabled = FALSE;
        UMIB::Initialize();
        CProbeType* type = New<CProbeType>(&CProbeType::IProbeType, kCustom);
        Handle h = XNewHandle(kDefinition, SInt32(strlen(kDefinition)));
        {
            // The inner block ends the stream before the handle it reads from is disposed of.
            SKForgetObject<CHandleStream> stream(CHandleStream::OpenInputStream(h, 2048));
            type->Load(stream.Get(), "bench"_p);
        }
        XDisposeHandle(h);
        gQuery = type->GetSNMPRouterQuery();
        // A definition that loaded only in part would make the custom poll look cheaper than it
        // is, so any other counts stop the program.
        return gQuery != nullptr && gQuery->GetItemCount() == 10 && gQuery->GetThresholdCount() == 20;
    }();
    if (!ready) abort();
}

void MakeFleet(Fleet* fleet, SInt32 probe) {
    fleet->map = New<CInternet>(&CInternet::IInternet, RTQDoc());
    fleet->sock = New<AgentDatagram>(&AgentDatagram::IAgentDatagram);
    fleet->script[0] = probe == kCustom ? QUERY_customDevice : QUERY_IfCounts;
    for (int n = 0; n < kDevices; ++n) {
        SKNodeAddr addr;
        addr->SetNodeAddr(kIPTransport, 0x0A000000u + UInt32(n) + 1);
        auto* d = dynamic_cast<CSNMPRouter*>(fleet->map->AddRouter(RProbeTypeID(probe), addr, nullptr, 0));
        d->SetNameQueryHint(kNameQueryNever);
        // The parameter fills ${ifIndex} in the definition, so inOctets is asked for as
        // 1.3.6.1.2.1.2.2.1.10.2, the name CustomReply answers. A built-in device has its counters
        // on a link instead, so it is given one for interface 1.
        if (probe == kCustom)
            d->SetTCPProbeParam("ifIndex"_p, "2"_p);
        else
            d->CreateUnnumberedLink(1)->SetAgeFlagUpdated(TRUE);
        fleet->devices.push_back(d);
    }
}

// replies[n] answers the request of device n.
using Replies = std::vector<std::vector<unsigned char>>;

void Poll(Fleet& fleet, const Replies& replies, CHandleStream* info) {
    for (size_t n = 0; n < fleet.devices.size(); ++n) {
        CSNMPRouter* d = fleet.devices[n];
        d->GetScript() = RSNMPScript(fleet.script, 1);
        // Set before Send so that the request of device n gets the identifier RequestID(n), which
        // its stored reply carries. Left running from round to round, the counter would move away
        // from the replies encoded in advance.
        RPacketHistory::cUniqueID = UInt32(n);
        d->Send(0, 1);
        fleet.sock->Hold(d->GetAddress()->GetAddress(), replies[n]);
        d->ParsePacket(fleet.sock);
        SInt16 reason = 0;
        d->GetThresh()->TestThreshold(d, &reason);
        // Rewinding lets one stream serve all devices, each text written over the one before.
        info->MoveTo(0);
        d->PrintLongInfo(info);
    }
}

void BM_PollOnce(benchmark::State& state, SInt32 probe) {
    Setup();
    Fleet fleet;
    MakeFleet(&fleet, probe);
    // Eight steps for 1,000 devices are encoded here, which keeps the building of 8,000 replies
    // out of the timed loop.
    std::vector<Replies> replies(8);
    for (UInt32 step = 1; step <= 8; ++step)
        for (int n = 0; n < kDevices; ++n)
            replies[step - 1].push_back(probe == kCustom ? CustomReply(step, RequestID(UInt32(n)))
                                                         : BuiltInReply(step, RequestID(UInt32(n))));
    SKForgetObject<CHandleStream> info(CHandleStream::OpenOutputStream(nullptr, 4096));
    // Every device has read one reply: rates and learned types exist.
    Poll(fleet, replies[0], info.Get());
    Poll(fleet, replies[1], info.Get());
    // The replies were taken: a custom device shows its interface's name,
    // a built-in one has its link's traffic.
    CSNMPRouter* first = fleet.devices.front();
    if (probe == kCustom) {
        info->MoveTo(0);
        gQuery->PrintRouterInfo(first, info.Get());
        // The string is built from an explicit length: after the rewind above, the stream's
        // position is the number of bytes just written.
        const std::string text(*info->GetBufferHandle(), size_t(info->Position()));
        // Searching backwards from position 0 tests only the start of the text, where the
        // display's first line puts descr and name. After SkipWithError the timed loop runs no
        // iterations, but the map and socket below are still released.
        if (text.rfind("eth0 (bench)", 0) != 0) state.SkipWithError(("custom reply not taken: " + text).c_str());
    } else if (first->GetNumLinks() != 1) {
        state.SkipWithError("built-in reply not taken");
    }
    size_t step = 1;
    for (auto _ : state) {
        Poll(fleet, replies[step], info.Get());
        // Runs from 1 to 7 and back to 1, since 7 % 7 + 1 is 1. The first reading, replies[0],
        // serves only the warm-up.
        step = step % (replies.size() - 1) + 1;
    }
    state.counters["polls"] = benchmark::Counter(double(state.iterations()) * kDevices, benchmark::Counter::kIsRate);
    // The inverse of the rate above: 50,000 polls per CPU second would show here as 0.00002
    // seconds, or 20 microseconds, a poll.
    state.counters["cpu_per_poll"] =
        benchmark::Counter(double(state.iterations()) * kDevices, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    CObject::ForgetCObject(&fleet.map);
    CObject::ForgetCObject(&fleet.sock);
}

}  // namespace

BENCHMARK_CAPTURE(BM_PollOnce, builtin_snmp_interface_counters, kBuiltIn)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PollOnce, custom_10_variables_20_thresholds, kCustom)->Unit(benchmark::kMillisecond);
