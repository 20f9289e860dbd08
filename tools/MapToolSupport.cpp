/*
 * Builds a map document in memory and turns it into file bytes without a running daemon.
 * RunMapTool fills the global user list and probe type database first, then creates the document
 * and passes it to the caller's work, and takes everything down in reverse order. Within that
 * work, SaveMap serializes the document and WriteFile puts the bytes in place. Errors travel as
 * exceptions up to RunMapTool, while sWritten tells the exit handler whether the collected debug
 * text is still wanted.
 */
#include "MapToolSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>
#include <vector>

#include "CHandleStream.h"
#include "CProbeTypeDatabase.h"
#include "CResFile.h"
#include "CRouterDefaults.h"
#include "CTQFileSaver.h"
#include "CTQPrefs.h"
#include "CUserList.h"
#include "CVertexPane.h"
#include "RTQDoc.h"
#include "UPrintf.h"
#include "UProbeTypeRegistrar.h"
#include "XFile.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace fs = std::filesystem;

namespace maptool {

namespace {

// The maps name no recipients: nobody is notified until someone is added.
class NoRecipients : public CUserList {
public:
    UInt32 FindUserID(const unsigned char*) override { return 0; }
    // The name is emptied as well as FALSE returned, so a caller that reads it anyway finds a
    // zero-length string.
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
    // VFormat hands over its output in pieces; the callback captures nothing and reaches itsText
    // through the pointer passed beside it.
    void VPrintf(const char* format, const UPrintf::ArgList& args) override {
        UPrintf::VFormat(
            [](void* text, const char* bytes, SInt32 n) { static_cast<std::string*>(text)->append(bytes, size_t(n)); },
            &itsText, format, args);
    }
    void PrintPtr(const void*, SInt32) override {}
    std::string itsText;
};

// Loads the definitions of the folder into the (empty) database, in name
// order, and binds the device kinds as the daemon does.
void LoadProbeTypes(CProbeTypeDatabase* database, const fs::path& folder) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        if (e.is_regular_file() && e.path().filename().string()[0] != '.') files.push_back(e.path());
    // A directory iterator promises no order, so sorting makes the load order the same on every
    // machine.
    std::sort(files.begin(), files.end());
    for (const fs::path& path : files) {
        XFile file(path.c_str());
        if (!database->LoadProbe(&file)) throw Failure{"a probe definition that does not load: " + path.string()};
    }
    // Runs once every file is loaded and before the binding, so that device kinds are bound to the
    // definitions that remain.
    database->SortAndRemoveOldVersions();
    UProbeTypeRegistrar::RegisterRouters(database);
}

// A tool has no settings folder: its devices take the community that a new
// settings folder gives new devices, the program's shipped preference.
// Without it every device would ask with an empty community, which no
// stock agent answers.
void LoadDefaultCommunity() {
    CResFile* resources = New<CResFile>(&CResFile::IResFile, nullptr);
    Str255 community = {0};
    try {
        resources->Open(CFile::kReadPermission);
        SInt32 count = resources->GetResourcePtr(CTQPrefs::kPrefType, CRouterDefaults::kPrefDefaultCommunity,
                                                 community, sizeof community);
        // The first byte is the string's length, so the resource must hold that many bytes after
        // it: with a count of 7, a length of 6 passes and 7 is refused.
        if (count == 0 || community[0] > count - 1) throw Failure{"no default community among the resources"};
    } catch (...) {
        resources->Dispose();
        throw;
    }
    resources->Dispose();
    CRouterDefaults::SetDefaultCommunity(community);
}

}  // namespace

void ToolMapDocument::IToolMapDocument(const unsigned char* name) {
    IDirectorOwner(nullptr);
    UString::CopyPString(name, itsName);
    // The model comes first because the view is constructed on it.
    itsInternet = New<CInternet>(&CInternet::IInternet, RTQDoc(this));
    itsGraph = New<CInternetPane>(&CInternetPane::IInternetPane, itsInternet);
    // The tools lay out every vertex themselves (RestoreRouter and kin).
    itsGraph->SetIgnoreChanges(TRUE);
    itsWeb = New<CStreamAccessList>(&CStreamAccessList::IStreamAccessList);
    itsTarn = New<CStreamAccessList>(&CStreamAccessList::IStreamAccessList);
}

void ToolMapDocument::Dispose() {
    // The view goes before the model it was built on, and the base class is disposed last.
    CObject::ForgetCObject(&itsGraph);
    CObject::ForgetCObject(&itsInternet);
    CObject::ForgetCObject(&itsWeb);
    CObject::ForgetCObject(&itsTarn);
    CDirectorOwner::Dispose();
}

CGraphPane* ToolMapDocument::GetMainGraph() { return itsGraph; }
// This and its neighbours forward to the view, so they may be called only between IToolMapDocument
// and Dispose.
UInt32 ToolMapDocument::GetUniqueGraphID() { return itsGraph->GetUniqueGraphID(); }
Boolean ToolMapDocument::IsUsingColorDefinitions() { return itsGraph->IsUsingColorDefinitions(); }

void SetVertex(CVertexPane* vertex, SInt16 left, SInt16 top, SInt16 shape, const unsigned char* label) {
    VertexInfo info;
    info.left = left;
    info.top = top;
    info.shape = shape;
    UString::CopyPString(label, info.labelFormat);
    vertex->SetVertexInfo(&info);
}

// FNV-1a of the text, moved past 0 and 1.
UInt32 GraphIDFor(const std::string& text) {
    UInt32 hash = 2166136261u;
    // The unsigned char keeps bytes from 0x80 up from being sign-extended, which would make the
    // hash depend on the platform's char. The product wraps modulo 2^32.
    for (unsigned char c : text) hash = (hash ^ c) * 16777619u;
    // A hash of 0 becomes 2 and 1 becomes 3; larger values stay as they are.
    return hash > 1 ? hash : hash + 2;
}

RProbeTypeID ProbeType(const char* name) {
    RProbeTypeID type(Pascal(name).data());
    if (!type.Valid()) throw Failure{std::string("no probe definition for ") + name};
    return type;
}

std::string SaveMap(ToolMapDocument* doc, UInt32 creationDate) {
    CHandleStream* out = New<CHandleStream>(&CHandleStream::IHandleStream, nullptr, 4096);
    CTQFileSaver* saver = nullptr;
    std::string bytes;
    try {
        saver = New<CTQFileSaver>(&CTQFileSaver::ITQFileSaver, out);
        saver->Save(RTQDoc(doc), XDateTime(creationDate));
        Handle h = out->GetStreamHandle();
        // Copied by explicit size, since map data may contain zero bytes, and before the stream is
        // disposed below.
        bytes.assign(*h, size_t(XGetHandleSize(h)));
    } catch (...) {
        // The saver is still null here if its own creation threw.
        CObject::ForgetCObject(&saver);
        out->Dispose();
        throw;
    }
    // The saver goes before the stream it was given.
    saver->Dispose();
    out->Dispose();
    return bytes;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::path scratch = path;
    // Appends to the whole name, so a.map is first written as a.map.new in the same folder, where
    // a rename need not cross file systems.
    scratch += ".new";
    {
        std::ofstream out(scratch, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out) throw Failure{"cannot write " + scratch.string()};
    }
    // The block above has closed the stream by now, so its buffered bytes are flushed before the
    // file takes its final name.
    fs::rename(scratch, path);
}

int RunMapTool(int argc, char** argv, const char* toolName, const fs::path& probeFolder,
               const unsigned char* mapName, const std::function<void(ToolMapDocument*)>& work) {
    // Also when the platform layer ends the process itself.
    static KeptDebug debug;
    gDebug = &debug;
    // Registered after the static debug is constructed, so at exit this handler runs before that
    // object's destructor and can still read its text.
    atexit([] {
        if (!sWritten) fputs(debug.itsText.c_str(), stderr);
    });
    XPlatformInit(argc, argv);
    // A failed assertion: what led to it, the report, and no waiting.
    XSetBugReportHandler([](const unsigned char* report) {
        // The report is length-prefixed, not zero-terminated, hence the explicit precision.
        fprintf(stderr, "%s%.*s\n", debug.itsText.c_str(), int(report[0]), reinterpret_cast<const char*>(report + 1));
        // _exit skips the atexit handlers, so the debug text just printed does not appear a second
        // time.
        _exit(1);
    });
    UProbeTypeRegistrar::Install();
    CUserList* recipients = New<NoRecipients>(&NoRecipients::IUserList);
    gUserList = recipients;
    CProbeTypeDatabase* probes = New<CProbeTypeDatabase>(&CProbeTypeDatabase::IProbeTypeDatabaseEmpty);
    gProbeTypeDatabase = probes;
    ToolMapDocument* doc = nullptr;
    int status = 1;
    try {
        LoadProbeTypes(probes, fs::absolute(probeFolder));
        // Must precede the work, because devices created there take the default community.
        LoadDefaultCommunity();
        doc = New<ToolMapDocument>(&ToolMapDocument::IToolMapDocument, mapName);
        work(doc);
        // Reached only when the work returns normally; after any handler below, status keeps its
        // initial 1.
        status = 0;
    } catch (const Failure& e) {
        // Failure does not derive from std::exception, so it needs a handler of its own.
        fprintf(stderr, "%s: %s\n", toolName, e.what.c_str());
    } catch (const XPlatform_Exception& e) {
        fprintf(stderr, "%s: error %ld at %s:%ld\n", toolName, long(e.code), e.file ? e.file : "?", long(e.line));
    } catch (const std::exception& e) {
        fprintf(stderr, "%s: %s\n", toolName, e.what());
    }
    sWritten = status == 0;
    // The document goes while the globals it may consult are still set; each global is then
    // cleared before its object is disposed, so none is left pointing at a dead one.
    CObject::ForgetCObject(&doc);
    gProbeTypeDatabase = nullptr;
    CObject::ForgetCObject(&probes);
    gUserList = nullptr;
    CObject::ForgetCObject(&recipients);
    return status;
}

}  // namespace maptool
