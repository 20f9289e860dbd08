// Puts a vertex of a test map at a place and size, keeping its other
// stored fields.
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
    return v;
}

}  // namespace tqtest
