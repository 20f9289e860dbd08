// Pop-up buttons: their size from the label and the digits (in the fixed
// 7-pixel fake font), the smaller form, their limits, and the device
// variant's menu of its supervisor's objects ("None" for an empty list).
#include "CPopupButton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CDevicePopupButton.h"
#include "CEditText.h"
#include "CList.h"
#include "TestSupport.h"
#include "UCarbon.h"
#include "support/CommandLog.h"
#include "support/FixedTextMetrics.h"
#include "support/PaneWindow.h"
#include "support/QtTestInput.h"

namespace {

// An object a menu lists, by name.
class NamedNode : public CObject {
public:
    void INamedNode(const char* n) { name = n; }
    std::string name;

protected:
    ~NamedNode() override = default;
};

void AddNodeItem(CObject* object, MenuHandle menu) {
    UCarbon::AppendMenuItemText(menu, tqtest::MakeP(static_cast<NamedNode*>(object)->name).data());
}

// The map summary's part: the list its device buttons show.
class NodeListLog : public guitest::CommandLog, public CDevicePopupButton::NodeListSource {
public:
    CList* GetNodeList() override { return list; }
    CList* list = nullptr;

protected:
    ~NodeListLog() override = default;
};

LongRect FrameOf(CPane* pane) {
    LongRect frame;
    pane->GetFrame(&frame);
    return frame;
}
SInt32 WidthOf(CPane* pane) { return FrameOf(pane).right - FrameOf(pane).left; }
SInt32 HeightOf(CPane* pane) { return FrameOf(pane).bottom - FrameOf(pane).top; }

class PopupButtons : public testing::Test {
protected:
    void SetUp() override { saved = CEditText::SetTextMetrics(&metrics); }
    void TearDown() override { CEditText::SetTextMetrics(saved); }
    CPopupButton* Make(guitest::PaneWindow& w, const unsigned char* label) {
        return New<CPopupButton>([&](CPopupButton* b) { b->IPopupButton(w.top, w.top, 9003, label); });
    }
    FixedTextMetrics metrics;
    XTextMetrics* saved = nullptr;
};

}  // namespace

// Width = label + 3 digits (more for a longer number) + 24, height 21;
// smaller drops the label's width, and back. A label of 62 bytes is the longest; a negative number
// is refused.
TEST_F(PopupButtons, TheSizeIsTheLabelAndThreeDigitsAndTheIconAndSmallerDropsTheLabel) {
    guitest::PaneWindow w(600, 100);
    struct Case {
        std::string label;
        SInt16 width, smallerWidth;
    } cases[] = {
        {"Down", 4 * 7 + 3 * 7 + 24, 3 * 7 + 24},
        {"", 3 * 7 + 24, 3 * 7 + 24},
        {std::string(62, 'x'), 62 * 7 + 3 * 7 + 24, 3 * 7 + 24},
    };
    for (const Case& c : cases) {
        CPopupButton* b = Make(w, tqtest::MakeP(c.label).data());
        EXPECT_EQ(WidthOf(b), c.width) << c.label;
        EXPECT_EQ(HeightOf(b), 21) << c.label;
        b->MakeSmaller(TRUE);
        EXPECT_EQ(WidthOf(b), c.smallerWidth) << c.label;
        b->MakeSmaller(TRUE);
        EXPECT_EQ(WidthOf(b), c.smallerWidth) << c.label << ": twice";
        b->MakeSmaller(FALSE);
        EXPECT_EQ(WidthOf(b), c.width) << c.label;
        b->SetNumber(12);
        EXPECT_EQ(b->GetNumber(), 12);
        // Five digits take the room of five, and back.
        EXPECT_TRUE(b->SetNumber(30000));
        EXPECT_EQ(WidthOf(b), c.width + 2 * 7) << c.label;
        EXPECT_FALSE(b->SetNumber(30001));
        EXPECT_TRUE(b->SetNumber(12));
        EXPECT_EQ(WidthOf(b), c.width) << c.label;
        b->Dispose();
    }
    EXPECT_ASSERTION(Make(w, tqtest::MakeP(std::string(63, 'x')).data()), "label[0] < sizeof(itsLabel) - 1");
    CPopupButton* b = Make(w, "Down"_p);
    EXPECT_ASSERTION(b->SetNumber(-1), "num >= 0");
    b->Dispose();
}

// The menu lists the supervisor's objects in order; an empty list gives
// "None", and choosing it still sends the click command with last
// selection 1; a cancelled menu sends nothing and selects 0.
TEST_F(PopupButtons, ADeviceButtonListsItsSupervisorsObjectsOrNone) {
    CEditText::SetTextMetrics(saved);  // the menu draws in the real fonts
    NodeListLog* log = New<NodeListLog>(&CBureaucrat::IBureaucrat, static_cast<CBureaucrat*>(nullptr));
    CList* list = New<CList>(&CList::IList);
    {
        guitest::PaneWindow w(300, 100);
        w.canvas.Show();
        ASSERT_TRUE(qttest::WaitExposed(&w.canvas));
        log->list = list;
        auto* button = New<CDevicePopupButton>([&](CDevicePopupButton* b) {
            b->IDevicePopupButton(w.top, log, 9003, "Down"_p, AddNodeItem, 6100);
        });
        button->Place(20, 30, FALSE);
        const Point icon = button->GetIconPos();
        struct Case {
            std::vector<const char*> nodes;
            std::vector<SInt32> keys;
            std::vector<std::string> shown;
            std::vector<SInt32> sent;
            SInt16 selection;
        } cases[] = {
            {{}, {qttest::kKeyDown, qttest::kKeyReturn}, {"None"}, {6100}, 1},
            {{"gw", "sw", "ap"}, {qttest::kKeyDown, qttest::kKeyDown, qttest::kKeyReturn}, {"gw", "sw", "ap"}, {6100},
             2},
            {{"gw"}, {qttest::kKeyEscape}, {"gw"}, {}, 0},
        };
        for (const Case& c : cases) {
            list->DisposeItems();
            for (const char* n : c.nodes) list->Append(New<NamedNode>(&NamedNode::INamedNode, n));
            log->commands.clear();
            qttest::AnswerNextMenuByKeys(c.keys);
            button->DoClick(Point{SInt16(icon.v + 8), SInt16(icon.h + 8)}, 0, 0);
            EXPECT_EQ(qttest::AnsweredMenuItems(), c.shown) << c.nodes.size();
            EXPECT_EQ(qttest::AnsweredMenuFont(), "DejaVu Sans 9");
            EXPECT_EQ(log->commands, c.sent) << c.nodes.size();
            EXPECT_EQ(button->GetLastSelection(), c.selection) << c.nodes.size();
        }
        log->list = nullptr;
        XMenu menu;
        EXPECT_ASSERTION(button->UpdateMenuItems(&menu), "list != NULL");
        EXPECT_ASSERTION(button->UpdateMenuItems(nullptr), "menuH");
        button->Dispose();
    }
    list->DisposeItems();
    CObject::ForgetCObject(&list);
    CObject::ForgetCObject(&log);
}

// Drawn, the number and the label show left of the icon; smaller, only
// the number does, as a button without a label shows it.
TEST_F(PopupButtons, SmallerDrawsOnlyTheNumber) {
    CEditText::SetTextMetrics(saved);  // drawn in the real fonts
    guitest::PaneWindow w(300, 60);
    auto darkPixels = [&](CPopupButton* b) {
        w.Whiten();
        b->Prepare();
        Rect area = {0, 0, 60, 300};
        b->Draw(&area);
        const LongRect f = FrameOf(b);
        int dark = 0;
        // Left of the icon's frame (18 from the right, 2 more for the frame).
        for (SInt32 v = f.top; v < f.bottom; ++v)
            for (SInt32 h = f.left; h < f.right - 20; ++h)
                dark += w.Shade(SInt16(h), SInt16(v)) < guitest::PaneWindow::kWhiteShade / 2;
        return dark;
    };
    CPopupButton* bare = Make(w, ""_p);
    bare->SetNumber(7);
    const int number = darkPixels(bare);
    bare->Dispose();
    CPopupButton* b = Make(w, "WWWWW"_p);
    b->SetNumber(7);
    const int full = darkPixels(b);
    b->MakeSmaller(TRUE);
    EXPECT_GT(number, 0) << "the number";
    EXPECT_GT(full, number) << "the label";
    EXPECT_EQ(darkPixels(b), number) << "smaller: the number alone";
    b->Dispose();
}
