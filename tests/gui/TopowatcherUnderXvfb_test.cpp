// The program Topowatcher started as a user starts it, on a virtual X
// server in a network namespace of its own, on a settings folder it has
// never seen: it fills the folder, opens the shipped map in its window,
// shows the About box from its menu item, and Ctrl+Q ends it with status 0.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "TestSupport.h"
#include "support/ProgramRun.h"
#include "support/XvfbServer.h"

namespace {

bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

TEST(TopowatcherUnderXvfb, AFreshSettingsFolderIsFilledAndCtrlQQuits) {
    TQ_REQUIRE_X_TOOLS("Xvfb", "xdotool");
    ASSERT_TRUE(guitest::EnterOwnNetwork());
    qttest::XvfbServer server;
    ASSERT_FALSE(server.Display().empty());
    tqtest::TempDir dir;
    const std::string settings = dir.File("settings");

    const auto launched = std::chrono::steady_clock::now();
    guitest::ProgramRun program(server, {settings, dir.File("ipc"), dir.Path()});
    ASSERT_GT(program.Pid(), 0);
    const qttest::InspectorState started = program.WaitStarted("Sample Map");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - launched).count();
    ASSERT_NE(started.FindWindow("Sample Map"), nullptr) << tqtest::ReadFileBytes(program.Inspector());
    printf("start-up to the first idle turn with the menus up: %.2f s\n", seconds);
    // The start-up screen went with the open-application event.
    EXPECT_EQ(started.FindWindow("Starting Topowatcher"), nullptr);
    // The menus of the program's bar are there to choose from.
    EXPECT_NE(started.FindMenu("File"), nullptr);
    // The shipped map was put into the new "Maps", and "Maps (Disabled)"
    // was made beside it.
    EXPECT_TRUE(IsFolder(settings + "/Maps (Disabled)"));
    struct stat map;
    EXPECT_EQ(stat((settings + "/Maps/Sample Map").c_str(), &map), 0) << settings;

    // "About Topowatcher", the first item of the bar's first menu, opens
    // the About box: the inspector lists its text and its line of links.
    const qttest::InspectorWindow* bar = started.FindWindow("Sample Map");
    ASSERT_TRUE(server.ClickAt(SInt16(bar->bounds.left + 8), SInt16(bar->bounds.top - 8)));
    qttest::InspectorState state = qttest::WaitInspector(program.Inspector(), [](const qttest::InspectorState& s) {
        const qttest::InspectorMenu* apple = s.FindMenu("Topowatcher");
        return apple && apple->open;
    });
    ASSERT_TRUE(state.FindMenu("Topowatcher") && state.FindMenu("Topowatcher")->open)
        << tqtest::ReadFileBytes(program.Inspector());
    ASSERT_TRUE(server.Key("Down"));
    ASSERT_TRUE(server.Key("Return"));
    state = qttest::WaitInspector(program.Inspector(), [](const qttest::InspectorState& s) {
        const qttest::InspectorWindow* about = s.FindWindow("About Topowatcher");
        return about && s.FindItem(about->number, 3) != nullptr;
    });
    const qttest::InspectorWindow* about = state.FindWindow("About Topowatcher");
    ASSERT_NE(about, nullptr) << tqtest::ReadFileBytes(program.Inspector());
    const qttest::InspectorItem* links = state.FindItem(about->number, 3);
    ASSERT_NE(links, nullptr);
    EXPECT_EQ(links->text, "About   Credits   Stats");
    const qttest::InspectorItem* text = state.FindItem(about->number, 1);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text.rfind("About Topowatcher", 0), 0u) << text->text;
    // Closed, it leaves the map's window, with its menus, in front.
    ASSERT_TRUE(server.Key("ctrl+w"));
    state = qttest::WaitInspector(program.Inspector(), [](const qttest::InspectorState& s) {
        return s.FindWindow("About Topowatcher") == nullptr && s.FindWindow("Sample Map") != nullptr;
    });
    EXPECT_EQ(state.FindWindow("About Topowatcher"), nullptr) << tqtest::ReadFileBytes(program.Inspector());

    EXPECT_EQ(program.Quit(), 0);
}
