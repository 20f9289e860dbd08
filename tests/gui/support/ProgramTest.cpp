#include "support/ProgramTest.h"

#include <chrono>
#include <vector>

#include "support/ProgramFixture.h"

namespace guitest {

namespace {

// The title as a pattern of xdotool's search (an extended regular
// expression) that matches it alone.
std::string TitlePattern(const std::string& title) {
    std::string pattern = "^";
    for (char c : title) {
        if (std::string(".^$|()[]{}*+?\\").find(c) != std::string::npos) pattern += '\\';
        pattern += c;
    }
    return pattern + "$";
}

}  // namespace

void PrintTo(Desktop desktop, std::ostream* out) { *out << (desktop == Desktop::Openbox ? "openbox" : "bare"); }

ProgramTest::ProgramTest() : itsInOwnNetwork(EnterOwnNetwork()) {}

void ProgramTest::SetUp() {
    TQ_REQUIRE_X_TOOLS("Xvfb", "xdotool");
    if (UnderWindowManager()) TQ_REQUIRE_X_TOOLS("openbox", "xprop", "xwininfo");
    ASSERT_TRUE(itsInOwnNetwork) << "no network of the test's own";
    ASSERT_FALSE(server.Display().empty()) << "no X server";
    if (UnderWindowManager()) {
        windowManager = std::make_unique<qttest::WindowManager>(server);
        ASSERT_TRUE(windowManager->Running()) << "openbox did not take the screen";
    }
}

void ProgramTest::TearDown() { screen.Keep(); }

void ProgramTest::Start(const std::string& title, ProgramRun::Options options, const std::string& moreConfig,
                        const ProgramRun::Environment& environment, int boundSeconds) {
    if (options.settings.empty()) options.settings = dir.File("settings");
    if (options.controlSocket.empty()) options.controlSocket = dir.File("ipc");
    if (options.folder.empty()) options.folder = dir.Path();
    program.reset();
    program = std::make_unique<ProgramRun>(server, options, moreConfig, environment);
    ASSERT_GT(program->Pid(), 0) << "the program did not start";
    state = program->WaitStarted(title, boundSeconds);
    const qttest::InspectorWindow* shown = state.FindWindow(title);
    ASSERT_NE(shown, nullptr) << "no window " << title << ":\n"
                              << InspectorText() << (options.output.empty() ? "" : tqtest::ReadFileBytes(options.output));
    window = *shown;
    windowId = server.FindWindow(TitlePattern(title), 60);
    ASSERT_FALSE(windowId.empty()) << "the window " << title << " is not on the X server";
    // A test acts on the window once a window manager has put it up: a
    // click before that lands on the desktop. The reading after it has the
    // place the manager gave the window.
    ASSERT_TRUE(OnScreen(title)) << "the window " << title << " is not on the screen";
    state = qttest::WaitNextTurn(program->Inspector(), state);
    shown = state.FindWindow(title);
    ASSERT_NE(shown, nullptr) << "the window " << title << " went:\n" << InspectorText();
    window = *shown;
}

bool ProgramTest::OnScreen(const std::string& title, int boundSeconds) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(boundSeconds);
    for (;;) {
        const std::vector<std::string> ids = VisibleWindows(server, TitlePattern(title), 1, 0);
        if (!ids.empty() && (!windowManager || windowManager->Frame(ids[0]).bottom > 0)) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        // A poll of the X server: the window shows when it shows.
        server.Run({"xdotool", "sleep", "0.05"});
    }
}

std::string ProgramTest::InspectorText() const { return program ? tqtest::ReadFileBytes(program->Inspector()) : ""; }

void ProgramTest::Focus(const std::string& title) const {
    const std::string id = server.FindWindow(TitlePattern(title), 60);
    if (id.empty()) {
        ADD_FAILURE() << "no window " << title << " to focus";
        return;
    }
    // Bounded: the focus may never be confirmed.
    server.Run({"timeout", "10", "xdotool", UnderWindowManager() ? "windowactivate" : "windowfocus", "--sync", id});
}

}  // namespace guitest
