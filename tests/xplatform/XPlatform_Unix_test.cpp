#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <gmock/gmock.h>

#include "TestSupport.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {

std::string Cwd() {
    char buf[PATH_MAX];
    return getcwd(buf, sizeof buf) ? buf : "";
}

// The program's path and folder are process-wide and were set by the test
// main from this program's own name: each test puts them, and the working
// folder, back afterwards.
class ParseArgumentsTest : public testing::Test {
protected:
    void SetUp() override {
        savedName = XGetApplicationName(FALSE);
        savedCwd = Cwd();
        ASSERT_EQ(savedName[0], '/');
    }
    void TearDown() override {
        EXPECT_EQ(chdir(savedCwd.c_str()), 0);
        const char* argv[] = {savedName.c_str(), nullptr};
        XPlatformParseArguments(1, argv);
        EXPECT_EQ(std::string(XGetApplicationName(FALSE)), savedName);
    }
    void Parse(const char* name) {
        const char* argv[] = {name, nullptr};
        XPlatformParseArguments(1, argv);
    }
    std::string savedName, savedCwd;
};

TEST_F(ParseArgumentsTest, PathAndFolderOfTheProgram) {
    tqtest::TempDir dir;  // stands for an installation folder such as /opt/tw
    char real[PATH_MAX];
    ASSERT_TRUE(realpath(dir.Path().c_str(), real));
    const std::string tw = real;
    struct Case {
        std::string cwd;
        const char* argv0;
        std::string path, folder;
    } cases[] = {
        {tw, "./topowatcherd", tw + "/topowatcherd", tw},
        {tw, "/usr/sbin/topowatcherd", "/usr/sbin/topowatcherd", "/usr/sbin"},
        // A subfolder in a relative name is not the folder: the working one is.
        {tw, "bin/topowatcherd", tw + "/bin/topowatcherd", tw},
        {"/", "./topowatcherd", "/topowatcherd", "/"},
        {tw, "/topowatcherd", "/topowatcherd", "/"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(chdir(c.cwd.c_str()), 0);
        Parse(c.argv0);
        EXPECT_EQ(std::string(XGetApplicationName(FALSE)), c.path) << c.argv0 << " in " << c.cwd;
        EXPECT_EQ(std::string(XGetApplicationDir(FALSE)), c.folder) << c.argv0 << " in " << c.cwd;
    }
}

TEST_F(ParseArgumentsTest, CopiesArePointerBlocksOfTheirOwn) {
    Parse("/usr/sbin/topowatcherd");
    char* name = const_cast<char*>(XGetApplicationName(TRUE));
    char* dir = const_cast<char*>(XGetApplicationDir(TRUE));
    EXPECT_NE(name, XGetApplicationName(FALSE));
    EXPECT_STREQ(name, "/usr/sbin/topowatcherd");
    EXPECT_EQ(XGetPtrSize(name), SInt32(strlen(name) + 1));
    EXPECT_STREQ(dir, "/usr/sbin");
    EXPECT_EQ(XGetPtrSize(dir), SInt32(strlen(dir) + 1));
    XDisposePtr(name);
    XDisposePtr(dir);
}

TEST_F(ParseArgumentsTest, MissingNameFailsTheAssertions) {
    const char* none[] = {nullptr};
    EXPECT_ASSERTION(XPlatformParseArguments(0, none), "argc >= 1");
    EXPECT_ASSERTION(XPlatformParseArguments(1, none), "name");
}

// The daemon's way out: the debug sink gets the reason only when one was
// given (an empty one too), and the status is 1.
TEST(XExitProcessDeathTest, ReasonGoesToTheDebugSinkOnlyWhenGiven) {
    EXPECT_EXIT(XExitProcess(nullptr), testing::ExitedWithCode(1), testing::Not(testing::HasSubstr("XExitProcess")));
    EXPECT_EXIT(XExitProcess(""), testing::ExitedWithCode(1), testing::HasSubstr("XExitProcess: \n"));
    EXPECT_EXIT(XExitProcess("Initialization failed."), testing::ExitedWithCode(1),
                testing::HasSubstr("XExitProcess: Initialization failed.\n"));
}

TEST(XExitProcessDeathTest, WithoutDebugSinkNothingIsWritten) {
    EXPECT_EXIT(
        {
            gDebug = nullptr;
            XExitProcess("gone");
        },
        testing::ExitedWithCode(1), testing::Not(testing::HasSubstr("gone")));
}

}  // namespace
