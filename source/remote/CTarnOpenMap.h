// One map document that remote clients have open (KC_openmap), shared by
// every connection that opened it: those connections are its dependents.
// It depends on the map's main graph and turns the graph's change codes
// into KU_ updates for them (see ProviderChanged).
//
// Names: "g%lx" with the graph's unique id, compared exactly, or the
// document's name in any case. Vertices and edges are "v%lx" and "e%lx"
// with their per-process counters (CVertexPane/CEdge::GetObjectID); a list
// is those ids each followed by a comma.
//
// The whole map goes out in the reply of KC_openmap: plain, the map XML of
// every vertex and edge; compressed, "<zip>" with the visible objects
// only, and after the reply, when the map has a hidden vertex, a
// KU_addvertex and a KU_addedge whose <zip> bodies hold the hidden ones.
//
// Every text the drawing code hands over (status and sound texts, colour
// and font names, URLs, labels) is escaped here before it goes into an
// update: sound names come from remote settings.
//
// When the map closes under it, every connection gets KU_closemap and is
// let go, and the dispatcher removes the object at its next command
// (CTarnDispatcher::CloseMap).
//
// The edit lock: one party at a time changes the map, a client or the
// console (the local user's map view in edit mode). A client's lock is
// kept as its connection's serial number and the user name it was granted
// under, never as an address: a holder is looked up among the server's
// live connections whenever it is needed, so one that has gone is found
// by nobody, and a new connection can never inherit a lock it did not take.
// A holder that is no longer logged in under the granted name is not the
// owner any more, though the lock stays until it is forced away. The
// console holds it under the reserved serial kConsoleOwner and the name
// "[Console]". The lock lives and dies with this object. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "CTarnListener.h"
#include "RTQDoc.h"

class CEdge;
class CGraphPane;
class CMapMaker;
class CNetwork;
class CRouter;
class RProbeTypeID;
class CTarnPopupList;
class CVertexPane;

class CTarnOpenMap : public CTarnListener {
public:
    void ITarnOpenMap(RTQDoc doc);
    void Dispose() override;
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;
    void DoCmdList(CStream* out) override;

    RTQDoc GetDocument() const { return itsDoc; }
    CGraphPane* GetGraph() const { return itsGraph; }
    // The pop-ups opened on this map (KC_openpopup), owned.
    CTarnPopupList* GetPopups() const { return itsPopups; }
    void GetName(unsigned char* name) const;
    // "g%lx"; empty once the map has gone.
    void GetGraphID(unsigned char* id) const;
    // False for an empty name and once done; "g..." the id exactly, else
    // the document's name without regard to case.
    Boolean EqualName(const unsigned char* name) const;
    Boolean IsDone() const { return !itsDoc.Exists(); }
    // A map with a file, or one that another connection also has open.
    Boolean CanCloseMap();

    // The reply body of KC_openmap, and what follows a compressed one.
    void KRWriteMap(CStream* stream, Boolean compress, Boolean writable);
    void KRWriteRestOfCompressedMap(CStream* stream);
    // --- The edit lock.
    static constexpr UInt32 kConsoleOwner = 0xFFFFFFFFu;
    Boolean IsLocked() const { return itsLockOwner != 0 && itsLockUser[0] > 0; }
    Boolean IsLockOwner(CTarnConnection* connection) const;
    // The holding connection; NULL when unlocked, for the console, and when
    // the holder has gone.
    CTarnConnection* GetLockOwner() const;
    // A connection takes the lock under the user name (not empty), kept
    // whole: a name cut short would no longer be the holder's, who could
    // then never edit under the lock he was granted. NULL clears it.
    // Nobody is told.
    void SetLockOwner(CTarnConnection* connection, const unsigned char* user);
    // The gate of every edit that needs the lock: TRUE for the owner, else
    // the event is answered 401 and the answer is FALSE.
    Boolean CheckLockOwner(CTarnEvent* event);
    // KC_acquirelock (map, force) and KC_releaselock (map) of a connection
    // that has the map open; each answers once.
    void DoTarnAcquireLock(CTarnEvent* event);
    void DoTarnReleaseLock(CTarnEvent* event);
    // The connection lets the map go (close, log-out, disconnection).
    void ReleaseLock(CTarnConnection* connection);
    // The holder may no longer write the map: the lock is cleared and it
    // hears KU_releaselock.
    void RevokeLock(CTarnConnection* connection);
    // The console: TRUE when it holds the lock now. Without force a lock of
    // someone else is kept and the holder text (when a buffer is given) says
    // whose it is; with force it is taken and a holding client is told.
    Boolean ConsoleAcquireLock(unsigned char* holder, Boolean force);
    // Only a lock the console holds is cleared.
    void ConsoleReleaseLock();

    // KC_savemap (map, title): in place, or under a new title (an
    // administrator's renaming) as that file of the running maps folder,
    // the old file moved to the disabled maps folder. A title is one file
    // name, never a path; a file that exists is never replaced.
    void DoTarnSaveMap(CTarnEvent* event);

    // KE_adddevice lines that name hosts, and a KE_autodiscover from a host
    // name, wait for the names' look-ups (XGetAddrInfoIP, on workers, at
    // most kMaxLookupsAtOnce of one edit at a time) with the sender's
    // connection held (CTarnConnection::Hold), so the edit ends before the
    // sender's next command. Poll carries out every edit whose look-ups have
    // all ended, or that has waited kLookupTicks: its lines in order, each
    // host name with the address it resolved to and the name the look-up
    // answered under, as Add Device(s)... adds one (a discovery then starts
    // from it); a name that did not resolve is skipped as a bad address.
    // The connection then goes on. A map that closes lets its waiting
    // senders go.
    static constexpr SInt32 kMaxLookupsAtOnce = 16;
    static constexpr UInt32 kLookupTicks = 60 * 60;
    void Poll();
    Boolean IsWaiting() const { return !itsPendingAdds.empty(); }

    // --- Edits (KE_; handlers in CTarnOpenMapEdits.cpp). The dispatcher
    // hands every edit for this map here. Each handler checks the lock
    // when its edit needs it, changes the map, marks the document changed
    // and, for a mirrored edit, sends the matching KU_ to every other
    // client of the map. Edits are answered only when refused.
    void DoTarnEditEvent(CTarnEvent* event);

    // An id list of an edit: comma-separated "v%lx" (vertices) or "e%lx"
    // (edges) tokens, white space ignored. Each token is looked up by its
    // counter among this map's objects; a token naming nothing, or an
    // object of a kind not asked for, is skipped. `text` is the list
    // rebuilt from the tokens that resolved ("v%lx," each), in order, and
    // `present` tells whether the list parameter was there at all.
    enum IDKinds : UInt8 { kVertexIDs = 1, kEdgeIDs = 2 };
    struct IDList {
        std::vector<CVertexPane*> vertices;
        std::vector<CEdge*> edges;
        std::string text;
        Boolean present = FALSE;
    };
    IDList ResolveIDList(const std::string& list, UInt8 kinds) const;
    // Parameter n of the event as an id list (not present when absent).
    IDList ResolveIDParam(CTarnEvent* event, SInt32 n, UInt8 kinds) const;
    // The object one token names ("v1f", "e2"); NULL when none.
    CVertexPane* FindVertexToken(const std::string& token) const;
    CEdge* FindEdgeToken(const std::string& token) const;
    // "v" or "e" (the letter), then one to eight hexadecimal digits and
    // nothing else: TRUE with the number.
    static Boolean ParseIDToken(const std::string& token, char letter, UInt32* id);
    // Parameter n whole; empty when absent.
    static std::string ParamText(CTarnEvent* event, SInt32 n);
    // Parameter n as a decimal number; 0 when absent or not a number.
    static SInt32 ParamNumber(CTarnEvent* event, SInt32 n);
    // A client's text as an update attribute value: control bytes dropped,
    // markup escaped, cut so that the escaped value fits the 255 bytes of
    // an attribute without splitting a reference.
    static std::string AttributeText(const std::string& text);
    // The mirror of an edit: the update with the map id and these values
    // (already normalised and escaped, never the client's raw bytes) to
    // every client of the map but the sender.
    void DoReflectUpdate(CTarnEvent* event, TarnEventCode code, const std::vector<std::string>& values);
    // The document has unsaved changes.
    void TarnSetDirtyBit();

    // --- Map attributes (CTarnOpenMapAttributes.cpp): KC_getattribute
    // (map, key, targets) and KC_setattribute (map, key, value, targets,
    // the key's data) of a connection that has the map open. An unknown
    // key gets 406 "Unrecognized key."; every other key, reading included,
    // passes the lock's gate first. Each answers once.
    void DoTarnGetAttribute(CTarnEvent* event);
    void DoTarnSetAttribute(CTarnEvent* event);

    // The connection loses the map: it alone hears KU_closemap.
    void CloseAccess(CTarnConnection* connection);
    // The map went away inside a broadcast.
    void DisposeMeLater();

    // --- Parameter builders: each appends exactly one parameter.
    static std::string VertexIDList(CVertexPane* vertex);
    static std::string EdgeIDList(CEdge* edge);
    // The text with its markup characters as references, control bytes
    // other than tab, line feed and carriage return left out.
    static std::string Escaped(const char* text);
    static std::string Escaped(const unsigned char* text);
    // "text", "cloud", "wire", "oval", "rect" or "icon" by shape number.
    static const char* GetShapeStr(SInt16 shape);
    // The ends of a wire of shape -3 or -4 in the rectangle; a default
    // wire stands 50 units tall on the rectangle's centre.
    static void GetWireEnds(SInt16 shape, Point upperLeft, SInt16 width, SInt16 height, Point* start, Point* end);
    static void GetDefaultWireEnds(Point upperLeft, SInt16 width, SInt16 height, Point* start, Point* end);

protected:
    ~CTarnOpenMap() override = default;

private:
    // Each starts the update with the map id; SendIf sends when the
    // parameter holds something.
    CTarnUpdate* Start(TarnEventCode code);
    void SendIf(const std::string& list);
    void AddText(const std::string& text);
    std::string SelectedIDs(Boolean (*test)(CVertexPane*)) const;
    std::string AllIDs(Boolean (*test)(CVertexPane*)) const;
    std::string VertexXML(CVertexPane* vertex) const;
    std::string EdgeXML(CEdge* edge) const;

    void HandleChange(UInt32 code, void* info);
    void MapClosing();
    void TarnUpdateStatusChange(CVertexPane* vertex);
    void TarnUpdateTrap(CVertexPane* vertex);
    void TarnUpdateLabelChange(CVertexPane* vertex);
    void TarnUpdateSelection(TarnEventCode code, const std::string& name, const std::string& value,
                             const std::string& more = std::string());
    void TarnUpdateTranslateVertex(CVertexPane* vertex, SInt32 dx, SInt32 dy);
    void TarnUpdateShapeVertex(CVertexPane* vertex, SInt16 shape);
    void TarnUpdateResizeWire(CVertexPane* vertex, SInt32 dsx, SInt32 dsy, SInt32 dex, SInt32 dey);
    void TarnUpdateLayout(void* task, Boolean undo);
    void TarnUpdateShapeUndo(void* task);
    void TarnUpdateVisibility(void* task);
    void TarnUpdateLabelVisibility(void* task);
    void TarnUpdateStyleUndo(UInt32 code, void* task);
    void TarnUpdateColorUndo(void* task);
    void TarnUpdateShadowChange(void* lists);
    void TarnUpdateAutoDiscoveryStatus(CMapMaker* maker);
    void TarnUpdateAutoDiscoverEnd();
    void TarnUpdateVertexOnly(TarnEventCode code, CVertexPane* vertex);
    void TarnUpdateEdgeOnly(TarnEventCode code, CEdge* edge, const std::string* attributes, SInt32 count);
    // The edits, one handler each.
    void TarnEditUnknown(CTarnEvent* event);
    void TarnEditAcknowledge(CTarnEvent* event);
    void TarnEditUnacknowledge(CTarnEvent* event);
    void TarnEditColorTableChange(CTarnEvent* event);
    void TarnEditTranslate(CTarnEvent* event);
    void TarnEditLabelPositionChange(CTarnEvent* event);
    void TarnEditFontChange(CTarnEvent* event);
    void TarnEditShapeChange(CTarnEvent* event);
    void TarnEditWireResize(CTarnEvent* event);
    void TarnEditRefreshDevice(CTarnEvent* event);
    // KE_showvertex, KE_hidevertex, KE_showedge and KE_hideedge.
    void TarnEditShowHide(CTarnEvent* event);
    void TarnEditColorChange(CTarnEvent* event);
    void TarnEditLabelFormatChange(CTarnEvent* event);
    void TarnEditShowHideLabel(CTarnEvent* event);
    void TarnEditAddReference(CTarnEvent* event);
    void TarnEditRemoveReference(CTarnEvent* event);
    // The map pane's scroll bounds after a change of geometry.
    void UpdatePaneBounds();
    // The edits that add, remove and rewire objects, poll and discover,
    // set the background, copy and paste (CTarnOpenMapObjects.cpp).
    void TarnEditMoveEdge(CTarnEvent* event);
    void TarnEditAddEdge(CTarnEvent* event);
    void TarnEditRemoveEdge(CTarnEvent* event);
    void TarnEditRemoveVertex(CTarnEvent* event);
    void TarnEditAddNetwork(CTarnEvent* event);
    void TarnEditAddDevice(CTarnEvent* event);
    void TarnEditAutoDiscover(CTarnEvent* event);
    void TarnEditAutoDiscoveryCancel(CTarnEvent* event);
    void TarnEditPollIntervalChange(CTarnEvent* event);
    void TarnEditSetBackground(CTarnEvent* event);
    void TarnEditCopy(CTarnEvent* event);
    void TarnEditPaste(CTarnEvent* event);
    // The one vertex parameter n names; NULL when it names none or several.
    CVertexPane* OneVertex(CTarnEvent* event, SInt32 n) const;
    // One device of an address line; NULL, with a debug line, for an
    // address that cannot be used. A host name takes the look-up's address
    // and name when `found` gives them; without, it is added with its
    // address unknown for the name-resolution tasks.
    struct FoundHost {
        UInt32 address = 0;
        Str255 name = {0};
    };
    CRouter* DoAddOneDevice(RProbeTypeID probe, const std::string& name, const std::string& address, UInt16 port,
                            const std::string& community, Handle params, const FoundHost* found = nullptr);
    // A discovery from the device at the address (a literal, or a host name
    // `found` resolved), added when the map has none that may start one.
    void DoAutoDiscoverOneDevice(const std::string& name, const std::string& address, const std::string& community,
                                 SInt32 hops, const std::string& filters, const FoundHost* found);
    // An address text that is a host name (not a literal of any kind).
    static Boolean IsHostName(const std::string& address);
    struct PendingAdd;
    // The edit, taken, waits for its look-ups with its sender held.
    void WaitForLookups(PendingAdd* add, CTarnConnection* sender);
    // The waiting edit's devices are added (see Poll); its connection goes on.
    void FinishAdd(PendingAdd* add);
    void ReleaseSender(UInt32 serial);
    // A device or network goes with its vertex; another vertex goes alone.
    void RemoveVertexObject(CVertexPane* vertex);
    // 0, or the error that refused the clipboard records (nothing of them
    // is left in the map then).
    SInt32 PasteRecords(Handle records);
    // The map graph's vertices and edges, to announce what a paste added.
    struct MapObjects {
        std::vector<CVertexPane*> vertices;
        std::vector<CEdge*> edges;
    };
    MapObjects CurrentObjects() const;
    // KU_releaselock to that one connection.
    void TarnUpdateReleaseLock(CTarnConnection* connection);
    // 0 or the error of a renaming save.
    SInt32 SaveUnderTitle(const unsigned char* title);
    // "user [address]" of the lock, "Unknown" for a holder not found.
    void GetHolderText(unsigned char* text) const;

    RTQDoc itsDoc;
    CGraphPane* itsGraph = nullptr;
    UInt32 itsGraphID = 0;
    CMapMaker* itsMapMaker = nullptr;
    CTarnPopupList* itsPopups = nullptr;
    // 0: unlocked; kConsoleOwner; else the holding connection's serial.
    UInt32 itsLockOwner = 0;
    Str255 itsLockUser = {0};
    // While a paste reads its records, the graph's announcements are not
    // passed on (see PasteRecords).
    Boolean itsQuiet = FALSE;
    // KE_adddevice edits waiting for look-ups, owned, in arrival order.
    std::vector<PendingAdd*> itsPendingAdds;
};
