/*
 * Undoable edits to a graph pane's vertices, edges and wires, built on exchanging recorded values
 * with live ones. IVertexTask stores the pane and calls the virtual Init, which must run before
 * the edit because it captures the state to go back to. Undo calls the virtual Swap, which writes
 * the recorded values out and keeps the replaced ones, so running it again reverses it. Swap also
 * broadcasts the change, and listeners read the entries through the 1-based getters. The layout
 * and resize tasks are also mouse trackers that make their edit when the drag ends.
 */
#include "CVertexTask.h"

#include <algorithm>
#include <unordered_set>

#include "CEdge.h"
#include "CGraphEditPane.h"
#include "CVertexPane.h"
#include "LongRect.h"
#include "UMapChangeCodes.h"
#include "UString.h"
#include "XGraphics.h"

using namespace UMapChangeCodes;

namespace {

// The vertices and edges still in the graph, asked once per exchange.
class LiveItems {
public:
    explicit LiveItems(CGraphPane* graph) {
        for (SInt32 i = 1; i <= graph->GetNumVertices(); ++i) itsItems.insert(graph->GetNthVertex(i));
        for (SInt32 i = 1; i <= graph->GetNumEdges(); ++i) itsItems.insert(graph->GetNthEdge(i));
    }
    // Compares addresses only and never dereferences the item, so an entry whose vertex or edge
    // has left the graph can be asked about. Null counts as not in the graph.
    bool Has(const void* item) const { return item && itsItems.count(item) != 0; }

private:
    std::unordered_set<const void*> itsItems;
};

template <class Entry>
Boolean NthEntry(const std::vector<Entry>& entries, SInt32 n, Entry* entry) {
    // Tested while n is still signed, so a negative n cannot turn into a huge index. With three
    // entries, 3 reads index 2, while 0 and 4 return FALSE and leave *entry untouched.
    if (n < 1 || n > SInt32(entries.size())) return FALSE;
    *entry = entries[size_t(n - 1)];
    return TRUE;
}

}  // namespace

// ---------------------------------------------------------------------------
// Base

void CVertexTask::IVertexTask(SInt16 nameIndex, CGraphEditPane* pane, Boolean all) {
    ITask(nameIndex);
    XAssertText(pane, "pane");
    itsPane = pane;
    pane->NotifyClean(nullptr);
    // Comes last because the Init overrides read the graph through itsPane.
    Init(all);
}

void CVertexTask::Init(Boolean) {}

void CVertexTask::Swap() {}

void CVertexTask::Undo() {
    CTask::Undo();
    // Virtual, so the subclass decides what is exchanged; the base version changes nothing.
    Swap();
}

// Returns a copy of the list, so later changes to the selection do not alter what the caller walks
// through.
std::vector<CVertexPane*> CVertexTask::VerticesFor(Boolean all) const {
    std::vector<CVertexPane*> vertices;
    if (all) {
        for (SInt32 i = 1; i <= itsPane->GetNumVertices(); ++i) vertices.push_back(itsPane->GetNthVertex(i));
    } else {
        for (SInt32 i = 1; i <= itsPane->GetNumSelVertices(); ++i) vertices.push_back(itsPane->NthSelVertex(i));
    }
    return vertices;
}

// ---------------------------------------------------------------------------
// Colour

void CVertexColorTask::Init(Boolean) {
    for (CVertexPane* v : VerticesFor(FALSE)) itsEntries.push_back({v, v->GetColor()});
}

void CVertexColorTask::Swap() {
    // Sent before the exchange, so listeners reading the entries find the colours about to be
    // applied, not the ones being replaced.
    itsPane->BroadcastTarnChange(kGraphColorTaskUndo, this);
    LiveItems live(itsPane);
    for (Entry& e : itsEntries) {
        if (!live.Has(e.vertex)) continue;
        // With 3 recorded and 5 on the vertex, the vertex gets 3 and the entry keeps 5; the next
        // Swap puts 5 back.
        SInt32 now = e.vertex->GetColor();
        e.vertex->SetColor(SInt16(e.color));
        e.color = now;
    }
}

Boolean CVertexColorTask::GetNthColorEntry(SInt32 n, Entry* entry) const { return NthEntry(itsEntries, n, entry); }

// ---------------------------------------------------------------------------
// Hide

void CVertexHideTask::Init(Boolean all) {
    for (CVertexPane* v : VerticesFor(all)) itsEntries.push_back({v, nullptr, v->IsVisible()});
    // Edges are recorded beside the vertices, each with a null vertex field, which is how Swap and
    // CompressTask tell the two kinds apart.
    for (SInt32 i = 1; i <= itsPane->GetNumEdges(); ++i) {
        CEdge* edge = itsPane->GetNthEdge(i);
        if (all || edge->IsSelected()) itsEntries.push_back({nullptr, edge, edge->IsVisible()});
    }
}

void CVertexHideTask::HideEdge(CEdge* edge) {
    XAssertText(edge, "edge");
    itsEntries.push_back({nullptr, edge, edge->IsVisible()});
    edge->Hide();
}

void CVertexHideTask::CompressTask() {
    // Runs from the back so that an erase shifts only entries already checked. An item recorded
    // visible and now hidden stays; one that was hidden before and still is goes. The items are
    // dereferenced without a LiveItems check, so call this while they are all still in the graph.
    for (size_t i = itsEntries.size(); i-- > 0;) {
        const Entry& e = itsEntries[i];
        Boolean now = e.vertex ? e.vertex->IsVisible() : e.edge->IsVisible();
        if (Boolean(e.visible) == now) itsEntries.erase(itsEntries.begin() + SInt32(i));
    }
}

void CVertexHideTask::Swap() {
    LiveItems live(itsPane);
    // Vertices first: an edge shows only while both its ends do.
    for (int pass = 0; pass < 2; ++pass) {
        for (Entry& e : itsEntries) {
            // Pass 0 takes the entries with a vertex, pass 1 those with an edge.
            if ((pass == 0) != (e.vertex != nullptr)) continue;
            if (!live.Has(e.vertex ? static_cast<const void*>(e.vertex) : e.edge)) continue;
            Boolean now = e.vertex ? e.vertex->IsVisible() : e.edge->IsVisible();
            if (e.vertex)
                e.visible ? e.vertex->Show() : e.vertex->Hide();
            else
                e.visible ? e.edge->Show() : e.edge->Hide();
            e.visible = now;
        }
    }
    // Sent after the loop, so the entries already hold the replaced visibilities and the items
    // show the new ones.
    itsPane->BroadcastTarnChange(kGraphHideTaskUndo, this);
    itsPane->UpdateScrollBars();
}

Boolean CVertexHideTask::GetNthHideEntry(SInt32 n, Entry* entry) const { return NthEntry(itsEntries, n, entry); }

// ---------------------------------------------------------------------------
// Label

void CVertexLabelTask::Init(Boolean) {
    for (CVertexPane* v : VerticesFor(FALSE)) {
        Entry e = {v, {}, v->IsLabelVisible()};
        v->GetLabelFormatString(e.format);
        itsEntries.push_back(e);
    }
}

void CVertexLabelTask::Swap() {
    LiveItems live(itsPane);
    for (Entry& e : itsEntries) {
        if (!live.Has(e.vertex)) continue;
        Entry now = {e.vertex, {}, e.vertex->IsLabelVisible()};
        // The current format must be read before the next line overwrites it, or there would be
        // nothing to return to.
        e.vertex->GetLabelFormatString(now.format);
        e.vertex->SetLabelFormatString(e.format);
        e.vertex->SetLabelVisible(e.visible);
        e = now;
    }
    itsPane->BroadcastTarnChange(kGraphLabelTaskUndo, this);
}

Boolean CVertexLabelTask::GetNthLabelEntry(SInt32 n, Entry* entry) const { return NthEntry(itsEntries, n, entry); }

// ---------------------------------------------------------------------------
// Layout

void CVertexLayoutTask::Init(Boolean all) {
    std::vector<CVertexPane*> vertices = VerticesFor(all);
    itsEntries.reserve(vertices.size());
    for (CVertexPane* v : vertices) {
        Entry e = {v, v->GetUpperLeft(), v->GetShape(), 0, 0};
        v->GetSize(&e.width, &e.height);
        itsEntries.push_back(e);
    }
}

void CVertexLayoutTask::Swap() {
    itsPane->BroadcastTarnChange(GetNameIndex() == 14 ? kGraphShapeUndo : kGraphLayoutUndo, this);
    LiveItems live(itsPane);
    for (Entry& e : itsEntries) {
        CVertexPane* v = e.vertex;
        if (!live.Has(v)) continue;
        // Position, shape and size are all read before the first setter runs, so the entry keeps
        // the state as it was before this exchange.
        Entry now = {v, v->GetUpperLeft(), v->GetShape(), 0, 0};
        v->GetSize(&now.width, &now.height);
        v->SetShape(e.shape);
        v->SetSize(e.width, e.height);
        v->SetUpperLeft(e.upperLeft.h, e.upperLeft.v);
        e = now;
    }
    itsPane->UpdateScrollBars();
}

Boolean CVertexLayoutTask::GetNthLayoutEntry(SInt32 n, Entry* entry) const { return NthEntry(itsEntries, n, entry); }

// The outline is drawn at the mouse less the grab offset, so the part of
// the selection that was pressed stays under the mouse.
void CVertexLayoutTask::BeginTracking(LongPt* start) {
    const Rect& r = CGraphEditPane::cSelRect;
    // Pressing at h 120, v 80 in a rectangle with left 100 and top 50 gives the offset h 20, v 30;
    // with the mouse at h 150, v 90 the outline's top-left is then h 130, v 60.
    itsOffset = LongPt{start->v - r.top, start->h - r.left};
    ToggleOutline(start);
}

void CVertexLayoutTask::KeepTracking(LongPt* current, LongPt* previous, LongPt*) {
    const Boolean still = current->h == previous->h && current->v == previous->v;
    // A resting mouse needs no redraw, except where the pane auto-scrolls: there the graph keeps
    // moving under it and the outline must follow.
    if (still && !itsPane->IsAutoScrollLoc(current)) return;
    // The old outline must go before the scroll, since XOR removes it only when drawn over the
    // same pixels.
    ToggleOutline(previous);
    itsPane->AutoScroll(current);
    ToggleOutline(current);
}

void CVertexLayoutTask::EndTracking(LongPt* current, LongPt* previous, LongPt*) {
    ToggleOutline(previous);
    // Clamped because Point holds 16-bit coordinates: 40000 becomes 32767 instead of wrapping to
    // -25536.
    itsPane->MoveSelectionTo(
        Point{SInt16(std::clamp<SInt32>(current->v - itsOffset.v, -32768, 32767)),
              SInt16(std::clamp<SInt32>(current->h - itsOffset.h, -32768, 32767))});
}

void CVertexLayoutTask::ToggleOutline(const LongPt* point) {
    if (!itsPane->GetWindow() || !gXGraphics) return;
    itsPane->Prepare();
    Pattern gray;
    gXGraphics->GetGrayPat(&gray);
    gXGraphics->PenPat(&gray);
    gXGraphics->PenMode(patXor);
    // The same offset and clamp as in EndTracking, so the outline shows where the selection will
    // land.
    const Point topLeft = {SInt16(std::clamp<SInt32>(point->v - itsOffset.v, -32768, 32767)),
                           SInt16(std::clamp<SInt32>(point->h - itsOffset.h, -32768, 32767))};
    itsPane->DrawSelection(topLeft);
    // Puts the pen back, so that later drawing is not done in gray XOR.
    gXGraphics->PenNormal();
    // Only the outline's rectangle goes to the screen: the drag's every
    // step shows two outlines, and a whole large window each time is slow.
    // A vertex dragged alone reaches as far as its edges do, and the pane
    // says so.
    Rect drawn;
    const Boolean framed = itsPane->GetSelectionOutline(topLeft, &drawn);
    if (CGraphEditPane::Tracker* tracker = itsPane->GetTracker()) tracker->Flush(itsPane, framed ? &drawn : nullptr);
}

// ---------------------------------------------------------------------------
// Style

void CVertexStyleTask::Init(Boolean) {
    for (CVertexPane* v : VerticesFor(FALSE)) {
        VertexInfo info;
        v->GetVertexInfo(&info);
        itsEntries.push_back({v, info.labelFont, info.labelSize, info.labelStyle, info.labelPosition});
    }
}

void CVertexStyleTask::Swap() {
    // The name index selects only the code to announce. All four label values are exchanged
    // whatever the name, so a font task also writes back size, style and position.
    UInt32 code = kGraphLabelPositionUndo;
    switch (GetNameIndex()) {
        case 6: code = kGraphFontUndo; break;
        case 7: code = kGraphSizeUndo; break;
        case 8: code = kGraphStyleUndo; break;
        default: break;
    }
    itsPane->BroadcastTarnChange(SInt32(code), this);
    LiveItems live(itsPane);
    for (Entry& e : itsEntries) {
        if (!live.Has(e.vertex)) continue;
        VertexInfo info;
        e.vertex->GetVertexInfo(&info);
        e.vertex->SetLabelParams(e.font, e.size, e.style);
        e.vertex->SetLabelPosition(e.position);
        e = {e.vertex, info.labelFont, info.labelSize, info.labelStyle, info.labelPosition};
    }
}

Boolean CVertexStyleTask::GetNthVertexStyle(SInt32 n, Entry* entry) const { return NthEntry(itsEntries, n, entry); }

// ---------------------------------------------------------------------------
// Wire ends

void CVertexResizeTask::IVertexResizeTask(CGraphEditPane* pane, CVertexPane* wire, Point anchor) {
    if (!wire) XThrow(-50);
    // Set before IVertexTask, which calls Init, and Init reads this wire's ends.
    itsVertex = wire;
    IVertexTask(17, pane, FALSE);
    itsAnchor = anchor;
}

// Ignores the selection: the one entry is the wire's pair of ends.
void CVertexResizeTask::Init(Boolean) {
    XAssertText(itsVertex, "itsVertex");
    itsVertex->GetEndPts(&itsFirst, &itsSecond);
    itsHasEntry = TRUE;
}

void CVertexResizeTask::Announce(Point fromFirst, Point fromSecond, Point toFirst, Point toSecond) {
    // Each value is new less old, so a first end going from h 10 to h 25 gives dsx 15. The struct
    // is a local, and its address is good only during the broadcast.
    Movement m = {itsVertex, SInt16(toFirst.h - fromFirst.h), SInt16(toFirst.v - fromFirst.v),
                  SInt16(toSecond.h - fromSecond.h), SInt16(toSecond.v - fromSecond.v)};
    itsPane->BroadcastTarnChange(kGraphWireResize, &m);
}

void CVertexResizeTask::MoveFreeEnd(Point end) {
    Point first, second;
    itsVertex->GetEndPts(&first, &second);
    CVertexPane::StraightenEndPts(&end, itsAnchor);
    itsVertex->SetEndPts(itsAnchor, end);
    Point newFirst, newSecond;
    // Read back so that the announced movement is what the wire really did. The recorded ends stay
    // as Init took them, so one Undo takes back this move and a following CleanupWire together.
    itsVertex->GetEndPts(&newFirst, &newSecond);
    Announce(first, second, newFirst, newSecond);
}

void CVertexResizeTask::CleanupWire() {
    Point first, second;
    itsVertex->GetEndPts(&first, &second);
    Point moveFirst, moveSecond;
    itsVertex->Cleanup(&moveFirst, &moveSecond);
    Point newFirst, newSecond;
    itsVertex->GetEndPts(&newFirst, &newSecond);
    Announce(first, second, newFirst, newSecond);
}

void CVertexResizeTask::EndTracking(LongPt* current, LongPt*, LongPt*) {
    // Without a release point the wire stays as it is.
    if (!current) return;
    Point end;
    LongToQDPt(current, &end);
    MoveFreeEnd(end);
}

void CVertexResizeTask::Swap() {
    if (!itsHasEntry || !itsPane->HasVertex(itsVertex)) return;
    Point first, second;
    itsVertex->GetEndPts(&first, &second);
    // Announced before the ends are set, with the movement worked out from the recorded ones. With
    // h 10 recorded and h 25 current, dsx is -15, and 15 on the next Swap.
    Announce(first, second, itsFirst, itsSecond);
    itsVertex->SetEndPts(itsFirst, itsSecond);
    itsFirst = first;
    itsSecond = second;
}
