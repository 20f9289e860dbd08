// Every probe type the program knows (gProbeTypeDatabase, made by the
// server-core start-up): the built-in definitions (the program's 'PrTy'
// resources, named by file name), those of the install cache "Topowatcher
// Install Cache" beside the program, and the files of the "Probes" folder
// of the settings folder, which is made and filled with the built-in files
// when it is missing. The newest version of each canonical name (names
// compared without regard to case) wins; at equal versions the one loaded
// later does, so a folder file replaces a built-in one.
//
// IDs are valid for one run: definitions take 3, 4, ... as they load
// (cNextProbeID), 1 means the default probe type (the first flagged
// DEFAULT, else the first of the list), 0 nothing, and -n an old protocol
// code n that no definition carries; allocating a device for such an ID
// first adds a placeholder "Unknown Probe #k". Files and messages name
// probe types by canonical name ("com.quillbay.snmp"); the name map (ID,
// canonical name) rebuilt at every registration lets the map file store
// them.
//
// The list stays sorted by canonical name. A reload never removes a probe
// type devices use: a superseded definition moves to the replaced list
// (disposed with the database) and its ID passes to the new one.
//
// IDs reach the per-ID queries from map files and remote clients: an ID no
// probe type has answers empty, 0 or NULL with a debug line. Errors of a
// load pass are caught and logged; the pass keeps what it loaded.
//
// The queries the map model and the map file call are virtual so that
// their tests can stand a small table of probe types in the database's
// place.
#pragma once

#include "CNodeAddr.h"
#include "CObject.h"
#include "CProbeType.h"

class CCodeNameMap;
class CList;
class CRouter;
class CSNMPRouterQuery;
class CStream;
class CTCPScriptHandle;
class XBundle;
class XFile;

class CProbeTypeDatabase : public CObject {
public:
    static constexpr ResType kProbeResType = FourCC("PrTy");
    static constexpr const unsigned char* kProbesFolderName = "Probes"_p;
    static constexpr const unsigned char* kInstallCacheFileName = "Topowatcher Install Cache"_p;

    // Makes the lists and loads everything, then binds the device kinds.
    void IProbeTypeDatabase();
    // The lists only, empty: probe types come through LoadProbe.
    void IProbeTypeDatabaseEmpty();
    void Dispose() override;

    // Reloads the "Probes" folder: new names are added, files of an
    // unchanged version but a later date update their probe type (which
    // keeps its ID); the counts of each and of the definition errors.
    void ReloadProbeTypeDatabase(SInt32* added, SInt32* updated, SInt32* errors);
    // Makes a probe type with the next ID, loads it and appends it when it
    // is usable.
    Boolean LoadProbe(const XFile* file);
    Boolean LoadProbe(CStream* stream, const unsigned char* name);
    // Sorts the list and keeps the newest definition of each name.
    void SortAndRemoveOldVersions();

    // 0 when none (with a debug line). Canonical names and old codes follow
    // one refer-to step; human names (any case, visible ones first) do not.
    virtual SInt32 LookupByName(const unsigned char* name);
    virtual SInt32 LookupByHumanName(const unsigned char* name);
    virtual SInt32 LookupByOldProtocolCode(SInt32 protocol, SInt32 script);

    SInt32 GetProbeTypeCount() const;
    // Calls fn with each CProbeType in list order.
    void DoForProbeTypes1(CObjectFunc1 fn, void* data);
    virtual Boolean ProbeExists(SInt32 id);
    // The probe type of the ID (1: the default one); NULL when none.
    CProbeType* FindProbeType(SInt32 id);
    // The first probe type of the canonical name, exactly or in any case;
    // no refer-to step.
    CProbeType* FindByName(const unsigned char* name, Boolean anyCase);

    virtual void GetProbeHumanName(SInt32 id, unsigned char* out);
    virtual void GetProbeName(SInt32 id, unsigned char* out);
    OSType GetEquivClass(SInt32 id);
    UInt16 GetProbePortNumber(SInt32 id);
    // The probe type's own blocks and objects (NULL for an unknown ID).
    Handle GetProbeDescription(SInt32 id);
    Handle GetProbeParameters(SInt32 id);
    virtual CTCPScriptHandle* GetProbeTCPScriptHandle(SInt32 id);
    virtual CSNMPRouterQuery* GetProbeSNMPRouterQuery(SInt32 id);
    virtual Boolean IsAddressTypeLegal(SInt32 id, NodeAddrType kind);
    virtual Boolean IsDiscoveryLegal(SInt32 id);
    Boolean HasSettableParameters(SInt32 id);
    virtual Boolean IsCamarProbeID(SInt32 id);
    virtual Boolean IsSnmpProbeID(SInt32 id);
    virtual Boolean IsTcpProbeID(SInt32 id);
    virtual Boolean IsUrlProbeID(SInt32 id);
    virtual Boolean UseSnmpV2c(SInt32 id);

    // A new, uninitialised device of the probe type's kind (the map model
    // runs its IRouter). A negative ID no probe type has first gets its
    // placeholder; NULL for any other unknown ID.
    virtual CRouter* AllocRouter(SInt32 id);

    void RegisterRouter(RouterAllocator allocator, const unsigned char* name);
    void RegisterRouterType(RouterAllocator allocator, ProbeImp kind);
    // Probe types still without an allocator take the non-polling kind
    // (reported, but for icmp and atecho, which refer to ping); the name
    // map is rebuilt.
    void FinishRegisterRouter();
    // NULL before the first registration.
    CCodeNameMap* GetProbeNameMap() const { return itsNameMap; }

    // "<probelist>", every visible probe type's element, "</probelist>".
    void SaveProbeListXML(CStream* stream);

    // The install cache beside the program, from the "Probes" folder, and
    // back; the built-in definitions as files of a new "Probes" folder.
    // Existing files are never overwritten; something else called "Probes"
    // is renamed aside. The new folder appears only with every file whole
    // in it: a failure (a full disk) leaves none, so the next start tries
    // again.
    void CompressExternalProbes();
    void ExpandExternalProbes(XFile* cacheFile);
    void ExpandInternalProbes();

    static SInt32 cNextProbeID;
    static SInt32 cUnknownProbeCount;

    // The device kinds of the program, which the probes layer installs at
    // start-up (UProbeTypeRegistrar): the step that binds them to the
    // loaded probe types (and ends with FinishRegisterRouter), the kind of
    // probe types without one of their own, and the kind of TCP script
    // placeholders. Until they are installed every probe type takes the
    // non-polling kind; a database made before keeps that until it reloads.
    struct RouterKinds {
        void (*registerRouters)(CProbeTypeDatabase* database) = nullptr;
        RouterAllocator unknown = nullptr;
        RouterAllocator tcpProbe = nullptr;
    };
    // Replaces the kinds (an empty record removes them).
    static void InstallRouterKinds(const RouterKinds& kinds);

protected:
    ~CProbeTypeDatabase() override = default;

private:
    static RouterKinds cRouterKinds;
    void RegisterRouters();
    static RouterAllocator UnknownAllocator();
    static RouterAllocator TCPProbeAllocator();
    void LoadBundleProbes(XBundle* bundle);
    void LoadFolderProbes(XFile* folder);
    // The canonical name's probe type after one refer-to step.
    SInt32 ResolveReferTo(CProbeType* type);
    CProbeType* Known(SInt32 id, const char* query);
    CProbeType* NthProbe(SInt32 n) const;

    CList* itsProbeList = nullptr;
    CList* itsReplacedList = nullptr;
    CCodeNameMap* itsNameMap = nullptr;
};

extern CProbeTypeDatabase* gProbeTypeDatabase;
