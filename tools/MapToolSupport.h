// What the map-writing tools share: a daemon document that holds only a
// map model and its view (all the map file writer asks of it), the probe
// definitions loaded and bound as the daemon binds them, the writer run
// into memory, and the file written beside its place and renamed over it.
//
// A tool's main hands its work to RunMapTool, which sets up the platform,
// an empty recipient list and probe type database, the community of new
// devices (the shipped default preference), keeps the debug lines
// and shows them (with an assertion's report) only when the map cannot be
// written, and turns every failure into a message and status 1.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "CInternet.h"
#include "CInternetPane.h"
#include "CStreamAccessList.h"
#include "CDirectorOwner.h"
#include "CTQMapDoc.h"
#include "RProbeTypeID.h"
#include "UString.h"

class CProbeTypeDatabase;
class CVertexPane;

namespace maptool {

struct Failure {
    std::string what;
};

// A length-prefixed copy of a C string.
struct Pascal {
    explicit Pascal(const char* text) { UString::CopyCStringToP(text, itsText, 255); }
    const unsigned char* data() const { return itsText; }
    Str255 itsText;
};

// The document the writer is handed: a map model, its view, both access
// lists and the unique-ID counter. Everything else a daemon document
// answers is empty: this map has no file, charts, web folder or look-ups.
class ToolMapDocument : public CDirectorOwner, public CTQMapDoc {
public:
    CDirectorOwner* AsDirectorOwner() override { return this; }
    void IToolMapDocument(const unsigned char* name);
    void Dispose() override;
    void GetName(unsigned char* name) override { UString::CopyPString(itsName, name); }
    CInternet* GetInternet() override { return itsInternet; }
    CGraphPane* GetMainGraph() override;
    CInternetPane* GetView() const { return itsGraph; }
    UInt32 GetUniqueGraphID() override;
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
    Boolean IsUsingColorDefinitions() override;
    void ApplyBackgroundColor(Boolean) override {}
    Boolean HasFile() override { return FALSE; }
    void GetFile(XFile*) override {}
    void SaveMap() override {}
    void SaveMapAs(XFile*, OSType) override {}
    OSErr RenameFile(const unsigned char*) override { return 0; }

protected:
    ~ToolMapDocument() override = default;

private:
    Str255 itsName;
    CInternet* itsInternet = nullptr;
    CInternetPane* itsGraph = nullptr;
    CStreamAccessList* itsWeb = nullptr;
    CStreamAccessList* itsTarn = nullptr;
    UInt32 itsLastID = 0;
};

void SetVertex(CVertexPane* vertex, SInt16 left, SInt16 top, SInt16 shape, const unsigned char* label);
// The graph ID of the map that `text` describes. The ID names a map among
// the open ones, and the reader moves one it finds taken (with a debug
// line): maps of different texts get different IDs, never 0 (none) or 1
// (the sample map's), and the same text the same ID, so a tool writes the
// same file each time.
UInt32 GraphIDFor(const std::string& text);
// The probe type of that name; a Failure when none is loaded.
RProbeTypeID ProbeType(const char* name);
// The map file's bytes, with the given creation date (seconds since 1904).
std::string SaveMap(ToolMapDocument* doc, UInt32 creationDate);
// Written beside the output and renamed over it, so an interrupted build
// never leaves half a map behind.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

// Loads the probe definitions of `probeFolder` (in name order) and runs
// `work` with a new document named `mapName`; the process status.
int RunMapTool(int argc, char** argv, const char* toolName, const std::filesystem::path& probeFolder,
               const unsigned char* mapName, const std::function<void(ToolMapDocument*)>& work);

}  // namespace maptool
