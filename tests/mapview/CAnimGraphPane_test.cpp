// Animation on a replaceable tick clock: when edges and vertices step,
// the phases of lines and circles, blinking in step, the tool starting and
// stopping it, the modes the map XML reads, and pictures of a blinking
// vertex that stay the same whatever its phase.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CAnimEdge.h"
#include "CAnimVertex.h"
#include "CWindow.h"
#include "UMapChangeCodes.h"
#include "UMapPicture.h"
#include "XDateTime.h"
#include "support/EditGraphFixture.h"

namespace {

using namespace tqtest;
using namespace UMapChangeCodes;

// The time the fixture's tests run on, in nanoseconds; it moves only when SetTick writes it.
// SetTick turns a tick, a sixtieth of a second, into nanoseconds rounded up, plus 1: tick 0 gives
// 1 and tick 1 gives 16666668.
UInt64 gNanoseconds = 1;
UInt64 FakeClock() { return gNanoseconds; }
// Exactly on the tick, never a nanosecond short of it.
void SetTick(UInt32 tick) { gNanoseconds = 1 + (UInt64(tick) * 1000000000ull + 59) / 60; }

class Animation : public EditGraphFixture {
public:
    void SetUp() override {
        // The fake clock goes in, at tick 0, before the base fixture builds the pane, so a time
        // read during that set-up is already fake. TearDown runs in reverse: the pane goes first,
        // then the earlier clock comes back.
        itsPreviousClock = XSetTickClock(FakeClock);
        SetTick(0);
        EditGraphFixture::SetUp();
        ASSERT_EQ(XTickCount(), 0u);
        // The casts give null if the fixture makes some other class; the first test asserts a and
        // e for that reason.
        a = dynamic_cast<CAnimVertex*>(Vertex(10, 10));
        b = dynamic_cast<CAnimVertex*>(Vertex(110, 60));
        e = dynamic_cast<CAnimEdge*>(itsEdit->AddEdge(a, b));
    }
    void TearDown() override {
        EditGraphFixture::TearDown();
        XSetTickClock(itsPreviousClock);
    }
    // Writes the map picture into a memory stream and returns its bytes, so two pictures compare
    // with a plain ==. The bytes are copied out before the stream that supplied the handle is
    // released.
    std::string Picture() {
        CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 4096);
        UMapPicture::WriteMapPicture(itsEdit, nullptr, out);
        Handle h = out->GetStreamHandle();
        std::string bytes(*h, size_t(XGetHandleSize(h)));
        CObject::ForgetCObject(&out);
        return bytes;
    }

    XTickClock itsPreviousClock = nullptr;
    CAnimVertex* a = nullptr;
    CAnimVertex* b = nullptr;
    CAnimEdge* e = nullptr;
};

TEST_F(Animation, EdgesStepEvery11TicksAndVerticesEvery36) {
    ASSERT_NE(a, nullptr);
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(itsEdit->IsAnimated());
    // The 11 is a colour, not a period; that it equals the edges' 11 ticks is chance.
    a->StartAnimate(11);
    e->AnimateRight(1);
    e->CheckAnimate();
    std::vector<UInt32> edgeSteps, vertexSteps;
    for (UInt32 tick = 1; tick <= 80; ++tick) {
        SetTick(tick);
        // Phases are read just before and after each poll, so a tick is recorded only if that poll
        // made the step. In 80 ticks that gives seven edge steps, the last at 77, and two vertex
        // steps, the last at 72.
        SInt16 line = e->GetRightPhase(), blink = a->GetPhase();
        itsEdit->PollAnimate();
        if (e->GetRightPhase() != line) edgeSteps.push_back(tick);
        if (a->GetPhase() != blink) vertexSteps.push_back(tick);
    }
    EXPECT_EQ(edgeSteps, std::vector<UInt32>({11, 22, 33, 44, 55, 66, 77}));
    EXPECT_EQ(vertexSteps, std::vector<UInt32>({36, 72}));
}

TEST_F(Animation, LinesAndCirclesRunThroughTheirPhases) {
    e->AnimateLeft(2);
    e->AnimateRight(3);
    e->AnimateEnd0(1);
    e->CheckAnimate();
    std::vector<SInt16> lines, radii;
    for (int i = 0; i < 7; ++i) {
        // Sampled before stepping, so the first entry is the starting phase. Animate is called
        // directly, without the clock: each call is one step. The line phase returns to 1 after
        // four steps, while the circle's radii do not repeat with that period.
        lines.push_back(e->GetRightPhase());
        radii.push_back(CAnimEdge::CircleRadius(e->GetStartPhase()));
        e->Animate(nullptr);
    }
    EXPECT_EQ(lines, std::vector<SInt16>({1, 3, 5, 7, 1, 3, 5}));
    EXPECT_EQ(radii, std::vector<SInt16>({6, 2, 2, 6, 4, 0, 4}));
    EXPECT_EQ(e->GetLeftPhase(), e->GetRightPhase());

    // The ants run along both sides: the right line from the first end
    // to the second, the left line back.
    Point rs, re, ls, le;
    e->GetAnimEdgePoints(&rs, &re, &ls, &le);
    // a lies left of b, so a line from a to b grows in h and the one back shrinks.
    EXPECT_LT(rs.h, re.h);
    EXPECT_GT(ls.h, le.h);
    EXPECT_NE(rs.v - ls.v, 0);
}

TEST_F(Animation, ModesAnswerForTheMapXML) {
    struct Row {
        const char* what;
        std::function<Boolean()> change;
        SInt16 left, right, start, end;
    };
    // The rows build on each other and must run in this order: each expects the modes left by the
    // rows before it, plus its own change. After the last row the right mode is 3, the end circle
    // is on, and the left line and start circle are off, which the checks below rely on.
    const Row rows[] = {
        {"left less", [&] { return e->AnimateLeft(1); }, 1, 0, 0, 0},
        {"right more", [&] { return e->AnimateRight(2); }, 1, 2, 0, 0},
        {"right long", [&] { return e->AnimateRight(3); }, 1, 3, 0, 0},
        {"start circle", [&] { return e->AnimateEnd0(1); }, 1, 3, 1, 0},
        {"end circle", [&] { return e->AnimateEnd1(1); }, 1, 3, 1, 1},
        {"left off", [&] { return e->AnimateLeft(0); }, 0, 3, 1, 1},
        {"start off", [&] { return e->AnimateEnd0(0); }, 0, 3, 0, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_TRUE(r.change());
        EXPECT_EQ((std::vector<SInt16>{e->GetAnimModeLeft(), e->GetAnimModeRight(), e->GetAnimModeStart(),
                                       e->GetAnimModeEnd()}),
                  (std::vector<SInt16>{r.left, r.right, r.start, r.end}));
    }
    // Asking again for what is already so changes nothing.
    EXPECT_FALSE(e->AnimateRight(3));
    EXPECT_FALSE(e->AnimateLeft(0));
    EXPECT_FALSE(e->AnimateEnd1(1));
    EXPECT_EQ(CAnimEdge::MapPatternIDToAnim(CAnimEdge::MapAnimToPatternID(2)), 2);
    EXPECT_EQ(CAnimEdge::MapPatternIDToAnim(129), 0);
    // Stopping the start circle restarts an active end circle.
    e->AnimateEnd0(1);
    e->CheckAnimate();
    e->Animate(nullptr);
    // The end circle must have left phase 1 first, or finding it at 1 after the stop would prove
    // nothing.
    ASSERT_NE(e->GetEndPhase(), 1);
    e->AnimateEnd0(0);
    EXPECT_EQ(e->GetEndPhase(), 1);
}

TEST_F(Animation, AnEdgeBetweenOverlappingVerticesShowsNoAnts) {
    b->SetUpperLeft(15, 15);
    e->AnimateRight(1);
    e->CheckAnimate();
    Point p[4];
    e->GetAnimEdgePoints(&p[0], &p[1], &p[2], &p[3]);
    // The OR is zero only when both coordinates are zero, so all four points must be the origin.
    for (const Point& q : p) EXPECT_EQ(q.h | q.v, 0);
    e->Animate(nullptr);
    EXPECT_EQ(e->GetRightPhase(), 1);
}

TEST_F(Animation, BlinkingVerticesAddedAtDifferentTimesBlinkInStep) {
    a->StartAnimate(11);
    SetTick(40);
    itsEdit->PollAnimate();
    ASSERT_EQ(a->GetPhase(), 1);
    b->StartAnimate(12);
    // Starting b sends a back from phase 1 to 0, which is how the two come to share a phase.
    EXPECT_EQ(a->GetPhase(), 0);
    for (UInt32 tick = 41; tick < 200; ++tick) {
        SetTick(tick);
        itsEdit->PollAnimate();
        ASSERT_EQ(a->GetPhase(), b->GetPhase());
    }
    EXPECT_EQ(itsEdit->GetNumAnimVertices(), 2);
    b->StopAnimate();
    EXPECT_EQ(itsEdit->GetNumAnimVertices(), 1);
    EXPECT_FALSE(b->IsAnimated());
}

TEST_F(Animation, TheBrowsingToolStartsItAndEditingToolsStopIt) {
    a->StartAnimate(11);
    SetTick(40);
    itsEdit->PollAnimate();  // phase 1: the next step shows colour 11
    // The polls are 40 ticks apart, more than the 36 of a vertex step, so each one makes a step.
    SetTick(80);
    itsEdit->PollAnimate();
    ASSERT_EQ(a->GetBackColor(), 11);
    SetTick(120);
    itsEdit->PollAnimate();
    // Stopping must happen while the vertex shows 0; at colour 11 the check after SetTool could
    // not tell a restored colour from an untouched one.
    ASSERT_EQ(a->GetBackColor(), 0);
    itsRecorder->itsHeard.clear();
    itsEdit->SetTool(CGraphEditPane::toolArrow);
    EXPECT_FALSE(itsEdit->IsAnimated());
    EXPECT_EQ(a->GetBackColor(), 11);  // left in its animation colour
    SInt16 phase = a->GetPhase();
    SetTick(400);
    itsEdit->PollAnimate();
    EXPECT_EQ(a->GetPhase(), phase);
    itsEdit->SetTool(CGraphEditPane::toolEdge);
    itsEdit->SetTool(CGraphEditPane::toolSelect);
    EXPECT_TRUE(itsEdit->IsAnimated());
    EXPECT_EQ(a->GetPhase(), 0);
    // The arrow tool gives ended, then changed; the edge tool only changed, as animation is
    // already off; the select tool begun, then changed.
    EXPECT_EQ(itsRecorder->Codes(), std::vector<UInt32>({kGraphAnimationEnded, kGraphToolChanged, kGraphToolChanged,
                                                         kGraphAnimationBegun, kGraphToolChanged}));
}

// What the menus hear of the toggle command.
class ToggleBartender : public CBartender {
public:
    // Only ever raises the flag, so the test clears it before each UpdateMenus.
    void EnableCmd(SInt32 command) override {
        if (command == CAnimGraphPane::cmdToggleAnimation) enabled = true;
    }
    void CheckMarkCmd(SInt32 command, Boolean on) override {
        if (command == CAnimGraphPane::cmdToggleAnimation) checked = on;
    }
    bool enabled = false;
    bool checked = false;
};

TEST_F(Animation, TheToggleCommandAndPrintingStopAndResumeIt) {
    ToggleBartender bar;
    CBartender* saved = gBartender;
    gBartender = &bar;
    struct Row {
        const char* what;
        std::function<void()> act;
        bool animated, enabled, checked;
        SInt32 tool;
    };
    // The lambdas hold these by reference and pass their addresses to AboutToPrint, so they must
    // outlive the rows.
    SInt16 first = 1, last = 1;
    // Each row starts from the state the last one left. Printing resumes animation only if it was
    // running before: the row printed while off stays off. Toggling from an editing tool also
    // switches back to the select tool.
    const Row rows[] = {
        {"browsing", [] {}, true, true, true, CGraphEditPane::toolSelect},
        {"toggled off", [&] { itsEdit->DoCommand(CAnimGraphPane::cmdToggleAnimation); }, false, true, false,
         CGraphEditPane::toolSelect},
        {"printed while off", [&] { itsEdit->AboutToPrint(&first, &last); itsEdit->DonePrinting(); }, false, true,
         false, CGraphEditPane::toolSelect},
        {"toggled on", [&] { itsEdit->DoCommand(CAnimGraphPane::cmdToggleAnimation); }, true, true, true,
         CGraphEditPane::toolSelect},
        {"printing", [&] { itsEdit->AboutToPrint(&first, &last); }, false, true, false, CGraphEditPane::toolSelect},
        {"printed", [&] { itsEdit->DonePrinting(); }, true, true, true, CGraphEditPane::toolSelect},
        {"editing", [&] { itsEdit->SetTool(CGraphEditPane::toolArrow); }, false, false, false,
         CGraphEditPane::toolArrow},
        {"toggled from editing", [&] { itsEdit->DoCommand(CAnimGraphPane::cmdToggleAnimation); }, true, true, true,
         CGraphEditPane::toolSelect},
    };
    // Checks in this loop stay EXPECT: a failing ASSERT would return at once and leave gBartender
    // pointing at the local bar.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        r.act();
        bar.enabled = bar.checked = false;
        itsEdit->UpdateMenus();
        EXPECT_EQ(bool(itsEdit->IsAnimated()), r.animated);
        EXPECT_EQ(bar.enabled, r.enabled);
        EXPECT_EQ(bar.checked, r.checked);
        EXPECT_EQ(itsEdit->GetTool(), r.tool);
    }
    gBartender = saved;
}

TEST_F(Animation, PicturesShowABlinkingVertexSteadilyInItsAnimationColour) {
    // Taken before animation starts, to show that the animation colour does reach the picture.
    const std::string still = Picture();
    a->StartAnimate(2);
    const std::string first = Picture();
    EXPECT_NE(first, still);
    SetTick(36);
    itsEdit->PollAnimate();
    ASSERT_NE(a->GetBackColor(), a->GetAnimColor());  // the step's colour is 0 now
    EXPECT_EQ(Picture(), first);
    EXPECT_EQ(a->GetBackColor(), 0);  // the picture put the stepped colour back
    // Many steps draw nothing off screen: the surface keeps its palette.
    const std::string before = Picture();
    // Ten thousand polls, each 36 ticks after the last, up to tick 360064.
    for (UInt32 tick = 100; tick < 100 + 10000 * 36; tick += 36) {
        SetTick(tick);
        itsEdit->PollAnimate();
    }
    EXPECT_EQ(Picture(), before);
}

TEST_F(Animation, AVertexLeavingTheGraphLeavesTheAnimatedLists) {
    a->StartAnimate(3);
    e->AnimateLeft(1);
    e->CheckAnimate();
    ASSERT_EQ(itsEdit->GetNumAnimEdges(), 1);
    // Removing a takes its edge e along, so both lists must empty.
    itsEdit->RemoveVertex(a);
    EXPECT_EQ(itsEdit->GetNumAnimVertices(), 0);
    EXPECT_EQ(itsEdit->GetNumAnimEdges(), 0);
    // Tick 100 is past both step periods, so an entry left in either list would be due for a step
    // in this poll.
    SetTick(100);
    itsEdit->PollAnimate();
}

}  // namespace
