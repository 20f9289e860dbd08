// Reading map documents and clipboard selections (see CTQFileLoader.h).
#include "CTQFileLoader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "CCodeNameMap.h"
#include "CEdge.h"
#include "CInternet.h"
#include "CInternetDispatcher.h"
#include "CInternetPane.h"
#include "CLink.h"
#include "CLinkAddr.h"
#include "CNetwork.h"
#include "CNetworkList.h"
#include "CRouter.h"
#include "CStream.h"
#include "CStreamAccessList.h"
#include "CTQDaemonApp.h"
#include "CStripChartWindow.h"
#include "CVertexPane.h"
#include "UProgress.h"
#include "UStandardAlert.h"
#include "UString.h"
#include "UTQFileFormat.h"
#include "XPlatform.h"

using namespace UTQFileFormat;

namespace {

// Lines of the Debug event log; nothing while there is no dispatcher.
template <typename... Args>
void LoaderDebugLog(const char* format, const Args&... args) {
    if (gInternetDispatcher) gInternetDispatcher->CustomLogPrintf("dbug"_p, format, args...);
}

// Given to devices whose own probe is not found. LookupProbeType fails the load if the database
// lacks this one too.
const unsigned char* kNonPollingProbe = "com.quillbay.nonpolling"_p;

// The first byte is the length and the text follows it, so the bytes 3, 'a', 'b', 'c' give "abc".
std::string PToString(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

}  // namespace

// ---------------------------------------------------------------------------
// Construction

void CTQFileLoader::ITQFileLoader(CStream* stream, const unsigned char* fileName) {
    XAssertText(stream, "stream");
    XAssertText(fileName, "fileName");
    // The stream is borrowed: Dispose leaves it alone, so it must outlive the loader.
    itsStream = stream;
    UString::CopyPString(fileName, itsFileName);
    // Stands until ReadHeader has read the text from the file.
    UString::CopyPString("<unknown>"_p, itsAppVersion);
}

// Only the three code maps are disposed here. The objects in the number tables are left alone,
// since they are part of the document being built.
void CTQFileLoader::Dispose() {
    CObject::ForgetCObject(&itsProbeMap);
    CObject::ForgetCObject(&itsIconMap);
    CObject::ForgetCObject(&itsImageMap);
    CObject::Dispose();
}

void CTQFileLoader::GetApplicationVersion(unsigned char* out) const { UString::CopyPString(itsAppVersion, out); }

// ---------------------------------------------------------------------------
// The load

void CTQFileLoader::LoadSelection(RTQDoc doc) {
    // Must be set before Load: it makes the unique ID checks return 0, so pasted objects do not
    // bring their old IDs, and it lets the stream end after its main part.
    itsSelectionMode = TRUE;
    Load(doc);
    CInternet* internet = doc.GetInternet();
    internet->SynchronizeInternet();
    if (internet->IsPollingEnabled()) internet->SetPollingInterval(internet->GetPollingInterval());
}

// Reads record after record until an end record or the end of the stream. Errors inside a record
// arrive here with their alert already shown; this method then restores the model, the view and
// the stream and passes the error on.
void CTQFileLoader::Load(RTQDoc doc) {
    XAssertText(doc.Exists(), "doc.Exists()");
    CInternet* internet = doc.GetInternet();
    XAssertText(internet, "internet");
    CGraphPane* graph = doc.GetMainGraph();
    XAssertText(graph, "graph");
    XAssertText(!itsStream->IsOpen(), "!itsStream->IsOpen()");
    itsDoc = doc;

    itsStream->Open(ReadStream);
    // Stays positive until a header supplies a count, so progress advances from the first record.
    // Files of version 15 and below have no count and keep this value; a header count of 0 or less
    // stops the updates.
    itsRecordCount = 0x7FFFFFFF;
    if (!HasMapPrefix(itsStream)) {
        itsStream->Close();
        UStandardAlert::SetAlertStrings(itsFileName);
        UStandardAlert::MessageAlert(0, kAlertNotMapFile);
        XThrow(1);
    }
    // The prefix test has read from the stream; the first record starts at 0 again.
    itsStream->MoveTo(0);

    // The model is quiet and the view ignores its announcements while the
    // file builds both: a vertex is made once, from its own record.
    CInternetPane* view = dynamic_cast<CInternetPane*>(graph);
    // The earlier state is remembered and put back, because the view may already have been
    // ignoring changes before the load.
    Boolean wasIgnoring = view && view->IsIgnoringChanges();
    if (view) view->SetIgnoreChanges(TRUE);
    internet->SetBroadcastOn(FALSE);
    try {
        // The file's length once: asked for each record, it is a look at
        // the file system each time.
        const SInt32 length = itsStream->Size();
        Boolean ended = FALSE;
        // The loop can stop for two reasons, an end record or no bytes left; the test after it
        // tells them apart through "ended".
        while (!ended && itsStream->Position() < length) {
            ended = ReadRecord();
            if (itsRecordCount > 0) UProgress::UpdateDelta(1);
        }
        // A stream that stops before its end record was cut short: what it
        // held is not the whole map. A selection ends with its main part.
        if (!ended && !(itsSawEndOfMain && itsSelectionMode)) ReportAndEnd(kAlertBadFile);
    } catch (...) {
        // The same restoring steps as on success. Left out, the model would stay silent and the
        // view would stay deaf after a failed load.
        internet->SetBroadcastOn(TRUE);
        if (view) view->SetIgnoreChanges(wasIgnoring);
        itsStream->Close();
        throw;
    }
    internet->SetBroadcastOn(TRUE);
    if (view) view->SetIgnoreChanges(wasIgnoring);
    itsStream->Close();

    // Done once every record is in and announcements are back on.
    graph->SynchronizeLabels();
    // The document's last ID is raised here but not lowered: with 120 the highest in the file, a
    // last ID of 100 becomes 120 and one of 150 stays.
    if (itsHighestUniqueID > doc.GetLastUniqueID()) doc.SetLastUniqueID(itsHighestUniqueID);
}

// Turns whatever goes wrong within one record into a single alert followed by error 1. The catch
// branches need no return value because ReportAndEnd always throws.
Boolean CTQFileLoader::ReadRecord() {
    try {
        UInt32 code = ReadRecordCode(itsStream);
        itsLastRecord = code;
        return ReadRecordContents(code);
    } catch (const XPlatform_Exception&) {
        SInt32 code = XCaughtException();
        // Error 1 means that the user has already seen an alert; passing it on unchanged avoids a
        // second one.
        if (code == 1) throw;
        // ReadHeader throws 5 for a file newer than this program, and -108 is the Mac OS error for
        // a full heap. Any other code is reported as a bad file.
        ReportAndEnd(code == 5 ? kAlertNewerFile : code == -108 ? kAlertNoMemory : kAlertBadFile);
    } catch (const std::bad_alloc&) {
        // Standard containers and strings used by the loader report lack of memory this way rather
        // than as a platform error.
        ReportAndEnd(kAlertNoMemory);
    }
}

// A newer file names the version that wrote it; every other alert says
// what this program cannot do, so it names this program's version, not
// the text a damaged header happens to hold.
void CTQFileLoader::ReportAndEnd(SInt16 alert) const {
    Str255 version;
    if (alert == kAlertNewerFile)
        UString::CopyPString(itsAppVersion, version);
    else
        XGetApplicationVersionStr(version);
    UStandardAlert::SetAlertStrings(itsFileName, version);
    UStandardAlert::MessageAlert(0, alert);
    XThrow(1);
}

// Callers rely on this not returning: ReadLink, for one, uses the router straight after its null
// test. ReadRecord catches the error and picks the alert.
void CTQFileLoader::Fail() const { itsStream->FailStream(kStreamErrBadData); }

// Returns TRUE only when the record ends the load. Order in the file matters: the header's version
// decides how later records are read, and a link finds its router and network only if their
// records came before it.
Boolean CTQFileLoader::ReadRecordContents(UInt32 code) {
    CInternet* internet = itsDoc.GetInternet();
    CGraphPane* graph = itsDoc.GetMainGraph();
    switch (code) {
        case kHeader:
            ReadHeader();
            break;
        case kLastUniqueID:
            // Taken as stored; Load raises it afterwards if some object in the file carries a
            // higher ID.
            itsDoc.SetLastUniqueID(UInt32(itsStream->GetLong()));
            break;
        case kThresholds: {
            InterThreshSettings settings;
            settings.version = itsStream->GetShort();
            settings.maxLostPkts = itsStream->GetShort();
            settings.alarmInterfaceErrors = UInt32(itsStream->GetLong());
            settings.warningInterfaceErrors = UInt32(itsStream->GetLong());
            // The map needs at least one request per cycle.
            if (settings.version != kInternetThreshVersion || settings.maxLostPkts < 1) Fail();
            internet->SetThresholds(&settings);
            break;
        }
        case kWatermarks: {
            SInt32 values[4];
            for (SInt32& v : values) v = itsStream->GetLong();
            graph->SetLinkThresholds(values);
            break;
        }
        case kProbeCodeMap:
            ReadProbeCodeMap();
            break;
        case kIconFileMap:
            ReadIconFileMaps();
            break;
        case kGraph:
            graph->Load(itsStream, this);
            break;
        case kInternet:
            internet->Load(itsStream, this);
            break;
        case kRouterOld:
        case kRouter:
            // Both record types share one reader; the flag chooses between a 16-bit protocol
            // number and a 32-bit probe code.
            ReadRouter(code == kRouterOld);
            break;
        case kNetwork:
            ReadNetwork();
            break;
        case kLink:
            ReadLink();
            break;
        case kRouterVertex:
        case kNetworkVertex:
        case kBackgroundVertex:
        case kGenericVertex:
            // The graph reads the record itself and is given this loader for references and
            // look-ups.
            graph->LoadVertexRecord(code, itsStream, this);
            break;
        case kLinkEdge:
        case kGenericEdge:
            graph->LoadEdgeRecord(code, itsStream, this);
            break;
        case kReferencePoint:
            ReadReferencePoint();
            break;
        case kBackgroundImage:
            ReadBackgroundImage();
            break;
        case kChartWindow:
            ReadChartWindow();
            break;
        case kPollIntervalOld:
        case kPollInterval:
            ReadPollInterval(code == kPollInterval);
            break;
        case kWebAccessList:
        case kTarnAccessList:
            ReadAccessList(code == kWebAccessList);
            break;
        case kSelectionRect:
            ReadSelectionRect();
            break;
        case kEndOfMain:
            // Older files keep their window settings elsewhere and end here.
            itsSawEndOfMain = TRUE;
            // TRUE ends the load here for the older files, which have no end-of-file record. For
            // newer ones the loop goes on to the window settings.
            return IsBeforeVersion16();
        case kWindowRect: {
            Rect rect;
            itsStream->GetRect(rect);
            itsDoc.SetWindowRectanglePref(&rect);
            break;
        }
        case kPrinterRecord: {
            Handle record = itsStream->SafeGetHandle();
            // An empty record leaves the document's printer settings as they are.
            if (record && XGetHandleSize(record) > 0) itsDoc.SetPrinterRecord(record);
            // Released whether or not it was used, so the document cannot rely on this handle
            // after SetPrinterRecord returns.
            XForgetHandle(&record);
            break;
        }
        case kGraphPosition: {
            LongPt position;
            position.h = itsStream->GetLong();
            position.v = itsStream->GetLong();
            itsDoc.SetGraphPositionPref(&position);
            break;
        }
        case kChartRect:
            ReadChartRect();
            break;
        case kEndOfFile:
            return TRUE;
        default: {
            // A Pascal string of the four code bytes, high byte first: 0x61626364 is logged as
            // 'abcd'.
            unsigned char text[5] = {4, UInt8(code >> 24), UInt8(code >> 16), UInt8(code >> 8), UInt8(code)};
            LoaderDebugLog("Unrecognized record type: '%#s'", text);
            break;
        }
    }
    return FALSE;
}

// ---------------------------------------------------------------------------
// Records

void CTQFileLoader::ReadHeader() {
    SInt32 version = itsStream->SafeGetLong();
    if (version < 0) Fail();
    itsFormatVersion = version;
    // Later headers hold three more longs before the version text: one that is read and dropped,
    // the record count and the creation date. The dropped one must still be read, or the other two
    // would be taken from the wrong place.
    if (version > 15) {
        itsStream->GetLong();
        itsRecordCount = itsStream->GetLong();
        if (itsRecordCount > 0) UProgress::UpdateMax(itsRecordCount);
        // The date is stored with all bits inverted, so a stored 0xFFFFFFFF becomes 0, which
        // CTQFile::LoadDocument takes as no date.
        itsCreationDate = XDateTime(~UInt32(itsStream->GetLong()));
    }
    itsStream->SafeGetStr255(itsAppVersion);
    // Tested only after the version text has been read, because the alert for a newer file shows
    // that text.
    if (version > kFormatVersion) XThrow(5);
}

void CTQFileLoader::ReadProbeCodeMap() {
    Handle block = itsStream->GetHandle();
    CObject::ForgetCObject(&itsProbeMap);
    // Without a block there is no map, and LookupProbeType then has only the bare code to go by.
    if (!block) return;
    try {
        // Once the map is made, the block is no longer released here; only a failure to make it
        // leaves the block to the handler below.
        itsProbeMap = New<CCodeNameMap>([block](CCodeNameMap* m) { m->ICodeNameMap(block); });
    } catch (...) {
        XForgetHandle(&block);
        throw;
    }
}

void CTQFileLoader::ReadIconFileMaps() {
    // Follows the ownership rules of ReadProbeCodeMap, but takes the address of the member so that
    // it can serve both maps.
    auto read = [this](CCodeNameMap** map) {
        Handle block = itsStream->GetHandle();
        CObject::ForgetCObject(map);
        if (!block) return;
        try {
            *map = New<CCodeNameMap>([block](CCodeNameMap* m) { m->ICodeNameMap(block); });
        } catch (...) {
            XForgetHandle(&block);
            throw;
        }
    };
    read(&itsIconMap);
    // The second map is present only in some versions. Reading it from other files would consume
    // bytes of the next record.
    if (IsVersion26()) read(&itsImageMap);
}

// Tries the file's code map first, then the code itself as an ID, and last the non-polling probe.
// When that substitute is used, *missing names what was not found; otherwise it is not written, so
// the caller must pass it in empty.
RProbeTypeID CTQFileLoader::LookupProbeType(SInt32 code, std::string* missing) {
    Str255 name;
    RProbeTypeID probe;
    if (!itsProbeMap || !itsProbeMap->LookupName(code, name) || name[0] == 0) {
        gDebug->Printf("CTQFileLoader::LoadRouter1 -- Can't locate probe code.\r");
        probe = RProbeTypeID(code);
        // A stored code is no ID of this run: only one the database knows is
        // taken, anything else would make no device.
        if (!probe.Exists()) {
            char text[16];
            // Code 7 gives "#7". The longest case, "#-2147483648", takes 13 bytes with its
            // terminator and fits the 16.
            snprintf(text, sizeof text, "#%ld", long(code));
            *missing = text;
        }
    } else {
        probe.SetProbeTypeID(name);
        if (!probe.Exists()) *missing = PToString(name);
    }
    // A non-empty text is the sign, from either branch above, that the wanted probe does not
    // exist.
    if (!missing->empty()) probe.SetProbeTypeID(kNonPollingProbe);
    // Also covers the substitute, so a returned probe is one the database has.
    if (!probe.Valid() || !probe.Exists()) Fail();
    return probe;
}

// Makes the device first and lets it read its own contents afterwards.
void CTQFileLoader::ReadRouter(Boolean old) {
    SInt32 number = ReadReference(itsStream, kTypeRouter);
    // Number 0 stands for no object, and a number used twice would make later references to it
    // ambiguous. Networks and links follow the same rule.
    if (number == 0 || Find(itsRouters, number)) Fail();
    RProbeTypeID probe;
    std::string missing;
    if (old) {
        SInt16 protocol = itsStream->GetShort();
        if (protocol < 1) Fail();
        // A code no definition carries stays negative: the database makes
        // its placeholder kind for it.
        probe.SetProbeTypeID_OldProtocolID(protocol);
        if (probe.GetProbeTypeID() > 0 && !probe.Exists()) Fail();
    } else {
        probe = LookupProbeType(itsStream->GetLong(), &missing);
    }
    CRouter* router = itsDoc.GetInternet()->AddRouter(probe, nullptr, nullptr, 0);
    // Entered first: a device whose contents fail is still the map's and
    // goes with it.
    Enter(itsRouters, number, router);
    router->Load(itsStream, this);
    // Logged only now because the device's name comes from the contents just read. Old records
    // leave "missing" empty and log nothing.
    if (!missing.empty()) {
        Str255 name, probeName;
        router->GetUserDefinedName(name);
        UString::CopyCStringToP(missing.c_str(), probeName, 255);
        LoaderDebugLog("Device '%#s' was using non-existent probe '%#s', now set to non-polling.", name, probeName);
    }
}

void CTQFileLoader::ReadNetwork() {
    SInt32 number = ReadReference(itsStream, kTypeNetwork);
    if (number == 0 || Find(itsNetworks, number)) Fail();
    CNetworkList* list = itsDoc.GetInternet()->GetNetworkList();
    CNetwork* network = New<CNetwork>([list](CNetwork* n) { n->INetwork(list); });
    // Entered before its contents are read, as in ReadRouter.
    Enter(itsNetworks, number, network);
    network->Load(itsStream, itsFormatVersion);
}

// All three references are read before any is checked. A missing router refuses the file, whereas
// a missing network is replaced by a new one.
void CTQFileLoader::ReadLink() {
    SInt32 number = ReadReference(itsStream, kTypeLink);
    SInt32 routerNumber = ReadReference(itsStream, kTypeRouter);
    SInt32 networkNumber = ReadReference(itsStream, kTypeNetwork);
    if (number == 0 || Find(itsLinks, number)) Fail();
    CRouter* router = LookupRouter(routerNumber);
    if (!router) Fail();
    CNetwork* network = LookupNetwork(networkNumber);
    if (!network) {
        LoaderDebugLog("CTQFileLoader::LoadLink -- Can't find network %ld", networkNumber);
        CNetworkList* list = itsDoc.GetInternet()->GetNetworkList();
        // This network is not entered in the number table, so two links that name the same absent
        // network get one each.
        network = New<CNetwork>([list](CNetwork* n) { n->INetwork(list); });
    }
    CLink* link = New<CLink>([router, network](CLink* l) { l->ILink(router, network, 0); });
    itsDoc.GetInternet()->CountLoadedLink();
    Enter(itsLinks, number, link);
    link->Load(itsStream, this);
    // An AppleTalk interface whose cable range ends below its start names
    // no network: the file is refused rather than kept with it.
    for (SInt32 n = 1; n <= link->GetLinkAddressCount(); n++) {
        // Addresses are numbered from 1, so the loop runs up to and including the count.
        CLinkAddr* addr = link->GetNthLinkAddress(n);
        // An end of 0 is accepted as it is. With a start of 100, an end of 90 is refused and an
        // end of 100 passes.
        if (addr->GetTransport() == kAppleTalkTransport && addr->GetATNetEnd() != 0 &&
            addr->GetATNetEnd() < addr->GetATNetStart())
            Fail();
    }
}

void CTQFileLoader::ReadReferencePoint() {
    UInt32 kind;
    SInt32 number;
    itsStream->SafeGetObjectRef(kind, number);
    if (kind != kTypeVertex) Fail();
    // Zero means that the map has no reference point.
    if (number == 0) return;
    CVertexPane* vertex = LookupVertex(number);
    CGraphPane* graph = itsDoc.GetMainGraph();
    // A number that matches no vertex is passed over, while a vertex belonging to another graph
    // refuses the file.
    if (vertex) {
        if (vertex->GetGraph() != graph) Fail();
        graph->SetReferencePoint(vertex);
    }
}

void CTQFileLoader::ReadBackgroundImage() {
    Handle block = itsStream->SafeGetHandle();
    // Read and dropped to keep the stream in step with the record.
    itsStream->GetShort();
    // A stored file reference is another machine's: it is never followed.
    if (block) LoaderDebugLog("CTQFileLoader::LoadBackgroundImage -- file reference of %ld bytes ignored",
                        XGetHandleSize(block));
    XForgetHandle(&block);
}

void CTQFileLoader::ReadChartWindow() {
    // Raised before the window is made, so that an ID the document gives out from now on lies
    // above those already read from the file.
    if (itsHighestUniqueID > itsDoc.GetLastUniqueID()) itsDoc.SetLastUniqueID(itsHighestUniqueID);
    CStripChartWindow* chart = itsDoc.NewChartWindow();
    if (chart) {
        chart->Load(itsStream, this);
        return;
    }
    // A document that keeps no charts still reads past the record.
    chart = New<CStripChartWindow>(&CStripChartWindow::IStripChartWindow);
    // The temporary window serves only to move the stream past the record; it is disposed whether
    // or not the read succeeds.
    try {
        chart->Load(itsStream, this);
    } catch (...) {
        chart->Dispose();
        throw;
    }
    chart->Dispose();
}

void CTQFileLoader::ReadPollInterval(Boolean withFlag) {
    SInt32 interval = ClampPollInterval(itsStream->GetLong());
    // The older record has no flag and means that polling is on.
    Boolean enabled = withFlag ? itsStream->GetBoolean() != 0 : TRUE;
    // Devices keep 16-bit seconds.
    if (interval < 0 || interval > 0x7FFF) Fail();
    CInternet* internet = itsDoc.GetInternet();
    // The interval is set even when polling is off, so the map keeps it; polling is stopped
    // afterwards.
    internet->ChangePollingInterval(interval, false);
    if (!enabled) internet->StopPollingImmediately();
}

void CTQFileLoader::ReadAccessList(Boolean web) {
    // This flag is read only to reach the list behind it.
    itsStream->GetBoolean();
    CStreamAccessList* list = web ? itsDoc.GetWebAccessList() : itsDoc.GetTarnAccessList();
    XAssertText(list, "accessList");
    list->Load(itsStream);
    // The folder name follows the web list alone, and only from the version that introduced it; in
    // other cases the next bytes belong to another record.
    if (web && IsVersion10()) {
        Str255 folder;
        itsStream->SafeGetStr255(folder);
        // The folder name becomes part of a path: one that could leave the
        // web folder is not taken.
        Boolean slash = memchr(folder + 1, '/', folder[0]) != nullptr;
        // Only the exact names "." and ".." count here, so "..maps" is accepted while "a/b" is
        // caught by the slash test. A refused name leaves the document's folder name unchanged and
        // the load continues.
        Boolean dots = (folder[0] == 1 && folder[1] == '.') || (folder[0] == 2 && folder[1] == '.' && folder[2] == '.');
        if (slash || dots)
            LoaderDebugLog("CTQFileLoader::LoadWebAccessList -- web folder name '%#s' refused", folder);
        else
            itsDoc.SetWebFolderName(folder);
    }
}

// Works out how far the pasted objects have to move. The offsets can serve only records read after
// this one, so the rectangle has to come before the vertices.
void CTQFileLoader::ReadSelectionRect() {
    Rect rect;
    itsStream->GetRect(rect);
    Point center = itsDoc.GetMainGraph()->GetVisibleCenter();
    // Centred in the view, as far as the whole rectangle stays within the
    // 16-bit plane: a selection that would pass its edge stops there in one
    // piece, instead of its vertices piling up at the edge (and moving
    // again on the next paste).
    auto offset = [](SInt32 centre, SInt32 a, SInt32 b) {
        // With centre 400 and sides 100 and 300, the offset is 400 - 100 - 100 = 200, giving 300
        // to 500. With centre 32700 it would be 32500 but is held to 32767 - 300 = 32467, giving
        // 32567 to 32767. Taking min and max first allows for sides stored in reverse; as both are
        // 16-bit, the lower limit cannot exceed the upper one.
        SInt32 low = std::min(a, b), high = std::max(a, b);
        return std::clamp(centre - (high - low) / 2 - low, -32768 - low, 32767 - high);
    };
    itsOffsetH = offset(center.h, rect.left, rect.right);
    itsOffsetV = offset(center.v, rect.top, rect.bottom);
}

void CTQFileLoader::ReadChartRect() {
    // Decides the width of the ID that follows: 0 means a short and -1 a long. With any other
    // value no ID is read and the rectangle comes next.
    SInt16 selector = itsStream->GetShort();
    UInt32 uniqueID = 0;
    if (selector == 0)
        uniqueID = UInt32(itsStream->GetShort());
    else if (selector == -1)
        uniqueID = UInt32(itsStream->GetLong());
    Rect rect;
    // Read although it is not used, so that the next record starts at the right place.
    itsStream->GetRect(rect);
    // Without windows there is no chart rectangle to set.
    (void)uniqueID;
}

// ---------------------------------------------------------------------------
// Look-ups

void CTQFileLoader::Enter(std::unordered_map<SInt32, CObject*>& map, SInt32 number, CObject* object) {
    // emplace keeps the existing entry when a number is already present, so callers test for
    // duplicates beforehand.
    map.emplace(number, object);
}

std::unordered_map<SInt32, CObject*>& CTQFileLoader::TableOf(UInt32 type) {
    // Each reference type has its own table, so a router and a network may both have number 3.
    return PerReferenceClass(type, itsRouters, itsNetworks, itsLinks, itsVertices, itsEdges);
}

// The counterpart of EnterObject for objects read outside this class: it gives a number that is
// neither 0 nor already used in the table of that type.
SInt32 CTQFileLoader::ReadNewReference(UInt32 type) {
    SInt32 number = ReadReference(itsStream, type);
    if (number == 0 || Find(TableOf(type), number)) Fail();
    return number;
}

// The type must match the object's real class, because the Lookup methods cast without checking.
void CTQFileLoader::EnterObject(UInt32 type, SInt32 number, CObject* object) { Enter(TableOf(type), number, object); }

CObject* CTQFileLoader::Find(const std::unordered_map<SInt32, CObject*>& map, SInt32 number) const {
    if (number == 0) return nullptr;
    auto it = map.find(number);
    return it == map.end() ? nullptr : it->second;
}

// The cast holds because this table is filled only under the router type; the look-ups below
// depend on the same rule.
CRouter* CTQFileLoader::LookupRouter(SInt32 number) const { return static_cast<CRouter*>(Find(itsRouters, number)); }
CNetwork* CTQFileLoader::LookupNetwork(SInt32 number) const {
    return static_cast<CNetwork*>(Find(itsNetworks, number));
}
CLink* CTQFileLoader::LookupLink(SInt32 number) const { return static_cast<CLink*>(Find(itsLinks, number)); }
CVertexPane* CTQFileLoader::LookupVertex(SInt32 number) const {
    return static_cast<CVertexPane*>(Find(itsVertices, number));
}
CEdge* CTQFileLoader::LookupEdge(SInt32 number) const { return static_cast<CEdge*>(Find(itsEdges, number)); }

Boolean CTQFileLoader::LookupIconID(SInt16 fileCode, std::string* iconFile) {
    iconFile->clear();
    // Code 0 means no icon and is a success with an empty name. FALSE is kept for a code that the
    // map cannot name.
    if (fileCode == 0) return TRUE;
    Str255 name;
    if (!itsIconMap || !itsIconMap->LookupName(fileCode, name)) return FALSE;
    *iconFile = PToString(name);
    return TRUE;
}

Boolean CTQFileLoader::LookupIconID(SInt16 fileCode, SInt16 imageFileCode, std::string* iconFile,
                                    std::string* imageFile) {
    // Cleared before the icon is looked up, so a failure there leaves both names empty. If only
    // the image is not found, the icon's name stays filled in.
    imageFile->clear();
    if (!LookupIconID(fileCode, iconFile)) return FALSE;
    if (imageFileCode == 0) return TRUE;
    Str255 name;
    if (!itsImageMap || !itsImageMap->LookupName(imageFileCode, name)) return FALSE;
    *imageFile = PToString(name);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Unique IDs

UInt32 CTQFileLoader::VerifyUniqueID(UInt32 id, const char* kind) {
    // Zero means no ID, so it is neither recorded nor reported as a duplicate.
    if (itsSelectionMode || id == 0) return 0;
    if (id > itsHighestUniqueID) itsHighestUniqueID = id;
    // One set serves routers, links and charts, and the first holder keeps the ID: if a router has
    // 12 and a link then brings 12, the link gets 0.
    if (!itsUniqueIDs.insert(id).second) {
        LoaderDebugLog("UniqueID (%s) %ld removed.", kind, id);
        return 0;
    }
    return id;
}

UInt32 CTQFileLoader::VerifyRouterUniqueID(UInt32 id) { return VerifyUniqueID(id, "router"); }
UInt32 CTQFileLoader::VerifyLinkUniqueID(UInt32 id) { return VerifyUniqueID(id, "link"); }
UInt32 CTQFileLoader::VerifyChartUniqueID(UInt32 id) { return VerifyUniqueID(id, "chart"); }

UInt32 CTQFileLoader::VerifyGraphUniqueID(UInt32 id, CGraphPane* graph) {
    // Unlike the other checks, this one compares with the other open documents rather than within
    // the file, and it looks for a free number instead of dropping the ID.
    if (itsSelectionMode || id == 0) return 0;
    struct Search {
        CGraphPane* graph;
        UInt32 id;
        Boolean taken;
    };
    for (;;) {
        Search search{graph, id, FALSE};
        // Without gDaemon no documents are searched and the ID is accepted at once.
        if (gDaemon)
            RTQDoc::DoForDocuments1(
            [](RTQDoc doc, void* data) {
                Search* s = static_cast<Search*>(data);
                CGraphPane* other = doc.GetMainGraph();
                // The graph being loaded is skipped, or its own document could count as the one
                // holding the ID.
                if (other && other != s->graph && doc.GetUniqueGraphID() == s->id) s->taken = TRUE;
            },
            &search);
        if (!search.taken) return id;
        LoaderDebugLog("GraphID is not unique.");
        // Each new number is checked against all documents again: if 5 and 6 are taken, 5 becomes
        // 7.
        id += 1;
        // Every ID taken cannot happen with fewer than 2^32 open maps; 0
        // stays "none".
        if (id == 0) return 0;
    }
}
