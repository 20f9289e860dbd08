#include "XFile.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "support/ChildProcess.h"
#include "support/OtherUserReader.h"

// Reaches the manual exchange, which the file systems here rarely need.
struct XFileTestAccess {
    static void ExchangeByMoving(XFile* file, const XFile* other) { file->ExchangeByMoving(other); }
};

namespace {

using tqtest::MakeP;
using tqtest::P;

std::string PathOf(const XFile& f) {
    XString s(16);
    f.GetFullPath(&s);
    return std::string(s.GetCStr(), s.GetLength());
}

std::string NameOf(const XFile& f) {
    Str255 name;
    f.GetName(name);
    return P(name);
}

std::string StatField(const std::string& format, const std::string& path) {
    return tqtest::OracleLine("stat -c '" + format + "' '" + path + "'");
}

// The files and folders this process holds open. Sockets are left out: a
// failed assertion's stack walk keeps the symbol tool's channel open for
// the next one.
int OpenDescriptorCount() {
    int n = 0;
    DIR* d = opendir("/proc/self/fd");
    while (dirent* e = readdir(d)) {
        char target[64] = {0};
        const std::string link = std::string("/proc/self/fd/") + e->d_name;
        if (readlink(link.c_str(), target, sizeof target - 1) > 0 && strncmp(target, "socket:", 7) == 0) continue;
        ++n;
    }
    closedir(d);
    return n;
}

// ---------------------------------------------------------------------------
// Path shapes

TEST(XFile, NamesParentsAndExtensionsComeFromThePathsShape) {
    struct Case {
        const char* path;
        const char* name;
        bool hasParent;
        const char* parent;
        bool extResult;
        const char* ext;
    } cases[] = {
        {"/a/b/c.txt", "c.txt", true, "/a/b/", true, "txt"},
        {"/a/b/", "b", true, "/a/", true, ""},
        {"/a", "a", true, "/", true, ""},
        {"/", "", false, "/", false, ""},
        {"/a/b.tar.gz", "b.tar.gz", true, "/a/", true, "gz"},
        {"/a/b", "b", true, "/a/", true, ""},
        {"/a/b.", "b.", true, "/a/", false, ""},
        {"/a/.profile", ".profile", true, "/a/", true, "profile"},
        {"/a/x.d/", "x.d", true, "/a/", true, "d"},
    };
    for (const Case& c : cases) {
        XFile f(c.path);
        EXPECT_EQ(PathOf(f), c.path);
        EXPECT_EQ(NameOf(f), c.name) << c.path;
        XFile parent;
        EXPECT_EQ(bool(f.GetParent(&parent)), c.hasParent) << c.path;
        EXPECT_EQ(PathOf(parent), c.parent) << c.path;
        Str255 ext;
        EXPECT_EQ(bool(f.GetFileExtension(ext)), c.extResult) << c.path;
        EXPECT_EQ(P(ext), c.ext) << c.path;
    }
    // A reference may be its own parent's destination.
    XFile f("/a/b/c");
    EXPECT_TRUE(f.GetParent(&f));
    EXPECT_EQ(PathOf(f), "/a/b/");
    // No "/" and no ".": the extension search runs off the start.
    Str255 ext;
    EXPECT_FALSE(XFile("btxt").GetFileExtension(ext));
    EXPECT_EQ(P(ext), "");
    EXPECT_TRUE(XFile("b.txt").GetFileExtension(ext));
    EXPECT_EQ(P(ext), "txt");
}

TEST(XFile, AFolderByShapeNeedNotExist) {
    tqtest::TempDir dir;
    XFile f((dir.Path() + "/missing/").c_str());
    EXPECT_TRUE(f.IsDirectory());
    EXPECT_FALSE(f.Exists());
    EXPECT_FALSE(f.IsFile());
    EXPECT_TRUE(f.IsValid());
    f.SetInvalid();
    EXPECT_FALSE(f.IsValid());
    EXPECT_FALSE(f.IsDirectory());
    EXPECT_FALSE(f.Exists());
}

TEST(XFile, NamingAFileJoinsFolderAndName) {
    EXPECT_EQ(PathOf(XFile("/tmp", "x")), "/tmp/x");
    EXPECT_EQ(PathOf(XFile("/tmp/", "x")), "/tmp/x");
    EXPECT_EQ(PathOf(XFile(static_cast<const char*>(nullptr), "rel/x")), "rel/x");
    XFile folder("/var/lib");
    EXPECT_EQ(PathOf(XFile(&folder, "data"_p)), "/var/lib/data");
    EXPECT_EQ(PathOf(XFile(&folder, "data")), "/var/lib/data");
    XFile slashFolder("/var/lib/");
    EXPECT_EQ(PathOf(XFile(&slashFolder, "data")), "/var/lib/data");
    // A reference may name an entry of itself.
    folder.SpecifyFile(&folder, "sub");
    EXPECT_EQ(PathOf(folder), "/var/lib/sub");

    XFile invalid;
    EXPECT_XTHROW(XFile(&invalid, "x"), kErrParam);
    EXPECT_ASSERTION(XFile(static_cast<const char*>(nullptr)), "fullPathName");
    EXPECT_ASSERTION(XFile("/tmp", static_cast<const char*>(nullptr)), "name");
    EXPECT_ASSERTION(XFile(static_cast<const XFile*>(nullptr), "x"), "dir");
    EXPECT_ASSERTION(XFile(XFile::kApplicationDirectory, nullptr), "name");
    EXPECT_ASSERTION(invalid.SpecifyFile(XFile::kFileSpecRecord, nullptr), "_IMPOSSIBLE_");
    EXPECT_ASSERTION(XFile("relative").GetName(nullptr), "name");
    Str255 name;
    EXPECT_ASSERTION(XFile("relative").GetName(name), "path->FirstChar() == '/'");
    EXPECT_ASSERTION(invalid.GetName(name), "itsPath.GetLength() > 0");

    // A path too long to hold is refused as an ordinary error.
    std::string huge(70000, 'a');
    EXPECT_XTHROW(XFile("/tmp", huge.c_str()), ENAMETOOLONG);
}

TEST(XFile, WellKnownFoldersAreTheProgramsFolder) {
    std::string saved = XGetApplicationName(FALSE);
    const char* argv[] = {"/opt/tw/topowatcherd"};
    XPlatformParseArguments(1, argv);
    for (auto code : {XFile::kApplicationDirectory, XFile::kExecutableDirectory, XFile::kPreferencesDirectory,
                      XFile::kApplicationSupportDirectory}) {
        XFile f(code);
        EXPECT_EQ(PathOf(f), "/opt/tw/");
        EXPECT_TRUE(f.IsDirectory());
        EXPECT_EQ(NameOf(f), "tw");
        EXPECT_EQ(PathOf(XFile(code, "Prefs"_p)), "/opt/tw/Prefs");
    }
    XString path(8);
    XFile::LookupDirectory(XFile::kPreferencesDirectory, &path);
    EXPECT_STREQ(path.GetCStr(), "/opt/tw");
    EXPECT_ASSERTION(XFile(XFile::kSystemSoundsDirectory), "_IMPOSSIBLE_");
    EXPECT_ASSERTION(XFile(XFile::DirectoryName(9)), "_IMPOSSIBLE_");
    const char* atRoot[] = {"/topowatcherd"};
    XPlatformParseArguments(1, atRoot);
    EXPECT_EQ(PathOf(XFile(XFile::kApplicationDirectory)), "/");
    EXPECT_EQ(PathOf(XFile(XFile::kApplicationDirectory, "Prefs"_p)), "/Prefs");
    const char* restore[] = {saved.c_str()};
    XPlatformParseArguments(1, restore);
}

// ---------------------------------------------------------------------------
// Queries against the file system

TEST(XFile, QueriesAgreeWithStat) {
    tqtest::TempDir dir;
    std::string file = dir.File("f.txt"), folder = dir.File("sub"), link = dir.File("link");
    tqtest::WriteFileBytes(file, "12345");
    mkdir(folder.c_str(), 0755);
    symlink(file.c_str(), link.c_str());
    tqtest::RunOracle("python3 -c \"import os; os.utime('" + file + "', (1000000000, 1100000000))\"");

    XFile f(file.c_str()), d(folder.c_str()), l(link.c_str()), missing(dir.File("none").c_str());
    EXPECT_TRUE(f.Exists() && f.IsFile() && !f.IsDirectory() && !f.IsSymbolicLink());
    EXPECT_TRUE(d.Exists() && !d.IsFile() && d.IsDirectory());
    EXPECT_TRUE(l.Exists() && l.IsFile() && l.IsSymbolicLink());
    EXPECT_FALSE(missing.Exists() || missing.IsFile() || missing.IsDirectory() || missing.IsSymbolicLink());
    EXPECT_FALSE(XFile((file + "/").c_str()).IsFile());  // a folder by shape

    EXPECT_EQ(f.GetLength(), 5);
    EXPECT_EQ(f.GetDateModified().GetSeconds(), 1100000000u);
    EXPECT_EQ(std::to_string(f.GetDateCreated().GetSeconds()), StatField("%Z", file));
    EXPECT_EQ(std::to_string(f.GetUnixOwnerID()), StatField("%u", file));
    EXPECT_XTHROW(missing.GetLength(), ENOENT);
    EXPECT_XTHROW(missing.GetDateModified(), ENOENT);
    EXPECT_XTHROW(missing.GetDateCreated(), ENOENT);
    EXPECT_XTHROW(XFile((file + "/x").c_str()).GetLength(), ENOTDIR);
    EXPECT_XTHROW(XFile().GetUnixOwnerID(), kErrFileNotFound);

    EXPECT_TRUE(XFile(dir.File(".hidden").c_str()).IsInvisible());
    EXPECT_TRUE(XFile(dir.File(".hidden/").c_str()).IsInvisible());
    EXPECT_FALSE(f.IsInvisible());
    EXPECT_FALSE(XFile("/").IsInvisible());
}

TEST(XFile, EqualFileComparesDeviceAndInode) {
    tqtest::TempDir dir;
    std::string x = dir.File("x");
    XFile plain(x.c_str()), dotted((dir.Path() + "/./x").c_str()), viaParent((dir.File("sub") + "/../x").c_str());
    EXPECT_FALSE(plain.EqualFile(&dotted));  // missing
    EXPECT_TRUE(plain.EqualFile(&plain));    // the same text needs no file
    tqtest::WriteFileBytes(x, "x");
    mkdir(dir.File("sub").c_str(), 0755);
    symlink(x.c_str(), dir.File("link").c_str());
    XFile link(dir.File("link").c_str()), other(dir.File("sub").c_str());
    EXPECT_TRUE(plain.EqualFile(&dotted));
    EXPECT_TRUE(plain.EqualFile(&viaParent));
    EXPECT_TRUE(link.EqualFile(&plain));
    EXPECT_FALSE(plain.EqualFile(&other));
    XFile throughFile((x + "/y").c_str());
    EXPECT_XTHROW(plain.EqualFile(&throughFile), ENOTDIR);
    EXPECT_ASSERTION(plain.EqualFile(nullptr), "theFile");

    EXPECT_TRUE(plain.EqualName("X"_p));
    EXPECT_FALSE(plain.EqualName("xx"_p));
}

TEST(XFile, LegalFileNames) {
    struct Case {
        std::string name;
        bool legal;
    } cases[] = {
        {"", false},
        {"a", true},
        {std::string(31, 'n'), true},
        {std::string(32, 'n'), false},
        {"a/b", false},
        {"/", false},
        {".", false},
        {"..", false},
        {"...", true},
        {".hidden", true},
        {std::string("a\0b", 3), false},
        {"a:b", true},  // only the Mac file system forbids ":"
    };
    for (const Case& c : cases) EXPECT_EQ(bool(XFile::IsLegalFileName(MakeP(c.name).data())), c.legal) << c.name;
}

// ---------------------------------------------------------------------------
// Creating, deleting, renaming, moving

TEST(XFile, CreateAndDeleteThrowTheSystemsError) {
    tqtest::TempDir dir;
    XFile folder(dir.File("new").c_str());
    folder.CreateDirectory();
    EXPECT_TRUE(folder.IsDirectory());
    mode_t mask = umask(022);
    umask(mask);
    EXPECT_EQ(StatField("%a", dir.File("new")), (std::stringstream() << std::oct << (0755 & ~mask)).str());
    {
        tqtest::CapturingDebug debug;
        EXPECT_XTHROW(folder.CreateDirectory(), EEXIST);
        std::string line = "mkdir(\"" + dir.File("new") + "\"): File exists\n";
        EXPECT_EQ(debug.itsText.substr(0, line.size()), line);
    }
    tqtest::WriteFileBytes(dir.File("new/f"), "x");
    EXPECT_XTHROW(folder.Delete(), ENOTEMPTY);
    XFile(dir.File("new/f").c_str()).Delete();
    folder.Delete();
    EXPECT_FALSE(tqtest::PathExists(dir.File("new")));
    EXPECT_XTHROW(folder.Delete(), ENOENT);
}

TEST(XFile, RenameKeepsTheReferenceOnTheOldName) {
    tqtest::TempDir dir;
    tqtest::WriteFileBytes(dir.File("old"), "data");
    tqtest::WriteFileBytes(dir.File("taken"), "other");
    XFile f(dir.File("old").c_str());
    f.Rename("new"_p);
    EXPECT_FALSE(f.Exists());
    EXPECT_EQ(PathOf(f), dir.File("old"));
    EXPECT_EQ(tqtest::ReadFileBytes(dir.File("new")), "data");
    XFile g(dir.File("new").c_str());
    EXPECT_ASSERTION(g.Rename("taken"_p), "!newFile.Exists()");
    EXPECT_ASSERTION(g.Rename(""_p), "name[0] > 0");
    EXPECT_ASSERTION(f.Rename("z"_p), "Exists()");
    EXPECT_EQ(tqtest::ReadFileBytes(dir.File("taken")), "other");
}

TEST(XFile, MoveToRenamesOrMovesIntoAFolder) {
    tqtest::TempDir dir;
    mkdir(dir.File("A").c_str(), 0755);
    mkdir(dir.File("B").c_str(), 0755);
    tqtest::WriteFileBytes(dir.File("A/x"), "x");
    tqtest::WriteFileBytes(dir.File("B/x"), "already there");

    // Same folder: a rename, logged.
    XFile x(dir.File("A/x").c_str());
    XFile y(dir.File("A/y").c_str());
    {
        tqtest::CapturingDebug debug;
        x.MoveTo(&y);
        EXPECT_EQ(debug.itsText, "XFile::MoveTo(\"" + dir.File("A/x") + "\", \"" + dir.File("A/y") + "\")\r");
    }
    EXPECT_EQ(tqtest::ReadFileBytes(dir.File("A/y")), "x");

    // Another folder and another name in one step, beside an entry with the
    // source's name, which stays untouched.
    XFile z(dir.File("B/z").c_str());
    y.MoveTo(&z);
    EXPECT_EQ(tqtest::ReadFileBytes(dir.File("B/z")), "x");
    EXPECT_EQ(tqtest::ReadFileBytes(dir.File("B/x")), "already there");

    // Into a folder under its own name.
    XFile a(dir.File("A").c_str());
    z.MoveTo(&a);
    EXPECT_EQ(tqtest::ReadFileBytes(dir.File("A/z")), "x");

    XFile ax(dir.File("B/x").c_str()), b(dir.File("B").c_str());
    tqtest::WriteFileBytes(dir.File("A/x"), "second");
    XFile az(dir.File("A/x").c_str());
    EXPECT_ASSERTION(az.MoveTo(&b), "!temp.Exists()");
    EXPECT_ASSERTION(az.MoveTo(&ax), "theDest->IsDirectory() || !theDest->Exists()");
    EXPECT_ASSERTION(XFile(dir.File("none").c_str()).MoveTo(&b), "Exists()");
    EXPECT_ASSERTION(az.MoveTo(nullptr), "theDest");
    XFile intoMissing(dir.File("C/y").c_str());
    EXPECT_XTHROW(az.MoveTo(&intoMissing), ENOENT);
    EXPECT_EQ(tqtest::ReadFileBytes(dir.File("A/x")), "second");
    EXPECT_EQ(tqtest::ReadFileBytes(dir.File("B/x")), "already there");
}

TEST(XFile, CopyToCopiesTheDataIntoANewFile) {
    tqtest::TempDir dir;
    std::string data;
    for (int i = 0; i < 100000; ++i) data.push_back(char(i * 7 + i / 300));
    tqtest::WriteFileBytes(dir.File("src"), data);
    XFile src(dir.File("src").c_str()), dst(dir.File("dst").c_str());
    // The copy has the source's access exactly, the process's mask aside.
    chmod(dir.File("src").c_str(), 0664);
    mode_t mask = umask(022);
    src.CopyTo(&dst);
    umask(mask);
    EXPECT_EQ(tqtest::ReadFileBytes(dir.File("dst")), data);
    EXPECT_EQ(StatField("%a %g", dir.File("dst")), StatField("%a %g", dir.File("src")));
    EXPECT_ASSERTION(src.CopyTo(&dst), "!theDest->Exists()");
    XFile missing(dir.File("none").c_str()), other(dir.File("other").c_str());
    EXPECT_ASSERTION(missing.CopyTo(&other), "Exists()");
    EXPECT_ASSERTION(src.CopyTo(nullptr), "theDest");

    // A dangling link as destination is not written through.
    symlink(dir.File("target").c_str(), dir.File("dangling").c_str());
    XFile dangling(dir.File("dangling").c_str());
    EXPECT_XTHROW(src.CopyTo(&dangling), EEXIST);
    EXPECT_FALSE(tqtest::PathExists(dir.File("target")));
    // A destination that cannot be made.
    XFile noFolder(dir.File("none/dst").c_str());
    int descriptors = OpenDescriptorCount();
    EXPECT_XTHROW(src.CopyTo(&noFolder), ENOENT);
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

// Another user's reader that tries to open every new file in the folder
// the moment it appears never opens a copy of a private file (whoever opens
// it keeps reading what is written later), and does open a public one.
TEST(XFile, NoOtherUserOpensACopyOfAPrivateFile) {
    if (!tqtest::OtherUserReader::IsPossible()) GTEST_SKIP() << "needs root to run a reader as nobody";
    tqtest::TempDir dir, sources;
    tqtest::WriteFileBytes(sources.File("key.pem"), "-----BEGIN PRIVATE KEY-----");
    chmod(sources.File("key.pem").c_str(), 0600);
    XFile secret(sources.File("key.pem").c_str());
    tqtest::OtherUserReader reader(dir.Path());
    ASSERT_EQ(reader.Failure(), "");
    ASSERT_TRUE(reader.AddPublicFile("notes"));
    std::set<std::string> copies;
    for (int i = 0; i < 500; ++i) {
        std::string name = "copy" + std::to_string(i);
        XFile copy(dir.File(name).c_str());
        secret.CopyTo(&copy);
        copies.insert(name);
    }
    reader.Stop();
    ASSERT_EQ(reader.Failure(), "");
    for (const std::string& name : copies) EXPECT_EQ(reader.Seen().count(name), 1u) << name;
    EXPECT_EQ(reader.Opened(), std::set<std::string>{"notes"});
}

// ---------------------------------------------------------------------------
// Exchanging

TEST(XFile, ExchangeSwapsTheTwoItems) {
    tqtest::TempDir dir;
    mkdir(dir.File("sub").c_str(), 0755);
    tqtest::WriteFileBytes(dir.File("doc"), "old data");
    tqtest::WriteFileBytes(dir.File("sub/TQtmp1"), "new data");
    XFile doc(dir.File("doc").c_str()), temp(dir.File("sub/TQtmp1").c_str());
    std::string inode = StatField("%i", dir.File("sub/TQtmp1"));
    doc.Exchange(&temp);
    EXPECT_EQ(tqtest::ReadFileBytes(dir.File("doc")), "new data");
    EXPECT_EQ(tqtest::ReadFileBytes(dir.File("sub/TQtmp1")), "old data");
    EXPECT_EQ(StatField("%i", dir.File("doc")), inode);

    XFileTestAccess::ExchangeByMoving(&doc, &temp);
    EXPECT_EQ(tqtest::ReadFileBytes(dir.File("doc")), "old data");
    EXPECT_EQ(tqtest::ReadFileBytes(dir.File("sub/TQtmp1")), "new data");
    EXPECT_FALSE(tqtest::PathExists(dir.File("doc~old~")));

    // A leftover of an interrupted exchange stops the manual form before
    // anything moves.
    tqtest::WriteFileBytes(dir.File("doc~old~"), "leftover");
    EXPECT_XTHROW(XFileTestAccess::ExchangeByMoving(&doc, &temp), kErrDuplicateName);
    EXPECT_EQ(tqtest::ReadFileBytes(dir.File("doc")), "old data");
    EXPECT_EQ(tqtest::ReadFileBytes(dir.File("doc~old~")), "leftover");

    XFile missing(dir.File("none").c_str());
    EXPECT_ASSERTION(doc.Exchange(&missing), "theFile->Exists()");
    EXPECT_ASSERTION(missing.Exchange(&doc), "Exists()");
    EXPECT_ASSERTION(doc.Exchange(nullptr), "theFile");
}

// Moves and exchanges between two file systems, and files that fill one.
TEST(XFile, AcrossFileSystemsNothingIsLost) {
    tqtest::TempDir dir;
    mkdir(dir.File("mnt").c_str(), 0755);
    tqtest::WriteFileBytes(dir.File("a"), "on disk");
    std::string big(200000, 'z');
    tqtest::WriteFileBytes(dir.File("big"), big);
    auto result = tqtest::RunInChild([&dir] {
        if (int err = tqtest::MountPrivateTmpfs(dir.File("mnt"), "size=64k")) return err;
        auto code = [](auto&& action) {
            try {
                action();
                return 0;
            } catch (const XPlatform_Exception& e) {
                return int(e.code);
            }
        };
        tqtest::WriteFileBytes(dir.File("mnt/b"), "in memory");
        XFile a(dir.File("a").c_str()), b(dir.File("mnt/b").c_str()), mnt(dir.File("mnt").c_str());
        XFile c(dir.File("mnt/c").c_str());
        if (code([&] { a.MoveTo(&c); }) != kErrDiffVolume) return 10;
        if (code([&] { a.MoveTo(&mnt); }) != kErrDiffVolume) return 11;
        if (!a.Exists() || c.Exists()) return 12;
        if (code([&] { a.Exchange(&b); }) != kErrDiffVolume) return 13;
        // The manual form fails at its second move and takes the first back.
        if (code([&] { XFileTestAccess::ExchangeByMoving(&a, &b); }) != kErrDiffVolume) return 14;
        if (tqtest::ReadFileBytes(dir.File("a")) != "on disk" || tqtest::ReadFileBytes(dir.File("mnt/b")) != "in memory") return 15;
        if (tqtest::PathExists(dir.File("a~old~"))) return 16;
        // A copy that fills the file system fails with the system's error.
        XFile bigFile(dir.File("big").c_str()), copy(dir.File("mnt/copy").c_str());
        if (code([&] { bigFile.CopyTo(&copy); }) != ENOSPC) return 17;
        return 0;
    });
    if (result.exitCode == tqtest::kNotPermitted) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

// ---------------------------------------------------------------------------
// Links and folders

TEST(XFile, LinksResolveOneLevelRelativeToTheirFolder) {
    tqtest::TempDir dir;
    mkdir(dir.File("folder").c_str(), 0755);
    tqtest::WriteFileBytes(dir.File("file"), "x");
    symlink(dir.File("folder").c_str(), dir.File("abs").c_str());
    symlink("file", dir.File("rel").c_str());
    symlink("abs", dir.File("chain").c_str());
    symlink("nowhere", dir.File("dangling").c_str());

    XFile abs(dir.File("abs").c_str());
    XString target(8);
    Boolean isDirectory = FALSE;
    EXPECT_EQ(abs.ResolveSymbolicLink(&target, &isDirectory), 0);
    EXPECT_STREQ(target.GetCStr(), dir.File("folder").c_str());
    EXPECT_TRUE(isDirectory);
    XFile dangling(dir.File("dangling").c_str());
    EXPECT_EQ(dangling.ResolveSymbolicLink(&target, &isDirectory), -1);
    EXPECT_STREQ(target.GetCStr(), dir.File("nowhere").c_str());
    EXPECT_FALSE(isDirectory);
    XFile file(dir.File("file").c_str());
    EXPECT_EQ(file.ResolveSymbolicLink(&target, &isDirectory), 0);
    EXPECT_STREQ(target.GetCStr(), dir.File("file").c_str());
    EXPECT_FALSE(isDirectory);

    XFile rel(dir.File("rel").c_str());
    EXPECT_TRUE(rel.ResolveAlias());
    EXPECT_EQ(PathOf(rel), dir.File("file"));  // not "file" in the working folder
    EXPECT_FALSE(rel.ResolveAlias());
    XFile chain(dir.File("chain").c_str());
    EXPECT_TRUE(chain.ResolveAlias());
    EXPECT_EQ(PathOf(chain), dir.File("abs"));  // one level only

    XFile viaLink(dir.File("abs").c_str());
    EXPECT_TRUE(viaLink.LocateDirectory(false));
    EXPECT_EQ(PathOf(viaLink), dir.File("folder"));
    XFile toFile(dir.File("rel").c_str());
    EXPECT_FALSE(toFile.LocateDirectory(true));
    EXPECT_EQ(PathOf(toFile), dir.File("rel"));
    XFile fresh(dir.File("fresh").c_str());
    EXPECT_FALSE(fresh.LocateDirectory(false));
    EXPECT_FALSE(fresh.Exists());
    EXPECT_TRUE(fresh.LocateDirectory(true));
    EXPECT_TRUE(fresh.IsDirectory());

    EXPECT_EQ(XFile::GetMaxPathLength(), std::stoi(tqtest::OracleLine("getconf PATH_MAX /")) + 1);
}

// ---------------------------------------------------------------------------
// Names for new files

TEST(XFile, TemporaryNamesAreFreeAndUnpredictable) {
    tqtest::TempDir dir;
    tqtest::WriteFileBytes(dir.File("doc"), "x");
    XFile doc(dir.File("doc").c_str()), folder(dir.Path().c_str());
    XFile t1, t2;
    t1.GenerateTemporaryFileName(&doc);
    t2.GenerateTemporaryFileName(&folder);
    for (const XFile* t : {&t1, &t2}) {
        std::string path = PathOf(*t);
        ASSERT_EQ(path.size(), dir.Path().size() + 12) << path;
        EXPECT_EQ(path.substr(0, dir.Path().size() + 6), dir.Path() + "/TQtmp");
        EXPECT_FALSE(t->Exists());
    }
    EXPECT_NE(PathOf(t1), PathOf(t2));
    XFile invalid;
    t1.GenerateTemporaryFileName(&invalid);
    EXPECT_FALSE(t1.IsValid());
    EXPECT_ASSERTION(t1.GenerateTemporaryFileName(nullptr), "hintFile");
}

TEST(XFile, UniqueNamesCountUpWithinThirtyOneCharacters) {
    tqtest::TempDir dir;
    // Not in use: unchanged.
    XFile free(dir.File("free").c_str());
    free.GenerateUniqueFileName();
    EXPECT_EQ(PathOf(free), dir.File("free"));

    std::string longName(40, 'L');
    longName[28] = 'c';
    longName[29] = 'X';
    tqtest::WriteFileBytes(dir.File(longName), "x");
    XFile f(dir.File(longName).c_str());
    f.GenerateUniqueFileName();
    EXPECT_EQ(NameOf(f), longName.substr(0, 29) + ".1");

    tqtest::WriteFileBytes(dir.File("name"), "x");
    tqtest::WriteFileBytes(dir.File("name.1"), "x");
    XFile g(dir.File("name").c_str());
    g.GenerateUniqueFileName();
    EXPECT_EQ(NameOf(g), "name.2");

    // From 10 the name is cut to 28 characters, from 100 to 27.
    std::string name31(31, 'n');
    tqtest::WriteFileBytes(dir.File(name31), "x");
    for (int n = 1; n <= 9; ++n) tqtest::WriteFileBytes(dir.File(name31.substr(0, 29) + "." + std::to_string(n)), "x");
    XFile h(dir.File(name31).c_str());
    h.GenerateUniqueFileName();
    EXPECT_EQ(NameOf(h), name31.substr(0, 28) + ".10");
    for (int n = 10; n <= 99; ++n) tqtest::WriteFileBytes(dir.File(name31.substr(0, 28) + "." + std::to_string(n)), "x");
    h.SpecifyFile(dir.File(name31).c_str());
    h.GenerateUniqueFileName();
    EXPECT_EQ(NameOf(h), name31.substr(0, 27) + ".100");

    // All 999 taken.
    tqtest::WriteFileBytes(dir.File("f"), "x");
    for (int n = 1; n <= 999; ++n) tqtest::WriteFileBytes(dir.File("f." + std::to_string(n)), "");
    XFile full(dir.File("f").c_str());
    EXPECT_XTHROW(full.GenerateUniqueFileName(), kErrParam);
    EXPECT_EQ(PathOf(full), dir.File("f"));
}

// ---------------------------------------------------------------------------
// Ownership, permissions and times

TEST(XFile, PermissionsFromTheNineLetterText) {
    tqtest::TempDir dir;
    tqtest::WriteFileBytes(dir.File("f"), "x");
    XFile f(dir.File("f").c_str());
    struct Case {
        const char* perms;
        const char* mode;
    } cases[] = {
        {"rw-r-----", "640"}, {"rwxr-x---", "750"}, {"rwxrwxrwx", "777"}, {"r--r--r--", "444"},
        {"rwsr-xr-t", "654"},  // letters out of place grant nothing
        {"RWXRWXRWX", "0"},    {"---------", "0"},
    };
    for (const Case& c : cases) {
        f.SetUnixPermissions(MakeP(c.perms).data());
        EXPECT_EQ(StatField("%a", dir.File("f")), c.mode) << c.perms;
    }
    EXPECT_ASSERTION(f.SetUnixPermissions("rw-r----"_p), "perms[0] == 9");
    EXPECT_ASSERTION(f.SetUnixPermissions(nullptr), "perms");
    EXPECT_XTHROW(XFile().SetUnixPermissions("rw-r-----"_p), kErrFileNotFound);
    EXPECT_XTHROW(XFile(dir.File("none").c_str()).SetUnixPermissions("rw-r-----"_p), ENOENT);
}

TEST(XFile, GroupByName) {
    tqtest::TempDir dir;
    tqtest::WriteFileBytes(dir.File("f"), "x");
    XFile f(dir.File("f").c_str());
    std::string group = tqtest::OracleLine("id -gn");
    f.SetUnixGroupName(MakeP(group).data());
    EXPECT_EQ(StatField("%G", dir.File("f")), group);
    if (geteuid() == 0 && tqtest::OracleLine("getent group nogroup | cut -d: -f1") == "nogroup") {
        f.SetUnixGroupName("nogroup"_p);
        EXPECT_EQ(StatField("%G", dir.File("f")), "nogroup");
    }
    EXPECT_XTHROW(f.SetUnixGroupName("tq-no-such-group"_p), kErrParam);
    EXPECT_XTHROW(XFile().SetUnixGroupName(MakeP(group).data()), kErrFileNotFound);
    EXPECT_XTHROW(XFile(dir.File("none").c_str()).SetUnixGroupName(MakeP(group).data()), ENOENT);
    EXPECT_ASSERTION(f.SetUnixGroupName(nullptr), "group");
}

// The local time of the record, daylight saving decided by the date.
TEST(XFile, SetCreationDateSetsBothTimesFromLocalTime) {
    tqtest::TempDir dir;
    tqtest::WriteFileBytes(dir.File("f"), "x");
    XFile f(dir.File("f").c_str());
    const char* savedTZ = getenv("TZ");
    std::string saved = savedTZ ? savedTZ : "";
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    XDateTimeRecord summer = {2003, 7, 4, 13, 5, 9, 6};
    f.SetCreationDate(&summer);
    XDateTimeRecord winter = {2003, 1, 4, 13, 5, 9, 7};
    XFile g(dir.File("g").c_str());
    tqtest::WriteFileBytes(dir.File("g"), "x");
    g.SetCreationDate(&winter);
    if (savedTZ)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    // 2003-07-04 13:05:09 CEST is 11:05:09 UTC; in January it is CET.
    EXPECT_EQ(StatField("%Y %X", dir.File("f")), "1057316709 1057316709");
    EXPECT_EQ(StatField("%Y", dir.File("g")), "1041681909");

    tqtest::CapturingDebug debug;
    XFile(dir.File("none").c_str()).SetCreationDate(&summer);
    EXPECT_EQ(debug.itsText, "Error setting creation date 2\r");
}

// ---------------------------------------------------------------------------
// Walking a folder

class RecordingVisitor : public XFileVisitor {
public:
    Boolean Visit(XFile* file) override {
        itsNames.push_back(NameOf(*file));
        return NameOf(*file) == itsWanted;
    }
    std::vector<std::string> itsNames;
    std::string itsWanted;
};

std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

TEST(XFile, AnEmptyFolderHoldsItselfAndItsParent) {
    tqtest::TempDir dir;
    XFile folder(dir.Path().c_str());
    RecordingVisitor all;
    EXPECT_EQ(folder.DoForFiles(&all), 2);
    EXPECT_EQ(Sorted(all.itsNames), (std::vector<std::string>{".", ".."}));
}

TEST(XFile, TheVisitorsFiltersChooseTheEntries) {
    tqtest::TempDir dir;
    for (const char* name : {"a.txt", "b.TXT", "c.gz", ".hidden", "noext"}) tqtest::WriteFileBytes(dir.File(name), "x");
    mkdir(dir.File("sub.txt").c_str(), 0755);
    symlink(dir.File("a.txt").c_str(), dir.File("link.txt").c_str());
    XFile folder((dir.Path() + "/").c_str());

    struct Case {
        const char* label;
        SInt32 skipFiles, skipDirectories, skipInvisible, skipAliases;
        const unsigned char* types;
        std::vector<std::string> expected;
    } cases[] = {
        {"all", 0, 0, 0, 0, nullptr,
         {".", "..", ".hidden", "a.txt", "b.TXT", "c.gz", "link.txt", "noext", "sub.txt"}},
        {"folders only", 1, 0, 0, 0, nullptr, {".", "..", "sub.txt"}},
        {"visible files", 0, 1, 1, 0, nullptr, {"a.txt", "b.TXT", "c.gz", "link.txt", "noext"}},
        {"no links", 0, 1, 0, 1, nullptr, {".hidden", "a.txt", "b.TXT", "c.gz", "noext"}},
        {"suffix, case kept", 0, 1, 0, 0, ".txt"_p, {"a.txt", "link.txt"}},
        {"two suffixes", 0, 1, 0, 0, ".gz,.TXT"_p, {"b.TXT", "c.gz"}},
        {"any codes", 0, 1, 1, 0, "********"_p, {"a.txt", "b.TXT", "c.gz", "link.txt", "noext"}},
        {"codes never match here", 0, 1, 0, 0, "****TEXT,R*chTEXT"_p, {}},
        {"folders pass the type list", 0, 0, 1, 0, ".none"_p, {"sub.txt"}},
    };
    for (const Case& c : cases) {
        RecordingVisitor v;
        v.itsSkipFiles = c.skipFiles;
        v.itsSkipDirectories = c.skipDirectories;
        v.itsSkipInvisible = c.skipInvisible;
        v.itsSkipAliases = c.skipAliases;
        v.itsFileTypes = c.types;
        EXPECT_EQ(folder.DoForFiles(&v), SInt32(c.expected.size())) << c.label;
        EXPECT_EQ(Sorted(v.itsNames), c.expected) << c.label;
    }

    // In the order the system lists them.
    RecordingVisitor ordered;
    ordered.itsSkipInvisible = 1;
    folder.DoForFiles(&ordered);
    std::string listed = tqtest::OracleLine("python3 -c \"import os; print(' '.join(n for n in os.listdir('" + dir.Path() +
                                "') if not n.startswith('.')))\"");
    std::string visited;
    for (const std::string& n : ordered.itsNames) visited += (visited.empty() ? "" : " ") + n;
    EXPECT_EQ(visited, listed);
}

TEST(XFile, MatchingTypeLists) {
    const OSType creator = FourCC("R*ch"), text = FourCC("TEXT");
    struct Case {
        const unsigned char* list;
        bool codes;
        bool suffix;  // with the suffix "txt"
    } cases[] = {
        {"R*chTEXT"_p, true, true},   {"****TEXT"_p, true, true},     {"R*ch****"_p, true, true},
        {"ttxtTEXT"_p, false, false}, {".txt"_p, false, true},        {".TXT"_p, false, false},
        {".gif,****TEXT"_p, true, true}, {"R*chTEXTx"_p, false, false}, {""_p, false, false},
        {".gif,.txt"_p, false, true}, {".,,"_p, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bool(XFileVisitor::MatchFileType(c.list, creator, text)), c.codes) << P(c.list);
        EXPECT_EQ(bool(XFileVisitor::MatchFileTypeSuffix(c.list, creator, text, "txt"_p)), c.suffix) << P(c.list);
    }
    EXPECT_FALSE(XFileVisitor::MatchFileTypeSuffix("."_p, creator, text, ""_p));
    EXPECT_ASSERTION(XFileVisitor::MatchFileTypeSuffix(".txt"_p, creator, text, nullptr), "suffix");
}

class DeletingVisitor : public XFileVisitor {
public:
    Boolean Visit(XFile* file) override {
        file->Delete();
        ++itsCount;
        if (itsThrowAt && itsCount == itsThrowAt) XThrow(kErrParam);
        return FALSE;
    }
    int itsCount = 0;
    int itsThrowAt = 0;
};

TEST(XFile, TheVisitorMayDeleteTheEntryAndAnExceptionClosesTheFolder) {
    tqtest::TempDir dir;
    for (int i = 0; i < 50; ++i) tqtest::WriteFileBytes(dir.File(tqtest::Cat("f", std::to_string(i))), "x");
    XFile folder(dir.Path().c_str());
    int descriptors = OpenDescriptorCount();
    DeletingVisitor thrower;
    thrower.itsSkipDirectories = 1;
    thrower.itsThrowAt = 10;
    EXPECT_XTHROW(folder.DoForFiles(&thrower), kErrParam);
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
    DeletingVisitor deleter;
    deleter.itsSkipDirectories = 1;
    EXPECT_EQ(folder.DoForFiles(&deleter), 40);
    EXPECT_EQ(tqtest::OracleLine("ls -A '" + dir.Path() + "' | wc -l"), "0");

    XFile missing((dir.Path() + "/none/").c_str());
    EXPECT_XTHROW(missing.DoForFiles(&deleter), ENOENT);
    tqtest::WriteFileBytes(dir.File("plain"), "x");
    XFile plain(dir.File("plain").c_str());
    EXPECT_ASSERTION(plain.DoForFiles(&deleter), "IsDirectory()");
    EXPECT_ASSERTION(folder.DoForFiles(nullptr), "visitor");
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

TEST(XFile, FindFileStopsAtTheFirstAcceptedEntry) {
    tqtest::TempDir dir;
    for (const char* name : {"a", "b", "c", "d"}) tqtest::WriteFileBytes(dir.File(name), "x");
    XFile folder(dir.Path().c_str());
    RecordingVisitor v;
    v.itsSkipDirectories = 1;
    v.itsWanted = "c";
    XFile result;
    EXPECT_TRUE(folder.FindFile(&v, &result));
    EXPECT_EQ(PathOf(result), dir.File("c"));
    EXPECT_EQ(v.itsNames.back(), "c");
    EXPECT_LE(v.itsNames.size(), 4u);

    RecordingVisitor none;
    none.itsWanted = "zzz";
    EXPECT_FALSE(folder.FindFile(&none, &result));
    EXPECT_EQ(none.itsNames.size(), 6u);

    // The folder reference itself may receive the result.
    EXPECT_TRUE(folder.FindFile(&v, &folder));
    EXPECT_EQ(PathOf(folder), dir.File("c"));
    EXPECT_ASSERTION(folder.FindFile(&v, &result), "IsDirectory()");
    EXPECT_ASSERTION(folder.FindFile(&v, nullptr), "result");
    EXPECT_ASSERTION(folder.FindFile(nullptr, &result), "visitor");
}

}  // namespace
