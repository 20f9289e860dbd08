/*
 * Runs a data file against real files in a temporary folder. A safe save begins with
 * BeginSafeSave, which turns the file object to a new file beside the old one; after the writing,
 * CommitSafeSave puts the new file in the old one's place, or EndSafeSave drops it and returns to
 * the old one. The same oldFile reference must be passed to the beginning and the end of a save.
 * The tests check folder names, bytes and access rights without going through the file object.
 * Counting the recorded bug reports before and after a call tells an ordinary error from a failed
 * assertion.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "../xplatform/support/OtherUserReader.h"
#include "CDataFile.h"
#include "TestSupport.h"
#include "XMemory.h"

namespace {

// Comparing the whole set of names also catches a temporary file left behind.
std::set<std::string> Names(const tqtest::TempDir& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        names.insert(entry.path().filename().string());
    return names;
}

// Gives the path the object refers to at the moment, which during a safe save is that of the new
// version.
std::string Path(CFile* file) {
    XFile ref;
    file->GetFile(&ref);
    XString path(256);
    ref.GetFullPath(&path);
    return std::string(path.GetCStr());
}

// Names the path but neither creates nor opens anything on disk.
CDataFile* MakeFile(const std::string& path) {
    CDataFile* file = New<CDataFile>(&CDataFile::IDataFile);
    XFile ref(path.c_str());
    file->SpecifyFile(&ref);
    return file;
}

// The handle from ReadAll belongs to the caller. Its size gives the length, since the bytes have
// no terminator and may contain zeros.
std::string AllOf(CDataFile* file) {
    Handle h = file->ReadAll();
    std::string bytes(*h, size_t(XGetHandleSize(h)));
    XDisposeHandle(h);
    return bytes;
}

void Write(CDataFile* file, const std::string& bytes) { file->WriteSome(bytes.data(), SInt32(bytes.size())); }

// Longer than what the tests write over it, so that bytes left over from the old contents would
// show.
const std::string kOld = "the old contents, longer than the new\r";

TEST(CDataFile, CommittedSafeSaveReplacesTheFileInOneStep) {
    tqtest::TempDir dir;
    std::string path = dir.File("map");
    tqtest::WriteFileBytes(path, kOld);
    CDataFile* file = MakeFile(path);
    file->Open(CFile::kReadWritePermission);

    XFile oldFile;
    file->BeginSafeSave(FourCC("R*ch"), FourCC("TEXT"), &oldFile);
    EXPECT_TRUE(file->IsSafeSaving());
    EXPECT_EQ(Names(dir).size(), 2u);  // the new version is written beside the old
    EXPECT_NE(Path(file), path);
    Write(file, "new");
    // Until the commit, a reader of the old path sees the old contents in full.
    EXPECT_EQ(tqtest::ReadFileBytes(path), kOld);
    // Closing is refused in the middle of a save; the save must be committed or abandoned first.
    EXPECT_ASSERTION(file->Close(), "!IsSafeSaving()");

    file->CommitSafeSave(&oldFile);
    EXPECT_FALSE(file->IsSafeSaving());
    EXPECT_EQ(Names(dir), std::set<std::string>{"map"});
    EXPECT_EQ(tqtest::ReadFileBytes(path), "new");
    EXPECT_EQ(Path(file), path);
    EXPECT_TRUE(file->IsOpen());  // still on the new data
    // The mark stands behind "new", so "er" is appended in the file that now has the old name.
    Write(file, "er");
    EXPECT_EQ(tqtest::ReadFileBytes(path), "newer");
    CObject::ForgetCObject(&file);
}

// Owner group and permission bits of a path, as "640 65534".
std::string Access(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return "missing";
    std::ostringstream s;
    // Masks off the file type bits, leaving the permissions with the set-id and sticky bits, in
    // octal; the group is printed in decimal.
    s << std::oct << (info.st_mode & 07777) << std::dec << " " << info.st_gid;
    return s.str();
}

// The new version has the old one's access before its first byte: exactly
// (the process's mask does not narrow it) and with the old file's group.
TEST(CDataFile, SafeSaveGivesTheNewVersionTheOldOnesAccessBeforeWriting) {
    // Giving a file to a group the process is not in takes root, so without root the last two
    // cases use the process's own group.
    const gid_t own = getegid(), other = geteuid() == 0 ? 65534 : getegid();
    struct Case {
        mode_t mode;
        gid_t group;
    } cases[] = {{0600, own}, {0664, own}, {0640, other}, {0604, other}};
    // With this mask a file created with 0664 would come out as 0644, so that case shows whether
    // the access is set exactly.
    mode_t mask = umask(022);
    for (const Case& c : cases) {
        tqtest::TempDir dir;
        std::string path = dir.File("key.pem");
        tqtest::WriteFileBytes(path, kOld);
        ASSERT_EQ(chown(path.c_str(), uid_t(-1), c.group), 0);
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        std::string expected = Access(path);
        CDataFile* file = MakeFile(path);
        file->Open(CFile::kReadWritePermission);
        XFile oldFile;
        file->BeginSafeSave(FourCC("R*ch"), FourCC("TEXT"), &oldFile);
        // Looked at before the first Write: rights set later would leave a time in which the wrong
        // users could open the file.
        EXPECT_EQ(Access(Path(file)), expected);
        EXPECT_EQ(tqtest::ReadFileBytes(Path(file)), "");
        Write(file, "secret");
        file->CommitSafeSave(&oldFile);
        EXPECT_EQ(Access(path), expected);
        EXPECT_EQ(tqtest::ReadFileBytes(path), "secret");
        CObject::ForgetCObject(&file);
    }
    umask(mask);
}

// Whoever opens a file keeps reading what is written into it later, so the
// proof is another user's reader that tries to open every new file in the
// folder the moment it appears: it must never open a new version of a
// private file, while it does open a file that others may read.
TEST(CDataFile, NoOtherUserOpensTheNewVersionOfAPrivateFile) {
    if (!tqtest::OtherUserReader::IsPossible()) GTEST_SKIP() << "needs root to run a reader as nobody";
    tqtest::TempDir dir;
    std::string path = dir.File("users");
    tqtest::WriteFileBytes(path, kOld);
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    CDataFile* file = MakeFile(path);
    file->Open(CFile::kReadWritePermission);
    // Collects the temporary names used, to compare them later with what the reader saw.
    std::set<std::string> temporaries;
    tqtest::OtherUserReader reader(dir.Path());
    ASSERT_EQ(reader.Failure(), "");
    // Proves that the reader can open a file when the rights allow it.
    ASSERT_TRUE(reader.AddPublicFile("public"));
    // Many rounds, because a new version with the wrong access might be open to others for just a
    // moment.
    for (int i = 0; i < 300; ++i) {
        XFile oldFile;
        file->BeginSafeSave(FourCC("R*ch"), FourCC("TEXT"), &oldFile);
        temporaries.insert(std::filesystem::path(Path(file)).filename());
        Write(file, "password " + std::to_string(i));
        file->CommitSafeSave(&oldFile);
    }
    // The reader is stopped before its results are read, so they no longer change.
    reader.Stop();
    ASSERT_EQ(reader.Failure(), "");
    // A temporary that the reader never noticed would make its absence from the opened files
    // meaningless.
    for (const std::string& name : temporaries) EXPECT_EQ(reader.Seen().count(name), 1u) << name;
    EXPECT_EQ(reader.Opened(), std::set<std::string>{"public"});
    EXPECT_EQ(Access(path), "600 " + std::to_string(getegid()));
    CObject::ForgetCObject(&file);
}

// Whatever the process's mask, a file for a secret starts private and an
// ordinary one does not.
TEST(CDataFile, AFileForASecretIsCreatedPrivate) {
    tqtest::TempDir dir;
    // An empty mask takes no bits away, so the modes found below are those the file object asked
    // for: 600 for the private file and 644 for the ordinary one.
    mode_t mask = umask(0);
    CDataFile* file = MakeFile(dir.File("key.pem"));
    file->CreatePrivate(FourCC("R*ch"), FourCC("TEXT"));
    // Turns the same object to a second name in the same folder; key.pem stays on disk.
    file->SetName("map"_p);
    file->CreateNew(FourCC("R*ch"), FourCC("TEXT"));
    umask(mask);
    EXPECT_EQ(Access(dir.File("key.pem")), "600 " + std::to_string(getegid()));
    EXPECT_EQ(Access(dir.File("map")), "644 " + std::to_string(getegid()));
    CObject::ForgetCObject(&file);
}

TEST(CDataFile, AbandonedSafeSaveLeavesTheOldFileAsItWas) {
    tqtest::TempDir dir;
    std::string path = dir.File("map");
    tqtest::WriteFileBytes(path, kOld);
    CDataFile* file = MakeFile(path);
    // Read permission is enough here, because the writing goes to the new version. After the
    // abandon the object must be open on the old file again.
    file->Open(CFile::kReadPermission);
    XFile oldFile;
    file->EndSafeSave(&oldFile);  // none under way: nothing happens
    EXPECT_TRUE(file->IsOpen());

    file->BeginSafeSave(FourCC("R*ch"), FourCC("TEXT"), &oldFile);
    Write(file, "half written");
    file->EndSafeSave(&oldFile);
    EXPECT_FALSE(file->IsSafeSaving());
    EXPECT_EQ(Names(dir), std::set<std::string>{"map"});
    EXPECT_EQ(tqtest::ReadFileBytes(path), kOld);
    EXPECT_EQ(Path(file), path);
    EXPECT_EQ(AllOf(file), kOld);  // reading the old file again
    CObject::ForgetCObject(&file);
}

TEST(CDataFile, DisposingDuringASafeSaveAbandonsIt) {
    tqtest::TempDir dir;
    std::string path = dir.File("map");
    tqtest::WriteFileBytes(path, kOld);
    CDataFile* file = MakeFile(path);
    file->Open(CFile::kReadWritePermission);
    XFile oldFile;
    file->BeginSafeSave(FourCC("R*ch"), FourCC("TEXT"), &oldFile);
    Write(file, "new");
    // Close asserts while a save is under way, so an unchanged count shows that disposal abandons
    // the save before it closes the file.
    size_t reports = tqtest::RecordedBugReports().size();
    CObject::ForgetCObject(&file);
    EXPECT_EQ(tqtest::RecordedBugReports().size(), reports);
    EXPECT_EQ(Names(dir), std::set<std::string>{"map"});
    EXPECT_EQ(tqtest::ReadFileBytes(path), kOld);
}

// The old file vanishing under a safe save is an ordinary error, and the
// abandon that follows removes the temporary file, never anything else.
TEST(CDataFile, CommitAfterTheOldFileWentFailsAndCanBeAbandoned) {
    tqtest::TempDir dir;
    std::string path = dir.File("map");
    tqtest::WriteFileBytes(path, kOld);
    CDataFile* file = MakeFile(path);
    file->Open(CFile::kReadWritePermission);
    XFile oldFile;
    file->BeginSafeSave(FourCC("R*ch"), FourCC("TEXT"), &oldFile);
    // The commit now finds no old file to replace. It fails but leaves the save under way, so the
    // caller still has to end it.
    std::filesystem::remove(path);
    size_t reports = tqtest::RecordedBugReports().size();
    EXPECT_XTHROW(file->CommitSafeSave(&oldFile), kErrFileNotFound);
    EXPECT_EQ(tqtest::RecordedBugReports().size(), reports);
    EXPECT_TRUE(file->IsSafeSaving());
    // A stranger's file now has the old name. The abandon must delete the temporary file by its
    // own name and leave this one alone.
    tqtest::WriteFileBytes(path, "someone else's");
    file->EndSafeSave(&oldFile);
    EXPECT_EQ(Names(dir), std::set<std::string>{"map"});
    EXPECT_EQ(tqtest::ReadFileBytes(path), "someone else's");
    CObject::ForgetCObject(&file);
}

TEST(CDataFile, ReadAllAndWriteAll) {
    tqtest::TempDir dir;
    std::string path = dir.File("data");
    tqtest::WriteFileBytes(path, kOld);
    CDataFile* file = MakeFile(path);
    file->Open(CFile::kReadWritePermission);
    EXPECT_EQ(AllOf(file), kOld);
    Handle h = XNewHandle("short", 5);
    file->WriteAll(h);
    XDisposeHandle(h);
    EXPECT_EQ(tqtest::ReadFileBytes(path), "short");  // no tail of the old contents
    EXPECT_EQ(file->GetLength(), 5);
    // From mark 2 in "short" three bytes remain: count goes in as 10, the room in the buffer, and
    // comes back as 3. A further read at the end gives 0 bytes and no error.
    file->SetMark(2);
    char buf[10];
    SInt32 count = 10;
    file->ReadSome(buf, &count);
    EXPECT_EQ(std::string(buf, size_t(count)), "ort");
    count = 10;
    file->ReadSome(buf, &count);
    EXPECT_EQ(count, 0);
    CObject::ForgetCObject(&file);
}

// The length of a file is outside input: one too large for any handle is
// an ordinary error, not an assertion.
TEST(CDataFile, ReadAllOfAFileTooLargeForAHandle) {
    tqtest::TempDir dir;
    std::string path = dir.File("huge");
    tqtest::WriteFileBytes(path, "");
    // 3 GiB is 3221225472 bytes, more than the 2147483647 an SInt32 can hold. ReadAll must notice
    // this before it asks for a handle.
    std::filesystem::resize_file(path, 3ull << 30);  // sparse: takes no disk space
    CDataFile* file = MakeFile(path);
    file->Open(CFile::kReadPermission);
    size_t reports = tqtest::RecordedBugReports().size();
    EXPECT_XTHROW(file->ReadAll(), EFBIG);
    EXPECT_EQ(tqtest::RecordedBugReports().size(), reports);
    CObject::ForgetCObject(&file);
}

// SetName changes only which path the object refers to, while ChangeName renames the file on disk
// and takes the reference along. The steps build on one another, so their order matters.
TEST(CDataFile, NamesCreationAndOpenErrors) {
    tqtest::TempDir dir;
    CDataFile* file = MakeFile(dir.File("a"));
    EXPECT_FALSE(file->ExistsOnDisk());
    EXPECT_XTHROW(file->Open(CFile::kReadPermission), ENOENT);
    EXPECT_FALSE(file->IsOpen());
    file->CreateNew(FourCC("R*ch"), FourCC("TEXT"));
    EXPECT_TRUE(file->ExistsOnDisk());
    EXPECT_EQ(tqtest::ReadFileBytes(dir.File("a")), "");
    // Both ways of creating refuse a name already taken and do not empty the file there.
    EXPECT_XTHROW(file->CreateNew(FourCC("R*ch"), FourCC("TEXT")), kErrFileExists);
    EXPECT_XTHROW(file->CreatePrivate(FourCC("R*ch"), FourCC("TEXT")), kErrFileExists);

    file->SetName("b"_p);  // only the reference moves
    EXPECT_FALSE(file->ExistsOnDisk());
    EXPECT_EQ(Path(file), dir.File("b"));
    // The object refers to b, which was never created, so there is nothing to rename.
    EXPECT_XTHROW(file->ChangeName("c"_p), kErrFileNotFound);
    file->SetName("a"_p);
    tqtest::WriteFileBytes(dir.File("c"), "taken");
    size_t reports = tqtest::RecordedBugReports().size();
    // c exists by now, and a rename must not replace it. Like the empty name, this is an ordinary
    // error and adds no bug report.
    EXPECT_XTHROW(file->ChangeName("c"_p), kErrDuplicateName);
    EXPECT_XTHROW(file->ChangeName(""_p), kErrParam);
    EXPECT_EQ(tqtest::RecordedBugReports().size(), reports);
    file->ChangeName("d"_p);
    EXPECT_EQ(Names(dir), (std::set<std::string>{"c", "d"}));
    EXPECT_EQ(Path(file), dir.File("d"));  // the reference follows the file
    Str255 name;
    file->GetName(name);
    EXPECT_EQ(tqtest::P(name), "d");

    XFile other(dir.File("d").c_str());
    // A second reference made from the path must count as the same file.
    EXPECT_TRUE(file->SameFile(&other));
    CObject::ForgetCObject(&file);
}

}  // namespace
