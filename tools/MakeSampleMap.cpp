// Writes the sample map that a new settings folder starts with, through the
// program's own map model and map file writer, so the shipped file is
// always one this version reads back as it wrote it.
//
//   MakeSampleMap <probe definition folder> <output file>
//
// The map, polled every 30 seconds:
// - "This Computer" (127.0.0.1) and "Local Host 1" to "Local Host 3"
//   (127.0.1.1 to 127.0.1.3), polled with echo requests (com.quillbay.ping);
// - "Automatic Host" (127.0.1.4), which finds out how to poll itself
//   (com.quillbay.automatic);
// - "Demo Device 1" to "Demo Device 6" (192.0.2.1 to 192.0.2.6, addresses
//   reserved for documentation: demo devices send nothing), simulated with
//   three links each (com.quillbay.demo, "Link Count" 3);
// - the network "Loopback" (127.0.0.0/8) with a link from each loopback
//   device, drawn as edges.
// Its web and remote-access lists keep a new list's one rule, which denies
// every address: a new installation serves the map to nobody until told to.
//
// The output is the same bytes at every run: a fixed creation date, the
// objects numbered in the order they are made. The probe definitions are
// the ones the daemon ships; the program carries the daemon's version
// resource, so the file names the daemon's version as its writer.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "CHandleStream.h"
#include "CInternet.h"
#include "CInternetPane.h"
#include "CLink.h"
#include "CNetwork.h"
#include "CNetworkID.h"
#include "CNetworkList.h"
#include "CProbeTypeDatabase.h"
#include "CRouter.h"
#include "CStreamAccessList.h"
#include "CTCPStringMap.h"
#include "CTQDaemonDoc.h"
#include "CTQFileSaver.h"
#include "CUserList.h"
#include "CVertexPane.h"
#include "RTQDoc.h"
#include "SKNodeAddr.h"
#include "UPrintf.h"
#include "UProbeTypeRegistrar.h"
#include "UString.h"
#include "XFile.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace fs = std::filesystem;

namespace {

// 1 January 2026, 00:00, in seconds since 1904.
constexpr UInt32 kCreationDate = 3850070400u;
constexpr SInt32 kPollSeconds = 30;
constexpr UInt32 kLoopbackNet = 0x7F000000, kLoopbackMask = 0xFF000000;
constexpr SInt16 kDeviceShape = -1, kNetworkShape = -3;

struct DeviceRow {
    const char* name;
    const char* address;
    const char* probe;
    SInt16 left, top;
    bool onLoopback;  // linked to the loopback network
};

const DeviceRow kDevices[] = {
    {"This Computer", "127.0.0.1", "com.quillbay.ping", 280, 40, true},
    {"Local Host 1", "127.0.1.1", "com.quillbay.ping", 80, 120, true},
    {"Local Host 2", "127.0.1.2", "com.quillbay.ping", 80, 260, true},
    {"Local Host 3", "127.0.1.3", "com.quillbay.ping", 480, 120, true},
    {"Automatic Host", "127.0.1.4", "com.quillbay.automatic", 480, 260, true},
    {"Demo Device 1", "192.0.2.1", "com.quillbay.demo", 40, 400, false},
    {"Demo Device 2", "192.0.2.2", "com.quillbay.demo", 140, 400, false},
    {"Demo Device 3", "192.0.2.3", "com.quillbay.demo", 240, 400, false},
    {"Demo Device 4", "192.0.2.4", "com.quillbay.demo", 340, 400, false},
    {"Demo Device 5", "192.0.2.5", "com.quillbay.demo", 440, 400, false},
    {"Demo Device 6", "192.0.2.6", "com.quillbay.demo", 540, 400, false},
};
constexpr const char* kDemoLinkCount = "3";

struct Failure {
    std::string what;
};

// A length-prefixed copy of a C string of this file's tables.
struct Pascal {
    explicit Pascal(const char* text) { UString::CopyCStringToP(text, itsText, 255); }
    const unsigned char* data() const { return itsText; }
    Str255 itsText;
};

// The document the writer is handed: a map model, its view, both access
// lists and the unique-ID counter. Everything else a daemon document
// answers is empty: this map has no file, charts, web folder or look-ups.
class SampleMapDocument : public CTQDaemonDoc {
public:
    void ISampleMapDocument() {
        IDirectorOwner(nullptr);
        itsInternet = New<CInternet>(&CInternet::IInternet, RTQDoc(this));
        itsGraph = New<CInternetPane>(&CInternetPane::IInternetPane, itsInternet);
        itsWeb = New<CStreamAccessList>(&CStreamAccessList::IStreamAccessList);
        itsTarn = New<CStreamAccessList>(&CStreamAccessList::IStreamAccessList);
    }
    void Dispose() override {
        CObject::ForgetCObject(&itsGraph);
        CObject::ForgetCObject(&itsInternet);
        CObject::ForgetCObject(&itsWeb);
        CObject::ForgetCObject(&itsTarn);
        CDirectorOwner::Dispose();
    }
    void GetName(unsigned char* name) override { UString::CopyPString("Sample Map"_p, name); }
    CInternet* GetInternet() override { return itsInternet; }
    CGraphPane* GetMainGraph() override { return itsGraph; }
    CInternetPane* GetView() const { return itsGraph; }
    UInt32 GetUniqueGraphID() override { return itsGraph->GetUniqueGraphID(); }
    CStreamAccessList* GetWebAccessList() override { return itsWeb; }
    CStreamAccessList* GetTarnAccessList() override { return itsTarn; }
    void GetWebFolderName(unsigned char* name) override { name[0] = 0; }
    void SetWebFolderName(const unsigned char*) override {}
    Boolean GetChanged() override { return FALSE; }
    void SetChanged() override {}
    UInt32 GetLastUniqueID() override { return itsLastID; }
    void SetLastUniqueID(UInt32 id) override { itsLastID = id; }
    CVertexPane* FindVertexPtrInstance(const unsigned char*) override { return nullptr; }
    CEdge* FindEdgePtrInstance(const unsigned char*) override { return nullptr; }
    CRouter* FindRouterPtrInstance(const unsigned char*) override { return nullptr; }
    CLink* FindLinkPtrInstance(const unsigned char*) override { return nullptr; }
    CNetwork* FindNetworkPtrInstance(const unsigned char*) override { return nullptr; }
    CRouter* FindRouterInstance(const unsigned char*) override { return nullptr; }
    CLink* FindLinkInstance(const unsigned char*) override { return nullptr; }
    CNetwork* FindNetworkInstance(const unsigned char*) override { return nullptr; }
    CStripChartWindow* FindChartByTitle(const unsigned char*) override { return nullptr; }
    CStripChartWindow* FindChartByID(UInt32) override { return nullptr; }
    void DoForChartWindows1(CObjectFunc1, void*) override {}
    Boolean DoHTMLMethod(CWebStream*, const unsigned char*) override { return FALSE; }
    Boolean IsUsingColorDefinitions() override { return itsGraph->IsUsingColorDefinitions(); }
    void ApplyBackgroundColor(Boolean) override {}
    Boolean HasFile() override { return FALSE; }
    void GetFile(XFile*) override {}
    void DoSave() override {}
    void DoSaveAs(XFile*, OSType) override {}
    OSErr RenameFile(const unsigned char*) override { return 0; }

protected:
    ~SampleMapDocument() override = default;

private:
    CInternet* itsInternet = nullptr;
    CInternetPane* itsGraph = nullptr;
    CStreamAccessList* itsWeb = nullptr;
    CStreamAccessList* itsTarn = nullptr;
    UInt32 itsLastID = 0;
};

// The sample map names no recipients: nobody is notified until someone is
// added.
class NoRecipients : public CUserList {
public:
    UInt32 FindUserID(const unsigned char*) override { return 0; }
    Boolean GetUserName(UInt32, unsigned char* out) override {
        out[0] = 0;
        return FALSE;
    }

protected:
    ~NoRecipients() override = default;
};

// Debug lines (probe types loaded, kinds bound) are kept and shown only
// when the map cannot be written.
bool sWritten = false;
class KeptDebug : public XDebugBase {
public:
    void VPrintf(const char* format, const UPrintf::ArgList& args) override {
        UPrintf::VFormat(
            [](void* text, const char* bytes, SInt32 n) { static_cast<std::string*>(text)->append(bytes, size_t(n)); },
            &itsText, format, args);
    }
    void PrintPtr(const void*, SInt32) override {}
    std::string itsText;
};

void SetVertex(CVertexPane* vertex, SInt16 left, SInt16 top, SInt16 shape, const unsigned char* label) {
    VertexInfo info;
    info.left = left;
    info.top = top;
    info.shape = shape;
    UString::CopyPString(label, info.labelFormat);
    vertex->SetVertexInfo(&info);
}

// Loads the definitions of the folder into the (empty) database, in name
// order, and binds the device kinds as the daemon does.
void LoadProbeTypes(CProbeTypeDatabase* database, const fs::path& folder) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        if (e.is_regular_file() && e.path().filename().string()[0] != '.') files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& path : files) {
        XFile file(path.c_str());
        if (!database->LoadProbe(&file)) throw Failure{"a probe definition that does not load: " + path.string()};
    }
    database->SortAndRemoveOldVersions();
    UProbeTypeRegistrar::RegisterRouters(database);
}

RProbeTypeID ProbeType(const char* name) {
    RProbeTypeID type(Pascal(name).data());
    if (!type.Valid()) throw Failure{std::string("no probe definition for ") + name};
    return type;
}

// The demo device's own parameter list: "Link Count" 3; the rest comes
// from the probe definition.
void SetDemoLinkCount(CRouter* device) {
    Handle params = CTCPStringMap::NewEmptyHandle();
    XThrowIfNULL(params);
    try {
        CTCPStringMap::AddToHandle(params, "Link Count"_p, Pascal(kDemoLinkCount).data());
        device->SetTCPProbeInfo(0, device->GetProbeTypeID(), params);
    } catch (...) {
        XDisposeHandle(params);
        throw;
    }
    XDisposeHandle(params);
}

void BuildMap(SampleMapDocument* doc) {
    CInternet* map = doc->GetInternet();
    CInternetPane* view = doc->GetView();

    CNetworkList* nets = map->GetNetworkList();
    CNetwork* loopback = New<CNetwork>([nets](CNetwork* n) { n->INetwork(nets); });
    loopback->SetUserDefinedName("Loopback"_p);
    CNetworkID* id = New<CNetworkID>(&CNetworkID::INetworkIDOld, CNetworkID::kNetIDIP, kLoopbackNet, 0u, kLoopbackMask);
    loopback->AddID(id);
    id->Dispose();

    UInt32 uniqueID = 0;
    std::vector<CRouter*> onLoopback;
    for (const DeviceRow& row : kDevices) {
        SKNodeAddr addr;
        SInt16 error = 0;
        if (!addr->SpecifyAddress(Pascal(row.address).data(), &error))
            throw Failure{std::string("not an address: ") + row.address};
        CRouter* device = map->AddRouter(ProbeType(row.probe), addr, Pascal(row.name).data(), 0);
        if (!device) throw Failure{std::string("no device made for ") + row.name};
        device->SetUniqueID(++uniqueID);
        device->SetUserDefinedName(Pascal(row.name).data());
        if (device->GetProbeTypeID() == ProbeType("com.quillbay.demo")) SetDemoLinkCount(device);
        SetVertex(view->AddRouter(device), row.left, row.top, kDeviceShape, "^A"_p);
        if (row.onLoopback) onLoopback.push_back(device);
    }
    doc->SetLastUniqueID(uniqueID);
    SetVertex(view->AddNetwork(loopback), 280, 190, kNetworkShape, "^N"_p);
    for (CRouter* device : onLoopback) {
        CLink* link = New<CLink>([device, loopback](CLink* l) { l->ILink(device, loopback, 1); });
        link->AddLinkAddress(device->GetAddress(), kLoopbackMask);
        // Numbered now, after the devices, so the file carries every ID.
        link->GetUniqueID();
        view->AddLink(link);
    }
    view->SetUniqueGraphID(1);
    // Drawn in the shared colour definitions, not a table of its own.
    view->SetUsingColorDefinitions(TRUE);
    map->SetPollingInterval(kPollSeconds);
}

std::string SaveMap(SampleMapDocument* doc) {
    CHandleStream* out = New<CHandleStream>(&CHandleStream::IHandleStream, nullptr, 4096);
    CTQFileSaver* saver = nullptr;
    std::string bytes;
    try {
        saver = New<CTQFileSaver>(&CTQFileSaver::ITQFileSaver, out);
        saver->Save(RTQDoc(doc), XDateTime(kCreationDate));
        Handle h = out->GetStreamHandle();
        bytes.assign(*h, size_t(XGetHandleSize(h)));
    } catch (...) {
        CObject::ForgetCObject(&saver);
        out->Dispose();
        throw;
    }
    saver->Dispose();
    out->Dispose();
    return bytes;
}

// Written beside the output and renamed over it, so an interrupted build
// never leaves half a map for the resource packer.
void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::path scratch = path;
    scratch += ".new";
    {
        std::ofstream out(scratch, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out) throw Failure{"cannot write " + scratch.string()};
    }
    fs::rename(scratch, path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fputs("usage: MakeSampleMap <probe definition folder> <output file>\n", stderr);
        return 2;
    }
    // Also when the platform layer ends the process itself.
    static KeptDebug debug;
    gDebug = &debug;
    atexit([] {
        if (!sWritten) fputs(debug.itsText.c_str(), stderr);
    });
    XPlatformInit(argc, argv);
    // A failed assertion: what led to it, the report, and no waiting.
    XSetBugReportHandler([](const unsigned char* report) {
        fprintf(stderr, "%s%.*s\n", debug.itsText.c_str(), int(report[0]), reinterpret_cast<const char*>(report + 1));
        _exit(1);
    });
    CUserList* recipients = New<NoRecipients>(&NoRecipients::IUserList);
    gUserList = recipients;
    CProbeTypeDatabase* probes = New<CProbeTypeDatabase>(&CProbeTypeDatabase::IProbeTypeDatabaseEmpty);
    gProbeTypeDatabase = probes;
    SampleMapDocument* doc = nullptr;
    int status = 1;
    try {
        LoadProbeTypes(probes, fs::absolute(argv[1]));
        doc = New<SampleMapDocument>(&SampleMapDocument::ISampleMapDocument);
        BuildMap(doc);
        WriteFile(fs::absolute(argv[2]), SaveMap(doc));
        status = 0;
    } catch (const Failure& e) {
        fprintf(stderr, "MakeSampleMap: %s\n", e.what.c_str());
    } catch (const XPlatform_Exception& e) {
        fprintf(stderr, "MakeSampleMap: error %ld at %s:%ld\n", long(e.code), e.file ? e.file : "?", long(e.line));
    } catch (const std::exception& e) {
        fprintf(stderr, "MakeSampleMap: %s\n", e.what());
    }
    sWritten = status == 0;
    CObject::ForgetCObject(&doc);
    gProbeTypeDatabase = nullptr;
    CObject::ForgetCObject(&probes);
    gUserList = nullptr;
    CObject::ForgetCObject(&recipients);
    return status;
}
