#include "CGraphEditPane.h"

#include <vector>

#include "CEdge.h"
#include "CGraphEditTask.h"
#include "CVertexPane.h"
#include "CVertexTask.h"
#include "RIconID.h"
#include "UMapChangeCodes.h"

using namespace UMapChangeCodes;

namespace {

enum : SInt16 {
    kNameStyleFont = 6,
    kNameStyleSize = 7,
    kNameStyleStyle = 8,
    kNameAdd = 11,
    kNameRemove = 12,
    kNameShape = 14,
    kNameStylePosition = 15,
    kNameColor = 20,
    kNameReattach = 21
};

const char kBackgroundSet[] = "Custom Icons";

}  // namespace

void CGraphEditPane::IGraphPane() {
    CGraphPane::IGraphPane();
    itsTool = toolSelect;
}

void CGraphEditPane::SetTool(SInt32 tool) {
    itsTool = tool;
    BroadcastChange(kGraphToolChanged, nullptr);
    NotifyClean(nullptr);
}

// ---------------------------------------------------------------------------
// Tasks

void CGraphEditPane::Notify(CTask* task) {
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
    if (code != 0) BroadcastTarnChange(code, task);
    task->Dispose();
}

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
        for (CVertexPane* from : selected)
            for (CVertexPane* to : selected)
                if (from != to) t->AddEdge(from, to);
    }, &CGraphEditPane::HandOver);
}

void CGraphEditPane::DoRemoteConnectVertices() {
    if (GetNumSelVertices() > kMaxRemoteConnect) XThrow(-50);
    DoConnectVertices();
}

void CGraphEditPane::DoClear() {
    NotifyClean(nullptr);
    if (GetNumSelVertices() == 0) return;
    std::vector<CVertexPane*> selected(itsSelVertices);
    WithEditTask(this, kNameRemove, [&](CGraphEditTask* t) {
        for (CVertexPane* v : selected) t->RmvVertex(v);
    }, &CGraphEditPane::HandOver);
}

void CGraphEditPane::DoMoveEdge(CEdge* edge, CVertexPane* from, CVertexPane* to) {
    if (!HasEdge(edge) || !HasVertex(from) || !HasVertex(to) || !edge->IsConnected(from) || edge->IsConnected(to))
        XThrow(-50);
    NotifyClean(nullptr);
    WithEditTask(this, kNameReattach, [&](CGraphEditTask* t) { t->MoveEdge(edge, from, to); },
                 &CGraphEditPane::HandOver);
}

// ---------------------------------------------------------------------------
// Attributes of the selected vertices

void CGraphEditPane::DoLabelVertices() {
    SInt32 list = 0;
    if (GetNumSelVertices() == 0 || !GetVertexVarListID(&list)) return;
    // Where a window asks for the new format, nothing is asked here: the
    // labels stay as they are.
}

void CGraphEditPane::SetSelectedVertexLabels(const unsigned char* format, SInt32, Boolean) {
    for (CVertexPane* v : std::vector<CVertexPane*>(itsSelVertices)) v->SetLabelFormatString(format);
}

namespace {

template <class Task>
Task* NewVertexTask(SInt16 name, CGraphEditPane* pane, Boolean all) {
    return New<Task>([name, pane, all](Task* t) { t->IVertexTask(name, pane, all); });
}

}  // namespace

void CGraphEditPane::DoShapeVertices(SInt16 shape) {
    NotifyClean(nullptr);
    if (shape >= 0) {
        RIconID icon(shape);
        if (!ChooseIcon(&icon)) return;
        shape = SInt16(icon.GetNumber());
    }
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
        v->SetLabelParams(i.labelFont, i.labelSize, style == 0 ? SInt16(0) : SInt16(i.labelStyle | style));
    });
}

void CGraphEditPane::DoSetPosition(SInt16 position) {
    RestyleSelection(this, kNameStylePosition, kGraphLabelPosition, position,
                     [position](CVertexPane* v, const VertexInfo&) { v->SetLabelPosition(position); });
}

void CGraphEditPane::MoveSelection(SInt16 h, SInt16 v) {
    for (CVertexPane* vertex : std::vector<CVertexPane*>(itsSelVertices)) {
        Point ul = vertex->GetUpperLeft();
        vertex->SetUpperLeft(SInt16(ul.h + h), SInt16(ul.v + v));
    }
    UpdateScrollBars();
    LayoutChanged();
    SInt16 moved[2] = {h, v};
    BroadcastTarnChange(kGraphTranslate, moved);
}

// ---------------------------------------------------------------------------
// Icons and the background image

Boolean CGraphEditPane::ChooseIcon(RIconID* icon) {
    if (!icon->IsValid() && GetNumSelVertices() == 1) *icon = NthSelVertex(1)->GetIconID();
    return FALSE;
}

SInt32 CGraphEditPane::ConvertShapeToCommand(SInt16 shape) {
    switch (shape) {
        case CVertexPane::kShapeRect: return 8001;
        case CVertexPane::kShapeOval: return 8002;
        case CVertexPane::kShapeWireFalling:
        case CVertexPane::kShapeWireRising: return 8005;
        case CVertexPane::kShapeCloud: return 8006;
        case CVertexPane::kShapeText: return 8007;
        default: return 8003;
    }
}

Boolean CGraphEditPane::GetBackgroundImage(std::string* file) {
    if (!file) XThrow(-50);
    if (GetNumBackgroundVertices() == 0) return FALSE;
    *file = NthBackgroundVertex(1)->GetImageFile();
    return TRUE;
}

void CGraphEditPane::SetBackgroundImage(const std::string& file) {
    if (file.empty()) {
        while (GetNumBackgroundVertices() > 0) {
            CVertexPane* v = NthBackgroundVertex(1);
            BroadcastTarnChange(kGraphBackgroundRemoved, v);
            RemoveVertex(v);
        }
    } else {
        // The name of a file in the custom icon folder, never a path.
        if (file == "." || file == ".." || file.find('/') != std::string::npos || file.find('\0') != std::string::npos)
            XThrow(-50);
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
    if (itsSupervisor) CGraphPane::Notify(nullptr);
}
