/*
 * Gathers probe definitions from up to three sources into one list, picks a winner for each name
 * and answers questions about them by ID. A source appends through LoadProbe, after which
 * SortAndRemoveOldVersions thins the list, and RegisterRouters then binds a device allocator to
 * the survivors and rebuilds the name map. Lookups turn a name or old code into an ID, and the
 * per-ID queries go through FindProbeType, a linear scan of the list. AllocRouter ends the path by
 * making a device with the allocator bound earlier. The lists must exist before anything is
 * loaded.
 */
#include "CProbeTypeDatabase.h"

#include <string>

#include "CCodeNameMap.h"
#include "CHandleStream.h"
#include "CList.h"
#include "CTQPrefs.h"
#include "SKForgetObject.h"
#include "CNonPollingRouter.h"
#include "UProgress.h"
#include "UResource.h"
#include "USharedAccess.h"
#include "UString.h"
#include "XBundle.h"
#include "XFile.h"
#include "XMemory.h"

CProbeTypeDatabase* gProbeTypeDatabase = nullptr;

// Both LoadProbe methods increment this before use, so the first definition takes 3, clear of 1,
// the ID of the default probe type.
SInt32 CProbeTypeDatabase::cNextProbeID = 2;
// Numbers the placeholders AllocRouter makes; being static, it goes on counting if a second
// database is made.
SInt32 CProbeTypeDatabase::cUnknownProbeCount = 0;

namespace {

// FindProbeType resolves this ID anew at each call, so it follows the list as definitions come and
// go.
constexpr SInt32 kDefaultProbeID = 1;
// AllocRouter compares this negated: the placeholder for ID -8 takes the TCP probe allocator,
// other negative IDs the unknown one.
constexpr SInt32 kTCPScriptProtocol = 8;
constexpr OSType kCacheCreator = FourCC("tQ!r");
constexpr OSType kCacheFileType = FourCC("tQic");

// The arguments point at list slots, hence the double indirection. Equal names fall back to the
// list index, which SortAndRemoveOldVersions sets just before sorting; without that tie-break the
// sort could lose the load order that decides between equal versions.
SInt32 CompareProbes(const void* a, const void* b) {
    auto* pa = *static_cast<CProbeType* const*>(a);
    auto* pb = *static_cast<CProbeType* const*>(b);
    SInt32 order = UString::CompareCaseInsens(pa->GetName(), pb->GetName());
    if (order != 0) return order;
    return pa->GetIndexInList() < pb->GetIndexInList() ? -1 : pa->GetIndexInList() > pb->GetIndexInList();
}

// The regular, visible files directly inside the folder; links (aliases)
// and sub-folders are left alone.
class ProbeFileVisitor : public XFileVisitor {
public:
    ProbeFileVisitor(CProbeTypeDatabase* database) : itsDatabase(database) {
        itsSkipAliases = 1;
        itsSkipInvisible = 1;
        itsSkipDirectories = 1;
    }
    Boolean Visit(XFile* file) override {
        if (file->IsFile()) {
            itsDatabase->LoadProbe(file);
            UProgress::UpdateDelta(1);
        }
        // The result of LoadProbe is not passed on: a definition that turns out unusable has
        // already been logged and disposed there.
        return FALSE;
    }

private:
    CProbeTypeDatabase* itsDatabase;
};

}  // namespace

// ---------------------------------------------------------------------------
// Making, loading and ending

void CProbeTypeDatabase::IProbeTypeDatabaseEmpty() {
    // LoadProbe appends to this list without testing it for NULL, so one of the two initialisers
    // must run before any load.
    itsProbeList = New<CList>(&CList::IList);
    itsReplacedList = New<CList>(&CList::IList);
}

void CProbeTypeDatabase::IProbeTypeDatabase() {
    IProbeTypeDatabaseEmpty();
    UProgress::Start(0, 0, 6, ""_p);
    if (XBundle::ProgramHasResources()) {
        try {
            LoadBundleProbes(XBundle::ApplicationResFile());
        } catch (...) {
            // What was appended before the error stays in the list, which is why the sort below
            // runs whether or not the load failed.
            gDebug->Printf("Error %ld loading internal probes.\r", XCaughtException());
        }
        SortAndRemoveOldVersions();
    }
    // Without preferences neither the cache nor the folder can be located, so the program's own
    // definitions are all there is.
    if (gPrefs) {
        XFile cache;
        gPrefs->GetApplFolderItem(kInstallCacheFileName, &cache);
        if (cache.IsFile()) {
            XString path(256);
            cache.GetFullPath(&path);
            try {
                XBundle bundle(&cache, "R");
                LoadBundleProbes(&bundle);
            } catch (...) {
                gDebug->Printf("Error %ld loading probes from \"%s\"\r", XCaughtException(), path.GetCStr());
            }
            // Sorting after each source renumbers the survivors from 1, so whatever the next
            // source appends has a higher index and wins at equal versions.
            SortAndRemoveOldVersions();
        }
        XFile folder;
        gPrefs->GetPrefFolderItem(kProbesFolderName, &folder);
        if (folder.IsDirectory()) {
            // No try is needed here, since LoadFolderProbes catches and logs its own errors.
            LoadFolderProbes(&folder);
            SortAndRemoveOldVersions();
        } else {
            try {
                // This writes files but loads nothing: the same definitions are already in the
                // list from the program's resources.
                ExpandInternalProbes();
            } catch (...) {
                gDebug->Printf("Error %ld loading probes from folder \"%#s\"\r", XCaughtException(),
                               kProbesFolderName);
            }
        }
    }
    // Binding waits until the last sort, because an allocator given to a definition that then lost
    // would be disposed with it.
    RegisterRouters();
    UProgress::End();
}

// The NULL tests let a database whose lists were never made be disposed too. Clearing itsProbeList
// makes GetProbeTypeCount answer 0 from then on.
void CProbeTypeDatabase::Dispose() {
    CObject::ForgetCObject(&itsNameMap);
    if (itsReplacedList) itsReplacedList->DisposeAll();
    itsReplacedList = nullptr;
    if (itsProbeList) itsProbeList->DisposeAll();
    itsProbeList = nullptr;
    CObject::Dispose();
}

// Resource indexes run from 1 to count. An unusable definition is skipped, but an exception ends
// the pass and goes to the caller, which logs it.
void CProbeTypeDatabase::LoadBundleProbes(XBundle* bundle) {
    SInt16 count = bundle->CountResources(kProbeResType);
    UProgress::UpdateMax(count);
    for (SInt16 index = 1; index <= count; ++index) {
        Handle h = bundle->GetIndResource(kProbeResType, index);
        if (h == nullptr) continue;
        SInt16 id;
        ResType type;
        Str255 name;
        bundle->GetResInfo(h, &id, &type, name);
        try {
            // The stream reads from h, so it lives only inside the try block: it is gone before
            // ReleaseResource runs, on the normal path and, through stack unwinding, on the error
            // path as well.
            SKForgetObject<CHandleStream> stream(CHandleStream::OpenInputStream(h, 2048));
            LoadProbe(stream.Get(), name);
        } catch (...) {
            bundle->ReleaseResource(h);
            throw;
        }
        bundle->ReleaseResource(h);
        UProgress::UpdateDelta(1);
    }
}

// An exception ends the walk through the folder, but the definitions appended before it stay.
void CProbeTypeDatabase::LoadFolderProbes(XFile* folder) {
    ProbeFileVisitor visitor(this);
    try {
        folder->DoForFiles(&visitor);
    } catch (...) {
        XString path(256);
        folder->GetFullPath(&path);
        gDebug->Printf("Error %ld loading probes from folder \"%s\"\r", XCaughtException(), path.GetCStr());
    }
}

Boolean CProbeTypeDatabase::LoadProbe(const XFile* file) {
    // The ID is taken before loading, so a definition that fails leaves a gap: if the one with 5
    // is unusable, the next still gets 6.
    CProbeType* type = New<CProbeType>(&CProbeType::IProbeType, ++cNextProbeID);
    Boolean ok;
    try {
        ok = type->LoadFile(file);
    } catch (...) {
        type->Dispose();
        throw;
    }
    if (!ok) {
        Str255 name;
        file->GetName(name);
        gDebug->Printf("Error loading probe: %#s\r", name);
        type->Dispose();
        return FALSE;
    }
    // From here the list owns the probe type; up to this point each way out has to dispose it.
    itsProbeList->Append(type);
    return TRUE;
}

// Works as the file version does, with name standing in for the file name in messages. The stream
// remains the caller's to close.
Boolean CProbeTypeDatabase::LoadProbe(CStream* stream, const unsigned char* name) {
    CProbeType* type = New<CProbeType>(&CProbeType::IProbeType, ++cNextProbeID);
    Boolean ok;
    try {
        ok = type->Load(stream, name);
    } catch (...) {
        type->Dispose();
        throw;
    }
    if (!ok) {
        gDebug->Printf("Error loading probe from stream: %#s\r", name);
        type->Dispose();
        return FALSE;
    }
    itsProbeList->Append(type);
    return TRUE;
}

// Losers are disposed here, so a CProbeType pointer held across this call may be stale; look it up
// again by ID or name.
void CProbeTypeDatabase::SortAndRemoveOldVersions() {
    SInt32 count = GetProbeTypeCount();
    // Records the load order before sorting destroys it: survivors of earlier passes come first,
    // new arrivals after them.
    for (SInt32 n = 1; n <= count; ++n) NthProbe(n)->SetIndexInList(n);
    itsProbeList->SortArray(CompareProbes);
    // Each group of equal names ends with its survivor so far.
    for (SInt32 n = count - 1; n >= 1; --n) {
        CProbeType* type = NthProbe(n);
        CProbeType* next = NthProbe(n + 1);
        if (UString::CompareCaseInsens(type->GetName(), next->GetName()) != 0) continue;
        // The strict comparison makes the later one win a tie. With versions 3, 1, 2 in load
        // order, 2 first beats 1, then 3 beats 2. Whichever is removed, the survivor ends up at
        // position n, where the next round expects it.
        CProbeType* loser = type->GetVersion() > next->GetVersion() ? next : type;
        itsProbeList->Remove(loser);
        loser->Dispose();
    }
}

// The counts are zeroed first, so the early returns without preferences or a folder report nothing
// changed.
void CProbeTypeDatabase::ReloadProbeTypeDatabase(SInt32* added, SInt32* updated, SInt32* errors) {
    *added = *updated = *errors = 0;
    if (gPrefs == nullptr) return;
    XFile folder;
    gPrefs->GetPrefFolderItem(kProbesFolderName, &folder);
    if (!folder.IsDirectory()) return;
    SInt32 before = GetProbeTypeCount();
    // The error count is static and shared by all loads, those at start-up included, so it must
    // restart for this pass.
    CProbeType::SetErrorCount(0);
    ProbeFileVisitor visitor(this);
    try {
        folder.DoForFiles(&visitor);
    } catch (...) {
        XString path(256);
        folder.GetFullPath(&path);
        gDebug->Printf("Error %ld reloading probes from folder \"%s\"\r", XCaughtException(), path.GetCStr());
    }
    *errors = CProbeType::GetErrorCount();
    for (SInt32 n = GetProbeTypeCount(); n > before; --n) {
        CProbeType* fresh = NthProbe(n);
        CProbeType* found = FindByName(fresh->GetName(), TRUE);
        if (found == fresh) {
            gDebug->Printf("Added probe: %#s, version %lx\r", fresh->GetName(), fresh->GetVersion());
            ++*added;
        } else if (fresh->IsNewerThan(found)) {
            fresh->ReplaceProbe(found);
            itsProbeList->Remove(found);
            itsReplacedList->Append(found);
            gDebug->Printf("Updated probe: %#s, version %lx\r", fresh->GetName(), fresh->GetVersion());
            ++*updated;
        } else {
            itsProbeList->Remove(fresh);
            fresh->Dispose();
        }
    }
    SortAndRemoveOldVersions();
    // Definitions just read have no allocator of their own yet, and the name map must reflect the
    // changed list.
    RegisterRouters();
}

// ---------------------------------------------------------------------------
// Lookups

CProbeType* CProbeTypeDatabase::NthProbe(SInt32 n) const { return static_cast<CProbeType*>(itsProbeList->NthItem(n)); }

// Answering 0 without a list makes the lookup loops find nothing instead of using a NULL list.
SInt32 CProbeTypeDatabase::GetProbeTypeCount() const { return itsProbeList ? itsProbeList->GetNumItems() : 0; }

void CProbeTypeDatabase::DoForProbeTypes1(CObjectFunc1 fn, void* data) {
    if (itsProbeList) itsProbeList->DoForEach1(fn, data);
}

CProbeType* CProbeTypeDatabase::FindByName(const unsigned char* name, Boolean anyCase) {
    for (SInt32 n = 1; n <= GetProbeTypeCount(); ++n) {
        CProbeType* type = NthProbe(n);
        if (anyCase ? UString::EqualsCaseInsens(type->GetName(), name) : type->EqualsName(name)) return type;
    }
    return nullptr;
}

// Follows a single step, so two definitions that refer to each other cannot cause an endless loop;
// the target's own refer-to is ignored. If the target is missing, the probe type's own ID is
// returned, so the lookup still succeeds.
SInt32 CProbeTypeDatabase::ResolveReferTo(CProbeType* type) {
    if (!type->IsReferTo()) return type->GetID();
    Str255 referTo;
    type->GetReferTo(referTo);
    CProbeType* target = FindByName(referTo, FALSE);
    if (target) {
        gDebug->Printf("Refer \"%#s\" to \"%#s\"\r", type->GetName(), referTo);
        return target->GetID();
    }
    gDebug->Printf("Can't find referred to probe \"%#s\"\r", referTo);
    return type->GetID();
}

SInt32 CProbeTypeDatabase::LookupByName(const unsigned char* name) {
    // The comparison is exact here, although sorting treats names that differ only in case as one:
    // a name in another case gives 0.
    CProbeType* type = FindByName(name, FALSE);
    if (type) return ResolveReferTo(type);
    gDebug->Printf("CProbeTypeDatabase::LookupByName(%#s) failed.\r", name);
    return 0;
}

SInt32 CProbeTypeDatabase::LookupByHumanName(const unsigned char* name) {
    // A hidden probe type is matched only when no visible one has the name. Comparing with ==
    // works because IsVisible returns the result of a comparison, not the raw flag bit.
    for (Boolean visible : {TRUE, FALSE}) {
        for (SInt32 n = 1; n <= GetProbeTypeCount(); ++n) {
            CProbeType* type = NthProbe(n);
            if (type->IsVisible() == visible && type->EqualsHumanName(name)) return type->GetID();
        }
    }
    gDebug->Printf("CProbeTypeDatabase::LookupByHumanName(%#s) failed.\r", name);
    return 0;
}

// A probe type whose definition sets no old protocol keeps 0 there, so without the test below
// protocol 0 with script 0 would match the first of those. Script 0 by itself is a valid value.
SInt32 CProbeTypeDatabase::LookupByOldProtocolCode(SInt32 protocol, SInt32 script) {
    // Old codes come from map files: any other pair matches nothing.
    if (protocol <= 0 || script < 0) return 0;
    for (SInt32 n = 1; n <= GetProbeTypeCount(); ++n) {
        CProbeType* type = NthProbe(n);
        if (type->GetOldProtocol() == protocol && type->GetOldScript() == script) return ResolveReferTo(type);
    }
    return 0;
}

// Negative IDs are found by the same scan, but only once AllocRouter has added their placeholder.
CProbeType* CProbeTypeDatabase::FindProbeType(SInt32 id) {
    if (id == kDefaultProbeID) {
        for (SInt32 n = 1; n <= GetProbeTypeCount(); ++n)
            if (NthProbe(n)->IsDefaultProbeType()) return NthProbe(n);
        // With no probe type flagged as default, the first in the list stands in; NULL then means
        // the list is empty.
        return GetProbeTypeCount() > 0 ? NthProbe(1) : nullptr;
    }
    if (id == 0) return nullptr;
    for (SInt32 n = 1; n <= GetProbeTypeCount(); ++n)
        if (NthProbe(n)->GetID() == id) return NthProbe(n);
    return nullptr;
}

// ID 1 exists as soon as the list has any entry.
Boolean CProbeTypeDatabase::ProbeExists(SInt32 id) { return FindProbeType(id) != nullptr; }

// The query name goes into the debug line to show which call had the bad ID. The yes-or-no tests
// on the kind of probe use FindProbeType directly and stay silent.
CProbeType* CProbeTypeDatabase::Known(SInt32 id, const char* query) {
    CProbeType* type = FindProbeType(id);
    if (type == nullptr) gDebug->Printf("CProbeTypeDatabase::%s - can't find probe id = %ld\r", query, id);
    return type;
}

void CProbeTypeDatabase::GetProbeHumanName(SInt32 id, unsigned char* out) {
    // Sets the length byte first, so the caller gets a valid empty Pascal string when the ID is
    // unknown.
    out[0] = 0;
    if (CProbeType* type = Known(id, "GetProbeHumanName")) type->GetHumanName(out);
}

void CProbeTypeDatabase::GetProbeName(SInt32 id, unsigned char* out) {
    out[0] = 0;
    if (CProbeType* type = Known(id, "GetProbeName")) type->GetName(out);
}

OSType CProbeTypeDatabase::GetEquivClass(SInt32 id) {
    CProbeType* type = Known(id, "GetEquivClass");
    return type ? type->GetEquivClass() : 0;
}

UInt16 CProbeTypeDatabase::GetProbePortNumber(SInt32 id) {
    CProbeType* type = Known(id, "GetProbePortNumber");
    // A result of 0 can mean an unknown ID or a probe type without a port; only the first leaves a
    // debug line.
    return type ? type->GetPortNumber() : 0;
}

Handle CProbeTypeDatabase::GetProbeDescription(SInt32 id) {
    CProbeType* type = Known(id, "GetProbeDescription");
    return type ? type->GetDescription() : nullptr;
}

Handle CProbeTypeDatabase::GetProbeParameters(SInt32 id) {
    CProbeType* type = Known(id, "GetProbeParameters");
    return type ? type->GetParameters() : nullptr;
}

CTCPScriptHandle* CProbeTypeDatabase::GetProbeTCPScriptHandle(SInt32 id) {
    CProbeType* type = Known(id, "GetProbeTCPScriptHandle");
    return type ? type->GetTCPScriptHandle() : nullptr;
}

CSNMPRouterQuery* CProbeTypeDatabase::GetProbeSNMPRouterQuery(SInt32 id) {
    CProbeType* type = FindProbeType(id);
    if (type == nullptr) {
        gDebug->Printf("GetProbeSNMPRouterQuery - can't find probe id = %ld\r", id);
        return nullptr;
    }
    return type->GetSNMPRouterQuery();
}

Boolean CProbeTypeDatabase::IsAddressTypeLegal(SInt32 id, NodeAddrType kind) {
    CProbeType* type = Known(id, "IsAddressTypeLegal");
    return type && type->IsAddressTypeLegal(kind);
}

Boolean CProbeTypeDatabase::IsDiscoveryLegal(SInt32 id) {
    CProbeType* type = Known(id, "IsDiscoveryLegal");
    return type && type->IsDiscoveryLegal();
}

Boolean CProbeTypeDatabase::HasSettableParameters(SInt32 id) {
    CProbeType* type = Known(id, "HasSettableParameters");
    return type && type->HasSettableParameters();
}

Boolean CProbeTypeDatabase::IsCamarProbeID(SInt32 id) {
    CProbeType* type = FindProbeType(id);
    // Compares the canonical name because IDs are dealt out afresh in each run.
    return type && type->EqualsName("com.quillbay.camar"_p);
}

Boolean CProbeTypeDatabase::IsSnmpProbeID(SInt32 id) {
    CProbeType* type = FindProbeType(id);
    if (type == nullptr) return FALSE;
    // Either a custom SNMP definition or one bound to the SNMP allocator counts. The NULL test
    // matters before that allocator is set: otherwise every probe type still without an allocator
    // would compare equal and pass as SNMP.
    return type->GetType() == kProbeCustomSNMP ||
           (CProbeType::cSnmpAllocator != nullptr && type->GetAllocator() == CProbeType::cSnmpAllocator);
}

Boolean CProbeTypeDatabase::IsTcpProbeID(SInt32 id) {
    CProbeType* type = FindProbeType(id);
    return type && type->GetType() == kProbeTCPScript;
}

Boolean CProbeTypeDatabase::IsUrlProbeID(SInt32 id) {
    CProbeType* type = FindProbeType(id);
    return type && type->GetType() == kProbeURLAccess;
}

Boolean CProbeTypeDatabase::UseSnmpV2c(SInt32 id) {
    CProbeType* type = FindProbeType(id);
    return type && type->IsSnmpV2c();
}

// ---------------------------------------------------------------------------
// Devices

CRouter* CProbeTypeDatabase::AllocRouter(SInt32 id) {
    CProbeType* type = FindProbeType(id);
    if (type == nullptr) {
        // Only negative IDs earn a placeholder. 0 fails here, and so does 1 when the list is
        // empty.
        if (id >= 0) {
            gDebug->Printf("CProbeTypeDatabase::AllocRouter - can't find probe id = %ld\r", id);
            return nullptr;
        }
        type = New<CProbeType>(&CProbeType::IProbeType, id);
        try {
            // The running count, not the old protocol code, numbers the name: if -20 is the first
            // ID asked for, its placeholder is "Unknown Probe #1".
            type->LoadAsUnknown(++cUnknownProbeCount);
        } catch (...) {
            type->Dispose();
            throw;
        }
        if (id == -kTCPScriptProtocol) {
            type->RegisterRouter(TCPProbeAllocator());
        } else {
            type->RegisterRouter(UnknownAllocator());
            gDebug->Printf("Adding unknown probe type ID = %ld\r", id);
        }
        // The list owns the placeholder from here, and a later request for the same ID finds it
        // instead of making a second one.
        itsProbeList->Append(type);
    }
    // CProbeType::AllocRouter requires an allocator, so a probe type that registration has not
    // reached yet gives NULL here.
    if (!type->IsRouterRegistered(nullptr)) {
        gDebug->LogOnly("CProbeTypeDatabase: No allocator function for \"%#s\"\r", type->GetName());
        return nullptr;
    }
    return type->AllocRouter();
}

CProbeTypeDatabase::RouterKinds CProbeTypeDatabase::cRouterKinds;

void CProbeTypeDatabase::InstallRouterKinds(const RouterKinds& kinds) { cRouterKinds = kinds; }

// An installed step has to call FinishRegisterRouter itself. If it did not, unbound probe types
// would stay without an allocator and the name map would not be rebuilt.
void CProbeTypeDatabase::RegisterRouters() {
    if (cRouterKinds.registerRouters)
        cRouterKinds.registerRouters(this);
    else
        FinishRegisterRouter();
}

// Falls back to the non-polling device, as TCPProbeAllocator does, so the result is never NULL.
RouterAllocator CProbeTypeDatabase::UnknownAllocator() {
    return cRouterKinds.unknown ? cRouterKinds.unknown : &CNonPollingRouter::Alloc;
}

RouterAllocator CProbeTypeDatabase::TCPProbeAllocator() {
    return cRouterKinds.tcpProbe ? cRouterKinds.tcpProbe : &CNonPollingRouter::Alloc;
}

// Replaces any allocator already set. The name must match exactly and no refer-to step is taken,
// so the allocator lands on the named probe type itself.
void CProbeTypeDatabase::RegisterRouter(RouterAllocator allocator, const unsigned char* name) {
    CProbeType* type = FindByName(name, FALSE);
    if (type == nullptr) {
        gDebug->Printf("CProbeTypeDatabase: Can't register router function \"%#s\"\r", name);
        return;
    }
    type->RegisterRouter(allocator);
}

// Overwrites the allocator of every probe type of this kind, so a RegisterRouter call for a single
// name among them has to come afterwards.
void CProbeTypeDatabase::RegisterRouterType(RouterAllocator allocator, ProbeImp kind) {
    for (SInt32 n = 1; n <= GetProbeTypeCount(); ++n)
        if (NthProbe(n)->GetType() == kind) NthProbe(n)->RegisterRouter(allocator);
}

void CProbeTypeDatabase::FinishRegisterRouter() {
    SInt32 count = GetProbeTypeCount();
    // The kinds not built yet are normal, not faults: each has its line in
    // the Debug log, and the console gets one line naming them all.
    std::string notBuilt;
    for (SInt32 n = 1; n <= count; ++n) {
        CProbeType* type = NthProbe(n);
        if (type->IsRouterRegistered(nullptr)) continue;
        // The fallback is set before the icmp and atecho test, so those two get an allocator as
        // well and are merely left out of the report. Once bound, a probe type is not reported
        // again at the next registration.
        type->RegisterRouter(UnknownAllocator());
        // Their lookups go to ping; no device of theirs is made.
        if (type->EqualsName("com.quillbay.icmp"_p) || type->EqualsName("com.quillbay.atecho"_p)) continue;
        gDebug->LogOnly("CProbeTypeDatabase: No allocator function for \"%#s\"\r", type->GetName());
        const unsigned char* name = type->GetName();
        // Pascal strings carry their length in the first byte and need no closing zero, so the
        // text is built from name + 1 with name[0] as its length.
        notBuilt += (notBuilt.empty() ? "" : ", ") + std::string(reinterpret_cast<const char*>(name + 1), name[0]);
    }
    if (!notBuilt.empty())
        gDebug->Printf("CProbeTypeDatabase: probe kinds not built yet (their devices are not polled): %s\r",
                       notBuilt.c_str());
    CCodeNameMap* map = New<CCodeNameMap>([](CCodeNameMap* m, SInt32 n) { m->ICodeNameMap(n); }, count);
    for (SInt32 n = 1; n <= count; ++n) map->Add(NthProbe(n)->GetID(), NthProbe(n)->GetName());
    // The old map goes only after the new one is complete, so an exception while filling leaves
    // the old one in place. A pointer from GetProbeNameMap does not outlive the next registration.
    CObject::ForgetCObject(&itsNameMap);
    itsNameMap = map;
}

// ---------------------------------------------------------------------------
// The probe list and the definition files

void CProbeTypeDatabase::SaveProbeListXML(CStream* stream) {
    stream->Printf("<probelist>");
    // Hidden probe types are left out of the list, though LookupByHumanName can still find them.
    for (SInt32 n = 1; n <= GetProbeTypeCount(); ++n)
        if (NthProbe(n)->IsVisible()) NthProbe(n)->SaveXML(stream);
    stream->Printf("</probelist>");
}

void CProbeTypeDatabase::ExpandInternalProbes() {
    XAssertText(gPrefs, "gPrefs");
    XFile folder;
    gPrefs->GetPrefFolderItem(kProbesFolderName, &folder);
    // Something else of that name (a file, a dangling link) is kept aside.
    if (folder.Exists() || folder.IsSymbolicLink()) {
        XFile aside(folder);
        aside.GenerateUniqueFileName();
        Str255 name;
        aside.GetName(name);
        folder.Rename(name);
    }
    UProgress::Start(0, 0, 4, ""_p);
    try {
        UResource::ExpandIntoNewDirectory(kProbeResType, &folder);
    } catch (...) {
        // Ends the progress started above before passing the error on, so that Start and End stay
        // paired within the caller's own progress.
        UProgress::End();
        throw;
    }
    UProgress::End();
}

// Unlike the two expanding methods, this one catches a failure of the main step and only logs it,
// so the caller gets no sign of it.
void CProbeTypeDatabase::CompressExternalProbes() {
    XAssertText(gPrefs, "gPrefs");
    XFile cache, folder;
    gPrefs->GetApplFolderItem(kInstallCacheFileName, &cache);
    gPrefs->GetPrefFolderItem(kProbesFolderName, &folder);
    if (cache.Exists()) {
        // The copy serves only to find a free name in the same place; the rename then uses just
        // that name.
        XFile aside(cache);
        aside.GenerateUniqueFileName();
        Str255 name;
        aside.GetName(name);
        cache.Rename(name);
        // Looks the item up again after the rename, so that cache stands for the wanted name and
        // not for the file set aside.
        gPrefs->GetApplFolderItem(kInstallCacheFileName, &cache);
    }
    try {
        UResource::FlattenDirectory(&folder, kProbeResType, &cache, kCacheCreator, kCacheFileType);
    } catch (...) {
        gDebug->Printf("FlattenDirectory failed: err = %ld\r", XCaughtException());
    }
}

// Changes files only: the probe types in memory stay as they are until the folder is next read.
// Errors pass to the caller, and by then an existing folder may already have been renamed.
void CProbeTypeDatabase::ExpandExternalProbes(XFile* cacheFile) {
    XAssertText(gPrefs, "gPrefs");
    XFile folder;
    gPrefs->GetPrefFolderItem(kProbesFolderName, &folder);
    if (folder.Exists()) {
        XFile aside(folder);
        aside.GenerateUniqueFileName();
        Str255 name;
        aside.GetName(name);
        folder.Rename(name);
        gPrefs->GetPrefFolderItem(kProbesFolderName, &folder);
    }
    UResource::ExpandIntoNewDirectory(cacheFile, kProbeResType, &folder);
}
