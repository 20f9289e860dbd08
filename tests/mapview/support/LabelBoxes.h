// Where a map picture may hold text: the rectangle of every shown vertex
// label, in the picture's pixels (the content area's top-left is 0, 0).
// The boxes follow the label's size in the fonts of the program that
// measured it, so pictures drawn with different fonts are compared outside
// the union of both programs' boxes. Edge labels (CEdge::DrawLabel) are
// not covered: a map whose edges carry labels needs boxes of its own.
#pragma once

#include <vector>

#include "CGraphPane.h"
#include "CVertexLabel.h"
#include "CVertexPane.h"

namespace tqtest {

inline std::vector<LongRect> LabelBoxes(CGraphPane* graph, const LongRect& content) {
    std::vector<LongRect> boxes;
    for (SInt32 i = 1; i <= graph->GetNumVertices(); ++i) {
        CVertexPane* v = graph->GetNthVertex(i);
        CVertexLabel* label = v->GetVertexLabel();
        if (!v->IsVisible() || !label || !v->IsLabelVisible() || label->GetLength() == 0) continue;
        const Point ul = v->GetUpperLeft(), lr = v->GetLowerRight();
        Rect r = {ul.v, ul.h, lr.v, lr.h};
        if (CVertexPane::IsLabelInterior(v->GetShape())) {
            // Centred inside the vertex, whatever its position says.
            SInt16 w = 0, h = 0;
            label->GetSize(&w, &h);
            const SInt16 left = SInt16((r.left + r.right - w) / 2), top = SInt16((r.top + r.bottom - h) / 2);
            r = Rect{top, left, SInt16(top + h), SInt16(left + w)};
        } else {
            label->CalcBorderRect(&r);
        }
        boxes.push_back(LongRect{r.top - content.top, r.left - content.left, r.bottom - content.top,
                                 r.right - content.left});
    }
    return boxes;
}

}  // namespace tqtest
