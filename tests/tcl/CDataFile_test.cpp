#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "CDataFile.h"
#include "TestSupport.h"
#include "XMemory.h"

namespace {

std::set<std::string> Names(const tqtest::TempDir& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        names.insert(entry.path().filename().string());
    return names;
}

std::string Path(CFile* file) {
    XFile ref;
    file->GetFile(&ref);
    XString path(256);
    ref.GetFullPath(&path);
    return std::string(path.GetCStr());
}

CDataFile* MakeFile(const std::string& path) {
    CDataFile* file = New<CDataFile>(&CDataFile::IDataFile);
    XFile ref(path.c_str());
    file->SpecifyFile(&ref);
    return file;
}

std::string AllOf(CDataFile* file) {
    Handle h = file->ReadAll();
    std::string bytes(*h, size_t(XGetHandleSize(h)));
    XDisposeHandle(h);
    return bytes;
}

void Write(CDataFile* file, const std::string& bytes) { file->WriteSome(bytes.data(), SInt32(bytes.size())); }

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
    EXPECT_EQ(tqtest::ReadFileBytes(path), kOld);
    EXPECT_ASSERTION(file->Close(), "!IsSafeSaving()");

    file->CommitSafeSave(&oldFile);
    EXPECT_FALSE(file->IsSafeSaving());
    EXPECT_EQ(Names(dir), std::set<std::string>{"map"});
    EXPECT_EQ(tqtest::ReadFileBytes(path), "new");
    EXPECT_EQ(Path(file), path);
    EXPECT_TRUE(file->IsOpen());  // still on the new data
    Write(file, "er");
    EXPECT_EQ(tqtest::ReadFileBytes(path), "newer");
    CObject::ForgetCObject(&file);
}

TEST(CDataFile, SafeSaveKeepsTheOldFilesPermissions) {
    tqtest::TempDir dir;
    std::string path = dir.File("key.pem");
    tqtest::WriteFileBytes(path, kOld);
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    CDataFile* file = MakeFile(path);
    file->Open(CFile::kReadWritePermission);
    XFile oldFile;
    file->BeginSafeSave(FourCC("R*ch"), FourCC("TEXT"), &oldFile);
    Write(file, "secret");
    file->CommitSafeSave(&oldFile);
    EXPECT_EQ(std::filesystem::status(path).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(tqtest::ReadFileBytes(path), "secret");
    CObject::ForgetCObject(&file);
}

TEST(CDataFile, AbandonedSafeSaveLeavesTheOldFileAsItWas) {
    tqtest::TempDir dir;
    std::string path = dir.File("map");
    tqtest::WriteFileBytes(path, kOld);
    CDataFile* file = MakeFile(path);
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
    std::filesystem::remove(path);
    size_t reports = tqtest::RecordedBugReports().size();
    EXPECT_XTHROW(file->CommitSafeSave(&oldFile), kErrFileNotFound);
    EXPECT_EQ(tqtest::RecordedBugReports().size(), reports);
    EXPECT_TRUE(file->IsSafeSaving());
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
    std::filesystem::resize_file(path, 3ull << 30);  // sparse: takes no disk space
    CDataFile* file = MakeFile(path);
    file->Open(CFile::kReadPermission);
    size_t reports = tqtest::RecordedBugReports().size();
    EXPECT_XTHROW(file->ReadAll(), EFBIG);
    EXPECT_EQ(tqtest::RecordedBugReports().size(), reports);
    CObject::ForgetCObject(&file);
}

TEST(CDataFile, NamesCreationAndOpenErrors) {
    tqtest::TempDir dir;
    CDataFile* file = MakeFile(dir.File("a"));
    EXPECT_FALSE(file->ExistsOnDisk());
    EXPECT_XTHROW(file->Open(CFile::kReadPermission), ENOENT);
    EXPECT_FALSE(file->IsOpen());
    file->CreateNew(FourCC("R*ch"), FourCC("TEXT"));
    EXPECT_TRUE(file->ExistsOnDisk());
    EXPECT_EQ(tqtest::ReadFileBytes(dir.File("a")), "");
    EXPECT_XTHROW(file->CreateNew(FourCC("R*ch"), FourCC("TEXT")), kErrFileExists);

    file->SetName("b"_p);  // only the reference moves
    EXPECT_FALSE(file->ExistsOnDisk());
    EXPECT_EQ(Path(file), dir.File("b"));
    EXPECT_XTHROW(file->ChangeName("c"_p), kErrFileNotFound);
    file->SetName("a"_p);
    tqtest::WriteFileBytes(dir.File("c"), "taken");
    size_t reports = tqtest::RecordedBugReports().size();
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
    EXPECT_TRUE(file->SameFile(&other));
    CObject::ForgetCObject(&file);
}

}  // namespace
