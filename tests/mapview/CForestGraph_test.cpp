// Tree commands of the canvas: what the layouts announce, how networks
// take their shape, when a tree dissolves, moves among siblings and
// closer together, a chain of thousands of vertices, and the list of
// announcements a scripted series of edits makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "CTreeVertex.h"
#include "UMapChangeCodes.h"
#include "support/EditGraphFixture.h"

namespace {

using namespace tqtest;
using namespace UMapChangeCodes;

class ForestGraph : public EditGraphFixture {
public:
    CTreeVertex* Tree(CVertexPane* v) { return dynamic_cast<CTreeVertex*>(v); }
    CTreeVertex* Network(SInt16 left, SInt16 top) {
        CVertexPane* v = itsEdit->NewVertex(CVertexPane::kNetworkVertex, nullptr);
        itsEdit->AddVertex(v);
        PlaceVertex(v, left, top, 30, 20);
        return Tree(v);
    }
};

TEST_F(ForestGraph, LayoutCommandsAnnounceTheirTaskAsTheOneKept) {
    const std::pair<const char*, std::function<void(ForestGraph*)>> commands[] = {
        {"star", [](ForestGraph* t) { t->itsEdit->DoStarLayout(); }},
        {"bus", [](ForestGraph* t) { t->itsEdit->DoVertBusLayout(); }},
        {"rotate", [](ForestGraph* t) { t->itsEdit->DoRotate(30); }},
        {"scale", [](ForestGraph* t) { t->itsEdit->DoScale(200, 50); }},
        {"circle", [](ForestGraph* t) { t->itsEdit->DoCycleLayout(); }},
        {"align", [](ForestGraph* t) { t->itsEdit->DoAlignment(CGraphPaneUtil::kAlignLeft, 0); }},
    };
    for (const auto& [name, run] : commands) {
        SCOPED_TRACE(name);
        TearDown();
        SetUp();
        CVertexPane* a = Vertex(10, 10);
        CVertexPane* b = Vertex(80, 40);
        Edge(a, b);
        Select({a, b});
        itsRecorder->itsHeard.clear();
        run(this);
        ASSERT_NE(itsKeeper->itsTask, nullptr);
        EXPECT_EQ(itsKeeper->itsTask->GetNameIndex(), 10);
        size_t done = 0;
        for (const auto& heard : itsRecorder->itsHeard)
            if (heard.code == kGraphLayoutDone && heard.info == itsKeeper->itsTask) ++done;
        EXPECT_EQ(done, 1u);
    }
}

TEST_F(ForestGraph, NetworksBecomeOvalsInAStarAndWiresInABusWhenTheyHaveMoreThanOneChild) {
    CTreeVertex* hub = Network(100, 100);
    CTreeVertex* lone = Network(200, 100);
    std::vector<CVertexPane*> devices = {Vertex(10, 10), Vertex(10, 60), Vertex(10, 110)};
    Edge(hub, devices[0], 1);
    Edge(hub, devices[1], 2);
    Edge(hub, lone, 3);
    Edge(lone, devices[2], 4);
    Select({hub});
    itsEdit->VertBusLayout(2000);
    EXPECT_EQ(hub->GetShape(), CVertexPane::kShapeWireFalling);
    EXPECT_EQ(lone->GetShape(), CVertexPane::kShapeRect);
    EXPECT_EQ(devices[0]->GetShape(), CVertexPane::kShapeRect);
    // The wire stands as tall as its subtree.
    Point top, bottom;
    hub->GetEndPts(&top, &bottom);
    EXPECT_EQ(top.h, bottom.h);
    EXPECT_EQ(bottom.v - top.v, std::max(hub->GetLeftSpan(), hub->GetRightSpan()));

    itsEdit->StarLayout(2000);
    EXPECT_EQ(hub->GetShape(), CVertexPane::kShapeOval);
    EXPECT_EQ(lone->GetShape(), CVertexPane::kShapeOval);
    EXPECT_EQ(devices[0]->GetShape(), CVertexPane::kShapeRect);
    // Undo brings the wire back, with its size.
    itsKeeper->Undo();
    EXPECT_EQ(hub->GetShape(), CVertexPane::kShapeWireFalling);
}

TEST_F(ForestGraph, AnyEdgeAddedOrRemovedDissolvesTheTree) {
    std::vector<CVertexPane*> v = {Vertex(0, 0), Vertex(50, 0), Vertex(100, 0), Vertex(150, 0)};
    Edge(v[0], v[1], 1);
    Edge(v[1], v[2], 2);
    CEdge* third = Edge(v[2], v[3], 3);
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"edge added", [&] { Edge(v[3], v[0], 9); }},
        {"edge removed", [&] { itsEdit->RemoveEdge(third); }},
        {"vertex disposed", [&] { itsEdit->RemoveVertex(v[3]); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        Tree(v[0])->SeizeRoot();
        for (CVertexPane* x : {v[0], v[1], v[2]}) ASSERT_EQ(Tree(x)->GetRoot(), Tree(v[0]));
        change();
        for (CVertexPane* x : {v[0], v[1], v[2]}) {
            EXPECT_EQ(Tree(x)->GetRoot(), nullptr);
            EXPECT_EQ(Tree(x)->GetParent(), nullptr);
        }
    }
}

// Trees made, dissolved and overlapping (a later tree taking vertices of
// an earlier one, edges hidden between the two) through random edits of a
// small graph: a vertex names only live vertices as its root and parent,
// one disposed is named by none, an edge added or removed at a tree's
// vertex leaves nobody naming that tree's root, and a new root heads a
// tree whose every vertex reaches it through its parents.
TEST_F(ForestGraph, TreesAreForgottenByEveryVertexThatNamedThemWhateverTheOrderOfEdits) {
    {
        // A's tree reaches y through x; with the edge x-y hidden, B's tree
        // takes A and x but not y, which still names A as its root: A
        // going takes that with it.
        CTreeVertex* a = Tree(Vertex(0, 0));
        CTreeVertex* x = Tree(Vertex(50, 0));
        CTreeVertex* y = Tree(Vertex(100, 0));
        CTreeVertex* b = Tree(Vertex(0, 50));
        Edge(a, x, 1);
        CEdge* xy = Edge(x, y, 2);
        CEdge* ba = Edge(b, a, 3);
        ba->SetVisible(FALSE);
        a->SeizeRoot();
        ASSERT_EQ(y->GetRoot(), a);
        ba->SetVisible(TRUE);
        xy->SetVisible(FALSE);
        b->SeizeRoot();
        ASSERT_EQ(a->GetRoot(), b);
        ASSERT_EQ(y->GetRoot(), a);
        itsEdit->RemoveVertex(a);
        EXPECT_EQ(y->GetRoot(), nullptr);
        EXPECT_EQ(y->GetParent(), nullptr);
        for (CTreeVertex* v : {x, y, b}) itsEdit->RemoveVertex(v);
    }
    std::vector<CTreeVertex*> live;
    std::vector<CEdge*> edges;
    for (int i = 0; i < 24; ++i) live.push_back(Tree(Vertex(SInt16(i * 30 % 600), SInt16(i * 30 / 600 * 30))));
    std::mt19937 random(1906);
    auto pick = [&](size_t n) { return size_t(random() % n); };
    auto namedAsRoot = [&](const CTreeVertex* root) {
        return std::any_of(live.begin(), live.end(), [&](CTreeVertex* v) { return v->GetRoot() == root; });
    };
    auto named = [&](const CTreeVertex* gone) {
        for (CTreeVertex* v : live)
            if (v->GetRoot() == gone || v->GetParent() == gone) return true;
        return false;
    };
    int overlaps = 0;
    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE(step);
        const int op = int(pick(20));
        if (op < 4) {
            CTreeVertex* root = live[pick(live.size())];
            root->SeizeRoot();
            ASSERT_EQ(root->GetRoot(), root);
            for (CTreeVertex* v : live) {
                if (v->GetRoot() != root) continue;
                CTreeVertex* up = v;
                for (size_t hops = 0; up != root && up && hops <= live.size(); ++hops) up = up->GetParent();
                EXPECT_EQ(up, root);
            }
        } else if (op < 9 || edges.empty()) {
            CTreeVertex* a = live[pick(live.size())];
            CTreeVertex* b = live[pick(live.size())];
            if (a == b) continue;
            CTreeVertex* root = a->GetRoot();
            edges.push_back(Edge(a, b, SInt32(pick(50))));
            EXPECT_TRUE(root == nullptr || !namedAsRoot(root));
        } else if (op < 15) {
            edges[pick(edges.size())]->SetVisible(Boolean(pick(2)));
        } else if (op < 18) {
            const size_t at = pick(edges.size());
            CEdge* edge = edges[at];
            CTreeVertex* root = Tree(edge->GetV1())->GetRoot();
            edges.erase(edges.begin() + SInt32(at));
            itsEdit->RemoveEdge(edge);
            EXPECT_TRUE(root == nullptr || !namedAsRoot(root));
        } else {
            // Mostly a root that a later tree took, still named by some.
            CTreeVertex* gone = live[pick(live.size())];
            for (CTreeVertex* v : live)
                if (v->GetRoot() && v->GetRoot()->GetRoot() != v->GetRoot() && pick(4) != 0) gone = v->GetRoot();
            live.erase(std::find(live.begin(), live.end(), gone));
            // Its edges go with it.
            std::erase_if(edges, [&](CEdge* e) { return e->GetV1() == gone || e->GetV2() == gone; });
            itsEdit->RemoveVertex(gone);
            EXPECT_FALSE(named(gone));
            live.push_back(Tree(Vertex(SInt16(pick(600)), SInt16(pick(400)))));
        }
        auto isLive = [&](CTreeVertex* v) { return std::find(live.begin(), live.end(), v) != live.end(); };
        for (CTreeVertex* v : live) {
            ASSERT_TRUE(v->GetRoot() == nullptr || isLive(v->GetRoot()));
            ASSERT_TRUE(v->GetParent() == nullptr || (isLive(v->GetParent()) && v->GetRoot() != nullptr));
            // A later tree took this one's root.
            if (v->GetRoot() && v->GetRoot()->GetRoot() != v->GetRoot()) ++overlaps;
        }
    }
    // The edits reached the overlapping trees they are meant to.
    EXPECT_GT(overlaps, 0);
}

TEST_F(ForestGraph, MovingUpTheFirstSiblingWrapsToTheLastOnItsSide) {
    CTreeVertex* root = Tree(Vertex(100, 100));
    std::vector<CTreeVertex*> kids;
    for (int i = 0; i < 4; ++i) kids.push_back(Tree(Vertex(SInt16(10 + 40 * i), 10)));
    for (int i = 0; i < 4; ++i) Edge(root, kids[size_t(i)], i + 1);
    Select({root});
    itsEdit->DoVertBusLayout();
    std::vector<CTreeVertex*> order;
    for (SInt16 i = 1; i <= 4; ++i) order.push_back(root->NthChild(i));
    order[2]->FlipOver();  // on the other side: passed over
    Select({order[0]});
    EXPECT_EQ(itsEdit->DoMove(TRUE), 0);
    EXPECT_EQ(root->NthChild(4), order[0]);
    EXPECT_EQ(order[0]->GetSiblingIndex(), 4);
    Select({order[0]});
    EXPECT_EQ(itsEdit->DoMove(FALSE), 0);  // down from the last wraps to the first
    EXPECT_EQ(root->NthChild(1), order[0]);
    order[1]->MoveSiblingDown();  // skips the flipped one
    EXPECT_EQ(root->NthChild(4), order[1]);

    Select({root});
    EXPECT_EQ(itsEdit->DoMove(TRUE), CForestGraph::kRootCannotMove);
    root->NukeRoot();
    EXPECT_EQ(itsEdit->DoMove(TRUE), CForestGraph::kNoTree);
    EXPECT_EQ(itsEdit->DoRedrawTree(), CForestGraph::kNoTree);
}

TEST_F(ForestGraph, MovingCloserBringsTwoBranchesNextToEachOther) {
    CTreeVertex* r = Tree(Vertex(200, 200));
    CTreeVertex* x = Tree(Vertex(10, 10));
    CTreeVertex* y = Tree(Vertex(60, 10));
    CTreeVertex* z = Tree(Vertex(110, 10));
    CTreeVertex* u = Tree(Vertex(10, 60));
    CTreeVertex* v = Tree(Vertex(60, 60));
    Edge(r, x, 1);
    Edge(r, z, 2);
    Edge(r, y, 3);
    Edge(x, u, 4);
    Edge(y, v, 5);
    Tree(r)->SeizeRoot();
    Select({u, v});
    EXPECT_EQ(itsEdit->DoMoveCloser(), 0);
    EXPECT_EQ(r->NthChild(1), y);
    EXPECT_EQ(r->NthChild(2), x);
    CTreeVertex* other = Tree(Vertex(400, 400));
    Select({u, other});
    EXPECT_EQ(itsEdit->DoMoveCloser(), CForestGraph::kDifferentTrees);
    Select({r, u});
    EXPECT_EQ(itsEdit->DoMoveCloser(), CForestGraph::kRootCannotMove);

    itsEdit->SelectSubtree(x, FALSE);
    EXPECT_EQ(itsEdit->GetNumSelVertices(), 2);
    itsEdit->SelectSubtree(y, TRUE);
    EXPECT_EQ(itsEdit->GetNumSelVertices(), 4);
}

TEST_F(ForestGraph, AChainOfFiveThousandDevicesLaysOutWithoutRecursion) {
    CVertexPane* previous = Vertex(0, 0, 10, 10);
    CVertexPane* first = previous;
    for (int i = 1; i < 5000; ++i) {
        CVertexPane* next = Vertex(SInt16(i % 100), SInt16(i / 100), 10, 10);
        Edge(previous, next, i);
        previous = next;
    }
    Select({first});
    itsEdit->StarLayout(5000);
    EXPECT_EQ(Tree(previous)->GetHeight(), 4999);
    itsEdit->VertBusLayout(5000);
    // Each level 15 pixels right of the one before, held to 16 bits.
    EXPECT_EQ(Tree(first)->NthChild(1)->GetUpperLeft().h, first->GetLowerRight().h + 15);
    EXPECT_EQ(previous->GetUpperLeft().h, 32767);
    Select({first});
    itsEdit->SelectSubtree(Tree(first), FALSE);
    EXPECT_EQ(itsEdit->GetNumSelVertices(), 256);
}

// The announcements of a scripted series of edits, each with what its
// info shows.
TEST_F(ForestGraph, AScriptOfEditsMakesTheGoldenListOfAnnouncements) {
    CVertexPane* a = Vertex(10, 10);
    CVertexPane* b = Vertex(80, 40);
    std::vector<std::string> heard;
    itsRecorder->itsOnHeard = [&](UInt32 code, void* info) {
        std::string what;
        switch (FindChangeCode(code)->info) {
            case kInfoNone: what = "-"; break;
            case kInfoLong: what = std::to_string(*static_cast<SInt32*>(info)); break;
            case kInfoShort: what = std::to_string(*static_cast<SInt16*>(info)); break;
            case kInfoTwoShorts:
                what = std::to_string(static_cast<SInt16*>(info)[0]) + "," +
                       std::to_string(static_cast<SInt16*>(info)[1]);
                break;
            // A layout announces its task before handing it up.
            case kInfoTask: what = info == itsKeeper->itsTask ? "the task" : "a new task"; break;
            case kInfoEdgeList: what = std::to_string(static_cast<std::vector<CEdge*>*>(info)->size()) + " edges";
                break;
            case kInfoEdge: what = "an edge"; break;
            case kInfoVertex: what = "a vertex"; break;
            default: what = "?"; break;
        }
        char code16[16];
        snprintf(code16, sizeof code16, "%08X", code);
        heard.push_back(std::string(code16) + " " + what);
    };
    itsEdit->DoAddVertex(Point{100, 100});
    CEdge* e = itsEdit->DoAddEdge(a, b);
    Select({a, b});
    itsEdit->DoColorVertices(5);
    itsKeeper->Undo();
    itsEdit->DoHide();
    itsKeeper->Undo();
    Select({a});
    itsEdit->DoStarLayout();
    itsKeeper->Undo();
    itsEdit->DoRmvEdge(e);
    itsKeeper->Undo();
    itsEdit->MoveSelection(3, -4);
    itsEdit->DoSetSize(12);
    itsEdit->SetTool(CGraphEditPane::toolArrow);
    const std::vector<std::string> golden = {
        "12340014 a vertex", "12340017 an edge",  "12340021 5",        "12340022 the task", "12340019 1",
        "1234001B the task", "12340012 a new task", "12340013 the task", "1234001F 1 edges",  "12340020 1 edges",
        "12340011 3,-4",     "12340027 12",       "12340036 -",        "12340034 -",
    };
    EXPECT_EQ(heard, golden);
    itsRecorder->itsOnHeard = nullptr;
}

}  // namespace
