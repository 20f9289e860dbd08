/*
 * Carries out commands on the graph's selected vertices, working on itsSelVertices, the list that
 * selecting, aligning, spreading and dragging share. A command that makes a task creates it before
 * it hides, shows or moves anything, then changes the vertices and hands the task to Notify at the
 * end. Layout commands also broadcast the task before Notify, so subscribers hear of vertices
 * already in their new places. The drag functions measure from cSelRect and turn a dragged corner
 * into a place for one vertex.
 */
#include "CGraphPaneUtil.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "CEdge.h"
#include "CVertexTask.h"
#include "CWireVertex.h"
#include "LongRect.h"
#include "TCLSystem.h"
#include "UMapChangeCodes.h"
#include "XGraphics.h"

using namespace UMapChangeCodes;

namespace {

// Hiding and showing share the class CVertexHideTask; the name passed in is what tells the two
// apart.
enum : SInt16 { kNameLayout = 10, kNameHide = 18, kNameShow = 19 };

// Clamps before the cast, because converting an out-of-range float to an integer is undefined in
// C++. NaN and infinities give 0, 40000 gives 32767, and -3.7 gives -3.
SInt16 Trunc16(float v) {
    if (!std::isfinite(v)) return 0;
    return SInt16(std::clamp(v, -32768.0f, 32767.0f));
}

Boolean EmptyRect16(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

template <class Task>
Task* NewTask(SInt16 name, CGraphEditPane* pane, Boolean all) {
    return New<Task>([name, pane, all](Task* t) { t->IVertexTask(name, pane, all); });
}

}  // namespace

CTask* CGraphPaneUtil::NewLayoutTask(Boolean all) { return NewTask<CVertexLayoutTask>(kNameLayout, this, all); }

// Call this only after the vertices have moved.
void CGraphPaneUtil::FinishLayout(CTask* task) {
    BroadcastTarnChange(kGraphLayoutDone, task);
    Notify(task);
}

// ---------------------------------------------------------------------------
// Hiding and showing

void CGraphPaneUtil::DoHide() {
    // The task is made for the current selection (FALSE), so it must come before HideSelection and
    // EmptySelection.
    auto* task = NewTask<CVertexHideTask>(kNameHide, this, FALSE);
    HideSelection();
    EmptySelection();
    Notify(task);
    UpdateScrollBars();
}

void CGraphPaneUtil::DoShow() {
    // Replaces the selection with its hidden neighbours first, because both the task and
    // ShowSelection work on whatever is selected. The neighbours stay selected afterwards.
    SelectHiddenAdjacent();
    auto* task = NewTask<CVertexHideTask>(kNameShow, this, FALSE);
    ShowSelection();
    Notify(task);
    UpdateScrollBars();
}

void CGraphPaneUtil::DoShowAll() {
    SelectHidden();
    // TRUE makes the task cover the whole graph rather than the selection, matching ShowAll.
    auto* task = NewTask<CVertexHideTask>(kNameShow, this, TRUE);
    ShowAll();
    Notify(task);
    UpdateScrollBars();
}

// ---------------------------------------------------------------------------
// Selection

void CGraphPaneUtil::SelectVertexDegree(SInt16 n) {
    EmptySelection();
    for (CVertexPane* v : Vertices()) {
        if (!v->IsVisible()) continue;
        SInt32 visible = 0;
        for (SInt32 i = 1; i <= v->GetNumEdges(); ++i)
            if (v->NthEdge(i)->IsVisible()) ++visible;
        if (visible == n) SelectVertex(v, TRUE);
    }
}

void CGraphPaneUtil::SelectAdjacent() {
    // Walks a copy, since SelectVertex adds to the list. It also limits the growth to one step: in
    // a chain A-B-C with A selected, B is added but C is not.
    std::vector<CVertexPane*> copy(itsSelVertices);
    for (CVertexPane* v : copy) {
        if (!v->IsVisible()) continue;
        for (SInt32 i = 1; i <= v->GetNumEdges(); ++i) {
            CVertexPane* other = v->NthEdge(i)->OtherEnd(v);
            // OtherEnd may give null, and a neighbour reached over two edges is skipped the second
            // time because it is already selected.
            if (other && other->IsVisible() && !other->IsSelected()) SelectVertex(other, TRUE);
        }
    }
}

void CGraphPaneUtil::SelectHidden() {
    EmptySelection();
    for (CVertexPane* v : Vertices())
        if (!v->IsVisible()) SelectVertex(v, TRUE);
}

void CGraphPaneUtil::SelectHiddenAdjacent() {
    // The copy must be taken before EmptySelection, as it is the only record of where to look for
    // neighbours.
    std::vector<CVertexPane*> copy(itsSelVertices);
    EmptySelection();
    for (CVertexPane* v : copy) {
        for (SInt32 i = 1; i <= v->GetNumEdges(); ++i) {
            CVertexPane* other = v->NthEdge(i)->OtherEnd(v);
            if (other && !other->IsVisible() && !other->IsSelected()) SelectVertex(other, TRUE);
        }
    }
}

void CGraphPaneUtil::InvertSelection() {
    for (CVertexPane* v : Vertices())
        if (v->IsVisible()) SelectVertex(v, TRUE);
}

// ---------------------------------------------------------------------------
// Geometry

void CGraphPaneUtil::DoRotate(SInt32 degrees) {
    // The sign is turned because v grows downward on the screen: 90 degrees gives theta of about
    // -1.57.
    float theta = float(-degrees) / 360.0f * kTwoPi;
    Rect r;
    GetSelectionRect(&r);
    // A Point lists v before h. The sums are made in 32 bits so that two large coordinates cannot
    // overflow.
    Point c = {SInt16((SInt32(r.top) + r.bottom) / 2), SInt16((SInt32(r.left) + r.right) / 2)};
    CTask* task = NewLayoutTask(FALSE);
    RotateSelection(c, theta);
    FinishLayout(task);
}

void CGraphPaneUtil::RotateSelection(Point c, float theta) {
    const float ch = float(c.h), cv = float(c.v);
    const float cs = std::cos(theta), sn = std::sin(theta);
    // Rotation about c in one matrix, the last column holding the shift that keeps c in place. For
    // theta = -90 degrees, cs is 0 and sn is -1, so a point 10 to the right of c lands 10 below
    // it, a clockwise turn.
    const float m[3][3] = {{cs, sn, ch - ch * cs - cv * sn}, {-sn, cs, cv + ch * sn - cv * cs}, {0.0f, 0.0f, 1.0f}};
    TransformSelVertices(m);
}

void CGraphPaneUtil::DoScale(SInt32 horizontal, SInt32 vertical) {
    if (horizontal <= 0 || vertical <= 0) XThrow(-50);
    Rect r;
    GetSelectionRect(&r);
    // Checked here as well as in ScaleSelection, so that a refused command never creates a task.
    if (EmptyRect16(r)) XThrow(-50);
    CTask* task = NewLayoutTask(FALSE);
    try {
        ScaleSelection(float(horizontal) / 100.0f, float(vertical) / 100.0f);
    } catch (...) {
        // The task has not reached Notify yet, so it is still this function's to dispose of when
        // scaling fails.
        task->Dispose();
        throw;
    }
    FinishLayout(task);
}

void CGraphPaneUtil::ScaleSelection(float sx, float sy) {
    // Written as !(sx > 0) so that NaN is refused too.
    if (!(sx > 0.0f) || !(sy > 0.0f) || !std::isfinite(sx) || !std::isfinite(sy)) XThrow(-50);
    Rect r;
    GetSelectionRect(&r);
    if (EmptyRect16(r)) XThrow(-50);
    SInt32 w = Trunc16(float(SInt32(r.right) - r.left) * sx);
    // A side that shrinks to nothing is taken as 5, which gives an edge 2 pixels either side of
    // the centre.
    if (w == 0) w = 5;
    SInt32 h = Trunc16(float(SInt32(r.bottom) - r.top) * sy);
    if (h == 0) h = 5;
    SInt32 ch = (SInt32(r.left) + r.right) / 2, cv = (SInt32(r.top) + r.bottom) / 2;
    // Keeps the centre fixed: left 10, right 110 and sx 0.5 give w = 50 and ch = 60, so the new
    // sides are 35 and 85.
    Rect to = {Pin16(cv - h / 2), Pin16(ch - w / 2), Pin16(cv + h / 2), Pin16(ch + w / 2)};
    ResizeSelection(&to);
}

void CGraphPaneUtil::DoCycleLayout() {
    SInt32 n = GetNumSelVertices();
    if (n <= 1) return;
    CTask* task = NewLayoutTask(TRUE);
    LongRect f;
    GetFrame(&f);
    SInt16 ch = Pin16((f.left + f.right) / 2), cv = Pin16((f.top + f.bottom) / 2);
    // The radii run from the centre to the frame's edge less the margin: a frame from 0 to 400 has
    // centre 200 and radius 160.
    SInt16 rx = Pin16(f.right - ch - 40), ry = Pin16(f.bottom - cv - 40);
    float step = kTwoPi / float(n), a = 0.0f;
    for (CVertexPane* v : std::vector<CVertexPane*>(itsSelVertices)) {
        // Starts at the right and goes clockwise in selection order. Four vertices land right,
        // bottom, left and top.
        v->SetCenter(Trunc16(float(rx) * std::cos(a) + float(ch)), Trunc16(float(ry) * std::sin(a) + float(cv)));
        a += step;
    }
    BroadcastTarnChange(kGraphLayoutDone, task);
    UpdateScrollBars();
    LayoutChanged();
    Notify(task);
}

void CGraphPaneUtil::DoCleanup() {
    // The whole selection is checked first: a refused one changes nothing.
    for (CVertexPane* v : itsSelVertices)
        if (!dynamic_cast<CWireVertex*>(v)) XThrow(-50);
    for (CVertexPane* v : std::vector<CVertexPane*>(itsSelVertices)) {
        // Cleanup fills in two points, which are not needed here.
        Point first, second;
        v->Cleanup(&first, &second);
    }
}

void CGraphPaneUtil::DoAlignment(SInt32 horizontal, SInt32 vertical) {
    auto valid = [](SInt32 c) { return c == 0 || (c >= kAlignLeft && c <= kSpreadVert); };
    if (!valid(horizontal) || !valid(vertical)) XThrow(-50);
    CTask* task = NewLayoutTask(FALSE);
    Rect r;
    // Measured once, before anything moves, so the vertical choice still uses the original bounds
    // after the horizontal one has been applied.
    GetSelectionRect(&r);
    if (horizontal) AlignSelection(horizontal, &r);
    if (vertical) AlignSelection(vertical, &r);
    FinishLayout(task);
    UpdateScrollBars();
}

void CGraphPaneUtil::AlignSelection(SInt32 choice, const Rect* rect) {
    if (!rect || choice < kAlignLeft || choice > kSpreadVert) XThrow(-50);
    // The four distributing choices depend on the order of the vertices and sort the selection;
    // the six aligning ones below place each vertex on its own.
    switch (choice) {
        case kPackHoriz: DistributeSelectionHoriz(2, rect); return;
        case kPackVert: DistributeSelectionVert(2, rect); return;
        case kSpreadHoriz: DistributeSelectionHorizRange(rect); return;
        case kSpreadVert: DistributeSelectionVertRange(rect); return;
        default: break;
    }
    for (CVertexPane* v : std::vector<CVertexPane*>(itsSelVertices)) {
        SInt16 w, h;
        v->GetSize(&w, &h);
        Point ul = v->GetUpperLeft();
        // Starts from the present position, so a choice changes one axis and leaves the other as
        // it was. Centring a width of 30 between 0 and 100 gives left = 50 - 15 = 35.
        SInt32 left = ul.h, top = ul.v;
        switch (choice) {
            case kAlignLeft: left = rect->left; break;
            case kAlignHCenter: left = (SInt32(rect->left) + rect->right) / 2 - w / 2; break;
            case kAlignRight: left = SInt32(rect->right) - w; break;
            case kAlignTop: top = rect->top; break;
            case kAlignVCenter: top = (SInt32(rect->top) + rect->bottom) / 2 - h / 2; break;
            case kAlignBottom: top = SInt32(rect->bottom) - h; break;
            default: break;
        }
        v->SetUpperLeft(Pin16(left), Pin16(top));
    }
}

void CGraphPaneUtil::SortSelVerticesHorizontal() {
    std::stable_sort(itsSelVertices.begin(), itsSelVertices.end(),
                     [](CVertexPane* a, CVertexPane* b) { return a->GetCenter().h < b->GetCenter().h; });
}

void CGraphPaneUtil::SortSelVerticesVertical() {
    std::stable_sort(itsSelVertices.begin(), itsSelVertices.end(),
                     [](CVertexPane* a, CVertexPane* b) { return a->GetCenter().v < b->GetCenter().v; });
}

namespace {

// Packs the sorted vertices along one axis, gap apart, centred on the
// rectangle's middle along it.
void Pack(const std::vector<CVertexPane*>& sorted, SInt16 gap, SInt32 low, SInt32 high, Boolean horizontal) {
    SInt32 n = SInt32(sorted.size());
    if (n == 0) return;
    SInt32 total = 0;
    for (CVertexPane* v : sorted) {
        SInt16 w, h;
        v->GetSize(&w, &h);
        total += horizontal ? w : h;
    }
    total += SInt32(gap) * (n - 1);
    // Three vertices 20 wide with a gap of 2 total 64; between 0 and 200 they start at 100 - 32 =
    // 68, then 90 and 112.
    SInt32 x = (low + high) / 2 - total / 2;
    for (CVertexPane* v : sorted) {
        SInt16 w, h;
        v->GetSize(&w, &h);
        Point ul = v->GetUpperLeft();
        if (horizontal)
            v->SetUpperLeft(Pin16(x), ul.v);
        else
            v->SetUpperLeft(ul.h, Pin16(x));
        x += (horizontal ? w : h) + gap;
    }
}

// Spaces the centres evenly between the first and last of the sorted vertices, which keep their
// places; sizes play no part. Centres at 10, 15 and 50 become 10, 30 and 50. Fewer than two
// vertices return early, which also avoids dividing by n - 1 = 0.
void Spread(const std::vector<CVertexPane*>& sorted, Boolean horizontal) {
    SInt32 n = SInt32(sorted.size());
    if (n < 2) return;
    Point f = sorted.front()->GetCenter(), l = sorted.back()->GetCenter();
    for (SInt32 i = 1; i < n; ++i) {
        CVertexPane* v = sorted[size_t(i)];
        Point c = v->GetCenter();
        float t = float(i) / float(n - 1);
        if (horizontal)
            v->SetCenter(Trunc16(t * float(SInt32(l.h) - f.h) + float(f.h)), c.v);
        else
            v->SetCenter(c.h, Trunc16(t * float(SInt32(l.v) - f.v) + float(f.v)));
    }
}

}  // namespace

void CGraphPaneUtil::DistributeSelectionHoriz(SInt16 gap, const Rect* rect) {
    SortSelVerticesHorizontal();
    Pack(itsSelVertices, gap, rect->left, rect->right, TRUE);
}

void CGraphPaneUtil::DistributeSelectionVert(SInt16 gap, const Rect* rect) {
    SortSelVerticesVertical();
    Pack(itsSelVertices, gap, rect->top, rect->bottom, FALSE);
}

// The rectangle is not used: the outermost centres set the range.
void CGraphPaneUtil::DistributeSelectionHorizRange(const Rect*) {
    SortSelVerticesHorizontal();
    Spread(itsSelVertices, TRUE);
}

void CGraphPaneUtil::DistributeSelectionVertRange(const Rect*) {
    SortSelVerticesVertical();
    Spread(itsSelVertices, FALSE);
}

// ---------------------------------------------------------------------------
// Clicks

void CGraphPaneUtil::ClickVertex(CVertexPane* vertex, Point point, SInt16 modifiers) {
    if (itsTool != toolSelect && itsTool != toolArrow) return CGraphEditPane::ClickVertex(vertex, point, modifiers);
    if (itsTool == toolArrow && TCLKeyIsDown(kKeyCodeE)) {
        EmptySelection();
        DragEdge(vertex, point);
        return;
    }
    SelectVertex(vertex, (modifiers & kShiftKey) != 0);
    // Adds the neighbours of the whole selection, so with Shift those of vertices selected earlier
    // join too.
    if (IsOptionClick(modifiers)) SelectAdjacent();
    if (itsTool == toolArrow && vertex->IsSelected()) DragSelection(point, modifiers);
}

// ---------------------------------------------------------------------------
// The selection's outline while dragged

Point CGraphPaneUtil::PlaceWithSelection(CVertexPane* v, Point topLeft) {
    // Keeps the vertex's offset within cSelRect: with its left at 120, cSelRect.left at 100 and
    // the point at 130, it goes to 150. cSelRect must already hold the selection's bounds. The sum
    // is made in 32 bits and then clamped.
    const Point ul = v->GetUpperLeft();
    return Point{SInt16(std::clamp<SInt32>(SInt32(ul.v) + topLeft.v - cSelRect.top, -32768, 32767)),
                 SInt16(std::clamp<SInt32>(SInt32(ul.h) + topLeft.h - cSelRect.left, -32768, 32767))};
}

void CGraphPaneUtil::DrawSelection(Point topLeft) {
    if (GetNumSelVertices() != 1 || !gXGraphics) return CGraphEditPane::DrawSelection(topLeft);
    if (cSelRect.right <= cSelRect.left || cSelRect.bottom <= cSelRect.top) return;
    CVertexPane* v = itsSelVertices.front();
    v->DrawOutline(PlaceWithSelection(v, topLeft));
}

Boolean CGraphPaneUtil::GetSelectionOutline(Point topLeft, Rect* drawn) {
    if (GetNumSelVertices() != 1) return CGraphEditPane::GetSelectionOutline(topLeft, drawn);
    // An empty cSelRect gives no reference corner, so FALSE is returned and drawn is left
    // untouched.
    if (cSelRect.right <= cSelRect.left || cSelRect.bottom <= cSelRect.top) return FALSE;
    Prepare();
    CVertexPane* v = itsSelVertices.front();
    v->GetOutlineBounds(PlaceWithSelection(v, topLeft), drawn);
    return TRUE;
}

void CGraphPaneUtil::VertexPretend(CVertexPane* v, Point point) { v->PretendLoc(PlaceWithSelection(v, point)); }
