/*
 * Supplies the bodies of a fake application and its fake documents, which answer from plain fields
 * and note what was asked of them. The application's list owns the documents and gives searches
 * their order; a document leaves it by closing, or is disposed together with the application. File
 * operations and requests for a document record the remote flag first and then run the failure a
 * test has set, if there is one.
 */
#include "FakeDaemon.h"

#include <algorithm>
#include <cstring>

#include "RTQDoc.h"
#include "TestSupport.h"

namespace tqtest {

namespace {

// Distinct stand-in results for the look-ups: the objects they name do not
// exist here, only their identity is compared.
char gTargets[16];

// Gives the address of byte n as a pointer of the wanted type. It may be compared but never
// dereferenced, and n must stay below 16, the size of gTargets.
template <class T>
T* Target(int n) {
    return reinterpret_cast<T*>(&gTargets[n]);
}

// The first byte is the length and the characters follow it; a null pointer becomes the text NULL.
std::string Text(const unsigned char* p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : "NULL"; }

// The length has to fit in one byte, so 300 characters are cut to 255. The buffer at out needs
// room for the length byte and the text; no terminator is written.
void CopyOut(const std::string& text, unsigned char* out) {
    out[0] = UInt8(std::min<size_t>(text.size(), 255));
    memcpy(out + 1, text.data(), out[0]);
}

}  // namespace

void FakeDoc::IFakeDoc(FakeDaemonApp* app, const std::string& name, UInt32 graphID, const std::string& file,
                       bool hasGraph) {
    IDirectorOwner(nullptr);
    itsApp = app;
    itsName = name;
    itsGraphID = graphID;
    itsFile = file;
    itsHasGraph = hasGraph;
}

void FakeDoc::GetName(unsigned char* name) { CopyOut(itsName, name); }
CInternet* FakeDoc::GetInternet() { return Target<CInternet>(0); }
CGraphPane* FakeDoc::GetMainGraph() { return itsHasGraph ? Target<CGraphPane>(1) : nullptr; }
CStreamAccessList* FakeDoc::GetWebAccessList() { return Target<CStreamAccessList>(2); }
CStreamAccessList* FakeDoc::GetTarnAccessList() { return Target<CStreamAccessList>(3); }
void FakeDoc::GetWebFolderName(unsigned char* name) { CopyOut(itsWebFolder, name); }
void FakeDoc::SetWebFolderName(const unsigned char* name) { itsWebFolder = Text(name); }

// Each look-up records its call and answers with a target of its own.
template <class T>
T* Lookup(std::vector<std::string>* calls, const char* operation, const std::string& argument, int target) {
    calls->push_back(std::string(operation) + " " + argument);
    return Target<T>(target);
}

// The getters above use targets 0 to 3 and the look-ups 4 to 13, so no two of them share an
// address.
CVertexPane* FakeDoc::FindVertexPtrInstance(const unsigned char* n) { return Lookup<CVertexPane>(&itsCalls, "FindVertexPtrInstance", Text(n), 4); }
CEdge* FakeDoc::FindEdgePtrInstance(const unsigned char* n) { return Lookup<CEdge>(&itsCalls, "FindEdgePtrInstance", Text(n), 5); }
CRouter* FakeDoc::FindRouterPtrInstance(const unsigned char* n) { return Lookup<CRouter>(&itsCalls, "FindRouterPtrInstance", Text(n), 6); }
CLink* FakeDoc::FindLinkPtrInstance(const unsigned char* n) { return Lookup<CLink>(&itsCalls, "FindLinkPtrInstance", Text(n), 7); }
CNetwork* FakeDoc::FindNetworkPtrInstance(const unsigned char* n) { return Lookup<CNetwork>(&itsCalls, "FindNetworkPtrInstance", Text(n), 8); }
CRouter* FakeDoc::FindRouterInstance(const unsigned char* n) { return Lookup<CRouter>(&itsCalls, "FindRouterInstance", Text(n), 9); }
CLink* FakeDoc::FindLinkInstance(const unsigned char* n) { return Lookup<CLink>(&itsCalls, "FindLinkInstance", Text(n), 10); }
CNetwork* FakeDoc::FindNetworkInstance(const unsigned char* n) { return Lookup<CNetwork>(&itsCalls, "FindNetworkInstance", Text(n), 11); }
CStripChartWindow* FakeDoc::FindChartByTitle(const unsigned char* t) { return Lookup<CStripChartWindow>(&itsCalls, "FindChartByTitle", Text(t), 12); }
CStripChartWindow* FakeDoc::FindChartByID(UInt32 id) { return Lookup<CStripChartWindow>(&itsCalls, "FindChartByID", std::to_string(id), 13); }
void FakeDoc::DoForChartWindows1(CObjectFunc1 function, void* data) {
    itsCalls.push_back("DoForChartWindows1");
    // The function runs once with a null object, so it must not use that argument.
    function(nullptr, data);
}
Boolean FakeDoc::DoHTMLMethod(CWebStream*, const unsigned char* method) {
    itsCalls.push_back("DoHTMLMethod " + Text(method));
    return TRUE;
}

void FakeDoc::GetFile(XFile* file) { file->SpecifyFile(itsFile.c_str()); }

// The call and the flag are noted before itsFailure runs, so an operation that throws still leaves
// its record. The exception passes through to the caller and skips whatever follows there.
void FakeDoc::FileOperation(const std::string& call) {
    itsCalls.push_back(call);
    itsRemoteFlags.push_back(RTQDoc::gInRemoteEventHandler);
    if (itsFailure) itsFailure();
}

void FakeDoc::SaveMap() { FileOperation("SaveMap"); }

void FakeDoc::SaveMapAs(XFile* file, OSType type) {
    XString path(256);
    file->GetFullPath(&path);
    // Splits the type into its four characters, highest byte first, with a zero at the end to make
    // it a C string.
    char code[5] = {char(type >> 24), char(type >> 16), char(type >> 8), char(type), 0};
    FileOperation("SaveMapAs " + std::string(path.GetCStr()) + " " + code);
}

OSErr FakeDoc::RenameFile(const unsigned char* name) {
    FileOperation("RenameFile " + Text(name));
    return -48;  // the name is taken
}

Boolean FakeDoc::Close(Boolean quitting) {
    // This comes first so that a failure leaves the document listed and alive.
    FileOperation(quitting ? "Close quitting" : "Close");
    auto& docs = itsApp->itsDocs;
    // The entry must go before Dispose, or the application's destructor would dispose the same
    // document again.
    docs.erase(std::remove(docs.begin(), docs.end(), this), docs.end());
    Dispose();
    return TRUE;
}

FakeDaemonApp::FakeDaemonApp() : itsPrevious(gDaemon) { gDaemon = this; }

FakeDaemonApp::~FakeDaemonApp() {
    // Disposes directly instead of calling Close, which would erase from the list during this
    // loop.
    for (FakeDoc* doc : itsDocs) doc->Dispose();
    gDaemon = itsPrevious;
}

FakeDoc* FakeDaemonApp::AddDoc(const std::string& name, UInt32 graphID, const std::string& file, bool hasGraph) {
    FakeDoc* doc = New<FakeDoc>(&FakeDoc::IFakeDoc, this, name, graphID, file, hasGraph);
    itsDocs.push_back(doc);
    return doc;
}

CTQMapDoc* FakeDaemonApp::FindDocumentInstance(const unsigned char* name) {
    for (FakeDoc* doc : itsDocs)
        if (doc->itsName == Text(name)) return doc;
    return nullptr;
}

CTQMapDoc* FakeDaemonApp::FindDocument1(DocTest test, void* data) {
    for (FakeDoc* doc : itsDocs)
        if (test(doc, data)) return doc;
    return nullptr;
}

void FakeDaemonApp::DoForDocuments1(DocFunc function, void* data) {
    // The function must not add or close documents, since changing the vector would invalidate the
    // loop's iterators.
    for (FakeDoc* doc : itsDocs) function(doc, data);
}

CTQMapDoc* FakeDaemonApp::CreateMapDocument() {
    itsRemoteFlags.push_back(RTQDoc::gInRemoteEventHandler);
    if (itsMakeFailure) return itsMakeFailure();
    return AddDoc("untitled", 0x77);
}

CTQMapDoc* FakeDaemonApp::OpenMapDocument(XFile* file) {
    itsRemoteFlags.push_back(RTQDoc::gInRemoteEventHandler);
    if (itsMakeFailure) return itsMakeFailure();
    XString path(256);
    file->GetFullPath(&path);
    // The file is not read, and a path that is already open simply gets a second document at the
    // end of the list.
    return AddDoc("opened", 0x78, path.GetCStr());
}

}  // namespace tqtest
