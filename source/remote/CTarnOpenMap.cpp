/*
 * Stands between one open map document and the connections that follow it. The main graph
 * broadcasts its changes; ProviderChanged lets them through to HandleChange, which picks the
 * update for the change code, and Start, AddText and SendIf build and send it with the graph's id
 * as first parameter. Lists of vertices come from the graph's selection or from the entries of an
 * undo task, so it matters whether the graph broadcasts before or after it changes them. The
 * object also holds the edit lock, by connection serial or for the console, and answers the
 * commands that lock and save the map.
 */
#include "CTarnOpenMap.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "CCompressStream.h"
#include "CColorDefinitions.h"
#include "CEdge.h"
#include "CGraphPane.h"
#include "CHandleStream.h"
#include "CInternet.h"
#include "CInternetPane.h"
#include "CMapMaker.h"
#include "CNodeAddr.h"
#include "CNetworkPane.h"
#include "CRouter.h"
#include "CRouterPane.h"
#include "CStream.h"
#include "CTarnConnection.h"
#include "CTarnDispatcher.h"
#include "CTarnPopupList.h"
#include "CTarnEvent.h"
#include "CTarnOpenFileList.h"
#include "CTarnServer.h"
#include "CTarnUpdate.h"
#include "CVertexLabel.h"
#include "CVertexPane.h"
#include "CVertexTask.h"
#include "RIconID.h"
#include "SKForgetObject.h"
#include "SKHandleLock.h"
#include "UMapChangeCodes.h"
#include "UString.h"
#include "UTarnEscape.h"
#include "XFile.h"
#include "XGraphics.h"
#include "XPlatform.h"

using namespace UMapChangeCodes;

namespace {

// Codes for StartTarnUpdate. Each goes with its own order of parameters, set by the AddText calls
// that follow Start, so a new order there changes what clients receive.
enum : TarnEventCode {
    kAcknowledge = 0x4000D,
    kUnacknowledge = 0x4000E,
    kCloseMap = 0x4000F,
    kReleaseLock = 0x40011,
    kStatusChange = 0x40014,
    kNotify = 0x40015,
    kColorTableChange = 0x40016,
    kTranslate = 0x40017,
    kAddVertex = 0x40018,
    kRemoveVertex = 0x40019,
    kAddEdge = 0x4001A,
    kRemoveEdge = 0x4001B,
    kLineChange = 0x4001E,
    kMarkChange = 0x4001F,
    kHaloChange = 0x40020,
    kAntsChange = 0x40021,
    kShowVertex = 0x40022,
    kHideVertex = 0x40023,
    kShowLabel = 0x40024,
    kHideLabel = 0x40025,
    kShowEdge = 0x40026,
    kHideEdge = 0x40027,
    kColorChange = 0x40028,
    kLabelPositionChange = 0x40029,
    kFontChange = 0x4002A,
    kLabelChange = 0x4002B,
    kShapeChange = 0x4002C,
    kWireResize = 0x4002D,
    kMoveEdge = 0x4002E,
    kPollIntervalChange = 0x4002F,
    kAutoDiscoveryStatus = 0x40037,
    kAddReference = 0x40038,
    kRemoveReference = 0x40039,
    kShadowChange = 0x4003A,
    kURLChange = 0x4003B
};

// What a stream writer puts out, as text.
template <class Writer>
std::string StreamText(Writer write) {
    // The length comes from the stream, since the buffer handle may be larger than what was
    // written. The lock is declared after the stream and so ends before the stream goes.
    SKForgetObject<CHandleStream> out(CHandleStream::OpenOutputStream(nullptr, 2048));
    write(out.Get());
    Handle h = out->GetBufferHandle();
    SKHandleLock lock(h);
    return std::string(*h, size_t(out->Size()));
}

std::string Number(SInt32 value) { return std::to_string(value); }

std::string ColorName(SInt32 code) {
    return CColorDefinitions::LookupColorName(CColorDefinitions::CheckColorCode(code));
}

// An edge's mark or halo colour: "none" when it has none.
std::string ColorNameOrNone(SInt16 code) { return code != 0 ? ColorName(code) : "none"; }

// Without gXGraphics the name stays empty, and TarnUpdateStyleUndo then takes the font as
// unchanged.
std::string FontName(SInt16 font) {
    Str255 name = {0};
    if (gXGraphics != nullptr) gXGraphics->GetFontName(font, name);
    return CTarnOpenMap::Escaped(name);
}

// These tests are handed to SelectedIDs and AllIDs as plain function pointers, so they look at
// nothing but the vertex and its device.
Boolean IsDevice(CVertexPane* v) { return v->GetKind() == CVertexPane::kRouterVertex; }
Boolean IsNetwork(CVertexPane* v) { return v->GetKind() == CVertexPane::kNetworkVertex; }
Boolean IsHidden(CVertexPane* v) { return !v->IsVisible(); }
Boolean IsShownNotDevice(CVertexPane* v) { return v->IsVisible() && !IsDevice(v); }
Boolean HasLabelShown(CVertexPane* v) { return v->IsLabelVisible(); }
Boolean HasLabelHidden(CVertexPane* v) { return !v->IsLabelVisible(); }
// A vertex that is no device, or a device pane without its router, fails this test and the next
// one.
Boolean IsAckable(CVertexPane* v) {
    CRouter* device = IsDevice(v) ? v->GetRouter() : nullptr;
    return device != nullptr && device->GetStatusLevel() != CRouter::kLevelOK && !device->IsAcknowledged();
}
Boolean IsAcked(CVertexPane* v) {
    CRouter* device = IsDevice(v) ? v->GetRouter() : nullptr;
    return device != nullptr && device->IsAcknowledged();
}

const char* VertexStatus(CVertexPane* v) {
    if (auto* device = dynamic_cast<CRouterPane*>(v)) return device->GetVertexStatus();
    if (auto* network = dynamic_cast<CNetworkPane*>(v)) return network->GetVertexStatus();
    return "none";
}

// Shapes below 0 have no icon and give an empty name. The vertex's own icon id is used only while
// it has this very shape; when an undo names an earlier shape, or no vertex is given, the icon is
// made from the shape number.
std::string IconName(SInt16 shape, CVertexPane* vertex) {
    if (shape < 0) return std::string();
    Str255 name = {0};
    RIconID icon = vertex != nullptr && vertex->GetShape() == shape ? vertex->GetIconID() : RIconID(shape);
    icon.GetName(name);
    return CTarnOpenMap::Escaped(name);
}

// The undo task a change names; NULL (nothing sent) for a task of
// another kind.
template <class Task>
Task* TaskOf(void* info) {
    // The pointer is taken as a CTask first, because dynamic_cast cannot start from void*. This
    // holds only if the sender passed a CTask pointer.
    XAssertText(info, "task");
    return dynamic_cast<Task*>(static_cast<CTask*>(info));
}

}  // namespace

// ---------------------------------------------------------------------------
// Life

void CTarnOpenMap::ITarnOpenMap(RTQDoc doc) {
    XAssertText(doc.Exists(), "doc.Exists()");
    ITarnListener();
    itsDoc = doc;
    itsGraph = doc.GetMainGraph();
    XAssertText(itsGraph, "itsGraph");
    // Kept as a number, so that GetGraphID does not have to ask the graph.
    itsGraphID = itsGraph->GetUniqueGraphID();
    itsPopups = New<CTarnPopupList>(&CTarnPopupList::ITarnPopupList, doc);
    // The dependency is made last, when the graph id that each update carries is already set.
    DependUpon(itsGraph);
}

void CTarnOpenMap::Dispose() {
    // Edits that wait for look-ups end with the map: their senders go on.
    itsDoc = RTQDoc();
    // Poll runs with the document already cleared and while itsPopups and the base class still
    // stand; this order is what ends the waiting edits.
    Poll();
    CObject::ForgetCObject(&itsPopups);
    itsDoc = RTQDoc();
    itsGraph = nullptr;
    itsMapMaker = nullptr;
    CTarnListener::Dispose();
}

// Ends the object's work but leaves its disposal to the dispatcher, because MapClosing calls this
// from inside the graph's broadcast. With itsGraph NULL, ProviderChanged drops further changes of
// the graph.
void CTarnOpenMap::DisposeMeLater() {
    itsDoc = RTQDoc();
    itsGraph = nullptr;
    if (gTarnDispatcher != nullptr) gTarnDispatcher->CloseMap(this);
}

// ---------------------------------------------------------------------------
// Names

void CTarnOpenMap::GetName(unsigned char* name) const {
    // Must not be called once the document is cleared. Callers that may run later test
    // itsDoc.Exists() first and ask the document themselves.
    XAssertText(itsDoc.Exists(), "itsDoc.Exists()");
    itsDoc.GetName(name);
}

// Hexadecimal after a "g": 26 gives "g1a". Once the map is done the id is empty, so an update that
// must name the map has to be started before DisposeMeLater.
void CTarnOpenMap::GetGraphID(unsigned char* id) const {
    id[0] = 0;
    if (!IsDone()) UString::Printf(id, "g%lx", itsGraphID);
}

Boolean CTarnOpenMap::EqualName(const unsigned char* name) const {
    if (IsDone()) return FALSE;
    Str255 id, docName;
    GetGraphID(id);
    itsDoc.GetName(docName);
    return EqualsIDOrName(name, id, docName);
}

// A document with a file gets a yes whatever the number of dependents; one without a file needs at
// least two, so with a single follower left the answer is no.
Boolean CTarnOpenMap::CanCloseMap() { return (itsDoc.Exists() && itsDoc.HasFile()) || GetDependentCount() > 1; }

// ---------------------------------------------------------------------------
// The whole map

void CTarnOpenMap::KRWriteMap(CStream* stream, Boolean compress, Boolean writable) {
    XAssertText(itsGraph, "itsGraph");
    Str255 title;
    GetName(title);
    if (compress)
        itsGraph->SaveZippedXML(stream, writable, title);
    else
        itsGraph->SaveXML(stream, FALSE, writable, title);
}

// Writes the hidden vertices and then the hidden edges, each group as one zipped element named
// like the update that adds such objects. Vertices go before the edges, whose ends they may be.
void CTarnOpenMap::KRWriteRestOfCompressedMap(CStream* stream) {
    XAssertText(itsGraph, "itsGraph");
    if (itsGraph->GetNumHiddenVertices() == 0) return;
    CGraphPane* graph = itsGraph;
    auto zipped = [stream](const char* element, UInt32 id, const std::function<void(CStream*)>& body) {
        stream->Printf("<%s name='g%lx'><zip>", element, id);
        {
            // Each element has a compressor of its own, which writes into the caller's stream. It
            // must be closed before the end tag is printed, since a compressor can hold back its
            // last bytes until then.
            SKForgetObject<CCompressStream> zip(New<CCompressStream>(&CCompressStream::ICompressStream, stream));
            zip->Open(WriteStream);
            body(zip.Get());
            zip->Close();
        }
        stream->Printf("</zip></%s>", element);
    };
    zipped("KU_addvertex", itsGraphID, [graph](CStream* out) {
        for (SInt32 n = 1; n <= graph->GetNumVertices(); n++)
            if (!graph->GetNthVertex(n)->IsVisible()) graph->GetNthVertex(n)->SaveXML(out);
    });
    zipped("KU_addedge", itsGraphID, [graph](CStream* out) {
        for (SInt32 n = 1; n <= graph->GetNumEdges(); n++)
            if (!graph->GetNthEdge(n)->IsVisible()) graph->GetNthEdge(n)->SaveXML(out);
    });
}

// Closes the map for one connection. The update is handed straight to that connection instead of
// going through SendTarnUpdate, so the others that follow the map hear nothing and stay.
void CTarnOpenMap::CloseAccess(CTarnConnection* connection) {
    XAssertText(connection, "conn");
    connection->CancelDependency(this);
    Start(kCloseMap);
    connection->ProviderChanged(this, CTarnConnection::kTarnUpdateChange, itsUpdate);
}

void CTarnOpenMap::DoCmdList(CStream* out) {
    Str255 name = {0};
    if (itsDoc.Exists()) itsDoc.GetName(name);
    out->Printf("+ CTarnOpenMap [%lx] name='%#s'\r\n", itsSerial, name);
    DoCmdListDependents(out, nullptr);
    if (itsPopups != nullptr) itsPopups->DoCmdList(out);
}

// ---------------------------------------------------------------------------
// The edit lock

Boolean CTarnOpenMap::IsLockOwner(CTarnConnection* connection) const {
    // The holder is kept as a serial number, not as a pointer, so a connection that has gone
    // leaves nothing dangling. The user name must match as well: a connection that now runs under
    // another name no longer owns the lock.
    if (connection == nullptr || itsLockOwner == 0 || itsLockOwner != connection->GetSerial() || itsLockUser[0] == 0)
        return FALSE;
    return connection->IsBaseUserName(itsLockUser) || connection->IsSuperUserName(itsLockUser);
}

// NULL does not mean unlocked: the console holds the lock without a connection, and there may be
// no server to look in.
CTarnConnection* CTarnOpenMap::GetLockOwner() const {
    if (!IsLocked() || itsLockOwner == kConsoleOwner || gTarnServer == nullptr) return nullptr;
    return gTarnServer->FindConnectionBySerial(itsLockOwner);
}

// A NULL connection clears the lock, serial and name together. Otherwise a name is required, since
// IsLockOwner takes an empty one as no ownership.
void CTarnOpenMap::SetLockOwner(CTarnConnection* connection, const unsigned char* user) {
    if (connection == nullptr) {
        itsLockOwner = 0;
        itsLockUser[0] = 0;
        return;
    }
    XAssertText(user != nullptr, "user != NULL");
    XAssertText(user[0] > 0, "user[0] > 0");
    itsLockOwner = connection->GetSerial();
    UString::CopyPString(user, itsLockUser);
}

// Gives the form "admin [Unknown]" when no connection can be found for the holder.
void CTarnOpenMap::GetHolderText(unsigned char* text) const {
    Str255 address;
    CTarnConnection* holder = GetLockOwner();
    if (holder != nullptr)
        CNodeAddr::IP2String(holder->GetRemoteAddress(), address);
    else
        UString::Print(address, "Unknown");
    UString::Printf(text, "%#s [%#s]", itsLockUser, address);
}

// "Map 'NAME' TEXT USER." with both names escaped.
static void SayLocked(CTarnConnection* c, CTarnEvent* event, SInt32 code, const unsigned char* map, const char* text,
                      const unsigned char* user) {
    std::string reply = "Map '" + CTarnListener::EscapedText(map) + "' " + text + " " +
                        CTarnListener::EscapedText(user) + ".";
    c->KRMessageC(event, code, reply.c_str());
}

// On FALSE the command has already been answered, so the caller must return without a second
// reply.
Boolean CTarnOpenMap::CheckLockOwner(CTarnEvent* event) {
    CTarnConnection* c = event->GetConnection();
    XAssertText(c, "conn");
    if (IsLockOwner(c)) return TRUE;
    Str255 name = {0};
    if (itsDoc.Exists()) itsDoc.GetName(name);
    if (IsLocked())
        SayLocked(c, event, kTarnRespPermissionDenied, name, "already locked by", itsLockUser);
    else
        Answer(c, event, kTarnRespPermissionDenied, "Map '", name, "' is not locked.");
    return FALSE;
}

// Grants the lock to a connection with write access and a user name. A holder that asks again gets
// its okay and nothing changes; against another holder only an administrator's connection with
// "true" as second parameter succeeds, and the former holder is told before the lock passes on.
void CTarnOpenMap::DoTarnAcquireLock(CTarnEvent* event) {
    CTarnConnection* c = event->GetConnection();
    XAssertText(c, "conn");
    Boolean readWrite = FALSE;
    Str255 user, force;
    // A lock is held under a name: a guest without one cannot take it.
    if (!itsDoc.Exists() || !c->IsAccessPermitted(itsDoc.GetTarnAccessList(), &readWrite, user) || !readWrite ||
        user[0] == 0) {
        c->KRMessageC(event, kTarnRespPermissionDenied, "Permission denied.");
        return;
    }
    event->GetNthParam(2, force);
    if (IsLocked()) {
        if (IsLockOwner(c)) {
            c->KROkay(event);
            return;
        }
        if (UString::EqualsCaseInsens(force, "true"_p) && c->IsAdminConnection()) {
            if (itsLockOwner == kConsoleOwner) {
                itsDoc.ConsoleLockReleased();
            } else {
                CTarnConnection* holder = GetLockOwner();
                // The holder can be c itself, when its user name no longer matches the one the
                // lock was taken under. It then takes the lock under the new name, and no release
                // is sent to it.
                if (holder != nullptr && holder != c) TarnUpdateReleaseLock(holder);
            }
        } else {
            Str255 name, holder;
            itsDoc.GetName(name);
            // The console's name goes out alone; GetHolderText would put "[Unknown]" behind it, as
            // the console has no connection.
            if (itsLockOwner == kConsoleOwner)
                UString::CopyPString(itsLockUser, holder);
            else
                GetHolderText(holder);
            SayLocked(c, event, kTarnRespAlreadyLocked, name, "is already locked by", holder);
            return;
        }
    }
    SetLockOwner(c, user);
    c->KROkay(event);
}

void CTarnOpenMap::DoTarnReleaseLock(CTarnEvent* event) {
    CTarnConnection* c = event->GetConnection();
    XAssertText(c, "conn");
    // A connection that does not hold the lock has its one answer, the 401.
    if (!CheckLockOwner(event)) return;
    SetLockOwner(nullptr, nullptr);
    c->KROkay(event);
}

// Drops the lock without telling the connection; RevokeLock is the form that also sends it the
// release. Both leave a lock held by someone else alone.
void CTarnOpenMap::ReleaseLock(CTarnConnection* connection) {
    XAssertText(connection, "conn");
    if (IsLockOwner(connection)) SetLockOwner(nullptr, nullptr);
}

void CTarnOpenMap::RevokeLock(CTarnConnection* connection) {
    XAssertText(connection, "conn");
    if (!IsLockOwner(connection)) return;
    SetLockOwner(nullptr, nullptr);
    TarnUpdateReleaseLock(connection);
}

// When the lock is taken, by a client or by the console itself, `holder` (which may be NULL)
// receives the holder's text, and without `force` the answer is FALSE with nothing changed. With
// `force` a connected client is told that it lost the lock, then the console replaces it.
Boolean CTarnOpenMap::ConsoleAcquireLock(unsigned char* holder, Boolean force) {
    if (IsLocked()) {
        if (holder != nullptr) GetHolderText(holder);
        if (!force) return FALSE;
        CTarnConnection* client = GetLockOwner();
        if (client != nullptr) TarnUpdateReleaseLock(client);
    }
    static const char kConsole[] = "[Console]";
    itsLockOwner = kConsoleOwner;
    // itsLockUser is a Pascal string: sizeof counts the closing zero, so the array of 10 bytes
    // gives a length byte of 9.
    itsLockUser[0] = sizeof kConsole - 1;
    memcpy(itsLockUser + 1, kConsole, sizeof kConsole - 1);
    return TRUE;
}

void CTarnOpenMap::ConsoleReleaseLock() {
    // Leaves the lock alone when a client holds it, so a late release from the console cannot take
    // a client's lock away.
    if (itsLockOwner == kConsoleOwner) SetLockOwner(nullptr, nullptr);
}

// Tells just this connection that its lock is gone. The lock's own fields are not touched here;
// the callers set them.
void CTarnOpenMap::TarnUpdateReleaseLock(CTarnConnection* connection) {
    XAssertText(connection, "conn");
    Start(kReleaseLock);
    connection->ProviderChanged(this, CTarnConnection::kTarnUpdateChange, itsUpdate);
}

// ---------------------------------------------------------------------------
// Saving

SInt32 CTarnOpenMap::SaveUnderTitle(const unsigned char* title) {
    // Saves the map as a new file in the running folder and moves its former file to the disabled
    // folder. A title that is no legal file name, or a missing folder, gives kErrFileNotFound; a
    // name that is taken, also by a symbolic link, gives kErrDuplicateName before anything is
    // written.
    XFile running, disabled, previous;
    if (!XFile::IsLegalFileName(title) || !CTarnOpenFileList::GetRunningMapsFolder(&running)) return kErrFileNotFound;
    XFile target(&running, title);
    if (target.Exists() || target.IsSymbolicLink()) return kErrDuplicateName;
    const Boolean hadFile = itsDoc.HasFile();
    // The former file is noted before SaveFileAs gives the document its new one; afterwards it
    // could no longer be asked for.
    if (hadFile) itsDoc.GetFile(&previous);
    SInt32 result = itsDoc.SaveFileAs(&target);
    if (result != 0 || !hadFile) return result;
    Str255 name;
    previous.GetName(name);
    try {
        if (!CTarnOpenFileList::GetDisabledMapsFolder(&disabled)) XThrow(kErrFileNotFound);
        CTarnOpenFileList::MoveWithoutReplacing(previous, XFile(&disabled, name));
    } catch (...) {
        // Saved under the new title all the same: the old file stays.
        XCatchLog();
    }
    return 0;
}

void CTarnOpenMap::DoTarnSaveMap(CTarnEvent* event) {
    CTarnConnection* c = event->GetConnection();
    XAssertText(c, "conn");
    Str255 title = {0}, name;
    if (event->GetParamCount() >= 2) event->GetNthParam(2, title);
    itsDoc.GetName(name);
    // A title that differs from the present name only in case is a plain save: "OFFICE" for the
    // map "Office" goes to SaveFile. For a document without a file, a title always counts as a new
    // name, and then an administrator's connection is needed.
    const Boolean renaming = title[0] > 0 && (!itsDoc.HasFile() || !UString::EqualsCaseInsens(title, name));
    if (renaming && !c->IsAdminConnection()) {
        c->KRMessageC(event, kTarnRespPermissionDenied, "You must be an administrator to change the name of map.");
        return;
    }
    SInt32 result = renaming ? SaveUnderTitle(title) : itsDoc.SaveFile();
    if (result == 0) {
        c->KROkay(event);
        return;
    }
    // -1 stands for a missing title and has its own answer, so it must be caught before the other
    // errors are turned into text.
    if (result == -1) {
        c->KRMessageC(event, kTarnRespDecisionMissing, "Must specify 'title' parameter.");
        return;
    }
    // Positive results are system error numbers and are brought to the negative codes compared
    // below. EINVAL is treated as a bad file name and so shares the answer of kErrFileNotFound.
    if (result > 0) result = result == EINVAL ? kErrFileNotFound : XNormalizeError(UInt32(result));
    if (result == kErrFileNotFound)
        c->KRMessageC(event, kTarnRespFailed, "Could not save map: Directory non-existent or illegal characters in filename.");
    else if (result == kErrDuplicateName)
        Answer(c, event, kTarnRespFailed, "Could not save map: File of name ", title, " already exists.");
    else
        c->KRMessageC(event, kTarnRespFailed,
                      ("Could not save the map because an error occurred. (" + std::to_string(result) + ")").c_str());
}

// ---------------------------------------------------------------------------
// Parameter builders

std::string CTarnOpenMap::Escaped(const char* text) {
    // Control bytes are dropped before the escaping, because XML 1.0 does not allow them even in
    // escaped form. The cast keeps bytes from 0x80 up from becoming negative where char is signed.
    std::string kept;
    for (const char* p = text; *p != 0; p++)
        if (!CGraphPane::IsXMLControlByte(static_cast<unsigned char>(*p))) kept += *p;
    return UTarnEscape::Escaped(kept);
}

std::string CTarnOpenMap::Escaped(const unsigned char* text) {
    std::string kept;
    // The counter is wider than the length byte: with a byte counter, a string of 255 characters
    // would never end the loop.
    for (SInt32 i = 1; i <= text[0]; i++)
        if (!CGraphPane::IsXMLControlByte(text[i])) kept += char(text[i]);
    return UTarnEscape::Escaped(kept);
}

// The comma is part of each id, so lists are made by plain appending: ids 0x2a and 0x2b give
// "v2a,v2b,". Parameters that take one single id must do without it.
std::string CTarnOpenMap::VertexIDList(CVertexPane* vertex) {
    char id[16];
    snprintf(id, sizeof id, "v%lx,", static_cast<unsigned long>(vertex->GetObjectID()));
    return id;
}

std::string CTarnOpenMap::EdgeIDList(CEdge* edge) {
    char id[16];
    snprintf(id, sizeof id, "e%lx,", static_cast<unsigned long>(edge->GetObjectID()));
    return id;
}

// Without a test the whole selection is listed. The selection is read at the moment of the call,
// so it must still be the one the change is about.
std::string CTarnOpenMap::SelectedIDs(Boolean (*test)(CVertexPane*)) const {
    std::string list;
    for (SInt32 n = 1; n <= itsGraph->GetNumSelVertices(); n++) {
        CVertexPane* v = itsGraph->NthSelVertex(n);
        if (v != nullptr && (test == nullptr || test(v))) list += VertexIDList(v);
    }
    return list;
}

std::string CTarnOpenMap::AllIDs(Boolean (*test)(CVertexPane*)) const {
    std::string list;
    for (SInt32 n = 1; n <= itsGraph->GetNumVertices(); n++) {
        CVertexPane* v = itsGraph->GetNthVertex(n);
        if (test == nullptr || test(v)) list += VertexIDList(v);
    }
    return list;
}

std::string CTarnOpenMap::VertexXML(CVertexPane* vertex) const {
    return StreamText([vertex](CStream* out) { vertex->SaveXML(out); });
}

std::string CTarnOpenMap::EdgeXML(CEdge* edge) const {
    return StreamText([edge](CStream* out) { edge->SaveXML(out); });
}

// Numbers from 0 up are icons, the negative ones built-in drawings; an unknown negative number
// counts as "rect". Both wire shapes share one word, so the direction of a wire has to be told by
// its ends.
const char* CTarnOpenMap::GetShapeStr(SInt16 shape) {
    switch (shape) {
        case -6: return "text";
        case -5: return "cloud";
        case -4:
        case -3: return "wire";
        case -2: return "oval";
        case -1: return "rect";
        default: return shape >= 0 ? "icon" : "rect";
    }
}

// Start is the upper end for both directions. A box at h 10, v 20 that is 30 wide and 40 high
// gives (10, 20) to (40, 60) when falling and (40, 20) to (10, 60) when rising, as h, v. The
// braces below take v first, in the order of Point.
void CTarnOpenMap::GetWireEnds(SInt16 shape, Point upperLeft, SInt16 width, SInt16 height, Point* start, Point* end) {
    const SInt16 left = upperLeft.h, top = upperLeft.v;
    if (shape == CVertexPane::kShapeWireFalling) {
        *start = {top, left};
        *end = {SInt16(top + height), SInt16(left + width)};
    } else if (shape == CVertexPane::kShapeWireRising) {
        *start = {top, SInt16(left + width)};
        *end = {SInt16(top + height), left};
    } else {
        *start = *end = {0, 0};
        // Callers must have checked IsWireShape; other shapes have no ends.
        XAssertText(FALSE, "_IMPOSSIBLE_");
    }
}

// The wire assumed for a vertex that was none before: upright, 50 long, centred on its box. A box
// at h 100, v 40 that is 20 wide and 10 high has its centre at (110, 45), so the wire runs from
// (110, 20) to (110, 70).
void CTarnOpenMap::GetDefaultWireEnds(Point upperLeft, SInt16 width, SInt16 height, Point* start, Point* end) {
    const SInt16 h = SInt16((2 * upperLeft.h + width) / 2), v = SInt16((2 * upperLeft.v + height) / 2);
    *start = {SInt16(v - 25), h};
    *end = {SInt16(v + 25), h};
}

// ---------------------------------------------------------------------------
// Sending

CTarnUpdate* CTarnOpenMap::Start(TarnEventCode code) {
    // The update stays in itsUpdate, where AddText and SendIf find it. One that SendIf leaves
    // unsent needs no clearing up by the caller: the next Start simply begins another.
    CTarnUpdate* update = StartTarnUpdate(code);
    Str255 id;
    GetGraphID(id);
    update->AddParam(id);
    return update;
}

void CTarnOpenMap::AddText(const std::string& text) { itsUpdate->AddParam(text.data(), SInt32(text.size())); }

// The id list is the last parameter. An empty list means that the change touches nothing, and the
// update is not sent.
void CTarnOpenMap::SendIf(const std::string& list) {
    if (list.empty()) return;
    AddText(list);
    SendTarnUpdate();
}

// ---------------------------------------------------------------------------
// Changes of the map

void CTarnOpenMap::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    const UInt32 code = UInt32(reason);
    // Progress comes from the map maker, not from the graph, so it is taken before the test of the
    // provider below, and itsQuiet does not hold it back.
    if (code == UInt32(CMapMaker::kDiscoveryProgress)) {
        auto* maker = dynamic_cast<CMapMaker*>(provider);
        XAssertText(maker != nullptr, "( aProvider) && INSTANCEOF( aProvider, CMapMaker)");
        if (itsGraph != nullptr) TarnUpdateAutoDiscoveryStatus(maker);
        return;
    }
    // While itsQuiet is set, changes of the graph are not passed on at all.
    if (provider == nullptr || provider != itsGraph || itsQuiet) return;
    HandleChange(code, info);
}

// What `info` points to is settled by the code alone, and the casts cannot check it: a sender that
// passes another type under a code would be misread. Codes not listed here are ignored.
void CTarnOpenMap::HandleChange(UInt32 code, void* info) {
    auto vertex = [info]() {
        XAssertText(info, "vertex");
        return static_cast<CVertexPane*>(info);
    };
    auto edge = [info]() {
        XAssertText(info, "edge");
        return static_cast<CEdge*>(info);
    };
    auto shortInfo = [info]() { return *static_cast<const SInt16*>(info); };
    switch (code) {
        case kGraphBackgroundColor: {
            XAssertText(info, "colorDefs");
            auto* colors = static_cast<CColorDefinitions*>(info);
            Start(kColorTableChange);
            SendIf(StreamText([colors](CStream* out) { colors->SaveXML(out); }));
            break;
        }
        case kGraphTranslate: {
            // Two short integers, the horizontal and the vertical distance.
            const SInt16* moved = static_cast<const SInt16*>(info);
            TarnUpdateSelection(kTranslate, Number(moved[0]), Number(moved[1]));
            break;
        }
        case kGraphLayoutDone: TarnUpdateLayout(info, FALSE); break;
        case kGraphLayoutUndo: TarnUpdateLayout(info, TRUE); break;
        case kGraphVertexAdded:
            Start(kAddVertex);
            SendIf(VertexXML(vertex()));
            break;
        case kGraphRemoveVertices: {
            const char* kind = static_cast<const char*>(info);
            Boolean devices = kind != nullptr && strcmp(kind, "device") == 0;
            XAssertText(devices || (kind != nullptr && strcmp(kind, "network") == 0), "_IMPOSSIBLE_");
            Start(kRemoveVertex);
            // The ids are read from the selection, so the graph has to send this while the
            // vertices are still there and selected.
            AddText(SelectedIDs(devices ? IsDevice : IsNetwork));
            SendTarnUpdate();
            break;
        }
        case kGraphBackgroundRemoved: TarnUpdateVertexOnly(kRemoveVertex, vertex()); break;
        case kGraphEdgeAdded:
            Start(kAddEdge);
            SendIf(EdgeXML(edge()));
            break;
        case kGraphEdgeRemoved:
            Start(kRemoveEdge);
            SendIf(EdgeIDList(edge()));
            break;
        case kGraphHideSelection:
        case kGraphShowSelection: {
            // A NULL or zero `info` means the whole map, any other value the selection. The tests
            // look at the present state: hiding lists vertices that are still visible and shows
            // lists hidden ones, so the broadcast must come before the change. Devices are left
            // out of the hiding.
            Boolean selectionOnly = info != nullptr && *static_cast<const SInt32*>(info) != 0;
            Boolean hide = code == kGraphHideSelection;
            Boolean (*test)(CVertexPane*) = hide ? IsShownNotDevice : IsHidden;
            Start(hide ? kHideVertex : kShowVertex);
            SendIf(selectionOnly ? SelectedIDs(test) : AllIDs(test));
            break;
        }
        case kGraphHideTaskUndo: TarnUpdateVisibility(info); break;
        case kGraphHideLabels:
            Start(kHideLabel);
            // As above, the labels that are still shown are listed, so the change must be sent
            // before they are hidden.
            SendIf(SelectedIDs(HasLabelShown));
            break;
        case kGraphShowLabels:
            Start(kShowLabel);
            SendIf(SelectedIDs(HasLabelHidden));
            break;
        case kGraphLabelTaskUndo: TarnUpdateLabelVisibility(info); break;
        case kGraphHideEdges:
        case kGraphShowEdges: {
            XAssertText(info, "list");
            std::string list;
            for (CEdge* e : *static_cast<const std::vector<CEdge*>*>(info)) list += EdgeIDList(e);
            Start(code == kGraphHideEdges ? kHideEdge : kShowEdge);
            SendIf(list);
            break;
        }
        case kGraphColor: TarnUpdateSelection(kColorChange, ColorName(shortInfo()), std::string()); break;
        case kGraphColorTaskUndo: TarnUpdateColorUndo(info); break;
        case kGraphLabelPosition:
            TarnUpdateSelection(kLabelPositionChange, Escaped(CVertexLabel::GetPositionStr(shortInfo())), std::string());
            break;
        // The font update has three places, for font, size and style; this change and the two
        // below fill one each and leave the others empty.
        case kGraphFont: TarnUpdateSelection(kFontChange, FontName(shortInfo()), "", ""); break;
        case kGraphSize: TarnUpdateSelection(kFontChange, "", Number(shortInfo()), ""); break;
        case kGraphStyle: TarnUpdateSelection(kFontChange, "", "", Escaped(CVertexLabel::GetStyleStr(shortInfo()))); break;
        case kGraphLabelPositionUndo:
        case kGraphFontUndo:
        case kGraphSizeUndo:
        case kGraphStyleUndo: TarnUpdateStyleUndo(code, info); break;
        case kGraphShape: {
            SInt16 shape = shortInfo();
            // The selection may hold many vertices, so no single vertex's icon is asked for: the
            // name follows from the shape number.
            TarnUpdateSelection(kShapeChange, GetShapeStr(shape), IconName(shape, nullptr));
            break;
        }
        case kGraphBackgroundReplaced: TarnUpdateShapeVertex(vertex(), vertex()->GetShape()); break;
        case kGraphShapeUndo: TarnUpdateShapeUndo(info); break;
        case kGraphWireResize: {
            XAssertText(info, "vertex");
            auto* m = static_cast<const CVertexResizeTask::Movement*>(info);
            TarnUpdateResizeWire(m->vertex, m->dsx, m->dsy, m->dex, m->dey);
            break;
        }
        case kGraphEdgeMoved: {
            XAssertText(info, "edge");
            auto* move = static_cast<const CEdge::EndMove*>(info);
            char oldID[16], newID[16], edgeID[16];
            // These are single ids without the list comma, and a missing end is sent as "v0".
            snprintf(oldID, sizeof oldID, "v%lx", static_cast<unsigned long>(move->oldEnd ? move->oldEnd->GetObjectID() : 0));
            snprintf(newID, sizeof newID, "v%lx", static_cast<unsigned long>(move->newEnd ? move->newEnd->GetObjectID() : 0));
            snprintf(edgeID, sizeof edgeID, "e%lx", static_cast<unsigned long>(move->edge->GetObjectID()));
            Start(kMoveEdge);
            AddText(oldID);
            AddText(newID);
            AddText(edgeID);
            SendTarnUpdate();
            break;
        }
        case kGraphReferenceSet: TarnUpdateVertexOnly(kAddReference, vertex()); break;
        case kGraphReferenceCleared: TarnUpdateVertexOnly(kRemoveReference, vertex()); break;
        case kGraphReachability: TarnUpdateShadowChange(info); break;
        case kGraphURLChanged: {
            XAssertText(info, "router");
            auto* device = static_cast<CRouter*>(info);
            auto* view = dynamic_cast<CInternetPane*>(itsGraph);
            CVertexPane* pane = view != nullptr ? view->LookupRouter(device) : nullptr;
            // The device may have no pane here, or the graph may be of another kind; then there is
            // no vertex to name and nothing is sent.
            if (pane == nullptr) break;
            Str255 url = {0};
            device->GetURL(url);
            Start(kURLChange);
            AddText(Escaped(url));
            AddText(VertexIDList(pane));
            SendTarnUpdate();
            break;
        }
        case kMapClosing: MapClosing(); break;
        case kMapAcknowledge: {
            // The vertices are collected first, so that no update is started when none needs an
            // acknowledgement. They are listed by their present state, before they become
            // acknowledged.
            std::string vertices = SelectedIDs(IsAckable);
            if (vertices.empty()) break;
            Start(kAcknowledge);
            AddText(info != nullptr ? Escaped(static_cast<const unsigned char*>(info)) : std::string());
            AddText(vertices);
            SendTarnUpdate();
            break;
        }
        case kMapUnacknowledge:
            Start(kUnacknowledge);
            SendIf(SelectedIDs(IsAcked));
            break;
        case kMapPollInterval: {
            CInternet* map = itsDoc.GetInternet();
            Start(kPollIntervalChange);
            // "0" stands for polling that is switched off, and also for a document without an
            // internet.
            AddText(map != nullptr && map->IsPollingEnabled() ? Number(map->GetPollingInterval()) : "0");
            SendTarnUpdate();
            break;
        }
        case kMapDiscoveryBegun: {
            XAssertText(info, "mapMaker");
            auto* maker = static_cast<CMapMaker*>(info);
            TarnUpdateAutoDiscoveryStatus(maker);
            // From here on the maker's own progress reaches ProviderChanged. The maker is
            // remembered so that TarnUpdateAutoDiscoverEnd can cancel this dependency.
            if (!IsProvider(maker)) DependUpon(maker);
            itsMapMaker = maker;
            break;
        }
        case kMapDiscoveryEnded: TarnUpdateAutoDiscoverEnd(); break;
        case kMapDiscoveryProgress:
            XAssertText(info, "mapMaker");
            TarnUpdateAutoDiscoveryStatus(static_cast<CMapMaker*>(info));
            break;
        case kLinkLineChanged: {
            CEdge* e = edge();
            const std::string values[3] = {Number(e->GetThickness()), e->GetStyleStr(), e->GetDimmedStr()};
            TarnUpdateEdgeOnly(kLineChange, e, values, 3);
            break;
        }
        case kLinkMarkChanged: {
            CEdge* e = edge();
            // An edge without a mark sends "none" twice, for the mark and for its colour.
            const std::string values[2] = {e->GetXColor() != 0 ? "x" : "none", ColorNameOrNone(e->GetXColor())};
            TarnUpdateEdgeOnly(kMarkChange, e, values, 2);
            break;
        }
        case kLinkHaloChanged: {
            CEdge* e = edge();
            const std::string values[1] = {ColorNameOrNone(e->GetHaloColor())};
            TarnUpdateEdgeOnly(kHaloChange, e, values, 1);
            break;
        }
        case kLinkAntsChanged: {
            CEdge* e = edge();
            // The lines either side run "less", "more" or "long"; an end
            // has its "circle" or nothing.
            static const char* const kLines[4] = {"", "less", "more", "long"};
            std::string values[4];
            // An edge of another class sends four empty values. Modes 2, 0, 1, 0 give "more", "",
            // "circle", ""; a mode out of range stays empty and never indexes kLines.
            if (auto* anim = dynamic_cast<CAnimEdge*>(e)) {
                const SInt16 modes[4] = {anim->GetAnimModeLeft(), anim->GetAnimModeRight(), anim->GetAnimModeStart(),
                                         anim->GetAnimModeEnd()};
                for (int i = 0; i < 2; i++)
                    if (modes[i] > 0 && modes[i] <= 3) values[i] = kLines[modes[i]];
                for (int i = 2; i < 4; i++)
                    if (modes[i] == 1) values[i] = "circle";
            }
            TarnUpdateEdgeOnly(kAntsChange, e, values, 4);
            break;
        }
        case kVertexStatusChanged: TarnUpdateStatusChange(vertex()); break;
        case kVertexLabelChanged: TarnUpdateLabelChange(vertex()); break;
        case kVertexTrap: TarnUpdateTrap(vertex()); break;
        default: break;
    }
}

// The close update must go out while the connections are still dependents and while the graph
// still has its id, hence before the two calls that take these away.
void CTarnOpenMap::MapClosing() {
    Start(kCloseMap);
    SendTarnUpdate();
    CancelAllDependents();
    DisposeMeLater();
}

// The number of values depends on the code: colour and label position send `name` alone, the font
// three values, the rest two; the id list follows. A move of two vertices sends "5", "-3",
// "v1,v2,". Without a selection nothing is sent.
void CTarnOpenMap::TarnUpdateSelection(TarnEventCode code, const std::string& name, const std::string& value,
                                       const std::string& more) {
    std::string list = SelectedIDs(nullptr);
    Start(code);
    AddText(name);
    if (code != kColorChange && code != kLabelPositionChange) AddText(value);
    if (code == kFontChange) AddText(more);
    SendIf(list);
}

void CTarnOpenMap::TarnUpdateVertexOnly(TarnEventCode code, CVertexPane* vertex) {
    Start(code);
    SendIf(VertexIDList(vertex));
}

// The values go out in the order of the array, before the edge's id.
void CTarnOpenMap::TarnUpdateEdgeOnly(TarnEventCode code, CEdge* edge, const std::string* values, SInt32 count) {
    Start(code);
    for (SInt32 i = 0; i < count; i++) AddText(Escaped(values[i].c_str()));
    SendIf(EdgeIDList(edge));
}

void CTarnOpenMap::TarnUpdateStatusChange(CVertexPane* vertex) {
    Str255 sound = {0}, rules = {0};
    vertex->GetVertexSoundRules(sound, rules);
    Start(kStatusChange);
    AddText(Escaped(VertexStatus(vertex)));
    AddText(Escaped(sound));
    AddText(Escaped(rules));
    SendIf(VertexIDList(vertex));
}

// The rules the vertex returns are not sent; the fixed text takes their place.
void CTarnOpenMap::TarnUpdateTrap(CVertexPane* vertex) {
    Str255 sound = {0}, rules = {0};
    vertex->GetVertexTrapSound(sound, rules);
    Start(kNotify);
    AddText(Escaped(sound));
    AddText("0:0:0:trap");
    SendIf(VertexIDList(vertex));
}

void CTarnOpenMap::TarnUpdateLabelChange(CVertexPane* vertex) {
    std::string id = VertexIDList(vertex);
    // A single id is wanted here, so the comma goes: "v2a," becomes "v2a".
    id.pop_back();
    CVertexLabel* label = vertex->GetVertexLabel();
    std::string text = label != nullptr ? label->GetText() : std::string();
    Start(kLabelChange);
    AddText(id);
    AddText(Escaped(text.c_str()));
    SendTarnUpdate();
}

void CTarnOpenMap::TarnUpdateTranslateVertex(CVertexPane* vertex, SInt32 dx, SInt32 dy) {
    if (dx == 0 && dy == 0) return;
    Start(kTranslate);
    AddText(Number(dx));
    AddText(Number(dy));
    SendIf(VertexIDList(vertex));
}

void CTarnOpenMap::TarnUpdateShapeVertex(CVertexPane* vertex, SInt16 shape) {
    Start(kShapeChange);
    AddText(GetShapeStr(shape));
    AddText(IconName(shape, vertex));
    SendIf(VertexIDList(vertex));
}

// The order is start h, start v, end h, end v, each as a distance from where that end was.
void CTarnOpenMap::TarnUpdateResizeWire(CVertexPane* vertex, SInt32 dsx, SInt32 dsy, SInt32 dex, SInt32 dey) {
    Start(kWireResize);
    for (SInt32 value : {dsx, dsy, dex, dey}) AddText(Number(value));
    SendIf(VertexIDList(vertex));
}

// The task's entries hold the vertices as they were before the layout. After a layout the way
// leads from the entry to the present state; for an undo it leads back, so the undo must be
// broadcast before the vertices are put back, or both states would be equal.
void CTarnOpenMap::TarnUpdateLayout(void* info, Boolean undo) {
    auto* task = TaskOf<CVertexLayoutTask>(info);
    if (task == nullptr) return;
    for (SInt32 n = 1; n <= task->GetLayoutEntryCount(); n++) {
        CVertexLayoutTask::Entry entry, present;
        // A vertex may have left the graph since the task was recorded, so HasVertex is asked
        // before the pointer is used.
        if (!task->GetNthLayoutEntry(n, &entry) || entry.vertex == nullptr || !itsGraph->HasVertex(entry.vertex))
            continue;
        CVertexPane* v = entry.vertex;
        present = {v, v->GetUpperLeft(), v->GetShape(), 0, 0};
        v->GetSize(&present.width, &present.height);
        const CVertexLayoutTask::Entry& from = undo ? present : entry;
        const CVertexLayoutTask::Entry& to = undo ? entry : present;
        if (!CVertexPane::IsWireShape(to.shape)) {
            if (from.shape != to.shape) TarnUpdateShapeVertex(v, to.shape);
            // The distance is measured between centres, because the size may change too. From h
            // 40, width 40 (centre 60) to h 100, width 20 (centre 110) the move is 50, though the
            // left edges lie 60 apart.
            SInt32 dx = (2 * to.upperLeft.h + to.width) / 2 - (2 * from.upperLeft.h + from.width) / 2;
            SInt32 dy = (2 * to.upperLeft.v + to.height) / 2 - (2 * from.upperLeft.v + from.height) / 2;
            TarnUpdateTranslateVertex(v, dx, dy);
            continue;
        }
        if (!CVertexPane::IsWireShape(from.shape)) TarnUpdateShapeVertex(v, to.shape);
        Point toStart, toEnd, fromStart, fromEnd;
        GetWireEnds(to.shape, to.upperLeft, to.width, to.height, &toStart, &toEnd);
        // A vertex that was no wire is reckoned from the default wire in its old box. From a box
        // at (100, 40), 20 by 10, the default runs (110, 20) to (110, 70); a falling wire at (90,
        // 30), 40 by 60, runs (90, 30) to (130, 90), so -20, 10, 20, 20 is sent.
        if (CVertexPane::IsWireShape(from.shape))
            GetWireEnds(from.shape, from.upperLeft, from.width, from.height, &fromStart, &fromEnd);
        else
            GetDefaultWireEnds(from.upperLeft, from.width, from.height, &fromStart, &fromEnd);
        TarnUpdateResizeWire(v, toStart.h - fromStart.h, toStart.v - fromStart.v, toEnd.h - fromEnd.h,
                             toEnd.v - fromEnd.v);
    }
}

void CTarnOpenMap::TarnUpdateShapeUndo(void* info) {
    auto* task = TaskOf<CVertexLayoutTask>(info);
    if (task == nullptr) return;
    for (SInt32 n = 1; n <= task->GetLayoutEntryCount(); n++) {
        CVertexLayoutTask::Entry e;
        if (!task->GetNthLayoutEntry(n, &e) || e.vertex == nullptr || !itsGraph->HasVertex(e.vertex)) continue;
        // Compares the recorded shape with the present one, so this must run before the shapes are
        // put back; otherwise each entry would be skipped.
        if (e.shape == e.vertex->GetShape()) continue;
        TarnUpdateShapeVertex(e.vertex, e.shape);
        if (!CVertexPane::IsWireShape(e.shape)) continue;
        Point s, t, ds, dt;
        GetWireEnds(e.shape, e.upperLeft, e.width, e.height, &s, &t);
        // Both wires are taken in the same recorded box. For a falling wire at (0, 0), 40 by 100,
        // the default is (20, 25) to (20, 75), and the changes sent are -20, -25, 20, 25.
        GetDefaultWireEnds(e.upperLeft, e.width, e.height, &ds, &dt);
        TarnUpdateResizeWire(e.vertex, s.h - ds.h, s.v - ds.v, t.h - dt.h, t.v - dt.v);
    }
}

// Entries not marked visible go into the show list, the others into the hide list, where devices
// are left out as they are when a selection is hidden. Either update goes out only if its list has
// ids.
void CTarnOpenMap::TarnUpdateVisibility(void* info) {
    auto* task = TaskOf<CVertexHideTask>(info);
    if (task == nullptr) return;
    std::string shown, hidden;
    for (SInt32 n = 1; n <= task->GetHideEntryCount(); n++) {
        CVertexHideTask::Entry e;
        if (!task->GetNthHideEntry(n, &e) || e.vertex == nullptr || !itsGraph->HasVertex(e.vertex)) continue;
        if (!e.visible)
            shown += VertexIDList(e.vertex);
        else if (!IsDevice(e.vertex))
            hidden += VertexIDList(e.vertex);
    }
    Start(kShowVertex);
    SendIf(shown);
    Start(kHideVertex);
    SendIf(hidden);
}

void CTarnOpenMap::TarnUpdateLabelVisibility(void* info) {
    auto* task = TaskOf<CVertexLabelTask>(info);
    if (task == nullptr) return;
    std::string shown, hidden;
    for (SInt32 n = 1; n <= task->GetLabelEntryCount(); n++) {
        CVertexLabelTask::Entry e;
        if (!task->GetNthLabelEntry(n, &e) || e.vertex == nullptr || !itsGraph->HasVertex(e.vertex)) continue;
        (e.visible ? hidden : shown) += VertexIDList(e.vertex);
    }
    Start(kShowLabel);
    SendIf(shown);
    Start(kHideLabel);
    SendIf(hidden);
}

void CTarnOpenMap::TarnUpdateColorUndo(void* info) {
    auto* task = TaskOf<CVertexColorTask>(info);
    if (task == nullptr) return;
    for (SInt32 n = 1; n <= task->GetColorEntryCount(); n++) {
        CVertexColorTask::Entry e;
        if (!task->GetNthColorEntry(n, &e) || e.vertex == nullptr || !itsGraph->HasVertex(e.vertex)) continue;
        // Each vertex has its own recorded colour, so each gets an update of its own. The
        // comparison is with the present colour, which must not have been restored yet.
        if (e.color == e.vertex->GetColor()) continue;
        Start(kColorChange);
        AddText(ColorName(e.color));
        SendIf(VertexIDList(e.vertex));
    }
}

void CTarnOpenMap::TarnUpdateStyleUndo(UInt32 code, void* info) {
    auto* task = TaskOf<CVertexStyleTask>(info);
    if (task == nullptr) return;
    for (SInt32 n = 1; n <= task->GetVertexStyleCount(); n++) {
        CVertexStyleTask::Entry e;
        if (!task->GetNthVertexStyle(n, &e) || e.vertex == nullptr || !itsGraph->HasVertex(e.vertex)) continue;
        VertexInfo now;
        e.vertex->GetVertexInfo(&now);
        if (code == kGraphLabelPositionUndo) {
            if (e.position == now.labelPosition) continue;
            Start(kLabelPositionChange);
            AddText(Escaped(CVertexLabel::GetPositionStr(e.position)));
        } else {
            std::string font, size, style;
            // Only the attribute that the code names is filled in, and only if it differs: an
            // undone size of 12 on a label now at 9 sends "", "12", "". With all three empty there
            // is nothing to tell for this vertex.
            if (code == kGraphFontUndo && e.font != now.labelFont) font = FontName(e.font);
            if (code == kGraphSizeUndo && e.size != now.labelSize) size = Number(e.size);
            if (code == kGraphStyleUndo && e.style != now.labelStyle) style = Escaped(CVertexLabel::GetStyleStr(e.style));
            if (font.empty() && size.empty() && style.empty()) continue;
            Start(kFontChange);
            AddText(font);
            AddText(size);
            AddText(style);
        }
        SendIf(VertexIDList(e.vertex));
    }
}

void CTarnOpenMap::TarnUpdateShadowChange(void* info) {
    XAssertText(info, "vertices");
    auto* lists = static_cast<const CGraphPane::VertexEdgeLists*>(info);
    // Up to two updates, first for what is no longer dimmed, then for what is. Both read the
    // present state, so the dimming must have been changed before the broadcast.
    for (Boolean dimmed : {FALSE, TRUE}) {
        std::string vertices, edges;
        for (CVertexPane* v : lists->vertices) {
            if (Boolean(v->IsDimmed()) != dimmed) continue;
            // A vertex that hangs on a single edge without a mark is left out of the list; one
            // with several edges, with none, or with a marked edge is named.
            CEdge* leaf = v->GetNumEdges() == 1 ? v->NthEdge(1) : nullptr;
            if (leaf == nullptr || leaf->GetXColor() != 0) vertices += VertexIDList(v);
        }
        for (CEdge* e : lists->edges) {
            if (Boolean(e->IsDimmed()) != dimmed || e->GetV1() == nullptr || e->GetV2() == nullptr) continue;
            // Edges whose two ends are dimmed alike are left out; just those between a dimmed and
            // an undimmed end are named.
            if (e->GetV1()->IsDimmed() != e->GetV2()->IsDimmed()) edges += EdgeIDList(e);
        }
        if (vertices.empty() && edges.empty()) continue;
        Start(kShadowChange);
        AddText(dimmed ? "true" : "false");
        AddText(vertices);
        AddText(edges);
        SendTarnUpdate();
    }
}

void CTarnOpenMap::TarnUpdateAutoDiscoveryStatus(CMapMaker* maker) {
    Str255 status = {0};
    maker->GetDiscoveryStatus(status);
    Start(kAutoDiscoveryStatus);
    AddText(Escaped(status));
    AddText(Number(maker->GetDiscoveryQueuedCount()));
    AddText(Number(maker->GetDiscoverySubnetsCount()));
    AddText(Number(SInt32(maker->GetDiscoveryLeftCount())));
    AddText(Number(maker->GetDiscoveryTotalCount()));
    SendTarnUpdate();
}

void CTarnOpenMap::TarnUpdateAutoDiscoverEnd() {
    // The dependency goes first, so that no later progress of the maker follows the "done".
    if (itsMapMaker != nullptr && IsProvider(itsMapMaker)) CancelDependency(itsMapMaker);
    itsMapMaker = nullptr;
    Start(kAutoDiscoveryStatus);
    AddText("done");
    // Four zeros fill the places of the counts, so this update has as many parameters as the one
    // of TarnUpdateAutoDiscoveryStatus.
    for (int i = 0; i < 4; i++) AddText("0");
    SendTarnUpdate();
}
