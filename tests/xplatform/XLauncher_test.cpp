#include "XLauncher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

class LauncherTest : public testing::Test {
protected:
    tqtest::ArgumentRecorder recorder;
    void SetUp() override {
        XLauncher::SetProgramPath("xdg-open", recorder.Program());
        XLauncher::SetProgramPath("x-terminal-emulator", recorder.Program());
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

// The system's text is Mac Roman; the opener gets UTF-8, and the same
// checks hold.
TEST_F(LauncherTest, AMacRomanURLReachesTheOpenerAsUTF8) {
    const unsigned char url[] = "\x15http://x.example/caf\x8E";
    pid_t pid = 0;
    ASSERT_EQ(XLauncher::OpenMacRomanURL(url, &pid), 0);
    ExpectExitedCleanly(pid);
    EXPECT_EQ(recorder.Arguments(), std::vector<std::string>{"http://x.example/caf\xC3\xA9"});
    const unsigned char option[] = "\x07-http:x";
    EXPECT_EQ(XLauncher::OpenMacRomanURL(option, &pid), kErrParam);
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
    EXPECT_NE(access(recorder.Folder().File("x").c_str(), F_OK), 0);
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

// A program run for its output: what it writes, cut to the size asked for;
// its exit status; and one that outlives its time, writing on or with its
// output closed, is killed and collected (the call waits for it, so it
// returns long before the sleep would end) and reported as timed out. On a
// busy machine a program may not have written before its time is up: its
// time is doubled until what it writes is seen.
TEST(LauncherOutput, TheOutputIsKeptToItsSizeAndAProgramPastItsTimeIsKilled) {
    tqtest::TempDir dir;
    struct Case {
        std::string script;
        size_t maxBytes;
        int milliseconds;
        SInt32 result;
        std::string output;
    } cases[] = {
        {"printf 'a b\\n'; printf '%s' \"$1\"", 100, 60000, 0, "a b\nx;y"},
        {"printf '0123456789'", 4, 60000, 0, "0123"},
        {"printf 'half'; exit 3", 100, 60000, 3, "half"},
        {"printf 'late'; exec sleep 600", 100, 200, XLauncher::kErrTimedOut, "late"},
        {"printf 'gone'; exec >&-; exec sleep 600", 100, 200, XLauncher::kErrTimedOut, "gone"},
    };
    for (const Case& c : cases) {
        std::string program = dir.File("program");
        tqtest::WriteFileBytes(program, "#!/bin/sh\n" + c.script + "\n");
        chmod(program.c_str(), 0700);
        std::string output;
        SInt32 result = 0;
        for (int milliseconds = c.milliseconds; milliseconds <= 60000; milliseconds *= 2) {
            output = "left over";
            const auto start = std::chrono::steady_clock::now();
            result = XLauncher::RunForOutput({program, "x;y"}, &output, c.maxBytes, milliseconds);
            // Killed at its time, not at the end of its sleep.
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(300)) << c.script;
            if (output != "") break;
        }
        EXPECT_EQ(result, c.result) << c.script;
        EXPECT_EQ(output, c.output) << c.script;
    }
    std::string output;
    EXPECT_EQ(XLauncher::RunForOutput({"tq-no-such-program-anywhere"}, &output, 10, 100), kErrFileNotFound);
}

}  // namespace
