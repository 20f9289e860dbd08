// The inspector's view lines: visible views only, depth first in drawing
// order, rectangles in window coordinates whatever a view's own scroll
// position, and each view's own class name.
#include "UInspectorViews.h"

#include <gtest/gtest.h>

#include "CEditText.h"
#include "CPanorama.h"
#include "TestSupport.h"
#include "support/FixedTextMetrics.h"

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

// Shows its text as bullets (0xA5 in Mac Roman), as a password field does.
class MaskedText : public CEditText {
public:
    std::string GetInspectedText() override { return std::string(size_t(GetLength()), char(0xA5)); }

protected:
    ~MaskedText() override = default;
};

// A text pane adds its text and selection after its view line: UTF-8,
// with CR, LF and the backslash escaped so that the line stays one line;
// a pane may show something else than its characters.
TEST(InspectorViews, TextPanesShowTheirTextAndSelection) {
    FixedTextMetrics metrics;
    XTextMetrics* saved = CEditText::SetTextMetrics(&metrics);
    RootPane* root = New<RootPane>(&RootPane::IRootPane);
    auto makeText = [&](auto* pane, SInt32 id, SInt32 vEncl) {
        pane->IEditText(root, nullptr, 100, 32, 0, vEncl, sizingFollowLeft, sizingFollowTop, 0);
        pane->SetID(id);
    };
    CEditText* text = New<CEditText>([&](CEditText* p) { makeText(p, 4, 0); });
    const std::string bytes = "caf\x8E\rto\\x\n";
    text->SetTextPtr(bytes.data(), SInt32(bytes.size()));
    text->SetSelection(1, 3, FALSE);
    MaskedText* masked = New<MaskedText>([&](MaskedText* p) { makeText(p, 5, 40); });
    masked->SetTextPtr("secret", 6);

    std::string lines;
    UInspectorViews::AppendTree(2, root, &lines);
    EXPECT_EQ(lines,
              "view 2 4 CEditText 0 0 32 100\n"
              "text 2 4 1 3 caf\xC3\xA9\\rto\\\\x\\n\n"
              "view 2 5 MaskedText 40 0 72 100\n"
              "text 2 5 6 6 \xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\n");
    CObject::ForgetCObject(&root);
    CEditText::SetTextMetrics(saved);
}

}  // namespace
