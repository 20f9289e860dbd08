#include "XFileAlias.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "TestSupport.h"

namespace {

std::string PathOf(const XFile& file) {
    XString path(256);
    file.GetFullPath(&path);
    return path.GetCStr();
}

// What an alias made on "doc" leads to after something happens to the file
// behind its back: its new path, or nothing once the file is gone.
TEST(FileAlias, FollowsTheFileNotTheName) {
    struct Case {
        const char* what;
        void (*change)(const tqtest::TempDir& dir);
        const char* leadsTo;  // NULL: gone
    } cases[] = {
        {"untouched", [](const tqtest::TempDir&) {}, "doc"},
        {"renamed",
         [](const tqtest::TempDir& d) { ASSERT_EQ(rename(d.File("doc").c_str(), d.File("moved").c_str()), 0); },
         "moved"},
        {"moved to a folder",
         [](const tqtest::TempDir& d) {
             tqtest::RunOracle("mkdir " + d.File("sub"));
             ASSERT_EQ(rename(d.File("doc").c_str(), d.File("sub/doc").c_str()), 0);
         },
         "sub/doc"},
        {"deleted", [](const tqtest::TempDir& d) { ASSERT_EQ(unlink(d.File("doc").c_str()), 0); }, nullptr},
        // A file put in its place is another file: the safe save's trap.
        {"replaced",
         [](const tqtest::TempDir& d) {
             tqtest::WriteFileBytes(d.File("new"), "new");
             ASSERT_EQ(rename(d.File("new").c_str(), d.File("doc").c_str()), 0);
         },
         nullptr},
        // The kernel marks a deleted file's name so; a file truly named so
        // is still found.
        {"named like the mark",
         [](const tqtest::TempDir& d) {
             ASSERT_EQ(rename(d.File("doc").c_str(), d.File("doc (deleted)").c_str()), 0);
         },
         "doc (deleted)"},
    };
    for (const Case& c : cases) {
        tqtest::TempDir dir;
        tqtest::WriteFileBytes(dir.File("doc"), "old");
        XFile file(dir.File("doc").c_str());
        XFileAlias alias;
        ASSERT_TRUE(alias.Make(&file)) << c.what;
        c.change(dir);
        XFile found("/nowhere");
        EXPECT_EQ(alias.Resolve(&found), c.leadsTo != nullptr) << c.what;
        EXPECT_EQ(PathOf(found), c.leadsTo ? dir.File(c.leadsTo) : std::string("/nowhere")) << c.what;
        // Made again, it follows the file now under the name.
        if (!c.leadsTo && tqtest::PathExists(dir.File("doc"))) {
            ASSERT_TRUE(alias.Make(&file));
            EXPECT_TRUE(alias.Resolve(&found)) << c.what;
        }
    }
}

TEST(FileAlias, NoAliasOfAMissingFileAndNoneLeadsAnywhere) {
    tqtest::TempDir dir;
    XFile missing(dir.File("missing").c_str());
    XFileAlias alias;
    EXPECT_FALSE(alias.Make(&missing));
    EXPECT_FALSE(alias.IsValid());
    XFile found;
    EXPECT_FALSE(alias.Resolve(&found));
    tqtest::WriteFileBytes(dir.File("there"), "x");
    XFile there(dir.File("there").c_str());
    ASSERT_TRUE(alias.Make(&there));
    alias.Forget();
    EXPECT_FALSE(alias.Resolve(&found));
}

}  // namespace
