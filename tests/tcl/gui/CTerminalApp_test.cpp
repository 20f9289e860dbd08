#include "CTerminalApp.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestSupport.h"
#include "XLauncher.h"

namespace {

// Writes its arguments, NUL after each, to a file of its folder, and runs
// in that folder, so a command that got through to a shell would leave
// its file there.
struct RecorderProgram {
    tqtest::TempDir dir;
    std::string script = dir.File("recorder");
    std::string out = dir.File("arguments");

    explicit RecorderProgram(const char* asName) : itsName(asName) {
        tqtest::WriteFileBytes(script, "#!/bin/sh\ncd '" + dir.Path() +
                                           "' || exit 9\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + out +
                                           "'\n");
        chmod(script.c_str(), 0700);
        XLauncher::SetProgramPath(itsName, script);
    }
    ~RecorderProgram() { XLauncher::SetProgramPath(itsName, ""); }
    std::vector<std::string> Arguments() const {
        std::vector<std::string> args;
        std::string bytes = tqtest::ReadFileBytes(out);
        size_t start = 0;
        for (size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
            args.push_back(bytes.substr(start, end - start));
        return args;
    }

private:
    const char* itsName;
};

TEST(TerminalApp, ADeviceNameWithShellSyntaxArrivesAsOneArgumentAndRunsNothing) {
    RecorderProgram terminal("x-terminal-emulator");
    CTerminalApp* app = New<CTerminalApp>(&CTerminalApp::ITerminalApp);
    EXPECT_EQ(app->GetWindowLocX(), 40);
    app->ExecuteCommand(tqtest::MakeP("a; touch x").data());
    int status = XLauncher::Wait(app->GetLastProcessID());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(terminal.Arguments(), (std::vector<std::string>{"-e", "/usr/bin/env", "--", "a; touch x"}));
    EXPECT_NE(access(terminal.dir.File("x").c_str(), F_OK), 0);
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
    for (int i = 0; i < 500 && opener.Arguments().empty(); ++i) usleep(10000);
    EXPECT_EQ(opener.Arguments(), std::vector<std::string>{help.File("Topowatcher Help/index.html")});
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
        UAppleHelp::GotoHelpPage("Topowatcher Help", "missing.html");
        ADD_FAILURE() << "a missing page opened";
    } catch (const XPlatform_Exception& e) {
        EXPECT_EQ(e.code, kErrFileNotFound);
    }
    UAppleHelp::SetHelpFolder("");
}

}  // namespace
