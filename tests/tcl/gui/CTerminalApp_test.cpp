/*
 * Checks that commands and help pages handed to outside programs arrive as literal arguments, with
 * no shell reading them. A recorder takes the program's place, the tested code launches it through
 * XLauncher, and the test reads the recorded arguments once the child has run. Program paths and
 * the help folder are settings shared between tests, so they are reset at the end.
 */
#include "CTerminalApp.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "TestSupport.h"
#include "XLauncher.h"

namespace {

// The recorder stands in for the named outside program while it lives.
struct RecorderProgram : tqtest::ArgumentRecorder {
    // The base is built before this body runs and destroyed after the destructor's, so the path is
    // set only while the recorder exists.
    explicit RecorderProgram(const char* asName) : itsName(asName) { XLauncher::SetProgramPath(itsName, Program()); }
    ~RecorderProgram() { XLauncher::SetProgramPath(itsName, ""); }
    // Only the pointer is kept, so the name must outlive the recorder; string literals do.
    const char* itsName;
};

TEST(TerminalApp, ADeviceNameWithShellSyntaxArrivesAsOneArgumentAndRunsNothing) {
    RecorderProgram terminal("x-terminal-emulator");
    CTerminalApp* app = New<CTerminalApp>(&CTerminalApp::ITerminalApp);
    EXPECT_EQ(app->GetWindowLocX(), 40);
    app->ExecuteCommand(tqtest::MakeP("a; touch x").data());
    // The child writes the record, so reading the arguments before it exits would be a race.
    int status = XLauncher::Wait(app->GetLastProcessID());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(terminal.Arguments(), (std::vector<std::string>{"-e", "/usr/bin/env", "--", "a; touch x"}));
    // A shell would have split at the semicolon and run touch; access gives nonzero when x does
    // not exist.
    EXPECT_NE(access(terminal.Folder().File("x").c_str(), F_OK), 0);
    Str255 shell;
    app->GetShell(shell);
    EXPECT_EQ(tqtest::P(shell), "a; touch x");
    // The vector form: each word its own argument.
    app->ExecuteCommand({"/usr/bin/telnet", "host; rm -rf ~"});
    XLauncher::Wait(app->GetLastProcessID());
    EXPECT_EQ(terminal.Arguments(),
              (std::vector<std::string>{"-e", "/usr/bin/env", "--", "/usr/bin/telnet", "host; rm -rf ~"}));
    CObject::ForgetCObject(&app);
}

TEST(TerminalApp, WithoutATerminalProgramTheCommandThrows) {
    XLauncher::SetProgramPath("x-terminal-emulator", "/nonexistent/terminal");
    CTerminalApp* app = New<CTerminalApp>(&CTerminalApp::ITerminalApp);
    try {
        app->ExecuteCommand({"ls"});
        // Reached only when nothing was thrown; the failure is not fatal, so the path is still
        // reset below.
        ADD_FAILURE() << "no error";
    } catch (const XPlatform_Exception& e) {
        EXPECT_EQ(e.code, kErrFileNotFound);
    }
    XLauncher::SetProgramPath("x-terminal-emulator", "");
    CObject::ForgetCObject(&app);
}

TEST(AppleHelp, APageOfTheHelpFolderOpensByItsPathAndNothingOutsideIt) {
    RecorderProgram opener("xdg-open");
    tqtest::TempDir help;
    mkdir(help.File("Topowatcher Help").c_str(), 0700);
    tqtest::WriteFileBytes(help.File("Topowatcher Help/index.html"), "<html></html>");
    UAppleHelp::SetHelpFolder(help.Path());
    UAppleHelp::GotoHelpPage("Topowatcher Help", "index.html");
    XLauncher::Reap();
    // The bound only ends a failing wait: a loaded machine may take long.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (opener.Arguments().empty() && std::chrono::steady_clock::now() < end) usleep(10000);
    EXPECT_EQ(opener.Arguments(), std::vector<std::string>{help.File("Topowatcher Help/index.html")});
    // Three ways out of the folder: climbing from the page, a book naming the parent, and an
    // absolute page.
    for (auto [book, page] : {std::pair{"Topowatcher Help", "../../etc/passwd"}, std::pair{"..", "x.html"},
                              std::pair{"Topowatcher Help", "/etc/passwd"}}) {
        try {
            UAppleHelp::GotoHelpPage(book, page);
            ADD_FAILURE() << page;
        } catch (const XPlatform_Exception& e) {
            EXPECT_EQ(e.code, kErrParam);
        }
    }
    try {
        // This name stays inside the folder, so the error is a missing file and not a bad
        // parameter.
        UAppleHelp::GotoHelpPage("Topowatcher Help", "missing.html");
        ADD_FAILURE() << "a missing page opened";
    } catch (const XPlatform_Exception& e) {
        EXPECT_EQ(e.code, kErrFileNotFound);
    }
    UAppleHelp::SetHelpFolder("");
}

}  // namespace
