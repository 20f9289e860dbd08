// Where a program with a bundle folder (the GUI) finds the privileged
// helper, and the restoring of the helper from its backup.
#include "XSocketUtils.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "RAuthSocketClient.h"
#include "TestSupport.h"
#include "XString.h"

namespace {

const char kInstalled[] = "/usr/local/bin/topowatcherauthd";

std::string HelperPath() {
    XString path(256);
    XSocketUtils::GetAuthDaemonPathName(&path);
    return path.GetCStr();
}

mode_t ModeOf(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : mode_t(-1);
}

std::string Bytes(size_t count) {
    std::string bytes;
    for (size_t i = 0; i < count; ++i) bytes += char((i * 131 + 7) & 0xFF);
    return bytes;
}

class HelperLookup : public testing::Test {
protected:
    tqtest::TempDir dir;
    std::string helper = dir.File("topowatcherauthd");
    std::string backup = helper + ".bak";

    void SetUp() override { XSocketUtils::SetBundleFolder(dir.Path().c_str()); }
    void TearDown() override { XSocketUtils::SetBundleFolder(nullptr); }
};

TEST_F(HelperLookup, TheBundleHelperComesFirstAndALoneBackupIsRestored) {
    EXPECT_EQ(HelperPath(), kInstalled);  // neither there

    // Only the backup: restored byte for byte (longer than one 512-byte
    // chunk), not executable until FixUpPermissions; the backup stays.
    std::string bytes = Bytes(1300);
    tqtest::WriteFileBytes(backup, bytes);
    chmod(backup.c_str(), 0755);
    EXPECT_EQ(HelperPath(), helper);
    EXPECT_EQ(tqtest::ReadFileBytes(helper), bytes);
    EXPECT_EQ(ModeOf(helper) & 0111, 0u);
    EXPECT_EQ(tqtest::ReadFileBytes(backup), bytes);
    EXPECT_TRUE(RAuthSocketClient::FixUpPermissions(helper.c_str()));
    EXPECT_EQ(ModeOf(helper), mode_t(0555));

    // Both there: the helper is used as it is.
    chmod(helper.c_str(), 0644);
    tqtest::WriteFileBytes(helper, "new");
    EXPECT_EQ(HelperPath(), helper);
    EXPECT_EQ(tqtest::ReadFileBytes(helper), "new");

    // No bundle folder (the daemon): the installed one.
    XSocketUtils::SetBundleFolder(nullptr);
    EXPECT_EQ(HelperPath(), kInstalled);
}

TEST_F(HelperLookup, ALinkPlantedAtTheHelperIsNeitherFollowedNorUsed) {
    tqtest::WriteFileBytes(backup, "helper");
    std::string elsewhere = dir.File("elsewhere");
    ASSERT_EQ(symlink(elsewhere.c_str(), helper.c_str()), 0);
    EXPECT_EQ(HelperPath(), kInstalled);
    EXPECT_FALSE(tqtest::PathExists(elsewhere));
    EXPECT_FALSE(RAuthSocketClient::RestoreBackupTool(backup.c_str()));
    EXPECT_FALSE(tqtest::PathExists(elsewhere));
}

TEST_F(HelperLookup, ACopyCutShortIsRemovedAndTheBackupStays) {
    std::string bytes = Bytes(4000);
    tqtest::WriteFileBytes(backup, bytes);
    // A file size limit below the backup's size makes a write fall short
    // (in a child, so the limit stays there).
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {1024, 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(RAuthSocketClient::RestoreBackupTool(backup.c_str()) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the short copy was reported restored";
    EXPECT_FALSE(tqtest::PathExists(helper));
    EXPECT_EQ(tqtest::ReadFileBytes(backup), bytes);
    // A backup that cannot be read (a folder) leaves nothing either.
    ASSERT_EQ(unlink(backup.c_str()), 0);
    ASSERT_EQ(mkdir(backup.c_str(), 0755), 0);
    EXPECT_FALSE(RAuthSocketClient::RestoreBackupTool(backup.c_str()));
    EXPECT_FALSE(tqtest::PathExists(helper));
}

// Last: the configured path stays set for the rest of the program.
TEST_F(HelperLookup, AConfiguredPathWinsOverTheBundle) {
    tqtest::WriteFileBytes(helper, "helper");
    XSocketUtils::SetAuthDaemonPathName("/opt/tw/topowatcherauthd");
    EXPECT_EQ(HelperPath(), "/opt/tw/topowatcherauthd");
}

TEST(ProgramFolder, IsTheFolderHoldingTheRunningProgram) {
    XString folder(256);
    XSocketUtils::GetProgramFolder(&folder);
    EXPECT_TRUE(tqtest::PathExists(std::string(folder.GetCStr()) + "/" + program_invocation_short_name));
}

}  // namespace
