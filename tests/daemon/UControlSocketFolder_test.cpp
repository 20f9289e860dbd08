// The control socket's folder as the daemon prepares it at start, run as
// root (as the daemon starts), for a daemon that runs as nobody.
#include "UControlSocketFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "TestSupport.h"

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

class ControlFolderTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(geteuid(), 0u) << "the daemon makes the folder as root"; }
    std::string Socket(const std::string& folder) const { return dir.File(folder) + "/topowatcherd_ipc"; }
    tqtest::TempDir dir;
};

TEST_F(ControlFolderTest, AMissingFolderIsMadeForTheDaemonsUserAndGroup) {
    struct Case {
        bool shared;
        mode_t mode;
    } cases[] = {{false, 0750}, {true, 0770}};
    for (const Case& c : cases) {
        std::string folder = c.shared ? "shared" : "private";
        ASSERT_EQ(UControlSocketFolder::Prepare(Socket(folder).c_str(), kNobody, kNogroup, c.shared), 0);
        struct stat info;
        ASSERT_EQ(lstat(dir.File(folder).c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 07777, c.mode) << folder;
        EXPECT_EQ(info.st_uid, kNobody);
        EXPECT_EQ(info.st_gid, kNogroup);
        // Made once, it is the daemon's: a later start uses it as it is.
        EXPECT_EQ(UControlSocketFolder::Prepare(Socket(folder).c_str(), kNobody, kNogroup, c.shared), 0);
    }
}

TEST_F(ControlFolderTest, ALinkAFileAnotherUsersOrAnOpenFolderIsRefusedAndLeftAlone) {
    // What a link may point at: a folder of root's that must keep its mode.
    ASSERT_EQ(mkdir(dir.File("target").c_str(), 0700), 0);
    ASSERT_EQ(symlink(dir.File("target").c_str(), dir.File("link").c_str()), 0);
    tqtest::WriteFileBytes(dir.File("file"), "keep");
    ASSERT_EQ(mkdir(dir.File("theirs").c_str(), 0700), 0);
    ASSERT_EQ(chmod(dir.File("theirs").c_str(), 0777), 0);
    ASSERT_EQ(chown(dir.File("theirs").c_str(), 1, 1), 0);  // daemon(1), neither root nor nobody
    ASSERT_EQ(mkdir(dir.File("roots").c_str(), 0755), 0);
    // Folders anyone may write, where anyone could listen at the path first.
    for (const char* open : {"open", "sticky", "nobodys open"}) ASSERT_EQ(mkdir(dir.File(open).c_str(), 0700), 0);
    ASSERT_EQ(chmod(dir.File("open").c_str(), 0777), 0);
    ASSERT_EQ(chmod(dir.File("sticky").c_str(), 01777), 0);
    ASSERT_EQ(chmod(dir.File("nobodys open").c_str(), 0773), 0);
    ASSERT_EQ(chown(dir.File("nobodys open").c_str(), kNobody, kNogroup), 0);
    struct Case {
        std::string folder;
        SInt32 error;
    } cases[] = {
        {"link", ELOOP},
        {"file", ENOTDIR},
        {"theirs", EPERM},
        {"roots", 0},             // root's folder: used as it is
        {"open", UControlSocketFolder::kErrOpenToAll},
        {"sticky", UControlSocketFolder::kErrOpenToAll},
        {"nobodys open", UControlSocketFolder::kErrOpenToAll},
        {"missing/sub", ENOENT},  // only the last component is made
    };
    for (const Case& c : cases)
        EXPECT_EQ(UControlSocketFolder::Prepare(Socket(c.folder).c_str(), kNobody, kNogroup, TRUE), c.error)
            << c.folder;
    struct stat info;
    ASSERT_EQ(stat(dir.File("target").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(info.st_uid, 0u);
    ASSERT_EQ(stat(dir.File("theirs").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 1u);
    EXPECT_EQ(info.st_mode & 07777, 0777u);
    ASSERT_EQ(stat(dir.File("roots").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u);
    EXPECT_EQ(info.st_mode & 07777, 0755u);
    EXPECT_EQ(tqtest::ReadFileBytes(dir.File("file")), "keep");
    EXPECT_EQ(UControlSocketFolder::Prepare("/topowatcherd_ipc", kNobody, kNogroup, FALSE), 0) << "\"/\" needs nothing";
}

}  // namespace
