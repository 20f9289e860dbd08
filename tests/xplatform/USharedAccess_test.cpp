/*
 * Checks the mode and group of folders and files made with USharedAccess, once with no group
 * configured and once with one. The fixture installs a small configuration object in
 * gConfigReader, and each test sets the group name there before it makes anything. Results are
 * read back from the file system with lstat. What already exists must keep its access, and
 * whatever is not a real folder must be refused.
 */
#include "USharedAccess.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "TestSupport.h"
#include "XConfigReader.h"
#include "XFile.h"
#include "XFileHandle.h"

namespace {

struct Item {
    unsigned mode;
    gid_t group;
};

// lstat describes a symbolic link itself, not its target. The mask drops the file type but keeps
// the set-id and sticky bits, so a stray one fails the comparison.
Item Stat(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return {unsigned(info.st_mode & 07777), info.st_gid};
}

// The daemon's configuration as this layer reads it, with a group and
// nothing else.
class GroupConfig : public XConfigReader {
public:
    const char* GetFontFolder() override { return ""; }
    const char* GetConfigFile() const override { return ""; }
    // The pointer is good only until the next SetGroup. An empty name means no group.
    const char* GetGroup() const override { return group.c_str(); }
    Boolean HasRunAsUser() const override { return FALSE; }
    uid_t GetRunAsUser() const override { return 0; }
    void RemovePidFile() override {}
    void SetGroup(const char* name) { group = name; }

private:
    std::string group;
};

// A group other than the process's own when it can give files one.
std::string OtherGroup() {
    if (geteuid() == 0 && getgrnam("daemon")) return "daemon";
    return getgrgid(getegid())->gr_name;
}

class SharedAccessTest : public testing::Test {
protected:
    void SetUp() override {
        // A mask of 022 would cut a plain 0770 to 0750 and 0660 to 0640, so the shared modes
        // expected below need more than the mode given at creation.
        savedMask = umask(022);  // the rule holds whatever the mask takes
        gConfigReader = &config;
    }
    void TearDown() override {
        // The global must not outlive config, which is destroyed with the fixture.
        gConfigReader = nullptr;
        umask(savedMask);
    }
    tqtest::TempDir dir;
    GroupConfig config;
    mode_t savedMask = 0;
};

TEST_F(SharedAccessTest, WhatIsMadeIsSharedWithTheGroupOrPrivate) {
    struct Case {
        std::string group;
        unsigned folder, file;
    } cases[] = {{"", 0700, 0600}, {OtherGroup(), 0770, 0660}};
    for (const Case& c : cases) {
        config.SetGroup(c.group.c_str());
        std::string base = dir.File(c.group.empty() ? "private" : "shared");
        XFile folder(base.c_str());
        EXPECT_EQ(USharedAccess::MakeFolder(&folder, USharedAccess::FolderMode()), 0);
        EXPECT_EQ(USharedAccess::MakeFolder(&folder, USharedAccess::FolderMode()), 0);  // found: left alone
        XFile file((base + "/file").c_str());
        XFileHandle h;
        h.Open(&file, "rwca", nullptr, USharedAccess::FileMode());
        h.Close();
        gid_t group = c.group.empty() ? getegid() : getgrnam(c.group.c_str())->gr_gid;
        EXPECT_EQ(Stat(base).mode, c.folder) << c.group;
        EXPECT_EQ(Stat(base + "/file").mode, c.file) << c.group;
        EXPECT_EQ(Stat(base).group, group) << c.group;
        EXPECT_EQ(Stat(base + "/file").group, group) << c.group;
    }
    // The loop ended with the group set, so these are the shared variants: the group may read but
    // not write.
    EXPECT_EQ(USharedAccess::ReadableFileMode(), 0640);
    EXPECT_EQ(USharedAccess::ReadableFolderMode(), 0750);

    // A file found keeps the access it has.
    tqtest::WriteFileBytes(dir.File("found"), "x");
    // 0604 is neither the private 0600 nor the shared 0660, so a reset to either would show.
    chmod(dir.File("found").c_str(), 0604);
    XFile found(dir.File("found").c_str());
    XFileHandle h;
    h.Open(&found, "rwca", nullptr, USharedAccess::FileMode());
    h.Close();
    EXPECT_EQ(Stat(dir.File("found")).mode, 0604u);
}

TEST_F(SharedAccessTest, AnythingButAFolderWhereAFolderBelongsIsRefused) {
    config.SetGroup(OtherGroup().c_str());
    std::string elsewhere = dir.File("elsewhere");
    mkdir(elsewhere.c_str(), 0755);
    ASSERT_EQ(symlink(elsewhere.c_str(), dir.File("link").c_str()), 0);
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0644), 0);
    tqtest::WriteFileBytes(dir.File("file"), "x");
    for (const char* name : {"link", "fifo", "file"}) {
        SCOPED_TRACE(name);
        tqtest::CapturingDebug debug;
        XFile folder(dir.File(name).c_str());
        // The link is refused even though it leads to a folder.
        EXPECT_EQ(USharedAccess::MakeFolder(&folder, 0770), ENOTDIR);
        EXPECT_NE(debug.itsText.find("Folder " + dir.File(name) + ": "), std::string::npos) << debug.itsText;
    }
    // Had the link been followed, its target would now have mode 0770 instead of 0755.
    EXPECT_EQ(Stat(elsewhere).mode, 0755u);
    EXPECT_EQ(Stat(elsewhere).group, getegid());
}

}  // namespace
