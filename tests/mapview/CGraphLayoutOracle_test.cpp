// Vertex positions after the canvas's layout commands equal a plain Python
// model written from their description (single precision through numpy,
// the literal constants, truncation toward zero), and the spanning tree
// the layouts build equals a Prim's algorithm on heapq. Graphs of icons
// (whose size never follows a label) with distinct edge weights, so the
// tree is the one minimum spanning tree.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "CTreeVertex.h"
#include "support/EditGraphFixture.h"

namespace {

using namespace tqtest;

// The model is a script in the test data folder, whose path the build supplies as a macro.
const std::string kModel = std::string(TQ_TEST_DATA_DIR) + "/graph_layout_model.py";

class GraphLayoutOracle : public EditGraphFixture {
public:
    // Makes a vertex through the fixture and then gives it shape 1, an icon, so that its size
    // stays what the test and the model were told.
    CVertexPane* Icon(SInt16 left, SInt16 top, SInt16 width, SInt16 height) {
        CVertexPane* v = Vertex(left, top, width, height);
        v->SetShape(1);
        return v;
    }
    CVertexPane* Network(SInt16 left, SInt16 top) {
        CVertexPane* v = itsEdit->NewVertex(CVertexPane::kNetworkVertex, nullptr);
        itsEdit->AddVertex(v);
        PlaceVertex(v, left, top, 24, 16);
        v->SetShape(CVertexPane::kShapeOval);
        v->SetSize(24, 16);
        return v;
    }
    // The graph numbers its vertices from 1 and the model from 0, hence the subtraction. A vertex
    // that is not in the graph, or a null one, gives -1.
    SInt32 IndexOf(const CVertexPane* v) const {
        for (SInt32 i = 1; i <= itsEdit->GetNumVertices(); ++i)
            if (itsEdit->GetNthVertex(i) == v) return i - 1;
        return -1;
    }
    // The graph as the model reads it, with the operation.
    std::string Json(const std::string& op) const {
        // Builds one JSON object by hand. The operation is pasted in as it is, so it must already
        // be valid JSON, such as ["rotate", 90].
        std::string json = "{\"vertices\": [";
        for (SInt32 i = 1; i <= itsEdit->GetNumVertices(); ++i) {
            CVertexPane* v = itsEdit->GetNthVertex(i);
            SInt16 w, h;
            v->GetSize(&w, &h);
            Point ul = v->GetUpperLeft();
            // A vertex becomes six numbers: left, top, width, height, kind and shape. An icon made
            // at 10, 20 with size 10 by 10 starts its row with 10, 20, 10, 10.
            json += (i > 1 ? ", [" : "[") + std::to_string(ul.h) + ", " + std::to_string(ul.v) + ", " +
                    std::to_string(w) + ", " + std::to_string(h) + ", " + std::to_string(v->GetKind()) + ", " +
                    std::to_string(v->GetShape()) + "]";
        }
        json += "], \"edges\": [";
        for (SInt32 i = 1; i <= itsEdit->GetNumEdges(); ++i) {
            CEdge* e = itsEdit->GetNthEdge(i);
            // Ends are written as positions in the vertex list above, counted from 0, and the
            // edge's misc data serves as its weight.
            json += (i > 1 ? ", [" : "[") + std::to_string(IndexOf(e->GetV1())) + ", " +
                    std::to_string(IndexOf(e->GetV2())) + ", " + std::to_string(e->GetMiscData()) + "]";
        }
        json += "], \"selected\": [";
        for (SInt32 i = 1; i <= itsEdit->GetNumSelVertices(); ++i)
            json += (i > 1 ? ", " : "") + std::to_string(IndexOf(itsEdit->NthSelVertex(i)));
        // The frame goes along as well, so its size must be set before the model is asked.
        LongRect f;
        itsEdit->GetFrame(&f);
        json += "], \"frame\": [" + std::to_string(f.left) + ", " + std::to_string(f.top) + ", " +
                std::to_string(f.right) + ", " + std::to_string(f.bottom) + "], \"op\": " + op + "}";
        return json;
    }
    // Writes the graph as it stands now and returns the model's line of results. Call it before
    // the command under test, or the model would start from positions that have already moved.
    std::string Model(const std::string& op) const {
        WriteFileBytes(itsDir.File("graph.json"), Json(op));
        return OracleLine("/usr/bin/python3 '" + kModel + "' < '" + itsDir.File("graph.json") + "'");
    }
    // Gives one "left,top" pair for each vertex, separated by spaces, in the same form as the
    // model's answer. Vertices outside the selection are listed too, so an unwanted move also
    // shows up.
    std::string Positions() const {
        std::string out;
        for (SInt32 i = 1; i <= itsEdit->GetNumVertices(); ++i) {
            Point ul = itsEdit->GetNthVertex(i)->GetUpperLeft();
            out += (i > 1 ? " " : "") + std::to_string(ul.h) + "," + std::to_string(ul.v);
        }
        return out;
    }
    // Lists each vertex's parent by its position from 0, with -1 for a vertex that has none. All
    // vertices must be tree vertices, as the result of the cast is used unchecked.
    std::string Parents() const {
        std::string out;
        for (SInt32 i = 1; i <= itsEdit->GetNumVertices(); ++i) {
            auto* v = dynamic_cast<CTreeVertex*>(itsEdit->GetNthVertex(i));
            out += (i > 1 ? " " : "") + std::to_string(v->GetParent() ? IndexOf(v->GetParent()) : -1);
        }
        return out;
    }

    // Holds graph.json, which each call to Model writes anew.
    TempDir itsDir;
};

// A small network of icons: a weighted graph with cross edges, distinct
// weights, and a vertex that no visible edge reaches.
struct Weighted {
    // Kept in the order of creation, so an index here is also the vertex's number in the model.
    std::vector<CVertexPane*> v;
};

// Nine vertices and twelve edges with different weights. Starting from vertex 0, Prim's algorithm
// takes the weights 4, 3, 2, 7, 8, 6 and 9. Vertex 7 has no edge and stays outside the tree.
Weighted BuildWeighted(GraphLayoutOracle* t) {
    Weighted w;
    const SInt16 places[][4] = {{200, 200, 32, 32}, {260, 150, 32, 20}, {140, 260, 24, 24}, {320, 90, 16, 40},
                                {80, 300, 32, 32},  {400, 60, 20, 20},  {30, 30, 28, 18},  {500, 500, 32, 32},
                                {350, 250, 30, 30}};
    for (const auto& p : places) w.v.push_back(t->Icon(p[0], p[1], p[2], p[3]));
    // Each row holds two vertex numbers and a weight. Keep the weights different when adding one,
    // since a tie could allow two right trees and the comparison would then depend on the order of
    // work.
    const int edges[][3] = {{0, 1, 4}, {0, 2, 8}, {1, 3, 3}, {2, 4, 6}, {1, 2, 11}, {3, 5, 2},
                            {4, 6, 9}, {0, 6, 14}, {5, 8, 12}, {1, 8, 7}, {3, 8, 10}, {2, 6, 13}};
    for (const auto& e : edges) t->Edge(w.v[size_t(e[0])], w.v[size_t(e[1])], e[2]);
    return w;
}

TEST_F(GraphLayoutOracle, SelectionCommandsPlaceVerticesAsTheModelDoes) {
    struct Case {
        const char* name;
        std::string op;
        std::function<void(GraphLayoutOracle*)> run;
    };
    // A row states one operation twice, for the model and for the canvas, and the two must agree.
    // Scaling shows the units: the command takes percentages, 150 and 75, and the model takes
    // factors, 1.5 and 0.75.
    const Case cases[] = {
        {"rotate 90", "[\"rotate\", 90]", [](GraphLayoutOracle* t) { t->itsEdit->DoRotate(90); }},
        {"rotate 360", "[\"rotate\", 360]", [](GraphLayoutOracle* t) { t->itsEdit->DoRotate(360); }},
        {"rotate -37", "[\"rotate\", -37]", [](GraphLayoutOracle* t) { t->itsEdit->DoRotate(-37); }},
        {"scale", "[\"scale\", 1.5, 0.75]", [](GraphLayoutOracle* t) { t->itsEdit->DoScale(150, 75); }},
        {"circle", "[\"circle\"]", [](GraphLayoutOracle* t) { t->itsEdit->DoCycleLayout(); }},
        {"align left, middle", "[\"align\", 5013, 5017]",
         [](GraphLayoutOracle* t) { t->itsEdit->DoAlignment(5013, 5017); }},
        {"align right, bottom", "[\"align\", 5015, 5018]",
         [](GraphLayoutOracle* t) { t->itsEdit->DoAlignment(5015, 5018); }},
        {"align centre, top", "[\"align\", 5014, 5016]",
         [](GraphLayoutOracle* t) { t->itsEdit->DoAlignment(5014, 5016); }},
        {"pack", "[\"align\", 5019, 5020]", [](GraphLayoutOracle* t) { t->itsEdit->DoAlignment(5019, 5020); }},
        {"spread", "[\"align\", 5021, 5022]", [](GraphLayoutOracle* t) { t->itsEdit->DoAlignment(5021, 5022); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Fixes the frame before the model reads it, so both sides work with the same canvas.
        itsEdit->SetLengths(640, 480, FALSE);
        std::vector<CVertexPane*> v = {Icon(10, 20, 10, 10), Icon(90, 60, 20, 14), Icon(40, 130, 30, 22),
                                       Icon(170, 15, 16, 16)};
        // The order of selection differs from the order of creation and from the order on screen,
        // so a command that mixes them up gives other positions than the model.
        Select({v[2], v[0], v[3], v[1]});
        const std::string expected = Model(c.op);
        // An empty answer means that the model gave no result. Stopping here keeps that apart from
        // a wrong position.
        ASSERT_FALSE(expected.empty());
        c.run(this);
        EXPECT_EQ(Positions(), expected);
    }
}

TEST_F(GraphLayoutOracle, NamedCasesOfTheModel) {
    // Scaling a selection to almost no width gives it 5 pixels.
    CVertexPane* a = Icon(100, 10, 20, 10);
    CVertexPane* b = Icon(100, 60, 20, 10);
    Select({a, b});
    // The selection is 20 pixels wide and 20 * 0.04 is under one pixel, so this reaches the lower
    // limit on the width.
    std::string expected = Model("[\"scale\", 0.04, 1.0]");
    itsEdit->ScaleSelection(0.04f, 1.0f);
    EXPECT_EQ(Positions(), expected);
    Rect r;
    itsEdit->GetSelectionRect(&r);
    // Both vertices began in the same column with the same width, so they must still share a
    // centre after the squeeze.
    EXPECT_EQ(a->GetCenter().h, b->GetCenter().h);

    // Packing 10, 20 and 30 pixels makes a row 64 wide on the selection's
    // centre, in their left-to-right order.
    CVertexPane* w10 = Icon(300, 100, 10, 10);
    CVertexPane* w30 = Icon(200, 100, 30, 10);
    CVertexPane* w20 = Icon(250, 100, 20, 10);
    // Selected as 10, 30, 20, while from left to right they stand as 30, 20, 10. The row has to
    // follow their places on screen and not the selection.
    Select({w10, w30, w20});
    Rect before;
    itsEdit->GetSelectionRect(&before);
    expected = Model("[\"align\", 5019]");
    itsEdit->DoAlignment(CGraphPaneUtil::kPackHoriz, 0);
    EXPECT_EQ(Positions(), expected);
    Rect after;
    itsEdit->GetSelectionRect(&after);
    // The widths add up to 60, and the two gaps between three vertices take 2 pixels each: 64.
    EXPECT_EQ(after.right - after.left, 64);
    EXPECT_EQ((after.left + after.right) / 2, (before.left + before.right) / 2);
    EXPECT_LT(w30->GetUpperLeft().h, w20->GetUpperLeft().h);
    EXPECT_LT(w20->GetUpperLeft().h, w10->GetUpperLeft().h);

    // Spreading keeps the first and the last in place.
    Point first = w30->GetCenter(), last = w10->GetCenter();
    // Spreads the row that packing has just made, so the ends to keep are the 30 pixel vertex on
    // the left and the 10 pixel one on the right.
    itsEdit->DoAlignment(CGraphPaneUtil::kSpreadHoriz, 0);
    EXPECT_EQ(w30->GetCenter().h, first.h);
    EXPECT_EQ(w10->GetCenter().h, last.h);
}

TEST_F(GraphLayoutOracle, AStarOfThreeLeavesPutsThemAHundredPixelsOutAtThirdsOfATurn) {
    CVertexPane* root = Icon(200, 200, 32, 32);
    std::vector<CVertexPane*> leaves = {Icon(10, 10, 32, 32), Icon(50, 10, 32, 32), Icon(90, 10, 32, 32)};
    for (SInt32 i = 0; i < 3; ++i) Edge(root, leaves[size_t(i)], i + 1);
    Select({root});
    // The 0 names the root by its number in the model, and the root was created first and is the
    // one selected.
    const std::string expected = Model("[\"star\", 0, 1]");
    itsEdit->DoStarLayout();
    EXPECT_EQ(Positions(), expected);
    const Point c = root->GetCenter();
    // The root stays where it was: its left edge at 200 plus half of its 32 pixels is 216, and the
    // same holds downwards.
    EXPECT_EQ(c.h, 216);
    EXPECT_EQ(c.v, 216);
    // The first child edge is the last one attached: the spanning tree
    // walks a vertex's edges from the last.
    const double angles[] = {M_PI / 3, M_PI, 5 * M_PI / 3};
    std::vector<CTreeVertex*> children;
    auto* tree = dynamic_cast<CTreeVertex*>(root);
    ASSERT_EQ(tree->GetNumChildren(), 3);
    for (SInt16 i = 1; i <= 3; ++i) {
        Point p = tree->NthChild(i)->GetCenter();
        // Positions are cut to whole pixels, so the distance may miss 100 by a little.
        EXPECT_NEAR(std::hypot(p.h - c.h, p.v - c.v), 100.0, 1.5);
        // atan2 answers between -pi and pi, so the third child's 300 degrees come out as -60.
        // Adding a full turn makes it comparable with the table.
        EXPECT_NEAR(std::atan2(p.v - c.v, p.h - c.h) + (i == 3 ? 2 * M_PI : 0.0), angles[i - 1], 0.02);
    }
}

TEST_F(GraphLayoutOracle, ABusOfTwoDevicesStacksThemBesideTheRoot) {
    CVertexPane* root = Icon(100, 100, 32, 32);
    CVertexPane* tall = Icon(10, 10, 32, 32);
    CVertexPane* small = Icon(10, 60, 20, 20);
    Edge(root, small, 2);
    Edge(root, tall, 1);
    Select({root});
    const std::string expected = Model("[\"bus\", 0, 1]");
    itsEdit->DoVertBusLayout();
    EXPECT_EQ(Positions(), expected);
    auto* tree = dynamic_cast<CTreeVertex*>(root);
    // 57 is the height of the stack: 32 and 20 for the two devices and 5 for the gap between them.
    EXPECT_EQ(tree->GetRightSpan(), 57);
    CTreeVertex* first = tree->NthChild(1);
    CTreeVertex* second = tree->NthChild(2);
    // Both devices begin 15 pixels to the right of the root, lined up on their left edges although
    // their widths are 32 and 20.
    EXPECT_EQ(first->GetUpperLeft().h, root->GetLowerRight().h + 15);
    EXPECT_EQ(second->GetUpperLeft().h, root->GetLowerRight().h + 15);
    EXPECT_EQ(second->GetUpperLeft().v, first->GetLowerRight().v + 5);
}

// Builds the same graph anew for each operation, because a layout moves the vertices and the next
// one must not start from there.
TEST_F(GraphLayoutOracle, TheSpanningTreeIsPrimsAndDeepLayoutsMatchTheModel) {
    const char* ops[] = {"prim", "star", "bus"};
    for (const char* op : ops) {
        SCOPED_TRACE(op);
        TearDown();
        SetUp();
        Weighted w = BuildWeighted(this);
        Select({w.v[0]});
        const std::string name = op;
        const std::string expected =
            Model(name == "prim" ? "[\"prim\", 0]" : "[\"" + name + "\", 0, 2000]");
        if (name == "prim")
            dynamic_cast<CTreeVertex*>(w.v[0])->SeizeRoot();
        else if (name == "star")
            itsEdit->StarLayout(2000);
        else
            itsEdit->VertBusLayout(2000);
        // Building the tree is judged by the parents, and the two layouts by where the vertices
        // end up.
        EXPECT_EQ(name == "prim" ? Parents() : Positions(), expected);
    }
}

// The edge of weight 10 from a to c is attached first, so a search that took edges as they come
// would settle on it.
TEST_F(GraphLayoutOracle, AHeavierEdgeLosesToALighterPath) {
    CVertexPane* a = Icon(0, 0, 10, 10);
    CVertexPane* b = Icon(50, 0, 10, 10);
    CVertexPane* c = Icon(100, 0, 10, 10);
    Edge(a, c, 10);
    Edge(a, b, 1);
    Edge(b, c, 2);
    const std::string expected = Model("[\"prim\", 0]");
    // From a, the edge of weight 1 brings in b. Then c can be reached at 10 from a or at 2 from b,
    // and the lighter edge wins, which makes b its parent.
    dynamic_cast<CTreeVertex*>(a)->SeizeRoot();
    EXPECT_EQ(Parents(), expected);
    EXPECT_EQ(dynamic_cast<CTreeVertex*>(c)->GetParent(), b);
}

}  // namespace
