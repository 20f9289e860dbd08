#include "XLauncher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

// A program that writes each argument it gets, NUL after each, to a file.
struct Recorder {
    tqtest::TempDir dir;
    std::string script = dir.File("recorder");
    std::string out = dir.File("arguments");

    Recorder() {
        tqtest::WriteFileBytes(script, "#!/bin/sh\ncd '" + dir.Path() + "' || exit 9\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" +
                                           out + "'\n");
        chmod(script.c_str(), 0700);
    }
    std::vector<std::string> Arguments() const {
        std::vector<std::string> args;
        std::string bytes = tqtest::ReadFileBytes(out);
        size_t start = 0;
        for (size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
            args.push_back(bytes.substr(start, end - start));
        return args;
    }
    Boolean Ran() const { return !tqtest::ReadFileBytes(out).empty() || access(out.c_str(), F_OK) == 0; }
};

class LauncherTest : public testing::Test {
protected:
    Recorder recorder;
    void SetUp() override {
        XLauncher::SetProgramPath("xdg-open", recorder.script);
        XLauncher::SetProgramPath("x-terminal-emulator", recorder.script);
    }
    void TearDown() override {
        XLauncher::SetProgramPath("xdg-open", "");
        XLauncher::SetProgramPath("x-terminal-emulator", "");
    }
    void ExpectExitedCleanly(pid_t pid) {
        ASSERT_GT(pid, 0);
        int status = XLauncher::Wait(pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
};

TEST_F(LauncherTest, AnAllowedURLReachesTheOpenerAsOneArgument) {
    for (const std::string url : {"https://x/", "HTTP://example.net/a?b=c;d", "mailto:ops@example.net", "ftp://h/f"}) {
        pid_t pid = 0;
        ASSERT_EQ(XLauncher::OpenURL(url, &pid), 0) << url;
        ExpectExitedCleanly(pid);
        EXPECT_EQ(recorder.Arguments(), std::vector<std::string>{url});
    }
}

TEST_F(LauncherTest, OtherSchemesOptionsAndSpacesAreRefusedWithoutRunningAnything) {
    for (const std::string url : {"file:///etc/passwd", "javascript:x", "-h", "--help=https://x/", "https://a b/",
                                  "https://a\nb/", "noscheme", ""}) {
        pid_t pid = 1;
        EXPECT_EQ(XLauncher::OpenURL(url, &pid), kErrParam) << url;
        EXPECT_EQ(pid, 0);
    }
    EXPECT_FALSE(recorder.Ran());
}

TEST_F(LauncherTest, TheTerminalGetsTheCommandWordsAfterEnvAndNoShellRunsThem) {
    pid_t pid = 0;
    ASSERT_EQ(XLauncher::RunInTerminal({"a; touch x"}, &pid), 0);
    ExpectExitedCleanly(pid);
    EXPECT_EQ(recorder.Arguments(), (std::vector<std::string>{"-e", "/usr/bin/env", "--", "a; touch x"}));
    EXPECT_NE(access(recorder.dir.File("x").c_str(), F_OK), 0);
}

TEST_F(LauncherTest, AMissingProgramOrEmptyVectorIsAnError) {
    EXPECT_EQ(XLauncher::Launch({"tq-no-such-program-anywhere"}), kErrFileNotFound);
    EXPECT_EQ(XLauncher::Launch({}), kErrParam);
    EXPECT_EQ(XLauncher::OpenFile("relative/page.html"), kErrParam);
    // A program found in PATH runs with its arguments as given.
    pid_t pid = 0;
    ASSERT_EQ(XLauncher::Launch({"true", "$(touch y)"}, &pid), 0);
    ExpectExitedCleanly(pid);
    EXPECT_EQ(XLauncher::Wait(pid), -1);
}

}  // namespace
