// Puts a vertex of a test map at a place and size, keeping its other
// stored fields. A shape sized from its label takes the label's size from
// the stored fields, so its size is set afterwards, as a drag would.
#pragma once

#include "CVertexPane.h"

namespace tqtest {

inline CVertexPane* PlaceVertex(CVertexPane* v, SInt16 left, SInt16 top, SInt16 width, SInt16 height) {
    VertexInfo info;
    v->GetVertexInfo(&info);
    info.left = left;
    info.top = top;
    info.width = width;
    info.height = height;
    v->SetVertexInfo(&info);
    if (CVertexPane::IsLabelInterior(info.shape)) {
        v->SetSize(width, height);
        v->Place(left, top, FALSE);
    }
    return v;
}

}  // namespace tqtest
