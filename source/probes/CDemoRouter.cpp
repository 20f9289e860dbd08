#include "CDemoRouter.h"

#include <cstdlib>
#include <new>
#include <string_view>

#include "CInternet.h"
#include "CLink.h"
#include "CLinkAddr.h"
#include "CListOfLinks.h"
#include "CNetwork.h"
#include "CNetworkID.h"
#include "CPktTimer.h"
#include "CTCPStringMap.h"
#include "SKForgetObject.h"
#include "SKNodeAddr.h"
#include "UString.h"
#include "XPlatform.h"

// r = rand() / 2147483647 must run from 0 to 1.
static_assert(RAND_MAX == 2147483647, "the simulation expects the C library's 31-bit rand");

namespace {

// Interface type and reported speed (bits per second) of link i: row i
// modulo 9.
struct LinkTypeInfo {
    SInt16 type;
    UInt32 speed;
};
constexpr LinkTypeInfo kLinkTypeInfo[9] = {
    {6, 10000000},    {6, 1000000000}, {6, 100000000}, {18, 45045000}, {18, 1544000},
    {18, 56000},      {32, 1544000},   {37, 2500000000u}, {0, 0},
};

CDemoRouter::RandomSource gRandomSource = nullptr;

void AddToCounter(UInt32* lo, UInt32* hi, UInt64 amount) {
    const UInt64 sum = (UInt64(*hi) << 32 | *lo) + amount;
    *lo = UInt32(sum);
    *hi = UInt32(sum >> 32);
}

CNetworkID* NewNetworkID() {
    return New<CNetworkID>(&CNetworkID::INetworkIDOld, CNetworkID::kNetIDIP, 0u, 0u, 0u);
}

}  // namespace

UInt32 CDemoRouter::cBaseAddr = CDemoRouter::kInitialBaseAddr;

CDemoRouter::RandomSource CDemoRouter::SetRandomSource(RandomSource source) {
    RandomSource previous = gRandomSource;
    gRandomSource = source;
    return previous;
}

double CDemoRouter::Random() {
    int value = gRandomSource ? gRandomSource() : rand();
    return double(value) / 2147483647.0;
}

CRouter* CDemoRouter::Alloc() {
    CRouter* router = new (std::nothrow) CDemoRouter;
    XThrowIfNULL(router);
    return router;
}

void CDemoRouter::IRouter(CNodeList* list, RProbeTypeID type) {
    CRouter::IRouter(list, type);
    itsLastStatsTick = XTickCount();
}

// ---------------------------------------------------------------------------
// The simulated poll

void CDemoRouter::Poll() {
    XAssertText(GetAddress(), "itsAddress");
    CPktTimer* timer = GetTimer();
    if (timer->PollTimer() != CPktTimer::kTimerSend) return;
    // Nothing goes out, so a "re-send" has nothing to do: the decision was
    // made at the start of the cycle.
    if (timer->GetRetryCount() != 0) return;
    if (IsDownNow())
        TimerExpired();
    else
        PollUp();
}

Boolean CDemoRouter::IsDownNow() {
    CInternet* map = GetInternet();
    XAssertText(map, "internet");
    if (GetStatus() == kNodeDown) return Random() <= 0.7;
    if (map->GetNumDown() > 2) return FALSE;
    return Random() <= 0.3;
}

void CDemoRouter::PollUp() {
    CListOfLinks* links = GetLinks();
    links->AgeLinks(this);
    if (HasInheritedLinks())
        UpdateInheritedLinks();
    else
        UpdateLinks();
    links->RemoveOldLinks(this, TRUE);
    UpdateLinkStats();
    Receive(nullptr);
}

Boolean CDemoRouter::HasInheritedLinks() {
    CLink* first = GetFirstLink();
    if (!first) return FALSE;
    Str255 descr;
    first->GetIfDescr(descr);
    std::string_view text(reinterpret_cast<const char*>(descr + 1), descr[0]);
    return text.find("Demo link") == std::string_view::npos;
}

void CDemoRouter::UpdateLinks() {
    const SInt32 count = GetLinkCountParam();
    for (SInt32 i = 1; i <= count; ++i) {
        CLink* link = FindPortNum(i);
        if (link)
            UpdateDemoLink(link);
        else
            link = CreateDemoLink(i);
        Str255 descr;
        UString::Printf(descr, "Demo link %ld", i);
        link->SetIfDescr(descr);
        const LinkTypeInfo& row = kLinkTypeInfo[i % 9];
        link->SetType(row.type);
        link->SetReportedSpeed(row.speed);
        link->SetAgeFlagUpdated(TRUE);
        link->Update();
    }
}

void CDemoRouter::UpdateInheritedLinks() {
    CListOfLinks* links = GetLinks();
    for (SInt32 n = 1; n <= links->GetNumLinks(); ++n) {
        CLink* link = links->NthLink(n);
        UpdateDemoLink(link);
        link->SetAgeFlagUpdated(TRUE);
        link->Update();
    }
}

void CDemoRouter::UpdateDemoLink(CLink* link) {
    XAssertText(link, "link");
    if (link->IsFakeLink()) {
        link->SetID(1);
        return;
    }
    SKForgetObject<CNetworkID> netid(NewNetworkID());
    for (SInt32 n = 1; n <= link->GetLinkAddressCount(); ++n) {
        CLinkAddr* addr = link->GetNthLinkAddress(n);
        XAssertText(addr, "addr");
        // Seen again: the address survives the poll's clean-up.
        link->AddLinkAddress(addr, addr->GetIPMask());
        if (addr->GetNetworkID(netid.Get())) UpdateNetwork(link, netid.Get());
    }
}

CLink* CDemoRouter::CreateDemoLink(SInt32 i) {
    CInternet* map = GetInternet();
    XAssertText(map, "internet");
    Boolean makeUp = FALSE;
    if (GetLinks()->GetNumLinks() > 0) {
        const int v = int(Random() * 100);
        makeUp = v > GetLoopPercentage();
    }
    UInt32 address = 0, mask = 0;
    if (makeUp || !FindExistingNetworkID(&address, &mask)) MakeUpNetworkID(&address, &mask);

    SKForgetObject<CNetworkID> netid(NewNetworkID());
    netid->SetNetworkIP(address, mask);
    CLink* link = map->CreateLink(this, netid.Get(), UInt32(i));
    XAssertText(link, "link");
    SKNodeAddr linkAddr;
    linkAddr->SetNodeAddr(kIPTransport, address);
    link->AddLinkAddress(linkAddr, mask);
    Equilibriate("CDemoRouter::UpdateRouter");
    return link;
}

Boolean CDemoRouter::FindExistingNetworkID(UInt32* address, UInt32* mask) {
    CInternet* map = GetInternet();
    XAssertText(map, "internet");
    const SInt32 n = map->GetNumNetworks();
    if (n <= 0) return FALSE;
    SInt32 k = SInt32(Random() * n + 1);
    if (k < 1) k = 1;
    if (k > n) k = n;

    struct Nth {
        SInt32 left;
    } nth{k};
    auto* net = static_cast<CNetwork*>(map->FindNetwork1(
        [](CObject*, void* data) -> Boolean { return --static_cast<Nth*>(data)->left == 0; }, &nth));
    if (!net || net->NumNetworkID() == 0) return FALSE;
    // An identifier of another kind would give an IP network that no
    // network of the map is.
    CNetworkID* first = net->GetNetworkID(1);
    if (!first->IsIP()) return FALSE;
    CListOfLinks* links = GetLinks();
    for (SInt32 i = 1; i <= links->GetNumLinks(); ++i)
        if (links->NthLink(i)->GetNetwork() == net) return FALSE;
    *address = first->GetLow();
    *mask = first->GetMask();
    return TRUE;
}

void CDemoRouter::MakeUpNetworkID(UInt32* address, UInt32* mask) {
    cBaseAddr += 1;
    *address = (cBaseAddr << 8) + 1;
    *mask = 0xFFFFFF00;
    // Normal for a demo device: the Debug log keeps it, the console not.
    gDebug->LogOnly("MakeUpNetworkID: %lx, %lx\r", *address, *mask);
}

// ---------------------------------------------------------------------------
// Traffic

void CDemoRouter::UpdateLinkStats() {
    const UInt32 now = XTickCount();
    const UInt32 elapsed = now - itsLastStatsTick;
    CListOfLinks* links = GetLinks();
    for (SInt32 n = 1; n <= links->GetNumLinks(); ++n) UpdateLinkStat(links->NthLink(n), elapsed);
    itsLastStatsTick = now;
}

// The counters grow by a random rate times the elapsed ticks while the
// sample time grows by the elapsed ticks as seconds, so the rates read as
// per second whatever the real interval.
void CDemoRouter::UpdateLinkStat(CLink* link, UInt32 elapsed) {
    const double r = Random();
    const UInt32 packets = UInt32(r * 100 * 0.5);
    const UInt32 errors = UInt32(r * 10 * 0.5);
    const double speed = link->GetSpeed();
    const UInt32 octets = link->IsFullDuplex() ? UInt32(r * 0.125 * speed) : UInt32(r * 0.125 * speed * 0.5);

    LinkTrafficStats stats;
    link->GetCurrStats(&stats);
    link->SetPrevStats(stats);
    // A second of a fast link times the ticks of one poll interval runs
    // past 2^32 octets, which 32-bit counters would lose: the simulated
    // octet counters are 64 bits wide.
    link->SetHas64BitCounters(TRUE);
    const UInt64 grown = UInt64(octets) * elapsed;
    AddToCounter(&stats.inOctetsLo, &stats.inOctetsHi, grown);
    AddToCounter(&stats.outOctetsLo, &stats.outOctetsHi, grown);
    // The other counters wrap as the interface counters they stand for do.
    stats.inUcastPkts += packets * elapsed;
    stats.outUcastPkts += packets * elapsed;
    stats.inErrors += errors;
    stats.outErrors += errors;
    stats.sysUpTime += elapsed * 100;
    link->SetCurrStats(stats);
    link->SetStatus(r >= 0.85 ? kLinkDown : kLinkUp);
    link->Update();
}

// ---------------------------------------------------------------------------
// Taking over from a device of another kind

void CDemoRouter::CopyDependents(CNetCollaborator* former) {
    CRouter::CopyDependents(former);
    // A map file can pair anything with anything: a former object that is
    // no device has no links to give.
    auto* router = dynamic_cast<CRouter*>(former);
    if (!router) {
        gDebug->Printf("CDemoRouter::CopyDependents: the former object is no device; no links copied\r");
        return;
    }
    CopyLinks(router);
}

void CDemoRouter::CopyLinks(CRouter* former) {
    CListOfLinks* links = former->GetLinks();
    for (SInt32 n = 1; links && n <= links->GetNumLinks(); ++n) CopyLink(links->NthLink(n));
}

void CDemoRouter::CopyLink(CLink* former) {
    CNetwork* net = former->GetNetwork();
    if (!net) {
        gDebug->Printf("CDemoRouter::CopyLink: link %ld has no network; not copied\r", former->GetID());
        return;
    }
    CInternet* map = GetInternet();
    XAssertText(map, "internet");
    const UInt32 id = UInt32(former->GetID());
    // An unnumbered network has no identifier to find it by: the copy
    // joins it directly instead of a new network of its own, so the device
    // stays on the segment it was on.
    CLink* link = net->NumNetworkID() > 0 ? map->CreateLink(this, net->GetNetworkID(1), id)
                                          : map->MyCreateLink(this, net, id);
    XAssertText(link, "newLink");
    for (SInt32 n = 1; n <= former->GetLinkAddressCount(); ++n) {
        CLinkAddr* addr = former->GetNthLinkAddress(n);
        XAssertText(addr, "addr");
        link->AddLinkAddress(addr, addr->GetIPMask());
    }
    link->SetType(former->GetType());
    link->SetFullDuplex(former->IsFullDuplex());
    link->SetReportedSpeed(former->GetReportedSpeed());
    link->SetMTU(former->GetMTU());
    UInt8 phys[6];
    former->GetPhysAddress(phys);
    link->SetPhysAddress(phys);
    Str255 descr;
    former->GetIfDescr(descr);
    link->SetIfDescr(descr);
    Equilibriate("CDemoRouter::CopyLink");
}

// ---------------------------------------------------------------------------
// Parameters

SInt32 CDemoRouter::GetLinkCountParam() { return GetParam("Link Count"_p); }
SInt32 CDemoRouter::GetLoopPercentage() { return GetParam("Loop %"_p); }

SInt32 CDemoRouter::GetParam(const unsigned char* name) {
    // A map sets the number per device; the definition's value is the
    // default of devices that were given none.
    Str255 value;
    if (GetTCPProbeParam(name, value)) return UString::ParseNumber(value);
    Handle params = GetProbeTypeID().GetDefaultParameters();
    if (!params || !CTCPStringMap::FindInHandle(params, name, value)) return 0;
    return UString::ParseNumber(value);
}
