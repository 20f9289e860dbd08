// Undoable changes of how vertices look or where they stand. A task
// records, before the change is made, the values the change will
// overwrite; Undo and Redo both exchange the recorded values with the
// current ones, so one task toggles between the two states. Each exchange
// is announced to the graph's remote subscribers with the task as info
// (they read the entries back through the Get...Entry calls).
//
//   kind    entries                                  announced
//   colour  vertex, colour                           0x12340022 before
//   hide    vertex or edge, visible                  0x1234001B after
//   label   vertex, format, label visible            0x1234001E after
//   layout  vertex, upper left, shape, size          0x12340013 (names 9
//                                                     and 10) or 0x1234002D
//                                                     (name 14) before
//   style   vertex, font, size, style, position      by name: 6 0x12340026,
//                                                     7 0x12340028, 8
//                                                     0x1234002A, 15
//                                                     0x12340024; before
//   resize  wire, its two ends                       0x1234002E with the
//                                                     movement of each end
//
// Entries name vertices and edges the task does not own; one that left
// the graph meanwhile is passed over.
#pragma once

#include <vector>

#include "CMouseTask.h"
#include "LongRect.h"
#include "XGeometry.h"
#include "XTypes.h"

class CEdge;
class CGraphEditPane;
class CVertexPane;

class CVertexTask : public CMouseTask {
public:
    // Remembers the pane, tells it NotifyClean(NULL) (the previous task
    // settles) and records the entries: every vertex with all, else the
    // selected ones.
    void IVertexTask(SInt16 nameIndex, CGraphEditPane* pane, Boolean all);
    void Undo() override;

    CGraphEditPane* GetPane() const { return itsPane; }

protected:
    ~CVertexTask() override = default;

    virtual void Init(Boolean all);
    virtual void Swap();
    // The vertices the task records.
    std::vector<CVertexPane*> VerticesFor(Boolean all) const;

    CGraphEditPane* itsPane = nullptr;
};

class CVertexColorTask : public CVertexTask {
public:
    struct Entry {
        CVertexPane* vertex;
        SInt32 color;
    };
    SInt32 GetColorEntryCount() const { return SInt32(itsEntries.size()); }
    // 1-based; FALSE out of range.
    Boolean GetNthColorEntry(SInt32 n, Entry* entry) const;

protected:
    ~CVertexColorTask() override = default;
    void Init(Boolean all) override;
    void Swap() override;

private:
    std::vector<Entry> itsEntries;
};

class CVertexHideTask : public CVertexTask {
public:
    // Exactly one of vertex and edge is set.
    struct Entry {
        CVertexPane* vertex;
        CEdge* edge;
        Boolean visible;
    };
    SInt32 GetHideEntryCount() const { return SInt32(itsEntries.size()); }
    Boolean GetNthHideEntry(SInt32 n, Entry* entry) const;
    // Records the edge with its visibility, then hides it.
    void HideEdge(CEdge* edge);
    // Drops the entries whose recorded visibility is the item's current
    // one, so that only real changes stay.
    void CompressTask();

protected:
    ~CVertexHideTask() override = default;
    void Init(Boolean all) override;
    void Swap() override;

private:
    std::vector<Entry> itsEntries;
};

class CVertexLabelTask : public CVertexTask {
public:
    struct Entry {
        CVertexPane* vertex;
        Str255 format;
        Boolean visible;
    };
    SInt32 GetLabelEntryCount() const { return SInt32(itsEntries.size()); }
    Boolean GetNthLabelEntry(SInt32 n, Entry* entry) const;

protected:
    ~CVertexLabelTask() override = default;
    void Init(Boolean all) override;
    void Swap() override;

private:
    std::vector<Entry> itsEntries;
};

class CVertexLayoutTask : public CVertexTask {
public:
    struct Entry {
        CVertexPane* vertex;
        Point upperLeft;
        SInt16 shape;
        SInt16 width, height;
    };
    SInt32 GetLayoutEntryCount() const { return SInt32(itsEntries.size()); }
    Boolean GetNthLayoutEntry(SInt32 n, Entry* entry) const;

    // Dragging the selection (the pane's cSelRect holds its rectangle):
    // the outline follows the mouse at the start point's offset from the
    // rectangle's top-left, the pane auto-scrolling near its edges, and
    // the release moves the selection there.
    void BeginTracking(LongPt* start) override;
    void KeepTracking(LongPt* current, LongPt* previous, LongPt* start) override;
    void EndTracking(LongPt* current, LongPt* previous, LongPt* start) override;
    // The outline for the mouse at the point, drawn in XOR (so a second
    // call at the same point takes it away) and shown at once; nothing in
    // a pane without a window.
    void ToggleOutline(const LongPt* point);

protected:
    ~CVertexLayoutTask() override = default;
    void Init(Boolean all) override;
    void Swap() override;

private:
    std::vector<Entry> itsEntries;
    // The start point less the selection rectangle's top-left.
    LongPt itsOffset = {0, 0};
};

class CVertexStyleTask : public CVertexTask {
public:
    struct Entry {
        CVertexPane* vertex;
        SInt16 font, size, style;
        SInt16 position;
    };
    SInt32 GetVertexStyleCount() const { return SInt32(itsEntries.size()); }
    Boolean GetNthVertexStyle(SInt32 n, Entry* entry) const;

protected:
    ~CVertexStyleTask() override = default;
    void Init(Boolean all) override;
    void Swap() override;

private:
    std::vector<Entry> itsEntries;
};

class CVertexResizeTask : public CVertexTask {
public:
    // The info of 0x1234002E: the wire and the movement of its first and
    // of its second end.
    struct Movement {
        CVertexPane* vertex;
        SInt16 dsx, dsy, dex, dey;
    };
    // anchor is the end that stays in place. The wire must be given.
    void IVertexResizeTask(CGraphEditPane* pane, CVertexPane* wire, Point anchor);
    // The drag's end: the free end goes to end (snapped into the anchor's
    // row or column when nearly in it), announced with the movement.
    void EndTracking(LongPt* current, LongPt* previous, LongPt* start) override;
    // The same without the mouse: the free end to a point of the graph.
    void MoveFreeEnd(Point end);
    // The wire trimmed or extended to span the vertices attached to it
    // (Cleanup), announced with that step's movement.
    void CleanupWire();
    CVertexPane* GetWire() const { return itsVertex; }
    Point GetAnchor() const { return itsAnchor; }

protected:
    ~CVertexResizeTask() override = default;
    void Init(Boolean all) override;
    void Swap() override;

private:
    void Announce(Point fromFirst, Point fromSecond, Point toFirst, Point toSecond);

    CVertexPane* itsVertex = nullptr;
    Point itsAnchor = {0, 0};
    Boolean itsHasEntry = FALSE;
    Point itsFirst = {0, 0}, itsSecond = {0, 0};
};
