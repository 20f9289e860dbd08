// Editing the graph: each kind of vertex task through its undo, redo and
// undo again with the order of its remote-change code, the adding and
// removing task's five actions, remote edits that end without a document
// to keep them, and the refusal of remote input that cannot be carried out.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CGraphEditTask.h"
#include "CTreeVertex.h"
#include "CVertexTask.h"
#include "CWireVertex.h"
#include "RIconID.h"
#include "UMapChangeCodes.h"
#include "UMapDialogs.h"
#include "support/EditGraphFixture.h"

namespace {

using namespace tqtest;
using namespace UMapChangeCodes;

// Gives the code of an XPlatform_Exception thrown by the work, or 0 when nothing is thrown.
// Exceptions of other types are not caught here and fail the test on their own.
SInt32 ErrorOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const XPlatform_Exception& e) {
        return e.code;
    }
    return 0;
}

class GraphEdit : public EditGraphFixture {
public:
    // The base fixture comes first because it makes the graph that the three vertices are added
    // to. Tests that count vertices therefore start from 3.
    void SetUp() override {
        EditGraphFixture::SetUp();
        a = Vertex(10, 10);
        b = Vertex(60, 30, 30, 20);
        c = Vertex(100, 80);
    }
    std::vector<CEdge*> Edges() {
        std::vector<CEdge*> edges;
        for (SInt32 i = 1; i <= itsEdit->GetNumEdges(); ++i) edges.push_back(itsEdit->GetNthEdge(i));
        return edges;
    }
    // These point at vertices of the current graph, and SetUp fills them in again. Once a vertex
    // has been disposed its pointer dangles: the tests then hand it to HasVertex but do not read
    // through it.
    CVertexPane* a = nullptr;
    CVertexPane* b = nullptr;
    CVertexPane* c = nullptr;
};

// One row per kind of vertex task: the change, what it changes on the
// first vertex, the code its exchange announces and whether the code
// comes before the exchange (the subscriber still sees the value the
// exchange replaces) or after it.
struct TaskRow {
    const char* name;
    // Makes the change through the edit pane and must leave its task with the keeper, since the
    // test undoes it from there.
    std::function<void(GraphEdit*)> change;
    // Reads one value of vertex a as a plain number, so that colours, flags and coordinates fit
    // the same row type. The recorder also runs it at the moment of an announcement.
    std::function<SInt32(GraphEdit*)> probe;
    UInt32 code;
    bool before;
};

// A Pascal string keeps its length in byte 0, so this returns how long the format is and not what
// it says. That is enough for the label row, whose new format has length 3.
SInt32 LabelFormatLength(CVertexPane* v) {
    Str255 format;
    v->GetLabelFormatString(format);
    return format[0];
}

// The index picks 0 for the font, 1 for the size, 2 for the style and 3 for the position. It must
// stay within 0 to 3, as the array holds four values.
SInt32 LabelParam(CVertexPane* v, int which) {
    VertexInfo info;
    v->GetVertexInfo(&info);
    const SInt16 values[] = {info.labelFont, info.labelSize, info.labelStyle, info.labelPosition};
    return values[which];
}

// Runs the same sequence for each row: change, undo, redo, undo. A new kind of task needs a row
// here whose change really alters vertex a.
TEST_F(GraphEdit, EachVertexTaskSwapsBackAndForthAnnouncingItsCode) {
    const TaskRow rows[] = {
        {"colour", [](GraphEdit* t) { t->itsEdit->DoColorVertices(5); },
         [](GraphEdit* t) { return SInt32(t->a->GetColor()); }, kGraphColorTaskUndo, true},
        {"hide", [](GraphEdit* t) { t->itsEdit->DoHide(); },
         [](GraphEdit* t) { return SInt32(t->a->IsVisible()); }, kGraphHideTaskUndo, false},
        {"label",
         [](GraphEdit* t) {
             // This row builds its task by hand, and does so before the labels change: the undo
             // below has to bring the old format back, so the task must see it first.
             auto* task = New<CVertexLabelTask>([t](CVertexLabelTask* k) { k->IVertexTask(13, t->itsEdit, FALSE); });
             // The leading byte 3 is the Pascal length of the three characters that follow it.
             t->itsEdit->SetSelectedVertexLabels(reinterpret_cast<const unsigned char*>("\x03^00"), 0, FALSE);
             // Hands the finished task to the keeper. Without this call the check for a kept task
             // below would fail.
             t->itsEdit->Notify(task);
         },
         [](GraphEdit* t) { return LabelFormatLength(t->a); }, kGraphLabelTaskUndo, false},
        {"move", [](GraphEdit* t) { t->itsEdit->DoRotate(90); },
         [](GraphEdit* t) { return SInt32(t->a->GetUpperLeft().h); }, kGraphLayoutUndo, true},
        {"shape", [](GraphEdit* t) { t->itsEdit->DoShapeVertices(CVertexPane::kShapeOval); },
         [](GraphEdit* t) { return SInt32(t->a->GetShape()); }, kGraphShapeUndo, true},
        {"font", [](GraphEdit* t) { t->itsEdit->DoSetFont(21); },
         [](GraphEdit* t) { return LabelParam(t->a, 0); }, kGraphFontUndo, true},
        {"size", [](GraphEdit* t) { t->itsEdit->DoSetSize(14); },
         [](GraphEdit* t) { return LabelParam(t->a, 1); }, kGraphSizeUndo, true},
        {"style", [](GraphEdit* t) { t->itsEdit->DoSetStyle(1); },
         [](GraphEdit* t) { return LabelParam(t->a, 2); }, kGraphStyleUndo, true},
        {"position", [](GraphEdit* t) { t->itsEdit->DoSetPosition(2); },
         [](GraphEdit* t) { return LabelParam(t->a, 3); }, kGraphLabelPositionUndo, true},
    };
    for (const TaskRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Gives the row a fresh graph, so that no change leaks from the row before. The test
        // framework has already called SetUp once and will call TearDown once more at the end, so
        // the calls stay paired.
        TearDown();
        SetUp();
        Select({a, b, c});
        // Read after the fresh SetUp, since a now points at a new vertex.
        const SInt32 original = row.probe(this);
        row.change(this);
        const SInt32 changed = row.probe(this);
        // A change that left the value alone would let the undo checks below pass without proving
        // anything, so the row stops here.
        ASSERT_NE(changed, original);
        ASSERT_NE(itsKeeper->itsTask, nullptr);
        // Probe and empty list are put in place after the change, so what the recorder holds below
        // comes from the undo alone.
        itsRecorder->itsProbe = [this, &row] { return row.probe(this); };
        itsRecorder->itsHeard.clear();

        itsKeeper->Undo();
        EXPECT_EQ(row.probe(this), original);
        ASSERT_EQ(itsRecorder->itsHeard.size(), 1u);
        EXPECT_EQ(itsRecorder->itsHeard[0].code, row.code);
        EXPECT_EQ(itsRecorder->itsHeard[0].info, itsKeeper->itsTask);
        // For colour the code comes first, so the listener still reads the changed value 5. For
        // hide it comes after the exchange, so the listener already reads the vertex as visible.
        EXPECT_EQ(itsRecorder->itsHeard[0].probe, row.before ? changed : original);

        // The same call serves as redo: the task swaps its stored value with the vertex's current
        // one, so the second call brings the change back and the third removes it again.
        itsKeeper->Undo();
        EXPECT_EQ(row.probe(this), changed);
        itsKeeper->Undo();
        EXPECT_EQ(row.probe(this), original);
        // The probe refers to this row and to the current vertices, and both go away, so it is
        // taken out before the next TearDown or the end of the test.
        itsRecorder->itsProbe = nullptr;
    }
}

// Three different starting colours show that the task stores one colour per vertex. With a single
// stored colour, the undo could not give 2, 3 and 4 back.
TEST_F(GraphEdit, AColourTaskRestoresEachVertexsOwnColour) {
    a->SetColor(2);
    b->SetColor(3);
    c->SetColor(4);
    Select({a, b, c});
    itsEdit->DoColorVertices(9);
    auto* task = dynamic_cast<CVertexColorTask*>(itsKeeper->itsTask);
    ASSERT_NE(task, nullptr);
    ASSERT_EQ(task->GetColorEntryCount(), 3);
    itsKeeper->Undo();
    EXPECT_EQ(std::vector<SInt16>({a->GetColor(), b->GetColor(), c->GetColor()}), std::vector<SInt16>({2, 3, 4}));
    CVertexColorTask::Entry entry;
    // Entries count from 1, so 2 is vertex b. After the undo the entry holds 9, the colour a redo
    // would put back, and no longer b's old 3.
    ASSERT_TRUE(task->GetNthColorEntry(2, &entry));
    EXPECT_EQ(entry.vertex, b);
    EXPECT_EQ(entry.color, 9);
    // With three entries, index 4 is past the end and is answered with false.
    EXPECT_FALSE(task->GetNthColorEntry(4, &entry));
}

// Vertex a is hidden before the task is made, so hiding the selection changes b alone. The task
// first records both vertices, and compressing drops the entry for a, whose state stayed the same.
TEST_F(GraphEdit, CompressKeepsOnlyRealChanges) {
    a->Hide();
    Select({a, b});
    // The task is made before the selection is hidden, so that it records how visible the vertices
    // were beforehand.
    auto* task = New<CVertexHideTask>([this](CVertexHideTask* t) { t->IVertexTask(18, itsEdit, FALSE); });
    itsEdit->HideSelection();
    ASSERT_EQ(task->GetHideEntryCount(), 2);
    task->CompressTask();
    ASSERT_EQ(task->GetHideEntryCount(), 1);
    CVertexHideTask::Entry entry;
    ASSERT_TRUE(task->GetNthHideEntry(1, &entry));
    EXPECT_EQ(entry.vertex, b);
    // The entry keeps the state from before the hiding, which for b is visible.
    EXPECT_TRUE(entry.visible);
    // This task was never handed to the keeper, so the test has to dispose it.
    task->Dispose();
}

// Follows one wire through a drag and its undo. Points are written vertical first, so Point{50,
// 10} lies at row 50, column 10, while the checks list the horizontal value first.
TEST_F(GraphEdit, AWireEndTwoPixelsOffTheRowBecomesHorizontalAndBothMovesAreAnnounced) {
    CVertexPane* wire = Vertex(0, 0);
    wire->SetEndPts(Point{50, 10}, Point{50, 60});
    std::vector<CVertexResizeTask::Movement> moves;
    // Copies the movement while the announcement is running, so the list does not depend on how
    // long the sender's record lives.
    itsRecorder->itsOnHeard = [&moves](UInt32 code, void* info) {
        if (code == kGraphWireResize) moves.push_back(*static_cast<CVertexResizeTask::Movement*>(info));
    };
    // The point passed in is the end that stays put. The other end, at row 50 and column 60, is
    // the free one that MoveFreeEnd drags.
    auto* task = New<CVertexResizeTask>(
        [this, wire](CVertexResizeTask* t) { t->IVertexResizeTask(itsEdit, wire, Point{50, 10}); });
    // Row 52 is two pixels off the fixed end's row 50, so the free end is pulled to row 50 and
    // keeps its column 80.
    task->MoveFreeEnd(Point{52, 80});
    Point p1, p2;
    wire->GetEndPts(&p1, &p2);
    EXPECT_EQ((std::vector<SInt16>{p1.h, p1.v, p2.h, p2.v}), (std::vector<SInt16>{10, 50, 80, 50}));
    task->Undo();
    wire->GetEndPts(&p1, &p2);
    EXPECT_EQ((std::vector<SInt16>{p1.h, p1.v, p2.h, p2.v}), (std::vector<SInt16>{10, 50, 60, 50}));
    ASSERT_EQ(moves.size(), 2u);
    for (const auto& m : moves) EXPECT_EQ(m.vertex, wire);
    // The fixed end moved by nothing and the free end by 80 - 60 = 20 across. Its vertical step is
    // 0 and not 2, because the movement is taken after the end was pulled to the row.
    EXPECT_EQ((std::vector<SInt16>{moves[0].dsx, moves[0].dsy, moves[0].dex, moves[0].dey}),
              (std::vector<SInt16>{0, 0, 20, 0}));
    // The undo announces the opposite step, -20, so a listener that adds up the movements ends
    // where it began.
    EXPECT_EQ((std::vector<SInt16>{moves[1].dsx, moves[1].dsy, moves[1].dex, moves[1].dey}),
              (std::vector<SInt16>{0, 0, -20, 0}));
    // The callback writes into the local list, so it is removed before the list goes out of scope.
    itsRecorder->itsOnHeard = nullptr;
    task->Dispose();
}

TEST_F(GraphEdit, AddingAVertexCentresItAndUndoTogglesIt) {
    // The point has its vertical part first: 200 is the row and 150 the column, and the new
    // vertex's centre lands there.
    CVertexPane* v = itsEdit->DoAddVertex(Point{200, 150});
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetCenter().h, 150);
    EXPECT_EQ(v->GetCenter().v, 200);
    auto* task = dynamic_cast<CGraphEditTask*>(itsKeeper->itsTask);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->GetNameIndex(), 11);
    itsKeeper->Undo();
    EXPECT_FALSE(v->IsVisible());
    // The action tells the state the task is in now. Undoing an addition leaves the vertex hidden
    // and the task in the removed state, and the next undo turns both round again.
    EXPECT_EQ(task->GetAction(), CGraphEditTask::kRmvVertexAction);
    itsKeeper->Undo();
    EXPECT_TRUE(v->IsVisible());
    EXPECT_EQ(task->GetAction(), CGraphEditTask::kAddVertexAction);
}

// Removal has two stages: the command hides the vertex, which keeps undo possible, and disposing
// the task in the removed state takes it out of the graph. Disposing the task in any other state
// must leave the vertex alone.
TEST_F(GraphEdit, ARemovedVertexIsOnlyHiddenUntilItsTaskGoesInTheRemovedState) {
    Edge(a, b);
    itsEdit->DoRmvVertex(a);
    EXPECT_FALSE(a->IsVisible());
    EXPECT_FALSE(itsEdit->GetNthEdge(1)->IsVisible());  // an edge shows only with both ends
    itsKeeper->Undo();
    EXPECT_TRUE(a->IsVisible());
    EXPECT_TRUE(itsEdit->GetNthEdge(1)->IsVisible());
    itsKeeper->Undo();
    EXPECT_FALSE(a->IsVisible());
    // Hidden vertices still count, so the graph has 3 until the task is disposed.
    ASSERT_EQ(itsEdit->GetNumVertices(), 3);
    CObject::ForgetCObject(&itsKeeper->itsTask);
    EXPECT_EQ(itsEdit->GetNumVertices(), 2);
    EXPECT_FALSE(itsEdit->HasVertex(a));
    // The edge goes together with the vertex at its end, so no edge is left pointing at a disposed
    // vertex.
    EXPECT_EQ(itsEdit->GetNumEdges(), 0);

    // Disposed after an undo (the vertex shown again), it keeps the vertex.
    itsEdit->DoRmvVertex(b);
    itsKeeper->Undo();
    CObject::ForgetCObject(&itsKeeper->itsTask);
    EXPECT_TRUE(itsEdit->HasVertex(b));
    EXPECT_TRUE(b->IsVisible());
}

// Two tasks in turn hold the same vertex. The first disposes it when the second takes its place,
// so the second must notice that its vertex has already gone.
TEST_F(GraphEdit, AVertexRemovedTwiceIsDisposedOnceWhicheverTaskGoesFirst) {
    itsEdit->DoRmvVertex(a);
    itsEdit->DoRmvVertex(a);  // still in the graph, hidden: the first task goes and disposes it
    EXPECT_FALSE(itsEdit->HasVertex(a));
    // The second task is in the removed state as well, but finds nothing left to dispose: the
    // count stays at 2, the vertices b and c.
    CObject::ForgetCObject(&itsKeeper->itsTask);
    EXPECT_EQ(itsEdit->GetNumVertices(), 2);
    // A vertex made meanwhile is none of the task's business.
    itsEdit->DoRmvVertex(b);
    CVertexPane* other = itsEdit->DoAddVertex(Point{5, 5});  // the removal task goes: b is disposed
    EXPECT_TRUE(other->IsVisible());
    itsKeeper->Undo();
    CObject::ForgetCObject(&itsKeeper->itsTask);
    // Count the vertices: 2 after a has gone, 1 after b, 2 with the new one, and 1 again when the
    // undone addition is disposed. What remains is c.
    EXPECT_EQ(itsEdit->GetNumVertices(), 1);
    EXPECT_TRUE(itsEdit->HasVertex(c));
}

// Whether an edge shows depends on both its ends, and this must be worked out again on each
// reattachment, in the undo as well as in the first move.
TEST_F(GraphEdit, AnEdgeReattachedToAHiddenVertexHidesAndShowsAgainWhenMovedBack) {
    CEdge* e = Edge(a, b);
    c->Hide();
    itsEdit->DoMoveEdge(e, b, c);
    EXPECT_FALSE(e->IsVisible());
    itsKeeper->Undo();
    EXPECT_EQ(e->GetV2(), b);
    EXPECT_TRUE(e->IsVisible());
}

TEST_F(GraphEdit, NewEdgesAreSolidTwoPixelsWideAndALoopIsNoEdit) {
    // An edge from a vertex to itself is turned down quietly: null comes back, no exception is
    // thrown, and no task reaches the keeper.
    EXPECT_EQ(itsEdit->DoAddEdge(a, a), nullptr);
    EXPECT_EQ(itsEdit->GetNumEdges(), 0);
    EXPECT_EQ(itsKeeper->itsTask, nullptr);
    itsRecorder->itsHeard.clear();
    CEdge* e = itsEdit->DoAddEdge(a, b);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetStyle(), 0);
    EXPECT_EQ(e->GetThickness(), 2);
    // Other announcements may follow, so the test asks for at least one and looks at the first,
    // which must name the new edge.
    ASSERT_FALSE(itsRecorder->itsHeard.empty());
    EXPECT_EQ(itsRecorder->itsHeard[0].code, kGraphEdgeAdded);
    EXPECT_EQ(itsRecorder->itsHeard[0].info, e);
}

TEST_F(GraphEdit, RemovingAnEdgeHidesItAndAnnouncesTheListEachWay) {
    CEdge* e = Edge(a, b);
    std::vector<std::pair<UInt32, std::vector<CEdge*>>> lists;
    // Copies the list of edges during the announcement and lets other codes pass by, so the
    // comparison below sees the hide and show lists alone.
    itsRecorder->itsOnHeard = [&lists](UInt32 code, void* info) {
        if (code == kGraphHideEdges || code == kGraphShowEdges)
            lists.push_back({code, *static_cast<std::vector<CEdge*>*>(info)});
    };
    itsEdit->DoRmvEdge(e);
    EXPECT_FALSE(e->IsVisible());
    itsKeeper->Undo();
    EXPECT_TRUE(e->IsVisible());
    const std::vector<std::pair<UInt32, std::vector<CEdge*>>> expected = {{kGraphHideEdges, {e}},
                                                                          {kGraphShowEdges, {e}}};
    EXPECT_EQ(lists, expected);
    // A redo puts the task back in the removed state. Disposed after the first undo instead, it
    // would have kept the edge.
    itsKeeper->Undo();
    CObject::ForgetCObject(&itsKeeper->itsTask);
    EXPECT_EQ(itsEdit->GetNumEdges(), 0);
    itsRecorder->itsOnHeard = nullptr;
}

// Checks a move of the second end from b to c, with the vertices' own edge lists and the
// announcements kept in step.
TEST_F(GraphEdit, ReattachingMovesTheSecondEndAndUndoMovesItBack) {
    CEdge* e = Edge(a, b);
    std::vector<CEdge::EndMove> moves;
    itsRecorder->itsOnHeard = [&moves](UInt32 code, void* info) {
        if (code == kGraphEdgeMoved) moves.push_back(*static_cast<CEdge::EndMove*>(info));
    };
    itsEdit->DoMoveEdge(e, b, c);
    EXPECT_EQ(e->GetV1(), a);
    EXPECT_EQ(e->GetV2(), c);
    // The vertices' edge lists must follow the edge: b has lost it and c now lists it as its
    // first.
    EXPECT_EQ(b->GetNumEdges(), 0);
    EXPECT_EQ(c->NthEdge(1), e);
    itsKeeper->Undo();
    EXPECT_EQ(e->GetV2(), b);
    itsKeeper->Undo();
    EXPECT_EQ(e->GetV2(), c);
    // One announcement each for the move, the undo and the redo. The undo's record has the old and
    // new ends exchanged.
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_EQ(moves[0].oldEnd, b);
    EXPECT_EQ(moves[0].newEnd, c);
    EXPECT_EQ(moves[1].oldEnd, c);
    EXPECT_EQ(moves[1].newEnd, b);
    // An end that is not the edge's, or a vertex already at its other
    // end, is refused.
    EXPECT_EQ(ErrorOf([&] { itsEdit->DoMoveEdge(e, b, a); }), -50);
    EXPECT_EQ(ErrorOf([&] { itsEdit->DoMoveEdge(e, c, a); }), -50);
    itsRecorder->itsOnHeard = nullptr;
}

TEST_F(GraphEdit, ConnectingAddsBothDirectionsAndClearRemovesTheSelection) {
    Select({a, b, c});
    itsEdit->DoConnectVertices();
    // Three vertices with two partners each give 3 * 2 = 6 edges, one for each direction. Each
    // vertex touches four: two going out and two coming in.
    ASSERT_EQ(itsEdit->GetNumEdges(), 6);
    for (CVertexPane* v : {a, b, c}) EXPECT_EQ(v->GetNumEdges(), 4);
    itsKeeper->Undo();
    // Undo hides the six new edges and leaves them in the graph, so the redo can show the same
    // objects again.
    EXPECT_EQ(itsEdit->GetNumHiddenEdges(), 6);
    itsKeeper->Undo();
    Select({a, c});
    // The clear's task takes the place of the connecting one, which is in the added state after
    // the redo and so keeps its edges.
    itsEdit->DoClear();
    EXPECT_EQ(itsEdit->GetNumHiddenVertices(), 2);
    CObject::ForgetCObject(&itsKeeper->itsTask);
    EXPECT_EQ(itsEdit->GetNumVertices(), 1);
    // With three vertices, every edge has a or c at one end, so removing these two leaves no edge
    // behind.
    EXPECT_EQ(itsEdit->GetNumEdges(), 0);
}

// Each edit starts from the state the one before it restored, so an undo that falls short also
// shows up in later rounds. Rotating back by the opposite angle could miss by a pixel through
// rounding, so full equality asks for the exact old positions.
TEST_F(GraphEdit, UndoingEveryEditBringsTheGraphBackByteForByte) {
    Edge(a, b);
    const std::string first = State();
    std::vector<std::function<void()>> edits = {
        [&] { Select({a, b}), itsEdit->DoColorVertices(7); },
        [&] { Select({b, c}), itsEdit->DoRotate(45); },
        [&] { Select({a, b, c}), itsEdit->DoAlignment(CGraphPaneUtil::kAlignTop, CGraphPaneUtil::kPackHoriz); },
        [&] { Select({c}), itsEdit->DoShapeVertices(CVertexPane::kShapeOval); },
        [&] { Select({a}), itsEdit->DoHide(); },
        [&] { itsEdit->DoRmvEdge(itsEdit->GetNthEdge(1)); },
        [&] { itsEdit->DoAddEdge(b, c); },
        [&] { itsEdit->EmptySelection(), itsEdit->DoStarLayout(); },
        [&] { itsEdit->DoVertBusLayout(); },
    };
    // Each is undone, redone and undone again; an added object is gone
    // for good once its task is disposed undone.
    for (size_t i = 0; i < edits.size(); ++i) {
        SCOPED_TRACE(i);
        edits[i]();
        ASSERT_NE(itsKeeper->itsTask, nullptr);
        const std::string changed = State();
        EXPECT_NE(changed, first);
        // The first call undoes the edit and the second redoes it, so the state must equal the one
        // taken just after the edit.
        itsKeeper->Undo();
        itsKeeper->Undo();
        EXPECT_EQ(State(), changed);
        itsKeeper->Undo();
        // An edge added by the edit stays in the graph, hidden, after the undo. Disposing the
        // undone task drops it, and the state can equal the first one again.
        CObject::ForgetCObject(&itsKeeper->itsTask);
        EXPECT_EQ(State(), first);
    }
}

// ---------------------------------------------------------------------------
// Without a document

TEST_F(GraphEdit, RemoteEditsLeaveNoTaskAndNothingHidden) {
    // Without a supervisor there is no document to take the tasks, so each command has to finish
    // its own task at once. Anything left over would pile up in the long loop.
    itsEdit->SetSupervisor(nullptr);
    CEdge* keep = Edge(a, b);
    for (int i = 0; i < 10000; ++i) {
        switch (i % 4) {
            // Adds a vertex and removes it straight away. With no task to hold it hidden for an
            // undo, the removal has to dispose it on the spot.
            case 0: itsEdit->DoRmvVertex(itsEdit->DoAddVertex(Point{SInt16(i % 300), 40})); break;
            case 1: itsEdit->DoRmvEdge(itsEdit->DoAddEdge(b, c)); break;
            case 2: Select({a, c}), itsEdit->DoColorVertices(SInt16(i % 9)); break;
            // Hides b, then selects a before showing. The last round, 9999, lands here and no
            // vertex may be hidden afterwards, so showing has to bring back b although it is not
            // selected.
            default: Select({b}), itsEdit->DoHide(), Select({a}), itsEdit->DoShow(); break;
        }
    }
    EXPECT_EQ(itsEdit->GetNumVertices(), 3);
    EXPECT_EQ(itsEdit->GetNumEdges(), 1);
    // The edge made before the loop must be the same object, untouched by 2500 rounds of adding
    // and removing other edges.
    EXPECT_EQ(itsEdit->GetNthEdge(1), keep);
    EXPECT_EQ(itsEdit->GetNumHiddenVertices(), 0);
    EXPECT_EQ(itsEdit->GetNumHiddenEdges(), 0);
}

// Plays the remote path by hand: the task is made and run directly, then given to the graph to
// finish and not to a keeper.
TEST_F(GraphEdit, FinishingARemoteTaskAnnouncesItThenDisposesWhatItHid) {
    auto* task = New<CGraphEditTask>([this](CGraphEditTask* t) { t->IGraphEditTask(12, itsEdit); });
    task->RmvVertex(c);
    // Drops whatever the removal itself announced, so that the one entry below is the finishing
    // code.
    itsRecorder->itsHeard.clear();
    itsEdit->FinishRemoteTask(task, kGraphLayoutDone);
    ASSERT_EQ(itsRecorder->itsHeard.size(), 1u);
    EXPECT_EQ(itsRecorder->itsHeard[0].code, kGraphLayoutDone);
    // The listener receives the task itself, so the announcement has to come before the task is
    // disposed.
    EXPECT_EQ(itsRecorder->itsHeard[0].info, task);
    EXPECT_FALSE(itsEdit->HasVertex(c));
    // A null task is accepted and announces nothing: the count of heard codes stays at 1.
    itsEdit->FinishRemoteTask(nullptr, kGraphLayoutDone);
    EXPECT_EQ(itsRecorder->itsHeard.size(), 1u);
}

// Each row must raise error -50 and leave the graph usable for the next one, as all rows share one
// graph. Rows that depend on the selection set it themselves.
TEST_F(GraphEdit, RemoteInputThatCannotBeCarriedOutIsRefusedWithAnOrdinaryError) {
    CVertexPane* wire = Vertex(0, 200);
    wire->SetEndPts(Point{200, 0}, Point{200, 50});
    Edge(wire, a);
    Edge(wire, b);
    CVertexPane* background = itsEdit->AddBackgroundVertex();
    struct Refusal {
        const char* what;
        std::function<void()> work;
    };
    const Refusal refusals[] = {
        {"scale of zero", [&] { Select({a, b}), itsEdit->ScaleSelection(0.0f, 1.0f); }},
        {"negative scale", [&] { Select({a, b}), itsEdit->DoScale(100, -5); }},
        {"scale without a selection", [&] { itsEdit->EmptySelection(), itsEdit->ScaleSelection(2.0f, 2.0f); }},
        {"resize to an empty rectangle",
         [&] {
             // A Rect lists top, left, bottom, right. Top and bottom are both 10 here, so the
             // height is 0 although the width is 30.
             Rect empty = {10, 10, 10, 40};
             Select({a, b}), itsEdit->ResizeSelection(&empty);
         }},
        {"alignment 5012", [&] { Select({a, b}), itsEdit->DoAlignment(5012, 0); }},
        {"alignment 5023", [&] {
             Rect r = {0, 0, 10, 10};
             Select({a, b}), itsEdit->AlignSelection(5023, &r);
         }},
        {"cleanup over a background vertex", [&] { Select({wire, background}), itsEdit->DoCleanup(); }},
        {"tree move without a tree",
         [&] {
             Select({a, b});
             // The casts succeed, as these vertices are tree vertices by type. What is lacking is
             // a tree: no layout has been run, so they have no place in one.
             itsEdit->MoveCloser(dynamic_cast<CTreeVertex*>(a), dynamic_cast<CTreeVertex*>(b));
         }},
        {"children without a tree", [&] { dynamic_cast<CTreeVertex*>(a)->GetNumChildren(); }},
        {"subtree without a tree", [&] { itsEdit->SelectSubtree(dynamic_cast<CTreeVertex*>(a), FALSE); }},
        {"a path as background", [&] { itsEdit->SetBackgroundImage("../../etc/passwd"); }},
        {"dot dot as background", [&] { itsEdit->SetBackgroundImage(".."); }},
        {"dot as background", [&] { itsEdit->SetBackgroundImage("."); }},
        {"remove a vertex of no graph", [&] { itsEdit->DoRmvVertex(nullptr); }},
        {"edge to a vertex of no graph", [&] { itsEdit->DoAddEdge(a, nullptr); }},
    };
    Point before1, before2;
    wire->GetEndPts(&before1, &before2);
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(ErrorOf(r.work), -50);
    }
    Point after1, after2;
    wire->GetEndPts(&after1, &after2);
    EXPECT_EQ(before2.h, after2.h);  // the refused cleanup changed no wire
    // Still the two edges made above, so the refused edge to a null vertex has left nothing half
    // added.
    EXPECT_EQ(itsEdit->GetNumEdges(), 2);
    std::string file;
    // The answer tells whether there is a background vertex. It is true after the refused names
    // and turns false once that vertex is removed.
    EXPECT_TRUE(itsEdit->GetBackgroundImage(&file));
    itsEdit->RemoveVertex(itsEdit->NthBackgroundVertex(1));
    EXPECT_FALSE(itsEdit->GetBackgroundImage(&file));
}

TEST_F(GraphEdit, ConnectingAllFromAClientStopsAt256Vertices) {
    std::vector<CVertexPane*> many;
    for (int i = 0; i < 257; ++i) many.push_back(Vertex(SInt16(i * 3), 300, 2, 2));
    itsEdit->EmptySelection();
    // TRUE adds the vertex to the selection and keeps those already chosen.
    for (CVertexPane* v : many) itsEdit->SelectVertex(v, TRUE);
    EXPECT_EQ(ErrorOf([&] { itsEdit->DoRemoteConnectVertices(); }), -50);
    // The refusal comes before any edge is made, so no partial set of connections remains.
    EXPECT_EQ(itsEdit->GetNumEdges(), 0);
    // Selecting a chosen vertex again in this mode takes it out, which brings the selection from
    // 257 down to the limit of 256.
    itsEdit->SelectVertex(many.back(), TRUE);  // 256 left
    itsEdit->DoRemoteConnectVertices();
    // Each of the 256 vertices is joined to the 255 others in both directions: 65280 edges.
    EXPECT_EQ(itsEdit->GetNumEdges(), 256 * 255);
}

TEST_F(GraphEdit, TheBackgroundImageTakesAFileNameAndIsAnnounced) {
    itsRecorder->itsHeard.clear();
    itsEdit->SetBackgroundImage("floor.png");
    ASSERT_EQ(itsEdit->GetNumBackgroundVertices(), 1);
    std::string file;
    ASSERT_TRUE(itsEdit->GetBackgroundImage(&file));
    EXPECT_EQ(file, "floor.png");
    itsEdit->SetBackgroundImage("roof.png");
    itsEdit->SetBackgroundImage("");
    EXPECT_EQ(itsEdit->GetNumBackgroundVertices(), 0);
    // The second name reuses the vertex there is: it is announced as replaced and not as a second
    // addition.
    EXPECT_EQ(itsRecorder->Codes(),
              std::vector<UInt32>({kGraphVertexAdded, kGraphBackgroundReplaced, kGraphBackgroundRemoved}));
}

TEST_F(GraphEdit, ChoosingAToolAnnouncesItWithoutATask) {
    itsRecorder->itsHeard.clear();
    itsEdit->SetTool(CGraphEditPane::toolArrow);
    EXPECT_EQ(itsEdit->GetTool(), CGraphEditPane::toolArrow);
    // The order counts: the end of the animation is announced before the new tool.
    EXPECT_EQ(itsRecorder->Codes(), std::vector<UInt32>({kGraphAnimationEnded, kGraphToolChanged}));
    EXPECT_EQ(itsKeeper->itsTask, nullptr);
    // The keeper is notified once although it gets no task, so a change without undo still reaches
    // it.
    EXPECT_EQ(itsKeeper->itsCleanNotices, 1);
}

}  // namespace

namespace {

// A run of arrow keys with the arrow tool is one move: undone at once, it
// puts the vertex back where the run began. The document may keep that
// move after the graph is gone: disposing it then touches no graph.
TEST_F(GraphEdit, ARunOfArrowKeysIsOneMoveThatMayOutliveTheGraph) {
    itsEdit->SetTool(CGraphEditPane::toolArrow);
    itsEdit->SelectVertex(a, FALSE);
    const Point before = a->GetUpperLeft();
    // Two steps right and one down, a pixel each, make the offset of 2 and 1 checked below.
    for (UInt8 key : {UInt8(CGraphEditPane::kKeyCodeRight), UInt8(CGraphEditPane::kKeyCodeRight),
                      UInt8(CGraphEditPane::kKeyCodeDown)})
        itsEdit->DoKeyDown(0, key, nullptr);
    EXPECT_EQ(a->GetUpperLeft().h, before.h + 2);
    EXPECT_EQ(a->GetUpperLeft().v, before.v + 1);
    ASSERT_NE(itsKeeper->itsTask, nullptr);
    // One undo takes back all three steps. If each key made its own task, this would take back the
    // last step alone.
    itsKeeper->itsTask->Undo();
    EXPECT_EQ(a->GetUpperLeft().h, before.h);
    EXPECT_EQ(a->GetUpperLeft().v, before.v);
    // The order is the point of the test: the listener goes first, then the graph with its
    // vertices, and the task last. When the task is disposed its vertices no longer exist, so it
    // must not reach for them.
    CObject::ForgetCObject(&itsRecorder);
    CObject::ForgetCObject(&itsEdit);
    CObject::ForgetCObject(&itsKeeper->itsTask);
}

}  // namespace

namespace {

// The icon chooser the test installs: it keeps how often it was asked and
// answers gIconAnswer (0: cancelled).
int gIconAsked = 0;
// Set by the test before each call. It stays 0 for a cancelled choice, and any other value becomes
// the icon's ID.
SInt32 gIconAnswer = 0;
// Stands in for the dialog. The colour argument is ignored, and on a cancel the icon is left as it
// was, so the caller has to go by the result.
Boolean ChooseTestIcon(RIconID* icon, RGBColor*) {
    ++gIconAsked;
    if (gIconAnswer == 0) return FALSE;
    *icon = RIconID(gIconAnswer);
    return TRUE;
}

}  // namespace

// The icon shape asks the installed chooser and gives every selected
// vertex the icon chosen; a cancel, or no chooser (the daemon's case),
// changes nothing.
TEST_F(GraphEdit, TheIconShapeAsksTheInstalledChooser) {
    Select({a, b});
    const SInt16 before[] = {a->GetShape(), b->GetShape()};
    struct Installed {
        // Installed for the length of a scope and taken out by the destructor, so the chooser does
        // not stay behind for other tests.
        Installed() { UMapDialogs::Installed().chooseIcon = ChooseTestIcon; }
        ~Installed() { UMapDialogs::Installed().chooseIcon = nullptr; }
    };
    gIconAsked = 0;
    {
        Installed chooser;
        gIconAnswer = 0;
        itsEdit->DoShapeVertices(0);
        // The chooser was asked and answered with a cancel, so both shapes must be the old ones.
        EXPECT_EQ(std::vector<SInt16>({a->GetShape(), b->GetShape()}), std::vector<SInt16>(before, before + 2));
        gIconAnswer = 7;
        itsEdit->DoShapeVertices(0);
        // The third value is a comparison turned into a number: 0 means that c, which was not
        // selected, did not get icon 7.
        EXPECT_EQ(std::vector<SInt16>({a->GetShape(), b->GetShape(), c->GetShape() == 7}),
                  std::vector<SInt16>({7, 7, 0}));
    }
    EXPECT_EQ(gIconAsked, 2);
    // The chooser has been removed by now. The answer 9 is set so that a stray call would show
    // twice, in the count and as shape 9.
    gIconAnswer = 9;
    itsEdit->DoShapeVertices(0);
    EXPECT_EQ(gIconAsked, 2);
    EXPECT_EQ(a->GetShape(), 7);
}
