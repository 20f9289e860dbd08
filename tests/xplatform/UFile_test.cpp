/*
 * Tests the file functions on real files in a temporary folder. Most cases build a record with
 * Spec, which checks the result code as well, pass it to UFile, and compare the outcome with the
 * disk, partly through stat and Python so that UFile does not vouch for itself. Environment
 * variables and the application signature are process-wide, so SKSetEnv and UFileTempTest put them
 * back after a test. The set-user-id test starts a copy of this same program, which runs one
 * disabled test and reports through its printed output.
 */
#include "UFile.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TCLSystem.h"
#include "TestSupport.h"
#include "support/ChildProcess.h"

namespace {

using tqtest::MakeP;
using tqtest::P;

// The stream is a temporary, destroyed at the end of the statement, so the data is flushed and the
// file closed before the caller goes on. An existing file is truncated.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A Python expression about one path, evaluated with os and stat imported.
std::string Py(const std::string& expression, const std::string& path) {
    // The expression stands inside single quotes in the shell command, so an apostrophe in it
    // closes the quote, adds a double-quoted apostrophe and opens the quote again. The path is
    // inserted as it is and must contain no apostrophe.
    std::string quoted;
    for (char c : expression) quoted += c == '\'' ? std::string("'\"'\"'") : std::string(1, c);
    return tqtest::OracleLine("/usr/bin/python3 -c 'import os, stat, sys, grp; p = sys.argv[1]; print(" + quoted + ")' '" + path +
                  "'");
}

std::string PathOf(const FSSpec& fileSpec) {
    char path[2048];
    EXPECT_EQ(UFile::GetPosixPath(&fileSpec, path, sizeof path), 0);
    return path;
}

// A result of -43 still leaves a usable record, which is how tests name files that are yet to be
// made. A wrong result is reported with its path, and the test goes on.
FSSpec Spec(const std::string& path, OSErr expected = 0) {
    FSSpec fileSpec;
    EXPECT_EQ(UFile::MakeFSSpec(path.c_str(), &fileSpec), expected) << path;
    return fileSpec;
}

// Resolves symbolic links and gives an empty string when the path cannot be resolved.
std::string Real(const std::string& path) {
    char buffer[4096];
    return realpath(path.c_str(), buffer) ? buffer : "";
}

class UFileTest : public testing::Test {
protected:
    // Records hold the resolved folder, so the root is resolved too. Otherwise comparisons would
    // fail where the temporary folder is itself reached through a link.
    void SetUp() override { itsRoot = Real(itsDir.Path()); }
    std::string File(const std::string& name) const { return itsRoot + "/" + name; }
    tqtest::TempDir itsDir;
    std::string itsRoot;
};

// Sets an environment variable for the life of the object.
class SKSetEnv {
public:
    // The old value is copied because setenv may invalidate the string getenv returned. The name
    // is kept as a pointer and must outlive the object, as a literal does.
    SKSetEnv(const char* name, const std::string& value) : itsName(name) {
        const char* old = getenv(name);
        itsHad = old != nullptr;
        if (old) itsOld = old;
        setenv(name, value.c_str(), 1);
    }
    // A variable that was absent is removed rather than set to empty, since the two differ for
    // code that calls getenv. Being a destructor, this also runs when an ASSERT leaves the test
    // early.
    ~SKSetEnv() {
        if (itsHad)
            setenv(itsName, itsOld.c_str(), 1);
        else
            unsetenv(itsName);
    }

private:
    const char* itsName;
    bool itsHad = false;
    std::string itsOld;
};
}  // namespace

// The expected codes fall into three groups: -43 for a missing last part in a folder that exists,
// -120 for a folder part that is missing or is a file, and -37 for a relative, empty or overlong
// path. A link within the folder part is resolved, while a link as the last part keeps its own
// name.
TEST_F(UFileTest, RecordsAreNormalisedFolderAndName) {
    mkdir(File("dir").c_str(), 0755);
    WriteText(File("dir/file"), "x");
    symlink(File("dir").c_str(), File("link").c_str());
    struct Case {
        std::string path;
        OSErr result;
        std::string folder, name;
    } cases[] = {
        {File("dir/file"), 0, File("dir"), "file"},
        {File("dir/missing"), -43, File("dir"), "missing"},
        {File("link/file"), 0, File("dir"), "file"},
        {File("dir/../dir/file"), 0, File("dir"), "file"},
        {File("dir/"), 0, itsRoot, "dir"},
        {File("dir/."), 0, itsRoot, "dir"},
        {File("dir/file/.."), -120, "", ""},  // a file is no folder
        {File("link"), 0, itsRoot, "link"},
        {"/", 0, "/", ""},
        {File("nofolder/file"), -120, "", ""},
        {"relative/file", -37, "", ""},
        {"", -37, "", ""},
        {File(std::string(64, 'n')), -37, "", ""},
    };
    // After -120 or -37 the record's contents are not examined.
    for (const Case& c : cases) {
        FSSpec fileSpec = Spec(c.path, c.result);
        if (c.result != 0 && c.result != -43) continue;
        EXPECT_EQ(std::string(fileSpec.folder), c.folder) << c.path;
        EXPECT_EQ(P(fileSpec.name), c.name) << c.path;
        EXPECT_EQ(fileSpec.creator, 0u);
    }
    EXPECT_EQ(PathOf(Spec(File("dir/file"))), File("dir/file"));
    EXPECT_EQ(PathOf(Spec("/")), "/");
    FSSpec fileSpec = Spec(File("dir/file"));
    // Eight bytes cannot hold the path, as "/dir/file" alone has nine characters, so the call must
    // report -37 rather than cut it short.
    char small[8];
    EXPECT_EQ(UFile::GetPosixPath(&fileSpec, small, sizeof small), -37);
}

// The expected -43 for names differing only in case means this test needs a case-sensitive file
// system. The records still compare equal, because the comparison is between names and not between
// files on disk.
TEST_F(UFileTest, EqualFileIgnoresCaseOfTheNameOnly) {
    mkdir(File("a").c_str(), 0755);
    mkdir(File("b").c_str(), 0755);
    WriteText(File("a/Report"), "x");
    symlink(File("a").c_str(), File("alias").c_str());
    FSSpec report = Spec(File("a/Report"));
    FSSpec upper = Spec(File("a/REPORT"), -43), viaLink = Spec(File("alias/report"), -43);
    FSSpec other = Spec(File("b/Report"), -43), otherName = Spec(File("a/Report2"), -43);
    EXPECT_TRUE(UFile::EqualFile(&report, &upper));
    EXPECT_TRUE(UFile::EqualFile(&report, &viaLink));
    EXPECT_FALSE(UFile::EqualFile(&report, &other));
    EXPECT_FALSE(UFile::EqualFile(&report, &otherName));
    // A record written by hand is normalised before the comparison.
    FSSpec raw = report;
    // Folder b exists, so "b/../a" can be resolved and leads to the same folder as the plain
    // record.
    snprintf(raw.folder, sizeof raw.folder, "%s", (File("b") + "/../a").c_str());
    EXPECT_TRUE(UFile::EqualFile(&raw, &report));
}

TEST_F(UFileTest, TypesAreKeptInTheRecord) {
    WriteText(File("doc"), "x");
    FSSpec fileSpec = Spec(File("doc"));
    const OSType creator = FourCC("R*ch"), text = FourCC("TEXT");
    // Two flags are set to show that a change of codes clears kHasBeenInited and leaves the other
    // bit, 0x4000, alone.
    fileSpec.finderFlags = UFile::kHasBeenInited | 0x4000;
    EXPECT_EQ(UFile::SetFileType(&fileSpec, creator, text), 0);
    EXPECT_EQ(fileSpec.finderFlags, 0x4000);
    OSType c = 0, t = 0;
    UFile::GetFileType(&fileSpec, &c, &t);
    EXPECT_EQ(c, creator);
    EXPECT_EQ(t, text);
    // The same codes again change nothing, the flags included.
    fileSpec.finderFlags = UFile::kHasBeenInited;
    EXPECT_EQ(UFile::SetFileType(&fileSpec, creator, text), 0);
    EXPECT_EQ(fileSpec.finderFlags, UFile::kHasBeenInited);

    // A missing file and a folder are both refused with -43, and the refused record keeps its zero
    // creator. GetFileType reports the same condition by throwing, having no result code to
    // return.
    FSSpec missing = Spec(File("missing"), -43), folder = Spec(itsRoot);
    EXPECT_EQ(UFile::SetFileType(&missing, creator, text), -43);
    EXPECT_EQ(missing.creator, 0u);
    EXPECT_EQ(UFile::SetFileType(&folder, creator, text), -43);
    EXPECT_XTHROW(UFile::GetFileType(&missing, &c, &t), -43);
}

TEST_F(UFileTest, OwnerGroupAndPermissions) {
    WriteText(File("f"), "x");
    FSSpec fileSpec = Spec(File("f")), missing = Spec(File("missing"), -43);
    // A start value that is unlikely to be the real owner shows that the call wrote the result. On
    // failure the call sets it to 0, which the last check on it relies on.
    UInt32 uid = 12345;
    EXPECT_EQ(UFile::GetFileOwner(&fileSpec, &uid), 0);
    EXPECT_EQ(std::to_string(uid), Py("os.stat(p).st_uid", File("f")));
    EXPECT_EQ(UFile::GetFileOwner(&missing, &uid), -43);
    EXPECT_EQ(uid, 0u);

    // A letter sets its bit only in its proper position. In "xwrxwrxwr" just the w of each triple
    // is in place, giving 2, 2, 2. In "rwsr-xr-t" the s and t do not count as x, so the triples
    // give 6, 5 and 4, and no special bits are set.
    struct Case {
        const char* perms;
        const char* mode;
    } cases[] = {
        {"rwxr-x---", "750"}, {"rw-r--r--", "644"}, {"---------", "0"},
        {"xwrxwrxwr", "222"},  // each letter counts only in its own place
        {"rwsr-xr-t", "654"}, {"rwxrwxrwx", "777"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UFile::SetFilePermissions(&fileSpec, MakeP(c.perms).data()), 0);
        EXPECT_EQ(tqtest::OracleLine("stat -c %a " + File("f")), c.mode) << c.perms;
    }
    // Eight characters instead of nine are a caller's error, caught by an assertion and not by a
    // result code.
    EXPECT_ASSERTION(UFile::SetFilePermissions(&fileSpec, MakeP("rwxr-x--").data()), "perms[0] == 9");
    EXPECT_EQ(UFile::SetFilePermissions(&missing, MakeP("rwxr-x---").data()), -43);

    // Giving a file to a group the user does not belong to needs root. By now uid is 0 from the
    // failed lookup above, so the owner is compared with the effective user, who created the file.
    if (geteuid() == 0) {
        EXPECT_EQ(UFile::SetFileGroup(&fileSpec, MakeP("daemon").data()), 0);
        EXPECT_EQ(Py("grp.getgrgid(os.stat(p).st_gid).gr_name", File("f")), "daemon");
        EXPECT_EQ(Py("os.stat(p).st_uid", File("f")), std::to_string(uid == 0 ? geteuid() : uid));
    }
    // An unknown group gives -1 while a missing file gives -43, so a caller can tell the two
    // apart.
    EXPECT_EQ(UFile::SetFileGroup(&fileSpec, MakeP("no-such-group-here").data()), -1);
    EXPECT_EQ(UFile::SetFileGroup(&missing, MakeP("daemon").data()), -43);
}

TEST_F(UFileTest, CopyKeepsDataModeAndDates) {
    std::string data(200000, '\0');
    // Since 7 is odd, i * 7 runs through all 256 byte values before repeating, so zero bytes and
    // line ends are covered as well.
    for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7);
    WriteText(File("src"), data);
    chmod(File("src").c_str(), 0640);
    // The first entry is the access time and the second the modification time. They are set after
    // the write, which would otherwise replace the modification time with the present.
    struct timespec times[2] = {{1000000000, 0}, {1100000000, 0}};
    utimensat(AT_FDCWD, File("src").c_str(), times, 0);
    FSSpec src = Spec(File("src")), dst = Spec(File("dst"), -43);
    EXPECT_EQ(UFile::CopyFile(&src, &dst), 0);
    EXPECT_EQ(tqtest::ReadFileBytes(File("dst")), data);
    EXPECT_EQ(Py("'%o %d' % (stat.S_IMODE(os.stat(p).st_mode), os.stat(p).st_mtime)", File("dst")), "640 1100000000");

    WriteText(File("taken"), "keep");
    FSSpec taken = Spec(File("taken")), missing = Spec(File("missing"), -43), folder = Spec(itsRoot);
    // An existing destination is refused with -48 and keeps its contents. A folder as the source
    // gives -43, and no empty destination may be left behind.
    EXPECT_EQ(UFile::CopyFile(&src, &taken), -48);
    EXPECT_EQ(tqtest::ReadFileBytes(File("taken")), "keep");
    EXPECT_EQ(UFile::CopyFile(&missing, &dst), -43);
    FSSpec dst2 = Spec(File("dst2"), -43);
    EXPECT_EQ(UFile::CopyFile(&folder, &dst2), -43);
    EXPECT_FALSE(tqtest::PathExists(File("dst2")));
}

TEST_F(UFileTest, RenameRefusesTakenAndMalformedNames) {
    WriteText(File("old"), "1");
    WriteText(File("other"), "2");
    FSSpec fileSpec = Spec(File("old"));
    // POSIX rename would silently replace the other file, so the -48 and the untouched contents
    // show that the name is checked first.
    EXPECT_EQ(UFile::RenameFile(&fileSpec, MakeP("other").data()), -48);
    EXPECT_EQ(tqtest::ReadFileBytes(File("other")), "2");
    // These names are empty, contain a separator or stand for a folder, so using one could move
    // the file elsewhere. The 64-byte name below fails for its length.
    for (const char* bad : {"", "a/b", ".", "..", "../escape"})
        EXPECT_EQ(UFile::RenameFile(&fileSpec, MakeP(bad).data()), -37) << bad;
    EXPECT_EQ(UFile::RenameFile(&fileSpec, MakeP(std::string(64, 'x')).data()), -37);
    EXPECT_TRUE(tqtest::PathExists(File("old")));
    EXPECT_EQ(UFile::RenameFile(&fileSpec, MakeP("new").data()), 0);
    EXPECT_FALSE(tqtest::PathExists(File("old")));
    EXPECT_EQ(tqtest::ReadFileBytes(File("new")), "1");
    // Renaming does not update the record: it still says "old", which is gone, so a second rename
    // through it gives -43.
    EXPECT_EQ(UFile::RenameFile(&fileSpec, MakeP("again").data()), -43);
}

// A folder is known by a negative volume number and an id. The id stays the same when asked for
// again or reached through a link, and the pair leads back to the folder's record. A wrong volume
// number or an unknown id gives -120.
TEST_F(UFileTest, FolderIdsAndLocatingFolders) {
    mkdir(File("dir").c_str(), 0755);
    WriteText(File("file"), "x");
    symlink(File("dir").c_str(), File("alias").c_str());
    FSSpec dir = Spec(File("dir")), alias = Spec(File("alias")), file = Spec(File("file"));
    SInt16 vRef = 0;
    SInt32 id = 0, again = 0, viaAlias = 0;
    EXPECT_EQ(UFile::LocateFolder(&dir, FALSE, &vRef, &id), 0);
    EXPECT_LT(vRef, 0);
    EXPECT_EQ(UFile::GetDirectoryID(&dir, &again), 0);
    EXPECT_EQ(again, id);
    EXPECT_EQ(UFile::LocateFolder(&alias, FALSE, &vRef, &viaAlias), 0);
    EXPECT_EQ(viaAlias, id);
    FSSpec back;
    EXPECT_EQ(UFile::GetDirectoryFSSpec(vRef, id, &back), 0);
    EXPECT_TRUE(UFile::EqualFile(&back, &dir));
    EXPECT_EQ(std::string(back.folder), itsRoot);
    EXPECT_EQ(UFile::GetDirectoryFSSpec(SInt16(vRef - 1), id, &back), -120);
    EXPECT_EQ(UFile::GetDirectoryFSSpec(vRef, 99999, &back), -120);

    // The folder itself, by an empty name.
    FSSpec self = dir;
    // With the whole path in the folder field and an empty name, the record stands for the folder
    // itself and must yield the same id as the folder and name form.
    snprintf(self.folder, sizeof self.folder, "%s", File("dir").c_str());
    self.name[0] = 0;
    EXPECT_EQ(UFile::GetDirectoryID(&self, &again), 0);
    EXPECT_EQ(again, id);
    FSSpec root = Spec("/");
    EXPECT_EQ(UFile::GetDirectoryID(&root, &again), 0);
    EXPECT_EQ(again, UFile::kRootFolderID);

    // Even with creation allowed, a file in the folder's place is left there and reported as -120.
    EXPECT_EQ(UFile::LocateFolder(&file, TRUE, &vRef, &id), -120);
    EXPECT_EQ(UFile::GetDirectoryID(&file, &id), -120);
    FSSpec fresh = Spec(File("fresh"), -43);
    // The same missing folder is tried twice: with FALSE it gives -43 and stays missing, with TRUE
    // it is made and gets an id that leads back to it.
    EXPECT_EQ(UFile::LocateFolder(&fresh, FALSE, &vRef, &id), -43);
    EXPECT_FALSE(tqtest::PathExists(File("fresh")));
    EXPECT_EQ(UFile::LocateFolder(&fresh, TRUE, &vRef, &id), 0);
    EXPECT_EQ(Py("os.path.isdir(p)", File("fresh")), "True");
    EXPECT_EQ(UFile::GetDirectoryFSSpec(vRef, id, &back), 0);
    EXPECT_EQ(P(back.name), "fresh");
}

TEST_F(UFileTest, DatesComeFromTheFileSystem) {
    WriteText(File("f"), "x");
    struct timespec times[2] = {{1200000000, 0}, {1234567890, 0}};
    utimensat(AT_FDCWD, File("f").c_str(), times, 0);
    FSSpec fileSpec = Spec(File("f")), missing = Spec(File("missing"), -43);
    EXPECT_EQ(UFile::GetFileModificationDate(&fileSpec).GetSeconds(), 1234567890u);
    // stat prints 0 for a birth time the file system does not know. The creation date then falls
    // back to the modification date, so the expected value depends on the machine.
    std::string birth = tqtest::OracleLine("stat -c %W " + File("f"));
    std::string expected = birth != "0" ? birth : "1234567890";
    EXPECT_EQ(std::to_string(UFile::GetFileCreationDate(&fileSpec).GetSeconds()), expected);
    // A missing file yields a date of zero seconds, with no exception.
    EXPECT_EQ(UFile::GetFileCreationDate(&missing).GetSeconds(), 0u);
    EXPECT_EQ(UFile::GetFileModificationDate(&missing).GetSeconds(), 0u);
}

TEST_F(UFileTest, ExistenceOfFilesAndItems) {
    WriteText(File("f"), "x");
    mkdir(File("d").c_str(), 0755);
    // A link to nothing is an item but not a file: it occupies its name although there is nothing
    // to open.
    symlink(File("nowhere").c_str(), File("dangling").c_str());
    struct Case {
        const char* name;
        bool file, item;
    } cases[] = {{"f", true, true}, {"d", false, true}, {"dangling", false, true}, {"missing", false, false}};
    for (const Case& c : cases) {
        FSSpec fileSpec;
        // The result is left unchecked because it differs between the cases, -43 being right for
        // the missing name.
        UFile::MakeFSSpec(File(c.name).c_str(), &fileSpec);
        EXPECT_EQ(bool(UFile::FileExists(&fileSpec)), c.file) << c.name;
        EXPECT_EQ(bool(UFile::ItemExists(&fileSpec)), c.item) << c.name;
    }
    FSSpec self;
    UFile::GetCurrentApplication(&self, FALSE);
    EXPECT_TRUE(UFile::FileExists(&self));
    EXPECT_EQ(PathOf(self), Real(XGetApplicationName(FALSE)));
}

TEST_F(UFileTest, UniqueNamesCountUpAndStayWithin31Bytes) {
    const std::string n31 = "abcdefghijklmnopqrstuvwxyz01234";
    struct Case {
        std::string name;
        std::vector<std::string> present;
        std::string expected;
    } cases[] = {
        {"report", {}, "report"},
        {"report", {"report"}, "report.1"},
        {"report", {"report", "report.1"}, "report.2"},
        {"report", {"report", "report.2"}, "report.1"},
        {n31, {n31}, n31.substr(0, 29) + ".1"},
        {"dir", {"dir/"}, "dir.1"},
    };
    for (const Case& c : cases) {
        tqtest::TempDir dir;
        for (const std::string& p : c.present) {
            if (p.back() == '/')
                mkdir((dir.Path() + "/" + p).c_str(), 0755);
            else
                WriteText(dir.Path() + "/" + p, "");
        }
        FSSpec fileSpec = Spec(dir.Path() + "/" + c.name, c.present.empty() ? -43 : 0);
        EXPECT_EQ(UFile::GenerateUniqueFileName(&fileSpec), 0);
        EXPECT_EQ(P(fileSpec.name), c.expected);
    }

    // The cut moves as the number grows, and gives up after 999.
    tqtest::TempDir dir;
    WriteText(dir.File(n31), "");
    for (int i = 1; i <= 999; ++i) {
        // The stem shrinks so that the total stays at 31: 29 + 2 bytes up to .9, 28 + 3 up to .99
        // and 27 + 4 up to .999.
        std::string name = (i < 10 ? n31.substr(0, 29) : i < 100 ? n31.substr(0, 28) : n31.substr(0, 27)) + "." +
                           std::to_string(i);
        ASSERT_LE(name.size(), 31u);
        // The check comes before this round's file is written, so at 9 the names up to .8 exist
        // and .9 is the next free one; at 99 it is the same with .99.
        if (i == 9 || i == 99) {
            FSSpec fileSpec = Spec(dir.File(n31));
            EXPECT_EQ(UFile::GenerateUniqueFileName(&fileSpec), 0);
            EXPECT_EQ(P(fileSpec.name), name);
        }
        WriteText(dir.File(name), "");
    }
    FSSpec fileSpec = Spec(dir.File(n31));
    // With all 999 numbers taken the call gives -50 and leaves the record's name as it was.
    EXPECT_EQ(UFile::GenerateUniqueFileName(&fileSpec), -50);
    EXPECT_EQ(P(fileSpec.name), n31);

    // A name of 32 bytes is valid in a record, hence -43 and not -37 here, but generating a unique
    // name from it is a caller's error.
    std::string n32 = n31 + "5";
    FSSpec longName = Spec(dir.File(n32), -43);
    EXPECT_ASSERTION(UFile::GenerateUniqueFileName(&longName), "fileSpec->name[0] <= 31");
}

class UFileTempTest : public UFileTest {
protected:
    void SetUp() override {
        // The base class must go first, because the expected folder is built from itsRoot. The
        // signature is fixed since temporary file names begin with it.
        UFileTest::SetUp();
        itsSaved = TCLSystem::cSignature;
        TCLSystem::cSignature = FourCC("TqTs");
        itsFolder = itsRoot + "/topowatcher-" + std::to_string(geteuid());
    }
    void TearDown() override { TCLSystem::cSignature = itsSaved; }
    OSType itsSaved = 0;
    std::string itsFolder;
};

TEST_F(UFileTempTest, TemporaryNamesAndFilesLiveInAPrivateFolder) {
    SKSetEnv tmp("TMPDIR", itsRoot);
    tqtest::CapturingDebug debug;
    FSSpec name;
    EXPECT_EQ(UFile::GetTemporaryFileName(-1, MakeP(".png").data(), &name), 0);
    EXPECT_EQ(debug.itsText, "GetTempFileName = " + itsFolder + "\r");
    EXPECT_EQ(std::string(name.folder), itsFolder);
    std::string text = P(name.name);
    // The prefix "TqTs-tmp" takes 8 bytes and ".png" takes 4, so more than 12 means the middle
    // part is not empty. That part starts at byte 8 and is size - 12 long: a 16-byte name would
    // have 4 such bytes.
    ASSERT_GT(text.size(), 12u);
    EXPECT_EQ(text.substr(0, 8), "TqTs-tmp");
    EXPECT_EQ(text.substr(text.size() - 4), ".png");
    EXPECT_EQ(text.substr(8, text.size() - 12).find_first_not_of("-0123456789"), std::string::npos) << text;
    // Asking for a name creates the folder, with access for its owner alone, but not the file.
    EXPECT_FALSE(tqtest::PathExists(PathOf(name)));
    EXPECT_EQ(Py("'%o %d' % (stat.S_IMODE(os.stat(p).st_mode), os.stat(p).st_uid)", itsFolder),
              "700 " + std::to_string(geteuid()));

    // Created files take fresh names while the earlier ones exist.
    std::set<std::string> made;
    // The set keeps distinct paths, so a size of 3 at the end proves that no name was handed out
    // twice.
    for (int i = 0; i < 3; ++i) {
        FSSpec file;
        EXPECT_EQ(UFile::CreateTempFile(-1, FourCC("R*ch"), FourCC("TEXT"), MakeP("").data(), &file), 0);
        EXPECT_EQ(file.creator, FourCC("R*ch"));
        EXPECT_EQ(file.type, FourCC("TEXT"));
        EXPECT_EQ(Py("'%o' % stat.S_IMODE(os.stat(p).st_mode)", PathOf(file)), "600");
        made.insert(PathOf(file));
    }
    EXPECT_EQ(made.size(), 3u);
    // A name already taken is skipped.
    FSSpec next;
    EXPECT_EQ(UFile::GetTemporaryFileName(-1, MakeP("").data(), &next), 0);
    EXPECT_EQ(made.count(PathOf(next)), 0u);
}

TEST_F(UFileTempTest, DeletingRemovesOnlyTheApplicationsFiles) {
    SKSetEnv tmp("TMPDIR", itsRoot);
    // Without the folder nothing is made.
    EXPECT_EQ(UFile::DeleteTempFiles(-1), -43);
    EXPECT_FALSE(tqtest::PathExists(itsFolder));

    FSSpec a, b;
    ASSERT_EQ(UFile::CreateTempFile(-1, 0, 0, MakeP("").data(), &a), 0);
    ASSERT_EQ(UFile::CreateTempFile(-1, 0, 0, MakeP("").data(), &b), 0);
    // The signature at the start of the name decides, not the "-tmp" part: "TqTs-other" goes,
    // while "Other-tmp1" and the too short "TqT" stay. A folder stays despite its matching name. A
    // link is removed itself and its target is left intact.
    WriteText(itsFolder + "/TqTs-other", "");
    WriteText(itsFolder + "/Other-tmp1", "");
    WriteText(itsFolder + "/TqT", "");
    mkdir((itsFolder + "/TqTs-folder").c_str(), 0700);
    WriteText(itsRoot + "/outside", "keep");
    symlink((itsRoot + "/outside").c_str(), (itsFolder + "/TqTs-link").c_str());
    EXPECT_EQ(UFile::DeleteTempFiles(-1), -43);
    EXPECT_EQ(tqtest::OracleLine("/usr/bin/python3 -c 'import os, sys; print(\" \".join(sorted(os.listdir(sys.argv[1]))))' " +
                     itsFolder),
              "Other-tmp1 TqT TqTs-folder");
    EXPECT_EQ(tqtest::ReadFileBytes(itsRoot + "/outside"), "keep");
}

TEST_F(UFileTempTest, AFolderThatIsNotPrivateIsRefused) {
    // The trailing slash must not change the folder's path, or the unsuitable folder made below
    // would not be found and refused.
    SKSetEnv tmp("TMPDIR", itsRoot + "/");
    FSSpec fileSpec;
    mkdir(itsFolder.c_str(), 0755);
    // The error arrives as the positive errno value, unlike the negative codes elsewhere.
    // GetTemporaryFileName throws it, while the other two calls return it.
    EXPECT_EQ(UFile::CreateTempFile(-1, 0, 0, MakeP("").data(), &fileSpec), EACCES);
    EXPECT_XTHROW(UFile::GetTemporaryFileName(-1, MakeP("").data(), &fileSpec), EACCES);
    EXPECT_EQ(UFile::DeleteTempFiles(-1), EACCES);
    rmdir(itsFolder.c_str());

    // The link's target has the right owner and mode, so the refusal is due to the link itself.
    // The empty listing shows that nothing was written through it.
    mkdir((itsRoot + "/elsewhere").c_str(), 0700);
    symlink((itsRoot + "/elsewhere").c_str(), itsFolder.c_str());
    EXPECT_EQ(UFile::CreateTempFile(-1, 0, 0, MakeP("").data(), &fileSpec), EACCES);
    EXPECT_EQ(tqtest::OracleLine("ls -A " + itsRoot + "/elsewhere"), "");
}

// Run only by the test below, as a set-user-id program: where temporary
// and desktop files would go.
TEST(UFileSetUserId, DISABLED_ShowsWhereFilesGo) {
    FSSpec fileSpec;
    EXPECT_EQ(UFile::GetTemporaryFileName(-1, MakeP("").data(), &fileSpec), 0);
    // The parent test searches the output for this exact text, so the wording here and there must
    // change together.
    printf("temporary folder: %s\n", fileSpec.folder);
    OSErr err = UFile::GetDesktopItem(&fileSpec, MakeP("x").data());
    printf("desktop: %d %s\n", int(err), err == 0 ? fileSpec.folder : "");
    // The leak checker of a sanitizer build traces the process at exit,
    // which a set-user-id process with mixed ids does not allow.
    const uid_t uid = geteuid();
    // All three ids become the effective one. Linux can clear the dumpable flag when ids change,
    // so the flag is set afterwards.
    EXPECT_EQ(setresuid(uid, uid, uid), 0);
    prctl(PR_SET_DUMPABLE, 1);
}

// A set-user-id program must not let its caller's TMPDIR and HOME choose
// where the privileged user's files go. The test program is copied,
// made set-user-id nobody and started by root with both pointing into a
// folder open to everyone. (The C library's loader already drops TMPDIR
// for such a program; HOME it keeps.)
TEST_F(UFileTest, ASetUserIdProgramIgnoresTmpdirAndHome) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make a set-user-id program";
    // With the folder open to everyone, nobody could create files here. Their absence at the end
    // therefore shows that the variables were ignored and not that access was denied.
    ASSERT_EQ(chmod(itsRoot.c_str(), 0777), 0);
    const uid_t nobody = 65534;
    const std::string program = File("setuid-test");
    WriteText(program, tqtest::ReadFileBytes("/proc/self/exe"));
    // The owner is changed before the mode because chown clears the set-user-id bit of an
    // executable.
    ASSERT_EQ(chown(program.c_str(), nobody, nobody), 0);
    ASSERT_EQ(chmod(program.c_str(), 04755), 0);
    const std::string privateTmp = "/tmp/topowatcher-" + std::to_string(nobody);
    // Remembered so that a folder which was there before the test is not removed at the end.
    const bool hadTmp = tqtest::PathExists(privateTmp);
    // Made for nobody beforehand, as the program itself would make it: a
    // machine whose /tmp is not open to everyone would otherwise stop the
    // program before it says where its files go.
    if (!hadTmp) {
        ASSERT_EQ(mkdir(privateTmp.c_str(), 0700), 0);
        ASSERT_EQ(chown(privateTmp.c_str(), nobody, nobody), 0);
    }

    auto result = tqtest::RunInChild([&] {
        std::string tmpdir = "TMPDIR=" + itsRoot, home = "HOME=" + itsRoot;
        // The flag is needed because the DISABLED_ prefix otherwise keeps the test from running,
        // and the filter limits the copy to that one test.
        const char* argv[] = {program.c_str(), "--gtest_also_run_disabled_tests",
                              "--gtest_filter=UFileSetUserId.DISABLED_ShowsWhereFilesGo", nullptr};
        const char* envp[] = {tmpdir.c_str(), home.c_str(), nullptr};
        execve(program.c_str(), const_cast<char* const*>(argv), const_cast<char* const*>(envp));
        // Reached only when execve fails, as a successful call does not return. The distinct code
        // then shows up as the exit code.
        return 98;
    });
    // rmdir removes only an empty folder, which suffices because the copy asks for a temporary
    // name without creating the file.
    if (!hadTmp) rmdir(privateTmp.c_str());
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // The newline is part of the search, so a longer path that merely begins with the expected
    // folder does not pass.
    EXPECT_NE(result.output.find("temporary folder: " + privateTmp + "\n"), std::string::npos) << result.output;
    // nobody's home folder, /nonexistent, cannot hold a desktop.
    EXPECT_NE(result.output.find("desktop: "), std::string::npos) << result.output;
    // The first check proves that the desktop line was printed at all. Without it, a copy that
    // stopped early would pass this one.
    EXPECT_EQ(result.output.find("desktop: 0 "), std::string::npos) << result.output;
    EXPECT_FALSE(tqtest::PathExists(itsRoot + "/Desktop"));
    EXPECT_FALSE(tqtest::PathExists(itsRoot + "/topowatcher-" + std::to_string(nobody)));
}

TEST_F(UFileTest, DesktopItemsLiveInTheHomeDesktop) {
    SKSetEnv home("HOME", itsRoot);
    FSSpec fileSpec;
    // The Desktop folder does not exist beforehand, so the call must make it; the item itself is
    // just named in the record.
    EXPECT_EQ(UFile::GetDesktopItem(&fileSpec, MakeP("Bug Log").data()), 0);
    EXPECT_EQ(std::string(fileSpec.folder), itsRoot + "/Desktop");
    EXPECT_EQ(P(fileSpec.name), "Bug Log");
    EXPECT_EQ(Py("os.path.isdir(p)", itsRoot + "/Desktop"), "True");
    // A name that could lead out of the desktop folder is a reported error, -37, while a null
    // pointer is a caller's mistake and trips an assertion.
    for (const char* bad : {"", "a/b", ".."}) EXPECT_EQ(UFile::GetDesktopItem(&fileSpec, MakeP(bad).data()), -37) << bad;
    EXPECT_ASSERTION(UFile::GetDesktopItem(&fileSpec, nullptr), "fileName");
    EXPECT_ASSERTION(UFile::GetDesktopItem(nullptr, MakeP("x").data()), "fileSpec");
}
