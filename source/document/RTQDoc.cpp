// The document handle over the application's map documents.
#include "RTQDoc.h"

#include "CDirectorOwner.h"
#include "CTQDaemonApp.h"
#include "CTQMapDoc.h"
#include "XFile.h"
#include "XPlatform.h"

namespace {

// Sets the remote-request flag for one file operation and gives it back its
// old value however the operation ends (a thread's forced unwind passes
// through the operation's handler).
class SKRemoteEventHandler {
public:
    // The member initializer saves the old value before the body sets the flag. When operations
    // nest, the inner one therefore puts back TRUE, and the flag clears only when the outermost
    // one ends.
    SKRemoteEventHandler() : itsOldValue(RTQDoc::gInRemoteEventHandler) { RTQDoc::gInRemoteEventHandler = TRUE; }
    ~SKRemoteEventHandler() { RTQDoc::gInRemoteEventHandler = itsOldValue; }
    SKRemoteEventHandler(const SKRemoteEventHandler&) = delete;
    SKRemoteEventHandler& operator=(const SKRemoteEventHandler&) = delete;

private:
    Boolean itsOldValue;
};

// Inside a handler: logs what is being handled and returns its code as a
// 16-bit error. A code too wide for 16 bits is clamped, never cut: cutting
// could turn a failure into 0, which reads as success.
OSErr CaughtError(const char* file, SInt32 line) {
    XExceptionCaught(file, line);
    SInt32 code = XCaughtException();
    // For example, 65536 becomes 32767, where a plain cast would give 0, and -40000 becomes
    // -32768.
    if (code < -32768) return -32768;
    if (code > 32767) return 32767;
    return OSErr(code);
}

// The exception lines name the handle's source and lines as they always
// have, wherever the code lives today.
constexpr const char* kHandleFile = "source/daemon/RTQDoc";
// CloseFile and RenameFile have no entry here; they log the real source file and line.
constexpr SInt32 kNewFileLine = 1548, kOpenFileLine = 1577, kSaveFileLine = 1609, kSaveFileAsLine = 1635;

// The file operations call this before their try block, so a missing application is not turned
// into an error code by their handlers.
CTQDaemonApp* Application() {
    XAssert(gDaemon);
    return gDaemon;
}

// A map without a graph has no graph id to match.
Boolean HasGraphID(CTQMapDoc* doc, void* data) {
    // The order of the two tests matters: a document may be asked for its graph ID only while it
    // has a main graph. Documents without one are passed over and the search goes on.
    return doc->GetMainGraph() != nullptr && doc->GetUniqueGraphID() == *static_cast<const UInt32*>(data);
}

Boolean HasSameFile(CTQMapDoc* doc, void* data) {
    // A document without a file is no match, and GetFile is not called on it.
    if (!doc->HasFile()) return FALSE;
    XFile docFile;
    doc->GetFile(&docFile);
    return docFile.EqualFile(static_cast<const XFile*>(data));
}

// Carries a caller's callback and its data through the single void* that the application passes
// along. A search sets only test and a walk sets only function; the other stays null. The record
// is a local of the method that starts the walk, so it is valid only until that method returns.
struct HandleCall {
    RTQDoc::DocTest test;
    RTQDoc::DocFunc function;
    void* data;
};

// Adapts the application's raw-pointer callback to the handle-based one: it unpacks the
// HandleCall, wraps the document in a temporary RTQDoc and hands over the caller's own data.
// CallFunction does the same for walks.
Boolean PassesTest(CTQMapDoc* doc, void* data) {
    auto* call = static_cast<HandleCall*>(data);
    return call->test(RTQDoc(doc), call->data);
}

void CallFunction(CTQMapDoc* doc, void* data) {
    auto* call = static_cast<HandleCall*>(data);
    call->function(RTQDoc(doc), call->data);
}

}  // namespace

// ---------------------------------------------------------------------------
// Finding documents

RTQDoc::RTQDoc(const unsigned char* name) {
    // Only a null name is asserted. A name that matches nothing leaves itsDoc null, which Exists()
    // reports.
    XAssert(name);
    itsDoc = Application()->FindDocumentInstance(name);
}

RTQDoc::RTQDoc(UInt32 graphID) {
    // Passes the address of the parameter itself, which HasGraphID reads back as a UInt32; it is
    // valid only during this call.
    itsDoc = Application()->FindDocument1(HasGraphID, &graphID);
}

RTQDoc::RTQDoc(const XFile* file) {
    XAssert(file);
    // The const_cast only fits the file through the void* argument; HasSameFile casts it back to
    // const and just compares.
    itsDoc = Application()->FindDocument1(HasSameFile, const_cast<XFile*>(file));
}

RTQDoc::RTQDoc(DocTest predicate, void* data) {
    XAssert(predicate);
    HandleCall call{predicate, nullptr, data};
    itsDoc = Application()->FindDocument1(PassesTest, &call);
}

void RTQDoc::DoForDocuments1(DocFunc function, void* data) {
    XAssert(function);
    HandleCall call{nullptr, function, data};
    Application()->DoForDocuments1(CallFunction, &call);
}

// ---------------------------------------------------------------------------
// Forwarded operations

CTQMapDoc* RTQDoc::Doc() const {
    // Catches only an empty handle. A copy kept after its document closed still holds the old
    // pointer and passes this test, so handles must not be stored across a close.
    XAssert(itsDoc);
    return itsDoc;
}

CDirectorOwner* RTQDoc::AsDirectorOwner() const { return Doc()->AsDirectorOwner(); }

CTQMapDoc* RTQDoc::AsTQDoc() const { return Doc(); }

CInternet* RTQDoc::GetInternet() const { return Doc()->GetInternet(); }

CGraphPane* RTQDoc::GetMainGraph() const { return Doc()->GetMainGraph(); }

void RTQDoc::GetName(unsigned char* name) const { Doc()->GetName(name); }

UInt32 RTQDoc::GetUniqueGraphID() const {
    // Stricter than the search by graph ID: there a document without a main graph is skipped, here
    // it fails the assertion. Callers unsure of the graph test GetMainGraph() first.
    CGraphPane* graph = Doc()->GetMainGraph();
    XAssert(graph);
    return itsDoc->GetUniqueGraphID();
}

void RTQDoc::GetGraphID(unsigned char* text) const {
    // Called only for its assertion, so that an empty handle fails here as it does in the
    // forwarding methods.
    Doc();
    // A zero length byte makes the text an empty length-prefixed string.
    text[0] = 0;
}

CStreamAccessList* RTQDoc::GetWebAccessList() const { return Doc()->GetWebAccessList(); }

CStreamAccessList* RTQDoc::GetTarnAccessList() const { return Doc()->GetTarnAccessList(); }

void RTQDoc::GetWebFolderName(unsigned char* name) const { Doc()->GetWebFolderName(name); }

void RTQDoc::SetWebFolderName(const unsigned char* name) const { Doc()->SetWebFolderName(name); }

Boolean RTQDoc::GetDirtyBit() const { return Doc()->GetChanged(); }

void RTQDoc::SetDirtyBit() const { Doc()->SetChanged(); }

UInt32 RTQDoc::AssignUniqueID() const {
    // With a last ID of 41 this stores 42 and returns 42. The read and the write are two separate
    // calls, so nothing else may assign an ID of the same document between them.
    UInt32 id = Doc()->GetLastUniqueID() + 1;
    itsDoc->SetLastUniqueID(id);
    return id;
}

UInt32 RTQDoc::GetLastUniqueID() const { return Doc()->GetLastUniqueID(); }

void RTQDoc::SetLastUniqueID(UInt32 id) const { Doc()->SetLastUniqueID(id); }

CVertexPane* RTQDoc::FindVertexPtrInstance(const unsigned char* name) const {
    return Doc()->FindVertexPtrInstance(name);
}

CEdge* RTQDoc::FindEdgePtrInstance(const unsigned char* name) const { return Doc()->FindEdgePtrInstance(name); }

CRouter* RTQDoc::FindRouterPtrInstance(const unsigned char* name) const {
    return Doc()->FindRouterPtrInstance(name);
}

CLink* RTQDoc::FindLinkPtrInstance(const unsigned char* name) const { return Doc()->FindLinkPtrInstance(name); }

CNetwork* RTQDoc::FindNetworkPtrInstance(const unsigned char* name) const {
    return Doc()->FindNetworkPtrInstance(name);
}

CRouter* RTQDoc::FindRouterInstance(const unsigned char* name) const { return Doc()->FindRouterInstance(name); }

CLink* RTQDoc::FindLinkInstance(const unsigned char* name) const { return Doc()->FindLinkInstance(name); }

CNetwork* RTQDoc::FindNetworkInstance(const unsigned char* name) const { return Doc()->FindNetworkInstance(name); }

CStripChartWindow* RTQDoc::FindChartByTitle(const unsigned char* title) const {
    return Doc()->FindChartByTitle(title);
}

CStripChartWindow* RTQDoc::FindChartByID(UInt32 id) const { return Doc()->FindChartByID(id); }

CStripChartWindow* RTQDoc::GetNthChartWindow(SInt32) const {
    // The index is ignored; the call only asserts that the handle holds a document.
    Doc();
    return nullptr;
}

CStripChartWindow* RTQDoc::NewChartWindow() const { return Doc()->NewChartWindow(); }

void RTQDoc::DoForChartWindows1(CObjectFunc1 function, void* data) const {
    Doc()->DoForChartWindows1(function, data);
}

Boolean RTQDoc::DoHTMLMethod(CWebStream* stream, const unsigned char* method) const {
    return Doc()->DoHTMLMethod(stream, method);
}

Boolean RTQDoc::IsUsingColorDefinitions() const { return Doc()->IsUsingColorDefinitions(); }

void RTQDoc::ApplyBackgroundColor(Boolean useColorDefinitions) const {
    Doc()->ApplyBackgroundColor(useColorDefinitions);
}

void RTQDoc::GetWindowRectanglePref(Rect* rect) const { Doc()->GetWindowRectanglePref(rect); }

void RTQDoc::SetWindowRectanglePref(const Rect* rect) const { Doc()->SetWindowRectanglePref(rect); }

void RTQDoc::GetGraphPositionPref(LongPt* position) const { Doc()->GetGraphPositionPref(position); }

void RTQDoc::SetGraphPositionPref(const LongPt* position) const { Doc()->SetGraphPositionPref(position); }

Handle RTQDoc::GetPrinterRecord() const { return Doc()->GetPrinterRecord(); }

void RTQDoc::SetPrinterRecord(Handle record) const { Doc()->SetPrinterRecord(record); }

void RTQDoc::DoEditUsers(CRouter* router) const { Doc()->DoEditUsers(router); }

void RTQDoc::DoGetRouterInfo(CRouter* router) const { Doc()->DoGetRouterInfo(router); }

void RTQDoc::DoGetNetworkInfo(CNetwork* network) const { Doc()->DoGetNetworkInfo(network); }

void RTQDoc::ConsoleLockReleased() const { Doc()->ConsoleLockReleased(); }

Boolean RTQDoc::HasFile() const { return Doc()->HasFile(); }

// Forwards without testing HasFile(), so callers make that test first, as HasSameFile does.
void RTQDoc::GetFile(XFile* file) const { Doc()->GetFile(file); }

// ---------------------------------------------------------------------------
// File operations

OSErr RTQDoc::NewFile(RTQDoc* out) {
    // Fetched before the flag is set and outside the try block, so its assertion is not part of
    // the guarded operation.
    CTQDaemonApp* application = Application();
    SKRemoteEventHandler remote;
    try {
        CTQMapDoc* doc = application->CreateMapDocument();
        if (!doc) return kErrParam;
        // The caller may pass a null out to drop the handle. It is written only on success, so
        // after an error it keeps its former value.
        if (out) *out = RTQDoc(doc);
        return 0;
    } catch (...) {
        // The guard object is still alive here, so the exception is logged with the remote flag
        // set; the old value comes back as the function returns.
        return CaughtError(kHandleFile, kNewFileLine);
    }
}

OSErr RTQDoc::OpenFile(XFile* file, RTQDoc* out) {
    XAssert(file);
    CTQDaemonApp* application = Application();
    SKRemoteEventHandler remote;
    try {
        CTQMapDoc* doc = application->OpenMapDocument(file);
        // A null document means nothing was opened and no exception was thrown, so this code is
        // returned without a log entry. A thrown error keeps its own code, clamped to 16 bits.
        if (!doc) return kErrFileNotFound;
        if (out) *out = RTQDoc(doc);
        return 0;
    } catch (...) {
        return CaughtError(kHandleFile, kOpenFileLine);
    }
}

OSErr RTQDoc::SaveFile() const {
    CTQMapDoc* doc = Doc();
    SKRemoteEventHandler remote;
    try {
        // Tested inside the try block, so that an exception from HasFile() also becomes an error
        // code. The -1 itself is not logged.
        if (!doc->HasFile()) return -1;
        doc->SaveMap();
        return 0;
    } catch (...) {
        return CaughtError(kHandleFile, kSaveFileLine);
    }
}

OSErr RTQDoc::SaveFileAs(XFile* file) const {
    CTQMapDoc* doc = Doc();
    SKRemoteEventHandler remote;
    try {
        // The type is fixed here, whatever file the caller names.
        doc->SaveMapAs(file, FourCC("tQdd"));
        return 0;
    } catch (...) {
        return CaughtError(kHandleFile, kSaveFileAsLine);
    }
}

OSErr RTQDoc::CloseFile() {
    CTQMapDoc* doc = Doc();
    SKRemoteEventHandler remote;
    try {
        // Closing disposes the document, so doc must not be touched after this call.
        doc->AsDirectorOwner()->Close(FALSE);
    } catch (...) {
        return CaughtError(XSOURCE_FILE, __LINE__);
    }
    // Reached only when Close returned normally, since the handler above returns first and keeps
    // the pointer. Only this handle is emptied; other copies still point at the disposed document.
    itsDoc = nullptr;  // the document is gone
    return 0;
}

OSErr RTQDoc::RenameFile(const unsigned char* name) const {
    CTQMapDoc* doc = Doc();
    SKRemoteEventHandler remote;
    try {
        // The document's own error passes through unchanged and unlogged; only a thrown one goes
        // through CaughtError.
        return doc->RenameFile(name);
    } catch (...) {
        return CaughtError(XSOURCE_FILE, __LINE__);
    }
}
