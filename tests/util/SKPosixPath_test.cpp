/*
 * Checks how SKPosixPath turns an XFile into a path string, using real items in a temporary
 * directory. A missing item or an overlong path leaves a null path and does not throw out of the
 * constructor. DetachPtr passes the string to the caller, who then disposes of it.
 */
#include "SKPosixPath.h"

#include <sys/stat.h>

#include <fstream>
#include <string>

#include "TestSupport.h"
#include "XFile.h"
#include "XMemory.h"

namespace {

TEST(SKPosixPath, AnExistingItemsPathIsItsReference) {
    tqtest::TempDir dir;
    std::ofstream(dir.File("f")) << "x";
    XFile file(dir.File("f").c_str()), folder((dir.Path() + "/").c_str());
    SKPosixPath filePath(&file), folderPath(&folder);
    ASSERT_NE(filePath.GetPath(), nullptr);
    EXPECT_EQ(std::string(filePath.GetPath()), dir.File("f"));
    EXPECT_EQ(std::string(folderPath.GetPath()), dir.Path() + "/");

    char* detached = filePath.DetachPtr();
    EXPECT_EQ(filePath.GetPath(), nullptr);
    // A second detach finds nothing, so the string never has two owners.
    EXPECT_EQ(filePath.DetachPtr(), nullptr);
    EXPECT_EQ(std::string(detached), dir.File("f"));
    XDisposePtr(detached);
}

TEST(SKPosixPath, NoPathForAMissingItemOrOneTooLong) {
    tqtest::TempDir dir;
    XFile missing(dir.File("none").c_str());
    // Must exist before the keeper is built, since the error is caught inside and shows only in
    // the debug text.
    tqtest::CapturingDebug debug;
    SKPosixPath none(&missing);
    EXPECT_EQ(none.GetPath(), nullptr);
    EXPECT_EQ(none.DetachPtr(), nullptr);
    EXPECT_NE(debug.itsText.find("CatchException"), std::string::npos);
    EXPECT_NE(debug.itsText.find("code=-43, file=source/util/SKPosixPath"), std::string::npos) << debug.itsText;

    // A path past 1024 bytes that still names an existing folder.
    std::string longPath = dir.Path();
    // Each round adds 101 characters and makes one level, so every parent exists before its child.
    while (longPath.size() <= SKPosixPath::kMaxPathLength) {
        longPath += "/" + std::string(100, 'd');
        mkdir(longPath.c_str(), 0755);
    }
    XFile deep(longPath.c_str());
    // Shows that the length, not a missing folder, is what makes the path null below.
    ASSERT_TRUE(deep.Exists());
    SKPosixPath tooLong(&deep);
    EXPECT_EQ(tooLong.GetPath(), nullptr);
}

}  // namespace
