// The inspector's view lines: visible views only, depth first in drawing
// order, rectangles in window coordinates whatever a view's own scroll
// position, and each view's own class name.
#include "UInspectorViews.h"

#include <gtest/gtest.h>

#include "CPanorama.h"
#include "TestSupport.h"

namespace {

class RootPane : public CPane {
public:
    void IRootPane() { IPane(nullptr, nullptr, 300, 200, 0, 0, sizingFollowLeft, sizingFollowTop); }

protected:
    ~RootPane() override = default;
};

CPane* MakePane(CView* enclosure, SInt32 id, SInt16 w, SInt16 h, SInt32 hEncl, SInt32 vEncl) {
    CPane* pane = New<CPane>(&CPane::IPane, enclosure, static_cast<CBureaucrat*>(nullptr), w, h, hEncl, vEncl,
                             sizingFollowLeft, sizingFollowTop);
    pane->SetID(id);
    return pane;
}

TEST(InspectorViews, VisibleViewsInDrawingOrderWithWindowRectanglesAndTheirClasses) {
    RootPane* root = New<RootPane>(&RootPane::IRootPane);
    CPane* outer = MakePane(root, 5, 100, 50, 10, 20);
    MakePane(outer, 6, 20, 10, 5, 5);
    CPane* hidden = MakePane(root, 7, 40, 40, 0, 100);
    MakePane(hidden, 8, 10, 10, 1, 1);
    hidden->Hide();
    CPanorama* panorama = New<CPanorama>(&CPanorama::IPanorama, static_cast<CView*>(root),
                                         static_cast<CBureaucrat*>(nullptr), SInt16(100), SInt16(80), SInt32(150),
                                         SInt32(0), sizingFollowLeft, sizingFollowTop);
    panorama->SetID(9);
    LongPt scrolled = {40, 30};
    panorama->ScrollTo(&scrolled, FALSE);

    std::string text;
    UInspectorViews::AppendTree(3, root, &text);
    EXPECT_EQ(text,
              "view 3 5 CPane 20 10 70 110\n"
              "view 3 6 CPane 25 15 35 35\n"
              "view 3 9 CPanorama 0 150 80 250\n");
    EXPECT_EQ(UInspectorViews::ClassName(root), "RootPane");
    CObject::ForgetCObject(&root);
}

}  // namespace
