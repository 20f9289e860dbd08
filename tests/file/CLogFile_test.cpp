#include "CLogFile.h"

#include <unistd.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "CEventLogArray.h"
#include "LogPieces.h"
#include "TestSupport.h"
#include "XMemory.h"

namespace {

using tqtest::TempDir;

constexpr SInt32 kPage = 64;

struct LogFixture {
    CLogFile* log = nullptr;
    explicit LogFixture(const std::string& path, SInt32 page = kPage) {
        XFile file(path.c_str());
        log = New<CLogFile>(&CLogFile::ILogFile, page, &file, XFileHandle::kDefaultAccess);
    }
    ~LogFixture() { CObject::ForgetCObject(&log); }
};

std::string Read(CLogFile* log, SInt32 start, SInt32 end) {
    return tqtest::ReadLogRange(log, start, end);
}

void ExpectWindowInOrder(CLogFile* log) {
    EXPECT_LE(log->GetRegionStart(), log->GetFirstPageEnd());
    EXPECT_LE(log->GetFirstPageEnd(), log->GetRegionEnd());
    EXPECT_LE(log->GetRegionEnd(), log->GetEnd());
}

TEST(CLogFileTest, NewFileStartsWithAnEmptyWindowAndTheFirstAppendGoesIntoIt) {
    TempDir dir;
    LogFixture f(dir.File("a.txt"));
    EXPECT_EQ(f.log->GetEnd(), 0);
    EXPECT_EQ(f.log->GetRegionStart(), 0);
    EXPECT_EQ(f.log->GetRegionEnd(), 0);
    f.log->Append("hello", 5);
    EXPECT_EQ(f.log->GetFirstPageEnd(), 5);
    EXPECT_EQ(Read(f.log, 0, 5), "hello");
}

TEST(CLogFileTest, RandomAppendsAndReadsMatchWhatWasWrittenAndTheFileOnDisk) {
    TempDir dir;
    std::string path = dir.File("r.txt");
    std::string model;
    std::mt19937 rng(12345);
    // Every operation and the window after it, for the Python model.
    std::ostringstream ops, windows;
    ops << "P " << kPage << "\n";
    {
        LogFixture f(path);
        for (int step = 0; step < 3000; ++step) {
            if (rng() % 3 == 0) {
                // Sizes up to three pages, so appends pass the buffer and
                // both slots.
                SInt32 len = SInt32(rng() % (3 * kPage + 1));
                std::string bytes;
                for (SInt32 i = 0; i < len; ++i) bytes += char('a' + rng() % 26);
                f.log->Append(bytes.data(), len);
                ops << "A " << len << "\n";
                model += bytes;
                ASSERT_EQ(f.log->GetEnd(), SInt32(model.size()));
            } else if (!model.empty()) {
                SInt32 start = SInt32(rng() % (model.size() + 1));
                SInt32 maxLen = std::min<SInt32>(kPage, SInt32(model.size()) - start);
                SInt32 end = start + SInt32(rng() % (maxLen + 1));
                ASSERT_EQ(Read(f.log, start, end), model.substr(size_t(start), size_t(end - start)))
                    << "step " << step << " [" << start << "," << end << ")";
                ops << "R " << start << " " << end << "\n";
            } else {
                continue;
            }
            ExpectWindowInOrder(f.log);
            windows << f.log->GetRegionStart() << " " << f.log->GetFirstPageEnd() << " " << f.log->GetRegionEnd()
                    << "\n";
        }
    }
    EXPECT_EQ(tqtest::ReadFileBytes(path), model);
    std::string in = dir.File("ops.txt");
    tqtest::WriteFileBytes(in, ops.str());
    EXPECT_EQ(windows.str(), tqtest::RunOracle("/usr/bin/python3 " TQ_TEST_DATA_DIR "/log_window_model.py < '" + in + "'"));
}

TEST(CLogFileTest, ReopeningReadsTheTailOfAnExistingFile) {
    TempDir dir;
    std::string path = dir.File("e.txt");
    std::string bytes;
    for (int i = 0; i < 300; ++i) bytes += char('0' + i % 10);
    tqtest::WriteFileBytes(path, bytes);
    LogFixture f(path);
    EXPECT_EQ(f.log->GetEnd(), 300);
    EXPECT_EQ(f.log->GetRegionStart(), 300 - kPage);
    EXPECT_EQ(Read(f.log, 10, 10 + kPage), bytes.substr(10, kPage));
    EXPECT_EQ(Read(f.log, 250, 300), bytes.substr(250));
}

TEST(CLogFileTest, AnAppendLargerThanTwoPagesLeavesTheWindowOnTheFirstTwoPagesAfterTheOldEnd) {
    TempDir dir;
    LogFixture f(dir.File("big.txt"));
    f.log->Append("xy", 2);
    std::string big(5 * kPage, 'b');
    f.log->Append(big.data(), SInt32(big.size()));
    EXPECT_EQ(f.log->GetRegionStart(), 0);
    EXPECT_EQ(f.log->GetFirstPageEnd(), kPage);
    EXPECT_EQ(f.log->GetRegionEnd(), 2 * kPage);
    f.log->Append("z", 1);  // the window lies elsewhere now
    EXPECT_EQ(f.log->GetRegionEnd(), 2 * kPage);
    EXPECT_EQ(Read(f.log, f.log->GetEnd() - 3, f.log->GetEnd()), "bbz");
}

// Descriptors the process has open.
int OpenDescriptors() {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++n;
    }
    return n;
}

TEST(CLogFileTest, TheFiftyFirstLogClosesTheLeastRecentlyUsedAndTouchingItReopensIt) {
    TempDir dir;
    SInt32 before = CLogFile::GetOpenLogsCount();
    int baseDescriptors = OpenDescriptors();
    std::vector<CLogFile*> logs;
    for (int i = 0; i < CLogFile::kMaxOpenLogs - before; ++i) {
        XFile file(dir.File("l" + std::to_string(i)).c_str());
        logs.push_back(New<CLogFile>(&CLogFile::ILogFile, kPage, &file, XFileHandle::kDefaultAccess));
        // Each keeps something unwritten in its buffer.
        logs.back()->Append("abc", 3);
    }
    EXPECT_EQ(CLogFile::GetOpenLogsCount(), CLogFile::kMaxOpenLogs);
    EXPECT_TRUE(logs[0]->IsOpen());
    XFile extra(dir.File("extra").c_str());
    CLogFile* last = New<CLogFile>(&CLogFile::ILogFile, kPage, &extra, XFileHandle::kDefaultAccess);
    EXPECT_EQ(CLogFile::GetOpenLogsCount(), CLogFile::kMaxOpenLogs);
    EXPECT_EQ(OpenDescriptors(), baseDescriptors + CLogFile::kMaxOpenLogs - before);
    EXPECT_FALSE(logs[0]->IsOpen());
    // Closing wrote its buffer out.
    EXPECT_EQ(tqtest::ReadFileBytes(dir.File("l0")), "abc");
    logs[0]->Append(std::string(2 * kPage, 'q').data(), 2 * kPage);
    EXPECT_TRUE(logs[0]->IsOpen());
    EXPECT_FALSE(logs[1]->IsOpen());
    EXPECT_EQ(CLogFile::GetOpenLogsCount(), CLogFile::kMaxOpenLogs);
    // What the window holds is read without the file; writing needs it.
    EXPECT_EQ(Read(logs[1], 0, 3), "abc");
    EXPECT_FALSE(logs[1]->IsOpen());
    logs[1]->Append(std::string(2 * kPage, 'r').data(), 2 * kPage);
    EXPECT_TRUE(logs[1]->IsOpen());
    EXPECT_FALSE(logs[2]->IsOpen());
    CObject::ForgetCObject(&last);
    for (CLogFile*& log : logs) CObject::ForgetCObject(&log);
    EXPECT_EQ(CLogFile::GetOpenLogsCount(), before);
    EXPECT_EQ(tqtest::ReadFileBytes(dir.File("l0")), "abc" + std::string(2 * kPage, 'q'));
}

TEST(CLogFileTest, AFileTruncatedBehindAClosedLogIsTakenAsItIsWithOneDebugLine) {
    TempDir dir;
    tqtest::CapturingDebug debug;
    std::string path = dir.File("t.txt");
    LogFixture f(path);
    CEventLogArray* index = New<CEventLogArray>(&CEventLogArray::IEventLogArray, f.log, "t"_p);
    std::string lines;
    for (int i = 0; i < 40; ++i) lines += "line " + std::to_string(i) + "\n";
    f.log->Append(lines.data(), SInt32(lines.size()));
    f.log->UpdateFileOnDisk();
    EXPECT_EQ(index->GetLineCount(), 40);
    // Push it off the open list, cut the file behind its back, touch it.
    std::vector<CLogFile*> others;
    for (int i = 0; i < CLogFile::kMaxOpenLogs; ++i) {
        XFile file(dir.File("o" + std::to_string(i)).c_str());
        others.push_back(New<CLogFile>(&CLogFile::ILogFile, kPage, &file, XFileHandle::kDefaultAccess));
    }
    ASSERT_FALSE(f.log->IsOpen());
    ASSERT_EQ(truncate(path.c_str(), 14), 0);  // "line 0\nline 1\n"
    // The first read that needs the disk finds out; the bytes it asked
    // for are gone.
    EXPECT_EQ(Read(f.log, 200, 264), "");
    f.log->Append("more\n", 5);
    EXPECT_EQ(f.log->GetEnd(), 19);
    EXPECT_EQ(index->GetLineCount(), 3);
    EXPECT_EQ(Read(f.log, 0, 19), "line 0\nline 1\nmore\n");
    EXPECT_NE(debug.itsText.find("changed on disk"), std::string::npos);
    for (CLogFile*& log : others) CObject::ForgetCObject(&log);
    CObject::ForgetCObject(&index);
}

TEST(CLogFileTest, AnAppendPastTwoGigabytesIsRefused) {
    TempDir dir;
    tqtest::CapturingDebug debug;
    std::string path = dir.File("huge.txt");
    // A sparse file just below the limit.
    tqtest::WriteFileBytes(path, "");
    ASSERT_EQ(truncate(path.c_str(), 0x7FFFFFF0), 0);
    LogFixture f(path);
    f.log->Append("0123456789", 10);
    EXPECT_EQ(f.log->GetEnd(), 0x7FFFFFFA);
    std::string tooMuch(10, 'x');
    f.log->Append(tooMuch.data(), 10);
    EXPECT_EQ(f.log->GetEnd(), 0x7FFFFFFA);
    EXPECT_NE(debug.itsText.find("2 GB"), std::string::npos);
}

}  // namespace
