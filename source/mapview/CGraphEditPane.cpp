/*
 * Turns commands, clicks and keys on a map into edits of its vertices and edges. Structural edits
 * run through WithEditTask, which gives the work a CGraphEditTask and hands it over only if
 * something changed; attribute edits make a vertex task first and then change the selected
 * vertices. Notify and NotifyClean pass a task on when the pane has a supervisor and otherwise
 * dispose it at once. Clicks are sorted by tool, keys and what lies under the point, and dragging
 * and popups are left to itsTracker. A run of arrow keys shares one move task, which the pane and
 * the task must each forget when the other goes.
 */
#include "CGraphEditPane.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "CColorDefinitions.h"
#include "CEdge.h"
#include "CGraphEditTask.h"
#include "CVertexPane.h"
#include "CVertexTask.h"
#include "RCursor.h"
#include "RIconID.h"
#include "TCLSystem.h"
#include "UMapChangeCodes.h"
#include "UMapDialogs.h"
#include "XGraphics.h"

using namespace UMapChangeCodes;

namespace {

// The numbers given to new tasks as their names. Clearing the selection shares kNameRemove with
// removing one vertex or edge, and connecting shares kNameAdd. kNameMove, used for the arrow keys,
// is not defined here.
enum : SInt16 {
    kNameStyleFont = 6,
    kNameStyleSize = 7,
    kNameStyleStyle = 8,
    kNameAdd = 11,
    kNameRemove = 12,
    kNameShape = 14,
    kNameStylePosition = 15,
    kNameColor = 20,
    kNameReattach = 21,
    kNameLabel = 13
};

const char kBackgroundSet[] = "Custom Icons";

}  // namespace

// One rectangle shared by all panes, in frame coordinates. While it is empty, GetSelectionOutline
// answers FALSE and MoveSelectionTo moves nothing.
Rect CGraphEditPane::cSelRect = {0, 0, 0, 0};

void CGraphEditPane::IGraphPane() {
    CGraphPane::IGraphPane();
    itsTool = toolSelect;
}

void CGraphEditPane::SetTool(SInt32 tool) {
    itsTool = tool;
    BroadcastChange(kGraphToolChanged, nullptr);
    // Without a supervisor this does nothing, since FinishRemoteTask ignores a null task.
    NotifyClean(nullptr);
}

// ---------------------------------------------------------------------------
// Tasks

void CGraphEditPane::Notify(CTask* task) {
    // Without a supervisor the task is disposed before this returns, so a caller must not touch a
    // task after handing it to Notify.
    if (itsSupervisor)
        CGraphPane::Notify(task);
    else
        FinishRemoteTask(task);
}

void CGraphEditPane::NotifyClean(CTask* task) {
    if (itsSupervisor)
        CGraphPane::NotifyClean(task);
    else
        FinishRemoteTask(task);
}

void CGraphEditPane::FinishRemoteTask(CTask* task, SInt32 code) {
    if (!task) return;
    // Listeners receive the task itself, so the announcement has to come before Dispose; code 0
    // means no announcement.
    if (code != 0) BroadcastTarnChange(code, task);
    task->Dispose();
}

// Takes over the task in either case. An edit that changed nothing is dropped here and never
// reaches Notify.
void CGraphEditPane::HandOver(CTask* task, Boolean changed) {
    if (changed)
        Notify(task);
    else
        task->Dispose();
}

// ---------------------------------------------------------------------------
// Adding and removing

namespace {

CGraphEditTask* NewEditTask(SInt16 name, CGraphEditPane* pane) {
    return New<CGraphEditTask>([name, pane](CGraphEditTask* t) { t->IGraphEditTask(name, pane); });
}

// Runs the work on a new task; a task that throws half way is disposed in
// the state it reached, so a removal still disposes what it hid.
template <class Work>
void WithEditTask(CGraphEditPane* pane, SInt16 name, Work work, void (CGraphEditPane::*handOver)(CTask*, Boolean)) {
    CGraphEditTask* task = NewEditTask(name, pane);
    try {
        work(task);
    } catch (...) {
        task->Dispose();
        throw;
    }
    (pane->*handOver)(task, task->IsChanged());
}

}  // namespace

CVertexPane* CGraphEditPane::DoAddVertex(Point center) {
    NotifyClean(nullptr);
    CVertexPane* added = nullptr;
    WithEditTask(this, kNameAdd, [&](CGraphEditTask* t) { added = t->AddVertex(center); }, &CGraphEditPane::HandOver);
    UpdateScrollBars();
    return added;
}

void CGraphEditPane::DoRmvVertex(CVertexPane* vertex) {
    // Arguments are checked before NotifyClean and before a task exists, so a bad one throws with
    // nothing begun. The other edits that take a vertex or edge keep the same order.
    if (!HasVertex(vertex)) XThrow(-50);
    NotifyClean(nullptr);
    WithEditTask(this, kNameRemove, [&](CGraphEditTask* t) { t->RmvVertex(vertex); }, &CGraphEditPane::HandOver);
}

CEdge* CGraphEditPane::DoAddEdge(CVertexPane* from, CVertexPane* to) {
    if (!HasVertex(from) || !HasVertex(to)) XThrow(-50);
    NotifyClean(nullptr);
    CEdge* added = nullptr;
    WithEditTask(this, kNameAdd, [&](CGraphEditTask* t) { added = t->AddEdge(from, to); }, &CGraphEditPane::HandOver);
    return added;
}

void CGraphEditPane::DoRmvEdge(CEdge* edge) {
    if (!HasEdge(edge)) XThrow(-50);
    NotifyClean(nullptr);
    WithEditTask(this, kNameRemove, [&](CGraphEditTask* t) { t->RmvEdge(edge); }, &CGraphEditPane::HandOver);
}

void CGraphEditPane::DoConnectVertices() {
    NotifyClean(nullptr);
    if (GetNumSelVertices() == 0) return;
    std::vector<CVertexPane*> selected(itsSelVertices);
    WithEditTask(this, kNameAdd, [&](CGraphEditTask* t) {
        // Goes through ordered pairs, so each two vertices are offered in both directions: 3
        // selected vertices make 6 AddEdge calls, all on one task. A single selected vertex makes
        // none, and its unchanged task is then dropped by HandOver.
        for (CVertexPane* from : selected)
            for (CVertexPane* to : selected)
                if (from != to) t->AddEdge(from, to);
    }, &CGraphEditPane::HandOver);
}

void CGraphEditPane::DoRemoteConnectVertices() {
    // The limit matters because the calls grow with the square of the selection: 10 vertices make
    // 90, 100 make 9900.
    if (GetNumSelVertices() > kMaxRemoteConnect) XThrow(-50);
    DoConnectVertices();
}

void CGraphEditPane::DoClear() {
    NotifyClean(nullptr);
    if (GetNumSelVertices() == 0) return;
    // Works from a copy, so the loop does not depend on the selection staying the same while its
    // vertices are removed.
    std::vector<CVertexPane*> selected(itsSelVertices);
    WithEditTask(this, kNameRemove, [&](CGraphEditTask* t) {
        for (CVertexPane* v : selected) t->RmvVertex(v);
    }, &CGraphEditPane::HandOver);
}

void CGraphEditPane::DoMoveEdge(CEdge* edge, CVertexPane* from, CVertexPane* to) {
    // The edge must be attached to from and not yet to to. This rules out a move that changes
    // nothing as well as one that would put both ends on the same vertex.
    if (!HasEdge(edge) || !HasVertex(from) || !HasVertex(to) || !edge->IsConnected(from) || edge->IsConnected(to))
        XThrow(-50);
    NotifyClean(nullptr);
    WithEditTask(this, kNameReattach, [&](CGraphEditTask* t) { t->MoveEdge(edge, from, to); },
                 &CGraphEditPane::HandOver);
}

// ---------------------------------------------------------------------------
// Attributes of the selected vertices

namespace {

// Callers here pass FALSE for all, as they change only selected vertices, and make the task before
// the first change so that it can record the old state.
template <class Task>
Task* NewVertexTask(SInt16 name, CGraphEditPane* pane, Boolean all) {
    return New<Task>([name, pane, all](Task* t) { t->IVertexTask(name, pane, all); });
}

}  // namespace

CGraphEditPane::LabelFormatChooser CGraphEditPane::cLabelFormatChooser = nullptr;

// Returns the chooser that was set before, so a caller can put it back later. With a null chooser
// DoLabelVertices does nothing.
CGraphEditPane::LabelFormatChooser CGraphEditPane::SetLabelFormatChooser(LabelFormatChooser chooser) {
    return std::exchange(cLabelFormatChooser, chooser);
}

void CGraphEditPane::DoLabelVertices() {
    SInt32 list = 0;
    if (GetNumSelVertices() == 0 || !GetVertexVarListID(&list) || !cLabelFormatChooser) return;
    NotifyClean(nullptr);
    Str255 format = {0};
    Boolean hide = FALSE;
    // Only a single selected vertex supplies the starting format and hide setting. With several,
    // the chooser starts from an empty format and hide off, since their labels may differ.
    if (GetNumSelVertices() == 1) {
        CVertexPane* only = NthSelVertex(1);
        only->GetLabelFormatString(format);
        hide = !only->IsLabelVisible();
    }
    // The chooser edits format and hide in place; FALSE leaves before any task is made, so a
    // cancelled choice changes no label.
    if (!cLabelFormatChooser(format, SInt16(list), TRUE, &hide)) return;
    RCursor::SetWatchCursor();
    auto* task = NewVertexTask<CVertexLabelTask>(kNameLabel, this, FALSE);
    SetSelectedVertexLabels(format, list, hide);
    Notify(task);
    UpdateScrollBars();
}

void CGraphEditPane::SetSelectedVertexLabels(const unsigned char* format, SInt32, Boolean) {
    for (CVertexPane* v : std::vector<CVertexPane*>(itsSelVertices)) v->SetLabelFormatString(format);
}

void CGraphEditPane::DoShapeVertices(SInt16 shape) {
    NotifyClean(nullptr);
    // A negative shape is applied as it stands. Zero or a positive number is only the starting
    // icon for the chooser, and the number of the icon chosen there takes its place.
    if (shape >= 0) {
        RIconID icon(shape);
        if (!ChooseIcon(&icon)) return;
        shape = SInt16(icon.GetNumber());
    }
    // Reached with 0 only when the chosen icon has that number; the vertices then keep their
    // shapes.
    if (shape == 0) return;
    auto* task = NewVertexTask<CVertexLayoutTask>(kNameShape, this, FALSE);
    for (CVertexPane* v : std::vector<CVertexPane*>(itsSelVertices)) v->SetShape(shape);
    Notify(task);
    BroadcastTarnChange(kGraphShape, &shape);
    UpdateScrollBars();
}

void CGraphEditPane::DoColorVertices(SInt16 color) {
    auto* task = NewVertexTask<CVertexColorTask>(kNameColor, this, FALSE);
    for (CVertexPane* v : std::vector<CVertexPane*>(itsSelVertices)) v->SetColor(color);
    // Listeners get the address of a local value, good only during the call; one that needs the
    // color later must copy it.
    BroadcastTarnChange(kGraphColor, &color);
    Notify(task);
}

namespace {

// One label attribute of every selected vertex as a style task.
template <class Apply>
void RestyleSelection(CGraphEditPane* pane, SInt16 name, UInt32 code, SInt16 value, Apply apply) {
    auto* task = NewVertexTask<CVertexStyleTask>(name, pane, FALSE);
    for (SInt32 i = 1; i <= pane->GetNumSelVertices(); ++i) {
        CVertexPane* v = pane->NthSelVertex(i);
        VertexInfo info;
        // SetLabelParams takes font, size and style together, so the present values are read first
        // and the two that do not change are passed back. Setting size 12 on a vertex with font 3,
        // size 9 and style 1 calls it with 3, 12, 1.
        v->GetVertexInfo(&info);
        apply(v, info);
    }
    pane->Notify(task);
    pane->BroadcastTarnChange(SInt32(code), &value);
    pane->UpdateScrollBars();
}

}  // namespace

void CGraphEditPane::DoSetFont(SInt16 font) {
    RestyleSelection(this, kNameStyleFont, kGraphFont, font, [font](CVertexPane* v, const VertexInfo& i) {
        v->SetLabelParams(font, i.labelSize, i.labelStyle);
    });
}

void CGraphEditPane::DoSetSize(SInt16 size) {
    RestyleSelection(this, kNameStyleSize, kGraphSize, size, [size](CVertexPane* v, const VertexInfo& i) {
        v->SetLabelParams(i.labelFont, size, i.labelStyle);
    });
}

void CGraphEditPane::DoSetStyle(SInt16 style) {
    RestyleSelection(this, kNameStyleStyle, kGraphStyle, style, [style](CVertexPane* v, const VertexInfo& i) {
        // Style bits are added to what the vertex has, not toggled: 2 on a vertex with style 1
        // gives 3, and 1 on the same vertex leaves 1. Style 0 is the one way to clear them.
        v->SetLabelParams(i.labelFont, i.labelSize, style == 0 ? SInt16(0) : SInt16(i.labelStyle | style));
    });
}

void CGraphEditPane::DoSetPosition(SInt16 position) {
    RestyleSelection(this, kNameStylePosition, kGraphLabelPosition, position,
                     [position](CVertexPane* v, const VertexInfo&) { v->SetLabelPosition(position); });
}

// Shifts each selected vertex by the same distance but makes no task, so a caller that wants the
// move recorded must create one first, as KeyMoveSelection does.
void CGraphEditPane::MoveSelection(SInt16 h, SInt16 v) {
    for (CVertexPane* vertex : std::vector<CVertexPane*>(itsSelVertices)) {
        Point ul = vertex->GetUpperLeft();
        vertex->SetUpperLeft(SInt16(ul.h + h), SInt16(ul.v + v));
    }
    UpdateScrollBars();
    LayoutChanged();
    // Horizontal first, unlike a Point, which holds v before h.
    SInt16 moved[2] = {h, v};
    BroadcastTarnChange(kGraphTranslate, moved);
}

// ---------------------------------------------------------------------------
// Icons and the background image

Boolean CGraphEditPane::ChooseIcon(RIconID* icon) {
    // An icon that is not valid yet starts from the one selected vertex's icon. This writes to the
    // caller's icon even when the answer is then FALSE.
    if (!icon->IsValid() && GetNumSelVertices() == 1) *icon = NthSelVertex(1)->GetIconID();
    auto choose = UMapDialogs::Installed().chooseIcon;
    if (!choose) return FALSE;
    // Stays black when there are no color definitions to ask.
    RGBColor up = {0, 0, 0};
    if (gColorDefs) gColorDefs->GetColor(CColorDefinitions::kUp, &up);
    return choose(icon, &up);
}

SInt32 CGraphEditPane::ConvertShapeToCommand(SInt16 shape) {
    switch (shape) {
        case CVertexPane::kShapeRect: return 8001;
        case CVertexPane::kShapeOval: return 8002;
        case CVertexPane::kShapeWireFalling:
        // Both directions of a wire share one command, so the direction cannot be told from the
        // answer. Shapes not listed, icon numbers among them, give 8003.
        case CVertexPane::kShapeWireRising: return 8005;
        case CVertexPane::kShapeCloud: return 8006;
        case CVertexPane::kShapeText: return 8007;
        default: return 8003;
    }
}

Boolean CGraphEditPane::GetBackgroundImage(std::string* file) {
    if (!file) XThrow(-50);
    // The first background vertex stands for the image, the same one that SetBackgroundImage
    // reuses; file is left as it was when there is none.
    if (GetNumBackgroundVertices() == 0) return FALSE;
    *file = NthBackgroundVertex(1)->GetImageFile();
    return TRUE;
}

void CGraphEditPane::SetBackgroundImage(const std::string& file) {
    if (file.empty()) {
        while (GetNumBackgroundVertices() > 0) {
            CVertexPane* v = NthBackgroundVertex(1);
            // Announced before the removal, while listeners can still look at the vertex. The loop
            // takes the first one each time and relies on RemoveVertex to lower the count.
            BroadcastTarnChange(kGraphBackgroundRemoved, v);
            RemoveVertex(v);
        }
    } else {
        // The name of a file in the custom icon folder, never a path.
        if (file == "." || file == ".." || file.find('/') != std::string::npos || file.find('\0') != std::string::npos)
            XThrow(-50);
        // Has to be read before AddBackgroundVertex changes the count, as it decides below between
        // adding the vertex and announcing a replaced picture.
        Boolean added = GetNumBackgroundVertices() == 0;
        // A new background vertex is announced with its picture.
        CVertexPane* v = added ? AddBackgroundVertex(FALSE) : NthBackgroundVertex(1);
        v->SetIcon(1, kBackgroundSet, file);
        if (added)
            AddVertex(v);
        else
            BroadcastTarnChange(kGraphBackgroundReplaced, v);
    }
    Refresh();
    UpdateScrollBars();
    // Passes no task, so nothing here records the former image for undoing.
    if (itsSupervisor) CGraphPane::Notify(nullptr);
}

// ---------------------------------------------------------------------------
// Clicks

Boolean CGraphEditPane::IsOptionClick(SInt16 modifiers) {
    // Command and Shift together count as Option. ClickEdge therefore has to exclude this pair
    // when it looks for a plain Command click.
    return (modifiers & kOptionKey) != 0 || ((modifiers & kCommandKey) != 0 && (modifiers & kShiftKey) != 0);
}

Boolean CGraphEditPane::CheckMinDragTime(SInt32 ticks) {
    return itsTracker ? itsTracker->CheckMinDragTime(this, ticks) : FALSE;
}

void CGraphEditPane::ClickVertex(CVertexPane* vertex, Point point, SInt16 modifiers) {
    const Boolean shift = (modifiers & kShiftKey) != 0;
    switch (itsTool) {
        case toolSelect:
            SelectVertex(vertex, shift);
            break;
        case toolArrow:
            // Asks for the keys held at this moment rather than the click's modifiers. Either one
            // makes the arrow tool draw an edge for this click, as the edge tool does.
            if (TCLKeyIsDown(kKeyCodeE) || TCLKeyIsDown(kKeyCodeCommand)) {
                EmptySelection();
                DragEdge(vertex, point);
            } else {
                SelectVertex(vertex, shift);
                DragSelection(point, modifiers);
            }
            break;
        case toolEdge:
            EmptySelection();
            DragEdge(vertex, point);
            break;
        case toolErase:
            EmptySelection();
            DoRmvVertex(vertex);
            break;
        case toolLabel:
            EmptySelection();
            // DoLabelVertices works on the selection, so the clicked vertex is first made the
            // whole of it.
            SelectVertex(vertex, FALSE);
            DoLabelVertices();
            break;
        default:
            break;
    }
}

void CGraphEditPane::ClickEdge(CEdge* edge, Point point, SInt16 modifiers) {
    if (itsTool == toolArrow) {
        if (IsOptionClick(modifiers)) {
            EmptySelection();
            // Either end of a link's edge may be NULL and is then passed over. The second end is
            // added to the first, so both end up selected.
            if (CVertexPane* first = edge->GetV1()) SelectVertex(first, FALSE);
            if (CVertexPane* second = edge->GetV2()) SelectVertex(second, TRUE);
        } else {
            EmptySelection();
            DragExistingEdge(edge, point);
        }
    } else if (itsTool == toolErase) {
        DoRmvEdge(edge);
    } else if (itsTool == toolSelect && itsTracker) {
        // Command alone, or with keys that do not make an Option click, opens the command popup.
        // Command with Shift goes to the display popup, as a click without modifiers does.
        if ((modifiers & kCommandKey) && !IsOptionClick(modifiers))
            itsTracker->EdgeCommandPopup(this, edge, point);
        else
            itsTracker->EdgePopupDisplay(this, edge, point);
    }
}

void CGraphEditPane::DoClick(Point point, SInt16 modifiers, UInt32) {
    LongPt at;
    QDToFrame(point, &at);
    // Frame coordinates are 32 bits wide and a Point holds 16, so values are held at the limits
    // instead of wrapping: h 40000 becomes 32767. The braces fill v before h.
    const Point p = {SInt16(std::clamp<SInt32>(at.v, -32768, 32767)), SInt16(std::clamp<SInt32>(at.h, -32768, 32767))};
    // Comes before the selection is touched, so scrolling with the space bar keeps it. The click
    // is used up even when there are no vertices to scroll to.
    if (TCLKeyIsDown(kKeyCodeSpace)) {
        if (GetNumVertices() > 0) DragScroll(p);
        return;
    }
    // Shift keeps the selection so that a following drag can add to it.
    if (!(modifiers & kShiftKey)) EmptySelection();
    if (CEdge* edge = FindEdgeAtPoint(p)) {
        if (IsContextualClick())
            itsTracker->EdgeContextualMenu(this, edge, p);
        else
            ClickEdge(edge, p, modifiers);
        return;
    }
    DragSelectTool(p);
}

CView* CGraphEditPane::FindSubview(Point point) {
    // With the space bar down no subview is found, so a press over one also reaches this pane's
    // DoClick and scrolls.
    if (TCLKeyIsDown(kKeyCodeSpace)) return nullptr;
    return CGraphPane::FindSubview(point);
}

void CGraphEditPane::AdjustCursor(Point point, RgnHandle mouseRgn) {
    // Tested before the tool, since the space bar scrolls whichever tool is set.
    if (TCLKeyIsDown(kKeyCodeSpace))
        RCursor::SetCursorID(kHandCursor);
    else if (itsTool == toolSelect)
        RCursor::SetPointingHandCursor();
    else
        CGraphPane::AdjustCursor(point, mouseRgn);
}

// This and the forwarding methods below do nothing without a tracker; edits made through the Do
// methods do not need one.
void CGraphEditPane::DragSelection(Point point, SInt16 modifiers) {
    if (itsTracker) itsTracker->DragSelection(this, point, modifiers);
}

void CGraphEditPane::AttractUserAttention(CVertexPane* vertex) {
    if (itsTracker) itsTracker->AttractUserAttention(this, vertex);
}

void CGraphEditPane::DragWire(CVertexPane* wire, Point anchor, Point start) {
    if (itsTracker) itsTracker->DragWire(this, wire, anchor, start);
}

void CGraphEditPane::DragSelectTool(Point point) {
    if (itsTracker) itsTracker->DragSelectTool(this, point);
}

void CGraphEditPane::DragScroll(Point point) {
    if (itsTracker) itsTracker->DragScroll(this, point);
}

void CGraphEditPane::DragEdge(CVertexPane* vertex, Point point) {
    if (itsTracker) itsTracker->DragEdge(this, vertex, point);
}

void CGraphEditPane::DragExistingEdge(CEdge* edge, Point point) {
    if (itsTracker) itsTracker->DragExistingEdge(this, edge, point);
}

void CGraphEditPane::PopupDisplay(CVertexPane* vertex, Point where) {
    if (itsTracker) itsTracker->PopupDisplay(this, vertex, where);
}

void CGraphEditPane::CommandPopup(CVertexPane* vertex, Point where) {
    if (itsTracker) itsTracker->CommandPopup(this, vertex, where);
}

// ---------------------------------------------------------------------------
// Moving the selection

Boolean CGraphEditPane::GetSelectionOutline(Point topLeft, Rect* drawn) {
    const Rect& sel = cSelRect;
    if (sel.right <= sel.left || sel.bottom <= sel.top) return FALSE;
    // Keeps the size of cSelRect and takes only the corner from topLeft: top 10, left 20, bottom
    // 40, right 80 placed at v 100, h 200 gives 100, 200, 130, 260. Callers must not use drawn
    // after FALSE, as it has not been set.
    LongRect r = {topLeft.v, topLeft.h, topLeft.v + (sel.bottom - sel.top), topLeft.h + (sel.right - sel.left)};
    Prepare();
    FrameToQDR(&r, drawn);
    return TRUE;
}

void CGraphEditPane::DrawSelection(Point topLeft) {
    Rect drawn;
    if (gXGraphics && GetSelectionOutline(topLeft, &drawn)) gXGraphics->FrameRect(&drawn);
}

void CGraphEditPane::MoveSelectionTo(Point topLeft) {
    const Rect& sel = cSelRect;
    if (sel.right <= sel.left || sel.bottom <= sel.top) return;
    // Turns a target corner into a distance: with left 20 and top 10, a target of h 200, v 100
    // moves the selection by 180 and 90.
    MoveSelection(SInt16(topLeft.h - sel.left), SInt16(topLeft.v - sel.top));
}

namespace {

// The move of a run of arrow keys; the pane hears when it goes, so that
// the next press starts a new one.
class CKeyMoveTask : public CVertexLayoutTask {
public:
    void Dispose() override {
        // The pane is NULL once ForgetPane has run, and the task then goes without calling back.
        if (CGraphEditPane* pane = GetPane()) pane->ForgetKeyMoveTask(this);
        CVertexLayoutTask::Dispose();
    }
    // The pane went first (the document keeps its last task until it goes
    // itself): the task must not tell it anything any more.
    void ForgetPane() { itsPane = nullptr; }

protected:
    ~CKeyMoveTask() override = default;
};

// Sorting by address makes two selections of the same vertices compare equal whatever order they
// were selected in.
std::vector<CVertexPane*> Sorted(std::vector<CVertexPane*> vertices) {
    std::sort(vertices.begin(), vertices.end());
    return vertices;
}

}  // namespace

void CGraphEditPane::Dispose() {
    // The cast holds because KeyMoveSelection alone sets this field to a task, and that is a
    // CKeyMoveTask. It must happen before the base disposes the pane, as the task may live on with
    // a pointer to it.
    if (itsKeyMoveTask) static_cast<CKeyMoveTask*>(itsKeyMoveTask)->ForgetPane();
    itsKeyMoveTask = nullptr;
    CGraphPane::Dispose();
}

void CGraphEditPane::ForgetKeyMoveTask(CTask* task) {
    // An older task may be disposed after a new run has begun, for instance while Notify takes the
    // new one. Comparing keeps it from clearing the new run's record.
    if (itsKeyMoveTask == task) {
        itsKeyMoveTask = nullptr;
        itsKeyMoveSelection.clear();
    }
}

void CGraphEditPane::KeyMoveSelection(SInt16 h, SInt16 v) {
    // The open move's task recorded where this selection stood before the
    // first press, so undoing it puts back that place whatever the count.
    const Boolean joins = itsKeyMoveTask && itsSupervisor && !itsKeyMoveTask->IsUndone() &&
                          itsKeyMoveSelection == Sorted(itsSelVertices);
    // Three presses to the right make one task: the first creates it and moves by 1, the next two
    // only move. A changed selection or an undone task starts a new one.
    if (joins) {
        MoveSelection(h, v);
        return;
    }
    auto* task = New<CKeyMoveTask>([this](CKeyMoveTask* t) { t->IVertexTask(kNameMove, this, FALSE); });
    // Set before Notify, which disposes the task at once when there is no supervisor. Dispose then
    // finds it here and clears the field; set afterwards, the field would keep a pointer to a task
    // that is gone.
    itsKeyMoveTask = task;
    itsKeyMoveSelection = Sorted(itsSelVertices);
    MoveSelection(h, v);
    Notify(task);
}

void CGraphEditPane::DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) {
    // The arrow keys move the selection by one unit a press, and only with the arrow tool and
    // something selected; otherwise they go to the base class like other keys.
    if (itsTool == toolArrow && GetNumSelVertices() > 0) {
        switch (keyCode) {
            case kKeyCodeLeft: KeyMoveSelection(-1, 0); return;
            case kKeyCodeRight: KeyMoveSelection(1, 0); return;
            case kKeyCodeUp: KeyMoveSelection(0, -1); return;
            case kKeyCodeDown: KeyMoveSelection(0, 1); return;
            default: break;
        }
    }
    CGraphPane::DoKeyDown(theChar, keyCode, macEvent);
}
