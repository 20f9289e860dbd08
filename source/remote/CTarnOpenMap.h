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
// (CTarnDispatcher::CloseMap). Main thread only.
#pragma once

#include <string>

#include "CTarnListener.h"
#include "RTQDoc.h"

class CEdge;
class CGraphPane;
class CMapMaker;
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

    RTQDoc itsDoc;
    CGraphPane* itsGraph = nullptr;
    UInt32 itsGraphID = 0;
    CMapMaker* itsMapMaker = nullptr;
    CTarnPopupList* itsPopups = nullptr;
};
