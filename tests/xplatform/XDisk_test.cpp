// Whether an item's file system is mounted read-only, seen on a file system
// the test mounts both ways in a mount namespace of a child of its own.
#include "XDisk.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "TestPeers.h"
#include "TestSupport.h"
#include "XFile.h"
#include "support/ChildProcess.h"

TEST(XDisk, AFolderOnAReadOnlyFileSystemIsReadOnlyAndOnAWritableOneNot) {
    tqtest::TempDir dir;
    const std::string mountPoint = dir.File("volume");
    ASSERT_EQ(mkdir(mountPoint.c_str(), 0755), 0);
    const tqtest::ChildResult result = tqtest::RunInChild([&] {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 2;
        if (mount("tqtest", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0) return 3;
        XFile folder(mountPoint.c_str());
        if (XDisk::IsReadOnly(&folder)) return 4;
        if (mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) return 5;
        if (!XDisk::IsReadOnly(&folder)) return 6;
        XFile missing((mountPoint + "/missing").c_str());
        return XDisk::IsReadOnly(&missing) ? 7 : 0;
    });
    if (result.exitCode == 2 || result.exitCode == 3) {
        if (tqtest::UnderCI()) FAIL() << "no mount namespace here: " << result.exitCode;
        GTEST_SKIP() << "no mount namespace here";
    }
    EXPECT_EQ(result.exitCode, 0) << result.output;
}
