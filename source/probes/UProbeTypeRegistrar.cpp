/*
 * Ties probe types to the allocators of the device classes that serve them. Install hands over
 * function pointers; the binding itself happens when RegisterRouters is called with a database,
 * which walks the name table, then binds three implementation kinds, then lets the database
 * finish. The map-status allocator is the one piece of changeable state here: it is read during
 * that walk, so it has to be installed before a registration that should use it.
 */
#include "UProbeTypeRegistrar.h"

#include <cstring>

#include "CAutomaticRouter.h"
#include "CBoltWatchRouter.h"
#include "CBootpRouter.h"
#include "CDNSRouter.h"
#include "CDemoRouter.h"
#include "CKeyServerRouter.h"
#include "CNEDRouter.h"
#include "CNTPRouter.h"
#include "CNonPollingRouter.h"
#include "CPingRouter.h"
#include "CProbeTypeDatabase.h"
#include "CNetworkServicesTCP.h"
#include "CRADIUSRouter.h"
#include "CRTMPRouter.h"
#include "CSNMPRouter.h"
#include "CTCPProbeRouter.h"
#include "CUDPListenRouter.h"
#include "CUrlAccessRouter.h"
#include "UString.h"

namespace {

// The device kinds by the canonical names that use them, in the order they
// are bound. A kind this program does not have yet has no allocator; its
// probe types are left to FinishRegisterRouter.
struct KindRow {
    const char* name;
    RouterAllocator allocator;  // the device class
};
constexpr RouterAllocator kSNMPRouter = &CSNMPRouter::Alloc;
constexpr RouterAllocator kTCPProbeRouter = &CTCPProbeRouter::Alloc;
constexpr RouterAllocator kUrlAccessRouter = &CUrlAccessRouter::Alloc;
// Several names may share one allocator, as the SNMP names do. A row without an allocator stays in
// the table as a known name.
const KindRow kKinds[] = {
    {"com.quillbay.nonpolling", &CNonPollingRouter::Alloc},
    {"com.quillbay.local", &CNonPollingRouter::Alloc},
    {"com.quillbay.demo", &CDemoRouter::Alloc},
    {"com.quillbay.camar", &CNEDRouter::Alloc},
    {"com.quillbay.snmp", kSNMPRouter},
    {"com.quillbay.snmpv2c", kSNMPRouter},
    {"com.quillbay.rtmp", &CRTMPRouter::Alloc},
    {"com.quillbay.automatic", &CAutomaticRouter::Alloc},
    {"com.quillbay.ping", &CPingRouter::Alloc},
    {"com.quillbay.udplistener", &CUDPListenRouter::Alloc},
    {"com.quillbay.radius", &CRADIUSRouter::Alloc},
    {"com.quillbay.ntp", &CNTPRouter::Alloc},
    {"com.quillbay.keyserver", &CKeyServerRouter::Alloc},
    {"com.quillbay.dns", &CDNSRouter::Alloc},
    {"com.quillbay.dhcp", &CBootpRouter::Alloc},
    {"com.quillbay.boltwatch", &CBoltWatchRouter::Alloc},
    {"com.quillbay.snmp.airport", kSNMPRouter},
    {"com.quillbay.snmp.aironet", kSNMPRouter},
    {"com.quillbay.snmp.karlnet", kSNMPRouter},
    {"com.quillbay.map.status", nullptr},  // CMapStatusRouter, handed down
};
constexpr const char* kMapStatusKind = "com.quillbay.map.status";

// Handed down by the layer above at start-up (InstallMapStatusAllocator).
RouterAllocator gMapStatusAllocator = nullptr;

}  // namespace

// The TCP probe server's maker (CTCPProbeServer.cpp).
CTCPProber* MakeTCPProbeServer();

void UProbeTypeRegistrar::RegisterRouters(CProbeTypeDatabase* database) {
    CProbeType::cSnmpAllocator = kSNMPRouter;
    for (const KindRow& row : kKinds) {
        RouterAllocator allocator = row.allocator;
        // The late allocator is looked up on each walk because the table is constant; a reload
        // therefore picks up whatever is installed by then.
        if (allocator == nullptr && strcmp(row.name, kMapStatusKind) == 0) allocator = gMapStatusAllocator;
        if (allocator == nullptr) continue;
        Str255 name;
        // The table holds C strings and the database gets Pascal strings: "com.quillbay.ntp"
        // becomes a length byte of 16 and its 16 characters.
        UString::CtoPcopy(row.name, name);
        database->RegisterRouter(allocator, name);
    }
    // These three must stay behind the loop. Run earlier, a binding by name could replace the one
    // by implementation kind.
    database->RegisterRouterType(kTCPProbeRouter, kProbeTCPScript);
    database->RegisterRouterType(kSNMPRouter, kProbeCustomSNMP);
    database->RegisterRouterType(kUrlAccessRouter, kProbeURLAccess);
    // Comes last, since only now is it settled which probe types neither pass has bound.
    database->FinishRegisterRouter();
}

CRouter* UProbeTypeRegistrar::AllocUnknownRouter() { return CNonPollingRouter::Alloc(); }

CRouter* UProbeTypeRegistrar::AllocTCPProbeRouter() {
    return kTCPProbeRouter();
}

// Stores the pointer and rebinds nothing; a database that is already registered is unaffected
// until its next RegisterRouters.
void UProbeTypeRegistrar::InstallMapStatusAllocator(CRouter* (*allocator)()) { gMapStatusAllocator = allocator; }

void UProbeTypeRegistrar::Install() {
    CProbeTypeDatabase::RouterKinds kinds;
    kinds.registerRouters = &RegisterRouters;
    kinds.unknown = &AllocUnknownRouter;
    kinds.tcpProbe = &AllocTCPProbeRouter;
    CNetworkServicesTCP::InstallTCPProberMaker(&MakeTCPProbeServer);
    CProbeTypeDatabase::InstallRouterKinds(kinds);
}
