// Custom SNMP probes on arbitrary probe files and replies. The input:
//   byte 0       bit 0 get requests, bit 1 no sysUpTime, bit 2 SNMPv2c
//   then three NUL-ended texts: the variables, thresholds and display
//   sections of a custom-snmp definition (a missing one is empty)
//   the rest     the reply's bindings, each: a selector byte (below 0xC0:
//                named after variable selector % count, with the next
//                byte, when below 0x80, appended as a sub-identifier;
//                otherwise the name is the next length byte's bytes as an
//                identifier), a type byte and a length byte with as many
//                value bytes
// The definition is read as a probe type; a device at 10.0.0.1 of that
// type sends its request, takes the reply (sysUpTime first unless bit 1,
// then the bindings, as the codec decodes them), tests its thresholds,
// prints their reasons, its display and every chart value.
// Findings: an assertion, an exception out of the query, more variables
// or thresholds than the limits, a request the codec refuses.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "CHandleStream.h"
#include "CInternet.h"
#include "CNetworkServices.h"
#include "CProbeType.h"
#include "CProbeTypeDatabase.h"
#include "CSNMPRouter.h"
#include "CSNMPRouterQuery.h"
#include "CSNMPRouterQueryItem.h"
#include "FuzzSupport.h"
#include "FuzzUserList.h"
#include "RBERBuf.h"
#include "RSNMPPkt.h"
#include "SKForgetObject.h"
#include "SKNodeAddr.h"
#include "UMIB.h"
#include "USNMPReader.h"
#include "XDateTime.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XSocketUtils.h"

namespace {

using tqfuzz::Finding;

constexpr UInt32 kAgent = 0x0A000001;

CSNMPRouterQuery* gQuery = nullptr;
bool gV2c = false;

// Probe type 3: a custom SNMP probe whose query is the input's.
class CustomProbes : public CProbeTypeDatabase {
public:
    SInt32 LookupByName(const unsigned char*) override { return 3; }
    Boolean ProbeExists(SInt32 id) override { return id == 3; }
    void GetProbeHumanName(SInt32 id, unsigned char* out) override { GetProbeName(id, out); }
    void GetProbeName(SInt32, unsigned char* out) override {
        const char* n = "com.test.custom";
        out[0] = UInt8(strlen(n));
        memcpy(out + 1, n, out[0]);
    }
    Boolean IsAddressTypeLegal(SInt32, NodeAddrType) override { return TRUE; }
    Boolean IsSnmpProbeID(SInt32) override { return TRUE; }
    Boolean IsTcpProbeID(SInt32) override { return FALSE; }
    Boolean IsUrlProbeID(SInt32) override { return FALSE; }
    Boolean UseSnmpV2c(SInt32) override { return gV2c; }
    CSNMPRouterQuery* GetProbeSNMPRouterQuery(SInt32) override { return gQuery; }
    CRouter* AllocRouter(SInt32) override { return CSNMPRouter::Alloc(); }

protected:
    ~CustomProbes() override = default;
};

std::string NextText(const uint8_t* data, size_t size, size_t* at) {
    std::string text;
    while (*at < size && data[*at] != 0) text += char(data[(*at)++]);
    if (*at < size) ++*at;
    return text;
}

const UInt8 kTypes[] = {kASN_Integer,  kASN_OctetString, kASN_Null,      kASN_ObjectID,     kASN_IpAddress,
                        kASN_Counter,  kASN_Gauge,       kASN_TimeTicks, kASN_Counter64,    kASN_Opaque,
                        kASN_NoSuchObject, kASN_NoSuchInstance, kASN_EndOfMibView};

// One binding from the input into the packet; false when the input ended.
bool AddBinding(RSNMPPkt& pkt, const uint8_t* data, size_t size, size_t* at, std::vector<std::string>* keep) {
    if (*at + 3 > size) return false;
    const UInt8 selector = data[(*at)++];
    RSNMPObjectID name;
    try {
        if (selector < 0xC0 && gQuery->GetItemCount() > 0) {
            name = gQuery->GetItem(selector % gQuery->GetItemCount() + 1)->GetOID();
            if (data[*at] < 0x80) name.AddSubid(data[(*at)++]);
        } else {
            const size_t n = std::min<size_t>(data[(*at)++], size - *at);
            name.SetDataPtr(data + *at, SInt32(n));
            *at += n;
        }
    } catch (const RBERError&) {
        name.RmvAllSubids();
    }
    if (*at + 2 > size) return false;
    const UInt8 type = kTypes[data[(*at)++] % sizeof kTypes];
    const size_t n = std::min<size_t>(data[(*at)++], size - *at);
    std::string value(reinterpret_cast<const char*>(data + *at), n);
    *at += n;
    if (pkt.GetVarCount() >= RSNMPPkt::kMaxVars) return false;
    pkt.AddVariable(name);
    RSNMPVar* var = pkt.NthVar(pkt.GetVarCount());
    UInt32 number = 0;
    for (char c : value.substr(0, 4)) number = (number << 8) | UInt8(c);
    switch (type) {
        case kASN_Null: var->SetNullVal(); break;
        case kASN_Integer:
        case kASN_Counter:
        case kASN_Gauge:
        case kASN_TimeTicks: var->SetIntegerVal(SInt32(number), type); break;
        case kASN_Counter64: var->SetCounter64Val((UInt64(number) << 32) | number); break;
        case kASN_IpAddress: var->SetAddressVal(RIPv4Address::FromLong(number)); break;
        case kASN_ObjectID: {
            RSNMPObjectID oid;
            try {
                oid.SetDataPtr(reinterpret_cast<const unsigned char*>(value.data()), SInt32(value.size()));
            } catch (const RBERError&) {
                oid.RmvAllSubids();
            }
            var->SetOIDVal(oid);
            break;
        }
        default:
            keep->push_back(value);
            var->SetBytesVal(reinterpret_cast<const unsigned char*>(keep->back().data()), SInt32(keep->back().size()),
                             type);
            break;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("CSNMPRouterQuery_fuzz", true);
    static bool ready = [] {
        XSocketUtils::SetAuthDaemonPathName("/nonexistent");
        gUserList = New<tqfuzz::FuzzUserList>(&tqfuzz::FuzzUserList::IUserList);
        gProbeTypeDatabase = new CustomProbes;
        CNetworkServices::Initialize();
        CNetworkServices::InitEchoData();
        CNetworkServices::cUDPEnabled = FALSE;
        UMIB::Initialize();
        return true;
    }();
    (void)ready;
    if (size < 1 || size > 1 << 16) return 0;
    const UInt8 flags = data[0];
    size_t at = 1;
    const std::string variables = NextText(data, size, &at);
    const std::string thresholds = NextText(data, size, &at);
    const std::string display = NextText(data, size, &at);
    std::string properties;
    if (flags & 1) properties += "pdutype=\"get-request\"\n";
    if (flags & 2) properties += "nomib2=\"true\"\n";
    gV2c = (flags & 4) != 0;
    const std::string text = "<header>\nprobe_name=\"c\"\nhuman_name=\"C\"\ntype=\"custom-snmp\"\n</header>\n"
                             "<snmp-device-variables>\n" + variables + "\n</snmp-device-variables>\n"
                             "<snmp-device-thresholds>\n" + thresholds + "\n</snmp-device-thresholds>\n"
                             "<snmp-device-properties>\n" + properties + "</snmp-device-properties>\n"
                             "<snmp-device-display>\n" + display + "\n</snmp-device-display>\n";

    CProbeType* type = New<CProbeType>(&CProbeType::IProbeType, SInt32(3));
    SKForgetObject<CProbeType> typeKeeper(type);
    try {
        Handle h = XNewHandle(text.data(), SInt32(text.size()));
        if (!h) Finding("no memory");
        SKForgetObject<CHandleStream> stream(CHandleStream::OpenInputStream(h, 2048));
        type->Load(stream.Get(), "fuzz"_p);
        XDisposeHandle(h);
    } catch (const XPlatform_Exception& e) {
        if (e.code != kErrMemFull) Finding("reading failed with an error");
        return 0;
    }
    gQuery = type->GetSNMPRouterQuery();
    if (!gQuery) return 0;
    if (gQuery->GetItemCount() > CSNMPRouterQuery::kMaxItems) Finding("more variables than a request holds");
    if (gQuery->GetThresholdCount() > CSNMPRouterQuery::kMaxThresholds) Finding("more thresholds than reasons");

    // A map and device for each input: the values and learned types of one
    // query must not pile up on a device across inputs.
    CInternet* map = New<CInternet>(&CInternet::IInternet, RTQDoc());
    SKForgetObject<CInternet> mapKeeper(map);
    SKNodeAddr addr;
    addr->SetNodeAddr(kIPTransport, kAgent);
    auto* device = dynamic_cast<CSNMPRouter*>(map->AddRouter(RProbeTypeID(3), addr, nullptr, 0));
    if (!device) Finding("the SNMP device was not made");
    device->SetNameQueryHint(kNameQueryNever);
    device->SetTCPProbeParam("p"_p, "7"_p);
    try {
        unsigned char buffer[2500];
        SInt32 length = sizeof buffer;
        const SInt32 err = gQuery->BuildRouterRequest(buffer, &length, 16, device, gV2c ? 1 : 0);
        if (err != 0 && !(err == -1 && !gQuery->HasRequest())) Finding("the request was refused");

        RSNMPPkt reply(RSNMPPkt::kGetResponse);
        reply.SetRequestID(16);
        reply.SetVersion(gV2c ? 1 : 0);
        if (flags & 8) reply.SetErrorStatus(2);
        std::vector<std::string> keep;
        keep.reserve(64);
        if (!(flags & 2)) {
            reply.AddVariable("1.3.6.1.2.1.1.3.0");
            reply.NthVar(1)->SetIntegerVal(SInt32(size), kASN_TimeTicks);
        }
        while (AddBinding(reply, data, size, &at, &keep)) {
        }
        std::vector<unsigned char> bytes(4000);
        SInt32 encoded = SInt32(bytes.size());
        // The codec encodes no message without a binding.
        for (int round = 0; round < 2 && reply.GetVarCount() > 0; ++round) {
            if (reply.Encode(bytes.data(), encoded) == 0) {
                SInt32 id, status, index;
                if (USNMPReader::SpecifyReply(bytes.data(), encoded, &id, &status, &index) == 0)
                    gQuery->ParseRouterResponse(device);
            }
            encoded = SInt32(bytes.size());
        }
        SInt16 reason = 0;
        gQuery->CheckRouterThresholdLevel(device, &reason);
        for (SInt16 n = 1; n <= SInt16(gQuery->GetThresholdCount()); ++n) {
            Str255 out;
            out[0] = 0;
            gQuery->GetRouterThresholdReason(n, device, out);
        }
        SKForgetObject<CHandleStream> info(CHandleStream::OpenOutputStream(nullptr, 1024));
        gQuery->PrintRouterInfo(device, info.Get());
        for (UInt32 n = 1; n <= 50; ++n) {
            const OSType code = FourCC("c000") + ((n / 10) << 8) + (n % 10);
            Str255 title;
            gQuery->GetRouterDataTitle(code, device, title);
            SInt32 value;
            XDateTime when;
            gQuery->GetRouterDataValue(code, device, &value, &when);
        }
    } catch (const XPlatform_Exception& e) {
        if (e.code != kErrMemFull) Finding("an exception left the query");
    }
    gQuery = nullptr;
    return 0;
}
