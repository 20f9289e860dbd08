// A fake set of open map documents for the document handle's tests: an
// application object installed as gDaemon for the life of the fake, and
// documents with a name, a graph ID and a file that record what is asked
// of them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "CTQDaemonApp.h"
#include "CDirectorOwner.h"
#include "CTQMapDoc.h"
#include "XFile.h"

namespace tqtest {

class FakeDaemonApp;

class FakeDoc : public CDirectorOwner, public CTQMapDoc {
public:
    CDirectorOwner* AsDirectorOwner() override { return this; }
    // An empty file path: the document has no file. hasGraph false: it has
    // no main graph.
    void IFakeDoc(FakeDaemonApp* app, const std::string& name, UInt32 graphID, const std::string& file,
                  bool hasGraph);

    void GetName(unsigned char* name) override;
    CInternet* GetInternet() override;
    CGraphPane* GetMainGraph() override;
    UInt32 GetUniqueGraphID() override { return itsGraphID; }
    CStreamAccessList* GetWebAccessList() override;
    CStreamAccessList* GetTarnAccessList() override;
    void GetWebFolderName(unsigned char* name) override;
    void SetWebFolderName(const unsigned char* name) override;
    Boolean GetChanged() override { return itsChanged; }
    void SetChanged() override { itsChanged = TRUE; }
    UInt32 GetLastUniqueID() override { return itsLastID; }
    void SetLastUniqueID(UInt32 id) override { itsLastID = id; }
    CVertexPane* FindVertexPtrInstance(const unsigned char* name) override;
    CEdge* FindEdgePtrInstance(const unsigned char* name) override;
    CRouter* FindRouterPtrInstance(const unsigned char* name) override;
    CLink* FindLinkPtrInstance(const unsigned char* name) override;
    CNetwork* FindNetworkPtrInstance(const unsigned char* name) override;
    CRouter* FindRouterInstance(const unsigned char* name) override;
    CLink* FindLinkInstance(const unsigned char* name) override;
    CNetwork* FindNetworkInstance(const unsigned char* name) override;
    CStripChartWindow* FindChartByTitle(const unsigned char* title) override;
    CStripChartWindow* FindChartByID(UInt32 id) override;
    void DoForChartWindows1(CObjectFunc1 function, void* data) override;
    Boolean DoHTMLMethod(CWebStream* stream, const unsigned char* method) override;
    Boolean IsUsingColorDefinitions() override { return itsColorDefinitions; }
    void ApplyBackgroundColor(Boolean use) override { itsColorDefinitions = use; }
    Boolean HasFile() override { return !itsFile.empty(); }
    void GetFile(XFile* file) override;
    void SaveMap() override;
    void SaveMapAs(XFile* file, OSType type) override;
    OSErr RenameFile(const unsigned char* name) override;
    // Leaves the application's list and disposes the document.
    Boolean Close(Boolean quitting) override;

    FakeDaemonApp* itsApp = nullptr;
    std::string itsName, itsFile, itsWebFolder;
    UInt32 itsGraphID = 0;
    bool itsHasGraph = true;
    Boolean itsChanged = FALSE;
    Boolean itsColorDefinitions = FALSE;
    UInt32 itsLastID = 0;
    // Every call, as "operation argument", in order.
    std::vector<std::string> itsCalls;
    // What a file operation (save, save as, rename, close) does instead of
    // its work, when set: it throws, for example.
    std::function<void()> itsFailure;
    // The remote-request flag as each file operation saw it.
    std::vector<bool> itsRemoteFlags;

private:
    void FileOperation(const std::string& call);
};

class FakeDaemonApp : public CTQDaemonApp {
public:
    // The test keeps the list; its documents do not join it themselves.
    void AddMapDocument(CTQMapDoc*) override {}
    void RemoveMapDocument(CTQMapDoc*) override {}
    FakeDaemonApp();
    ~FakeDaemonApp() override;

    FakeDoc* AddDoc(const std::string& name, UInt32 graphID, const std::string& file = "",
                    bool hasGraph = true);

    CTQMapDoc* FindDocumentInstance(const unsigned char* name) override;
    CTQMapDoc* FindDocument1(DocTest test, void* data) override;
    void DoForDocuments1(DocFunc function, void* data) override;
    CTQMapDoc* CreateMapDocument() override;
    CTQMapDoc* OpenMapDocument(XFile* file) override;
    // The document handle never sleeps or wakes the daemon.
    Boolean IsSleeping() const override { return FALSE; }
    void DaemonSleep() override {}
    void DaemonWakeUp() override {}

    std::vector<FakeDoc*> itsDocs;
    // What CreateMapDocument and OpenMapDocument do instead of making a document,
    // when set: return NULL or throw.
    std::function<CTQMapDoc*()> itsMakeFailure;
    std::vector<bool> itsRemoteFlags;

private:
    CTQDaemonApp* itsPrevious;
};

}  // namespace tqtest
