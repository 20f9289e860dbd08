// libFuzzer entry point for what a map model reads from outside: its
// stored default notification list (first input byte even) and the texts
// of remote commands and per-map URLs that name a device (odd).
//
// Stored list: a plain reading of the layout decides whether the input is
// sound (a count that fits, 14 bytes per subscription). A sound one must
// be taken, keeping the first subscription of every recipient the user
// list has, in order, and must be written back as exactly those; an
// unsound one must be refused with the bad-data error 2052 (2049 when the
// count itself is cut short) and leave the list empty.
//
// Device texts: the answer is none or one of the map's devices; the exact
// address text of a device finds a device; no text starts a host-name
// lookup. Link texts: the answer is none or a polled link of the map; the
// address of a link finds it. A finding is any sanitizer report, an
// assertion, another error, or a disagreement.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "CDeviceUserList.h"
#include "CHandleStream.h"
#include "CInternet.h"
#include "CLink.h"
#include "CProbeTypeDatabase.h"
#include "CRouter.h"
#include "CUserList.h"
#include "FuzzSupport.h"
#include "FuzzUserList.h"
#include "SKNodeAddr.h"
#include "XMemory.h"

namespace {

using tqfuzz::Finding;

using tqfuzz::FuzzUserList;

class FuzzDevice : public CRouter {
protected:
    ~FuzzDevice() override = default;
};

// 3 "Ping", 4 "HTTP", 5 "Campus".
class FuzzProbes : public CProbeTypeDatabase {
public:
    SInt32 LookupByHumanName(const unsigned char* name) override {
        std::string n(reinterpret_cast<const char*>(name + 1), name[0]);
        for (SInt32 id = 3; id <= 5; id++)
            if (n == Human(id)) return id;
        return 0;
    }
    void GetProbeHumanName(SInt32 id, unsigned char* out) override { Copy(Human(id), out); }
    void GetProbeName(SInt32 id, unsigned char* out) override { Copy(Human(id), out); }
    Boolean IsAddressTypeLegal(SInt32, NodeAddrType) override { return TRUE; }
    Boolean IsSnmpProbeID(SInt32) override { return FALSE; }
    Boolean IsTcpProbeID(SInt32 id) override { return id == 4; }
    Boolean IsUrlProbeID(SInt32) override { return FALSE; }
    CRouter* AllocRouter(SInt32) override { return new FuzzDevice; }

protected:
    ~FuzzProbes() override = default;

private:
    static const char* Human(SInt32 id) { return id == 3 ? "Ping" : id == 4 ? "HTTP" : "Campus"; }
    static void Copy(const char* s, unsigned char* out) {
        out[0] = static_cast<unsigned char>(strlen(s));
        memcpy(out + 1, s, out[0]);
    }
};

SInt32 NoLookup(unsigned char*, UInt32*) { Finding("a host-name lookup was started"); }

UInt32 BE32(const uint8_t* p) { return UInt32(p[0]) << 24 | UInt32(p[1]) << 16 | UInt32(p[2]) << 8 | p[3]; }
UInt16 BE16(const uint8_t* p) { return UInt16(p[0] << 8 | p[1]); }

void CheckStoredList(CInternet* map, const uint8_t* data, size_t size) {
    // The plain reading.
    bool sound = size >= 4;
    std::vector<std::string> kept;
    if (sound) {
        int64_t count = SInt32(BE32(data));
        sound = count >= 0 && 4 + 14 * count <= int64_t(size);
        std::vector<UInt32> seen;
        for (int64_t i = 0; sound && i < count; i++) {
            const uint8_t* e = data + 4 + 14 * i;
            UInt32 id = BE32(e + 4);
            bool repeated = false;
            for (UInt32 s : seen) repeated = repeated || s == id;
            seen.push_back(id);
            if (repeated || id < 1 || id > 5) continue;
            kept.emplace_back(reinterpret_cast<const char*>(e), 14);
        }
    }
    Handle h = XNewHandle(data, SInt32(size));
    if (!h) Finding("no memory");
    CHandleStream* in = CHandleStream::OpenInputStream(h, 256);
    bool taken = true;
    try {
        map->Load(in, nullptr);
    } catch (const XPlatform_Exception& e) {
        // Too short for the count itself: the stream's end of data.
        SInt32 wanted = size < 4 ? kStreamErrDataEnded : kStreamErrBadData;
        if (e.code != wanted) Finding("refused with another error");
        taken = false;
    }
    CObject::ForgetCObject(&in);
    XForgetHandle(&h);  // passed in: still ours
    CDeviceUserList* list = map->GetDefaultUserList();
    if (taken != sound) Finding(sound ? "a sound list was refused" : "an unsound list was taken");
    if (!taken) {
        if (list->GetNumUsers() != 0) Finding("a refused list kept subscriptions");
        return;
    }
    if (list->GetNumUsers() != SInt32(kept.size())) Finding("wrong number of subscriptions kept");
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 256);
    map->Save(out);
    Handle outH = out->GetStreamHandle();
    std::string written(reinterpret_cast<const char*>(*outH), size_t(XGetHandleSize(outH)));
    CObject::ForgetCObject(&out);
    std::string want(4, '\0');
    want[3] = char(kept.size());
    want[2] = char(kept.size() >> 8);
    for (const std::string& k : kept) want += k;
    if (written != want) Finding("the list written back differs");
    for (SInt32 n = 1; n <= list->GetNumUsers(); n++)
        if (list->NthUserFilter(n).itsEventFilter != BE16(reinterpret_cast<const uint8_t*>(kept[n - 1].data())))
            Finding("wrong filter");
}

CInternet* gMap = nullptr;
std::vector<CRouter*> gDevices;
std::vector<std::string> gTexts;
std::vector<CLink*> gPolledLinks;
const std::string kLinkAddressText = "10.0.0.99";

void MakeMap() {
    gUserList = New<FuzzUserList>(&FuzzUserList::IUserList);
    gProbeTypeDatabase = new FuzzProbes;
    gMap = New<CInternet>(&CInternet::IInternet, RTQDoc());
    struct {
        const char* addr;
        SInt32 probe;
    } devices[] = {{"10.0.0.1", 3}, {"10.0.0.1", 4}, {"12/34", 3}, {"Node 17", 5}};
    for (auto& d : devices) {
        SKNodeAddr addr;
        SInt16 error = 0;
        unsigned char text[32];
        text[0] = static_cast<unsigned char>(strlen(d.addr));
        memcpy(text + 1, d.addr, text[0]);
        if (!addr->SpecifyAddress(text, &error)) Finding("fixture address");
        gDevices.push_back(gMap->AddRouter(RProbeTypeID(d.probe), addr, nullptr, 0));
        gTexts.push_back(d.addr);
    }
    // The first device's interfaces 3 (with an address) and 7 (not
    // polled), on networks of their own.
    CLink* three = gMap->CreateUnnumberedLink(gDevices[0], 3);
    SKNodeAddr linkAddr;
    linkAddr->SetNodeAddr(kIPTransport, 0x0A000063);
    three->AddLinkAddress(linkAddr, 0xFFFFFF00);
    gPolledLinks.push_back(three);
    gMap->CreateUnnumberedLink(gDevices[0], 7)->SetPolling(FALSE);
    CNodeAddr::SetHostLookup(NoLookup);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("CInternet_fuzz", true);
    if (!gMap) MakeMap();
    if (size == 0 || size > 1 << 16) return 0;
    if ((data[0] & 1) == 0) {
        CheckStoredList(gMap, data + 1, size - 1);
        return 0;
    }
    Str255 text;
    text[0] = static_cast<unsigned char>(std::min<size_t>(size - 1, 255));
    memcpy(text + 1, data + 1, text[0]);
    std::string s(reinterpret_cast<const char*>(text + 1), text[0]);
    CRouter* found = gMap->FindRouterInstance(text);
    bool known = found == nullptr;
    for (CRouter* d : gDevices) known = known || d == found;
    if (!known) Finding("an answer that is no device of the map");
    for (const std::string& t : gTexts)
        if (s == t && !found) Finding("a device's own address text found nothing");
    CLink* link = gMap->FindLinkInstance(text);
    if (link && std::find(gPolledLinks.begin(), gPolledLinks.end(), link) == gPolledLinks.end())
        Finding("a link answer that is no polled link of the map");
    if (s == kLinkAddressText && link != gPolledLinks[0]) Finding("a link's address found no link");
    return 0;
}
