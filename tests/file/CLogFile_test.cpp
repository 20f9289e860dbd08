/*
 * Exercises a log file that buffers what is appended, answers reads from a window of two page
 * slots where it can, and shares a limited number of open files with all other logs. Appended
 * bytes count towards the end at once but may reach the disk later, when the buffer is written, on
 * an update or on closing. A closed log opens its file again when it needs it, at the cost of the
 * least recently used one. Open logs and the reporting of write errors are common to the process,
 * so the tests measure from the count they find and reset the syslog path they set.
 */
#include "CLogFile.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "CEventLogArray.h"
#include "FileSizeLimit.h"
#include "LogPieces.h"
#include "SysLogMessages.h"
#include "TestSupport.h"
#include "XMemory.h"
#include "XSysLog.h"

namespace {

using tqtest::FileSizeLimit;
using tqtest::TempDir;

// Small, so that short texts already cross pages and overflow the buffer.
constexpr SInt32 kPage = 64;

struct LogFixture {
    CLogFile* log = nullptr;
    explicit LogFixture(const std::string& path, SInt32 page = kPage) {
        XFile file(path.c_str());
        log = New<CLogFile>(&CLogFile::ILogFile, page, &file, XFileHandle::kDefaultAccess);
    }
    // Letting go of the log writes out its buffer. Tests that compare the whole file therefore end
    // the fixture's scope first.
    ~LogFixture() { CObject::ForgetCObject(&log); }
};

// The range is half open: 0 to 5 is five bytes.
std::string Read(CLogFile* log, SInt32 start, SInt32 end) {
    return tqtest::ReadLogRange(log, start, end);
}

// The first slot runs from the region's start to the first page's end, the second from there to
// the region's end. Either may be empty, and in a new file all four values are 0.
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
    // The model's input has one operation to a line: P with the page size, A with a length, R with
    // a start and an end. It needs no contents, because the window depends on positions alone.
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
                // The end counts bytes that are still in the buffer.
                ASSERT_EQ(f.log->GetEnd(), SInt32(model.size()));
            } else if (!model.empty()) {
                SInt32 start = SInt32(rng() % (model.size() + 1));
                // A read asks for at most one page and never passes the end. With start at the
                // end, maxLen is 0 and the read is empty, which must work too.
                SInt32 maxLen = std::min<SInt32>(kPage, SInt32(model.size()) - start);
                SInt32 end = start + SInt32(rng() % (maxLen + 1));
                ASSERT_EQ(Read(f.log, start, end), model.substr(size_t(start), size_t(end - start)))
                    << "step " << step << " [" << start << "," << end << ")";
                ops << "R " << start << " " << end << "\n";
            } else {
                // A read before anything was written is skipped without an entry in either stream;
                // otherwise operations and windows would no longer pair up.
                continue;
            }
            ExpectWindowInOrder(f.log);
            windows << f.log->GetRegionStart() << " " << f.log->GetFirstPageEnd() << " " << f.log->GetRegionEnd()
                    << "\n";
        }
    }
    // The fixture is gone by now, so the file must hold everything, including what was last in the
    // buffer.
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
    // Opening loads the last page, here the bytes from 236 to 300.
    EXPECT_EQ(f.log->GetRegionStart(), 300 - kPage);
    // This range, 10 to 74, lies before that window and has to come from the disk.
    EXPECT_EQ(Read(f.log, 10, 10 + kPage), bytes.substr(10, kPage));
    EXPECT_EQ(Read(f.log, 250, 300), bytes.substr(250));
}

TEST(CLogFileTest, AnAppendLargerThanTwoPagesLeavesTheWindowOnTheFirstTwoPagesAfterTheOldEnd) {
    TempDir dir;
    LogFixture f(dir.File("big.txt"));
    f.log->Append("xy", 2);
    std::string big(5 * kPage, 'b');
    f.log->Append(big.data(), SInt32(big.size()));
    // The file now ends at 322, but the window stays on bytes 0 to 128, the page that held the old
    // end and the one after it. Whoever wants the newest bytes cannot take the window's end for
    // the file's end.
    EXPECT_EQ(f.log->GetRegionStart(), 0);
    EXPECT_EQ(f.log->GetFirstPageEnd(), kPage);
    EXPECT_EQ(f.log->GetRegionEnd(), 2 * kPage);
    f.log->Append("z", 1);  // the window lies elsewhere now
    EXPECT_EQ(f.log->GetRegionEnd(), 2 * kPage);
    // Bytes 320 to 323 are outside the window, and the last of them was only just appended, so the
    // read has to bring in the buffered byte as well.
    EXPECT_EQ(Read(f.log, f.log->GetEnd() - 3, f.log->GetEnd()), "bbz");
}

// Descriptors the process has open.
int OpenDescriptors() {
    int n = 0;
    // Reading the folder takes a descriptor of its own, which is counted here too. It falls out
    // when two results are compared.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++n;
    }
    return n;
}

TEST(CLogFileTest, TheFiftyFirstLogClosesTheLeastRecentlyUsedAndTouchingItReopensIt) {
    TempDir dir;
    // Logs left open elsewhere in the process take up places in the same limit, so the loop fills
    // just what remains.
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
    // The count above is the class's own; this one asks the system whether the file was really
    // closed.
    EXPECT_EQ(OpenDescriptors(), baseDescriptors + CLogFile::kMaxOpenLogs - before);
    EXPECT_FALSE(logs[0]->IsOpen());
    // Closing wrote its buffer out.
    EXPECT_EQ(tqtest::ReadFileBytes(dir.File("l0")), "abc");
    // Two pages are more than the buffer takes, so the log must write and therefore open its file.
    // That needs a place, and logs[1] is now the one unused for longest.
    logs[0]->Append(std::string(2 * kPage, 'q').data(), 2 * kPage);
    EXPECT_TRUE(logs[0]->IsOpen());
    EXPECT_FALSE(logs[1]->IsOpen());
    EXPECT_EQ(CLogFile::GetOpenLogsCount(), CLogFile::kMaxOpenLogs);
    // What the window holds is read without the file; writing needs it.
    EXPECT_EQ(Read(logs[1], 0, 3), "abc");
    EXPECT_FALSE(logs[1]->IsOpen());
    // The read above did not open logs[1], but this write does, and logs[2] has to make room for
    // it.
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
    // Puts all 310 bytes on the disk, so that the cut below removes real contents and nothing is
    // left over in the buffer.
    f.log->UpdateFileOnDisk();
    EXPECT_EQ(index->GetLineCount(), 40);
    // Push it off the open list, cut the file behind its back, touch it.
    std::vector<CLogFile*> others;
    // As many new logs as may be open at once are enough to push out this one, whatever else was
    // open.
    for (int i = 0; i < CLogFile::kMaxOpenLogs; ++i) {
        XFile file(dir.File(tqtest::Cat("o", std::to_string(i))).c_str());
        others.push_back(New<CLogFile>(&CLogFile::ILogFile, kPage, &file, XFileHandle::kDefaultAccess));
    }
    ASSERT_FALSE(f.log->IsOpen());
    ASSERT_EQ(truncate(path.c_str(), 14), 0);  // "line 0\nline 1\n"
    // The first read that needs the disk finds out; the bytes it asked
    // for are gone.
    EXPECT_EQ(Read(f.log, 200, 264), "");
    f.log->Append("more\n", 5);
    // The log carries on from the size it found, 14 + 5 = 19, not from its old end of 310.
    EXPECT_EQ(f.log->GetEnd(), 19);
    // The index has followed: the two lines left in the file and the new one, where there were 40
    // before.
    EXPECT_EQ(index->GetLineCount(), 3);
    EXPECT_EQ(Read(f.log, 0, 19), "line 0\nline 1\nmore\n");
    EXPECT_NE(debug.itsText.find("changed on disk"), std::string::npos);
    for (CLogFile*& log : others) CObject::ForgetCObject(&log);
    // The index goes before its log, which the fixture releases at the end of the scope.
    CObject::ForgetCObject(&index);
}

TEST(CLogFileTest, AnAppendPastTwoGigabytesIsRefused) {
    TempDir dir;
    tqtest::CapturingDebug debug;
    std::string path = dir.File("huge.txt");
    // A sparse file just below the limit.
    tqtest::WriteFileBytes(path, "");
    // 0x7FFFFFF0 is 15 below the largest SInt32. The first ten bytes fit and give 0x7FFFFFFA; ten
    // more would give 0x80000004, which positions of this type cannot hold, so that append is
    // dropped whole.
    ASSERT_EQ(truncate(path.c_str(), 0x7FFFFFF0), 0);
    LogFixture f(path);
    f.log->Append("0123456789", 10);
    EXPECT_EQ(f.log->GetEnd(), 0x7FFFFFFA);
    std::string tooMuch(10, 'x');
    f.log->Append(tooMuch.data(), 10);
    EXPECT_EQ(f.log->GetEnd(), 0x7FFFFFFA);
    EXPECT_NE(debug.itsText.find("2 GB"), std::string::npos);
}

// An update writes what is buffered and leaves the sync to a thread of its
// own: pending until it is over, with nothing to sync after it. A sync that
// failed (a device that cannot be synced) makes the log a failing one at
// the next update, which syncs again.
TEST(CLogFileTest, AnUpdateSyncsBesideTheCallerAndASyncsFailureShowsAtTheNextUpdate) {
    TempDir dir;
    // The test listens on a socket of its own in place of the system log, so it can read exactly
    // what the logs report.
    int logFd = tqtest::BindSysLogSocket(dir.File("syslog"));
    ASSERT_GE(logFd, 0);
    XSysLog::SetSocketPath(dir.File("syslog").c_str());
    tqtest::CapturingDebug debug;
    const struct {
        std::string path;
        Boolean failing;
    } cases[] = {{dir.File("a.txt"), FALSE}, {"/dev/null", TRUE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        LogFixture f(c.path);
        f.log->Append("one\n", 4);
        EXPECT_FALSE(f.log->IsSyncPending()) << "nothing is written yet";
        f.log->UpdateFileOnDisk();
        // Looks once a millisecond, at most 5000 times, so a sync that hangs fails the test
        // instead of stopping it.
        for (int waited = 0; f.log->IsSyncPending() && waited < 5000; ++waited) usleep(1000);
        ASSERT_FALSE(f.log->IsSyncPending()) << "the sync did not end within 5 s";
        // Holds for /dev/null too: its sync has already failed, but the log takes the result at
        // its next update, not from the thread.
        EXPECT_FALSE(f.log->IsWriteFailing());
        f.log->UpdateFileOnDisk();
        EXPECT_EQ(f.log->IsWriteFailing(), c.failing);
        std::vector<std::string> said = tqtest::SysLogMessages(logFd);
        if (c.failing) {
            ASSERT_EQ(said.size(), 1u) << testing::PrintToString(said);
            EXPECT_EQ(said[0].rfind("Cannot write the log file /dev/null: Invalid argument", 0), 0u) << said[0];
        } else {
            EXPECT_TRUE(said.empty()) << testing::PrintToString(said);
        }
        // The failed sync was made again. A write that works clears the
        // failing state; the retried sync's error, taken at the same
        // update, sets it again.
        for (int waited = 0; f.log->IsSyncPending() && waited < 5000; ++waited) usleep(1000);
        ASSERT_FALSE(f.log->IsSyncPending()) << "the sync did not end within 5 s";
        f.log->Append("two\n", 4);
        // This update has bytes to write and also takes the result of the retried sync. For
        // /dev/null the write succeeds, yet the log must still count as failing.
        f.log->UpdateFileOnDisk();
        EXPECT_EQ(f.log->IsWriteFailing(), c.failing) << "a failed sync is made again";
        if (!c.failing) {
            EXPECT_EQ(tqtest::ReadFileBytes(c.path), "one\ntwo\n");
        }
        // Empties the socket, so that the next case does not find this one's messages.
        tqtest::SysLogMessages(logFd);
    }
    XSysLog::SetSocketPath(nullptr);
    close(logFd);
}

TEST(CLogFileTest, AFullDiskDropsWholeAppendsSaysSoOnceAndWritesAgainWhenThereIsRoom) {
    TempDir dir;
    tqtest::CapturingDebug debug;
    int logFd = tqtest::BindSysLogSocket(dir.File("log"));
    ASSERT_GE(logFd, 0);
    XSysLog::SetSocketPath(dir.File("log").c_str());
    std::string pathA = dir.File("a.txt"), pathB = dir.File("b.txt");
    std::string modelA, modelB;
    {
        LogFixture a(pathA), b(pathB);
        // Appends a line; the model takes it when the log did.
        auto append = [](CLogFile* log, std::string* model, int n) {
            // Adding 100 keeps the number at three digits, so all lines are 9 bytes long and lost
            // ones can be judged by size.
            std::string line = "line " + std::to_string(100 + n) + "\n";
            SInt32 before = log->GetEnd();
            log->Append(line.data(), SInt32(line.size()));
            // An append is taken whole or not at all, and the end shows which. The model is thus
            // what the log accepted, not what was offered to it.
            if (log->GetEnd() == before + SInt32(line.size())) *model += line;
            else EXPECT_EQ(log->GetEnd(), before) << "part of an append was taken";
        };
        // Room for one page and a half: the second page's write stops part
        // way, a third of a page in.
        FileSizeLimit limit(kPage + kPage / 3);
        for (int n = 0; n < 40; ++n) append(a.log, &modelA, n);
        for (int n = 0; n < 40; ++n) append(b.log, &modelB, n);
        EXPECT_TRUE(a.log->IsWriteFailing());
        EXPECT_TRUE(b.log->IsWriteFailing());
        // What the file holds is whole lines: the short write was cut off.
        EXPECT_EQ(tqtest::ReadFileBytes(pathA), modelA.substr(0, tqtest::ReadFileBytes(pathA).size()));
        EXPECT_EQ(tqtest::ReadFileBytes(pathA).back(), '\n');
        EXPECT_LT(modelA.size(), 40u * 9);  // lines were dropped
        EXPECT_EQ(Read(a.log, 0, a.log->GetEnd() < kPage ? a.log->GetEnd() : kPage), modelA.substr(0, kPage));
        a.log->UpdateFileOnDisk();  // never throws
        std::vector<std::string> said = tqtest::SysLogMessages(logFd);
        // Two logs failed over many appends, yet there is one message, and it names the log that
        // failed first. The text is that of EFBIG, the error for a file over its size limit.
        ASSERT_EQ(said.size(), 1u) << testing::PrintToString(said);
        EXPECT_EQ(said[0].rfind("Cannot write the log file " + pathA + ": File too large", 0), 0u) << said[0];

        // Space again: the first log back says nothing while the other
        // still fails; the last one says it once.
        limit.Lift();
        // The update tries the waiting bytes again, and its success ends the failing state of this
        // log alone.
        a.log->UpdateFileOnDisk();
        EXPECT_FALSE(a.log->IsWriteFailing());
        EXPECT_TRUE(tqtest::SysLogMessages(logFd).empty());
        for (int n = 40; n < 50; ++n) append(a.log, &modelA, n);
        // No update is needed for b: its appends fill the buffer, and the write that follows
        // works. As the last failing log to recover, it brings the message checked below.
        for (int n = 40; n < 50; ++n) append(b.log, &modelB, n);
        EXPECT_FALSE(b.log->IsWriteFailing());
        said = tqtest::SysLogMessages(logFd);
        EXPECT_EQ(said, std::vector<std::string>{"Log files can be written again."});
        EXPECT_NE(debug.itsText.find("a.txt lost "), std::string::npos) << debug.itsText;
        EXPECT_EQ(modelA.substr(modelA.size() - 9), "line 149\n");
        EXPECT_EQ(Read(a.log, a.log->GetEnd() - 9, a.log->GetEnd()), "line 149\n");
    }
    // Both logs are closed now, so nothing waits in a buffer. Equality means that every accepted
    // line is there once and in order, with no trace of the dropped ones.
    EXPECT_EQ(tqtest::ReadFileBytes(pathA), modelA);
    EXPECT_EQ(tqtest::ReadFileBytes(pathB), modelB);
    XSysLog::SetSocketPath(nullptr);
    close(logFd);
}

}  // namespace
