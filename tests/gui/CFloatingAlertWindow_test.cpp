// The floating notice: its window as the inspector lists it, the text with
// its markup taken out, and closing it.
#include "CFloatingAlertWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "CApplication.h"
#include "CDesktop.h"
#include "CGenericHelpText.h"
#include "CWindow.h"
#include "TestSupport.h"
#include "UInspectorViews.h"
#include "XCanvasWindow.h"
#include "XMemory.h"
#include "support/FloatingAlerts.h"

namespace {

// The inspector's lines of every shown window that begin with the word.
std::vector<std::string> FloatingAlertLines(const std::string& word) {
    std::string text;
    UInspectorViews::AppendLines(&text);
    std::vector<std::string> lines;
    for (const std::string& line : tqtest::SplitLines(text))
        if (line.rfind(word + " ", 0) == 0) lines.push_back(line.substr(word.size() + 1));
    return lines;
}

}  // namespace

// A notice from a string and one from a handle: each floats in front in
// its own window titled "Notice!", the note icon at 10, 10 and the text
// beside it as wide as the window less 64 and as high as it less 20; the
// markup shows as styles, not as characters, and the caller's handle
// keeps its markup.
TEST(FloatingAlertWindow, ANoticeFloatsWithItsIconAndStyledText) {
    guitest::NoticeApplication app;
    CFloatingAlertWindow* notice = New<CFloatingAlertWindow>([](CFloatingAlertWindow* w) {
        w->IFloatingAlertWindow(gApplication, "\xB2" "B\xB3" "Port 162\xB2P\xB3 is in use."_p);
    });
    CWindow* window = notice->GetWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsFloating());
    EXPECT_TRUE(window->IsVisible());
    Str255 title;
    window->GetTitle(title);
    EXPECT_EQ(tqtest::P(title), "Notice!");
    const std::string number = std::to_string(static_cast<XCanvasWindow*>(window->GetWindowPtr())->GetNumber());
    const std::vector<std::string> views = FloatingAlertLines("view");
    const std::vector<std::string> expected = {
        number + " 0 CGenericHelpText 10 52 101 294",
        number + " 0 CFloatingAlertIcon 10 10 42 42",
    };
    for (const std::string& line : expected)
        EXPECT_NE(std::find(views.begin(), views.end(), line), views.end()) << line;
    const std::vector<std::string> texts = FloatingAlertLines("text");
    EXPECT_NE(std::find(texts.begin(), texts.end(), number + " 0 19 19 Port 162 is in use."), texts.end())
        << testing::PrintToString(texts);

    const char markup[] = "\xB2" "B\xB3" "Second\xB2P\xB3 notice";
    Handle h = XNewHandle(SInt32(sizeof markup - 1));
    memcpy(*h, markup, sizeof markup - 1);
    New<CFloatingAlertWindow>([&](CFloatingAlertWindow* w) { w->IFloatingAlertWindow(gApplication, h); });
    EXPECT_EQ(std::string(*h, size_t(XGetHandleSize(h))), std::string(markup));
    XDisposeHandle(h);

    const std::vector<guitest::FloatingNotice> notices = guitest::TakeFloatingAlerts();
    ASSERT_EQ(notices.size(), 2u);
    // The newer notice is in front.
    EXPECT_EQ(notices[0].text, "Second notice");
    EXPECT_EQ(notices[0].bold, "Second");
    EXPECT_EQ(notices[1].text, "Port 162 is in use.");
    EXPECT_EQ(notices[1].bold, "Port 162");
    EXPECT_TRUE(FloatingAlertLines("view").empty()) << "closed notices leave no window";
}

// A notice without a text is a programming error, and makes no window.
TEST(FloatingAlertWindow, ANoticeWithoutTextIsAnAssertion) {
    guitest::NoticeApplication app;
    CFloatingAlertWindow* notice = nullptr;
    EXPECT_ASSERTION(notice = New<CFloatingAlertWindow>([](CFloatingAlertWindow* w) {
                         w->IFloatingAlertWindow(gApplication, static_cast<const unsigned char*>(nullptr));
                     }),
                     "message");
    EXPECT_ASSERTION(notice = New<CFloatingAlertWindow>([](CFloatingAlertWindow* w) {
                         w->IFloatingAlertWindow(gApplication, static_cast<Handle>(nullptr));
                     }),
                     "textH");
    EXPECT_EQ(notice, nullptr);
    EXPECT_TRUE(guitest::TakeFloatingAlerts().empty());
}
