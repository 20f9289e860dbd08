#include "support/ProgramTest.h"

namespace guitest {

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
    windowId = server.FindWindow("^" + title + "$", 60);
    ASSERT_FALSE(windowId.empty()) << "the window " << title << " is not on the X server";
}

std::string ProgramTest::InspectorText() const { return program ? tqtest::ReadFileBytes(program->Inspector()) : ""; }

void ProgramTest::Focus(const std::string& title) const {
    const std::string id = server.FindWindow("^" + title + "$", 60);
    if (id.empty()) {
        ADD_FAILURE() << "no window " << title << " to focus";
        return;
    }
    // Bounded: the focus may never be confirmed.
    server.Run({"timeout", "10", "xdotool", UnderWindowManager() ? "windowactivate" : "windowfocus", "--sync", id});
}

}  // namespace guitest
