// The edge tool's half of the map pane's tracker: drawing a new edge from
// a vertex and re-attaching an existing one.
#include "CGraphTracker.h"

void CGraphTracker::DragEdge(CGraphEditPane*, CVertexPane*, Point) {}

void CGraphTracker::DragExistingEdge(CGraphEditPane*, CEdge*, Point) {}
