// A vertex that may be drawn as a wire: a thick segment between two end
// points to whose nearest point its edges attach. The wire geometry
// itself (GetEndPts, SetEndPts, StraightenEndPts, Cleanup) belongs to
// every vertex pane, since a map file may make any vertex a wire; this
// class marks the vertices that the graph's editing may treat as wires.
// Background vertices are not wire vertices.
#pragma once

#include "CVertexPane.h"

class CWireVertex : public CVertexPane {
protected:
    ~CWireVertex() override = default;
};
