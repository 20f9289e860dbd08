// The program Topowatcher started as a user starts it, on a virtual X
// server in a network namespace of its own, on a settings folder it has
// never seen: it fills the folder, opens the shipped map, keeps its menus
// in reach, and Ctrl+Q ends it with status 0.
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
    const qttest::InspectorState started = program.WaitStarted();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - launched).count();
    ASSERT_NE(started.FindWindow("Topowatcher"), nullptr) << tqtest::ReadFileBytes(program.Inspector());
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

    EXPECT_EQ(program.Quit(), 0);
}
