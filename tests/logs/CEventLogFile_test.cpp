/*
 * Tests event log files end to end: period arithmetic, file names, rotation and pruning, stored
 * and XML forms, line endings, the debug log and the chart log. Most tests set a fake wall clock,
 * make a log, start it, append or poll, and then read the files back from a temporary folder. A
 * log notices that its period is over only when something is appended or Poll is called, so moving
 * the clock alone changes nothing on disk. The fixture swaps process-wide state (time zone, date
 * clock, log folder) and puts it back after each test.
 */
#include "CEventLogFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CEventLogArray.h"
#include "CHandleStream.h"
#include "CLogFile.h"
#include "LogPieces.h"
#include "REventLogDebugFile.h"
#include "EventLogTestSupport.h"
#include "TestSupport.h"
#include "XDateClock.h"
#include "XMemory.h"
#include "XString.h"

namespace {

using tqtest::TempDir;
using tqtest::gLogTestNow;
using tqtest::LocalTime;
using tqtest::MakeEventLog;
using tqtest::TakeHandleText;


// A zone, a replaceable clock and a log folder for each test.
class EventLogTest : public testing::Test {
protected:
    // Replaces the zone, clock and folder before a test makes any log. The TZ text is copied into
    // a string first, because setenv may invalidate the pointer that getenv returned.
    void SetUp() override {
        const char* tz = getenv("TZ");
        savedTZ = tz ? tz : "";
        // An unset TZ and an empty one both save as an empty string; this flag tells TearDown
        // which of the two to restore.
        hadTZ = tz != nullptr;
        UseZone("Europe/Berlin");
        savedClock = XSetDateClock(tqtest::LogTestClock);
        CEventLogFile::SetLogFolderOverride(dir.File("Topowatcher Logs").c_str());
    }
    void TearDown() override {
        CEventLogFile::SetLogFolderOverride(nullptr);
        XSetDateClock(savedClock);
        if (hadTZ)
            setenv("TZ", savedTZ.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // The tzset call makes the C library take up the changed TZ at once, since not every local
    // time function rereads it.
    static void UseZone(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }
    std::string LogFile(const std::string& name) const { return dir.File("Topowatcher Logs/" + name); }

    TempDir dir;
    std::string savedTZ;
    bool hadTZ = false;
    XDateClock savedClock = nullptr;
};

// One rotation setup: how many closes per day, week or month, then the two close times. Each row
// of the table below has a single nonzero count, 1 or 2. With a count of 1 only the first slot
// (h0, m0, dow0, dom0) matters and the second holds filler. Weekdays count from Sunday as 1, so 2
// is Monday and 4 is Wednesday.
struct RotationCase {
    UInt8 perDay, perWeek, perMonth;
    UInt8 h0, m0, dow0, dom0, h1, m1, dow1, dom1;
};

// Runs every setup against every instant and compares the computed periods with those of a
// separate Python model. The instants sit on or next to period edges, month ends, a leap day and
// both clock changes.
TEST_F(EventLogTest, RotationPeriodsMatchAZoneinfoModel) {
    const RotationCase configs[] = {
        {1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1},     // daily at 00:00
        {2, 0, 0, 8, 0, 1, 1, 20, 0, 1, 1},    // twice daily 08:00, 20:00
        {0, 1, 0, 0, 0, 2, 1, 0, 0, 1, 1},     // weekly on Monday 00:00
        {0, 2, 0, 6, 30, 1, 1, 18, 0, 4, 1},   // Sunday 06:30 and Wednesday 18:00
        {0, 0, 1, 0, 0, 1, 31, 0, 0, 1, 1},    // monthly on the 31st
        {0, 0, 2, 0, 0, 1, 1, 12, 0, 1, 15},   // the 1st and the 15th at noon
    };
    // Local wall clock fields; the same row is a different number of seconds in each zone.
    struct Instant {
        int y, mo, d, h, mi, s;
    } instants[] = {
        {2025, 1, 2, 0, 0, 30},   {2025, 1, 1, 23, 59, 59}, {2025, 1, 15, 7, 59, 0},   // a Wednesday
        {2025, 1, 15, 8, 0, 0},   {2025, 1, 15, 20, 0, 1},  {2025, 1, 31, 23, 59, 0},
        {2024, 12, 31, 23, 59, 0}, {2024, 2, 29, 12, 0, 0}, {2025, 3, 30, 0, 0, 30},   // spring forward
        {2025, 3, 30, 4, 0, 0},   {2025, 3, 29, 23, 0, 0},  {2025, 10, 26, 0, 0, 30},  // fall back
        {2025, 10, 26, 12, 0, 0}, {2025, 10, 27, 0, 0, 0},  {2025, 3, 1, 0, 0, 0},
        {2025, 4, 30, 12, 0, 0},  {2025, 5, 1, 0, 0, 0},
    };
    // Berlin has days of 23 and 25 hours, UTC has none, so a period reckoned as a fixed 86400
    // seconds would pass in one zone and fail in the other.
    for (const char* zone : {"Europe/Berlin", "UTC"}) {
        // The zone has to be set before LocalTime and InitLogTimes run, as both depend on it.
        UseZone(zone);
        std::ostringstream input, ours;
        for (const RotationCase& c : configs) {
            CEventLogFile* log = MakeEventLog("R"_p, CEventLogFile::kDefaultKind);
            // Only the nonzero count is set, so that one setter has to be enough to choose the
            // kind of period.
            if (c.perDay) log->SetClosePerDay(c.perDay);
            if (c.perWeek) log->SetClosePerWeek(c.perWeek);
            if (c.perMonth) log->SetClosePerMonth(c.perMonth);
            for (SInt16 p = 0; p < 2; ++p) {
                log->SetCloseTime(p, p ? c.h1 : c.h0, p ? c.m1 : c.m0);
                log->SetCloseDayOfWeek(p, p ? c.dow1 : c.dow0);
                log->SetCloseDayOfMonth(p, p ? c.dom1 : c.dom0);
            }
            for (const Instant& i : instants) {
                gLogTestNow = LocalTime(i.y, i.mo, i.d, i.h, i.mi, i.s);
                // Works out the open and close times again from the clock just set; the same log
                // serves all instants of a setup.
                log->InitLogTimes();
                // The int casts matter: a UInt8 goes to a stream as a character, not as a number.
                input << zone << ' ' << int(c.perDay) << ' ' << int(c.perWeek) << ' ' << int(c.perMonth) << ' '
                      << int(c.h0) << ' ' << int(c.m0) << ' ' << int(c.dow0) << ' ' << int(c.dom0) << ' ' << int(c.h1)
                      << ' ' << int(c.m1) << ' ' << int(c.dow1) << ' ' << int(c.dom1) << ' ' << gLogTestNow << '\n';
                ours << log->GetLogOpenTime().GetSeconds() << ' ' << log->GetLogCloseTime().GetSeconds() << '\n';
                // A period includes its opening second and excludes its closing one. With closes
                // at 08:00 and 20:00, the instant 08:00:00 belongs to the period from 08:00 to
                // 20:00, while 07:59:00 still belongs to the one that began at 20:00 the day
                // before.
                EXPECT_LE(log->GetLogOpenTime().GetSeconds(), gLogTestNow);
                EXPECT_GT(log->GetLogCloseTime().GetSeconds(), gLogTestNow);
            }
            log->Dispose();
        }
        std::string in = dir.File("rotation.in");
        tqtest::WriteFileBytes(in, input.str());
        EXPECT_EQ(ours.str(), tqtest::RunOracle("/usr/bin/python3 " TQ_TEST_DATA_DIR "/rotation_model.py < '" + in + "'"))
            << zone;
    }
}

// The append itself must rotate, as no Poll is made here. The file name is the log's name and the
// period's start as year, month, day, hour and minute. The reopening line carries the period's
// start, 00:00:00, with the real time, 00:00:30, in brackets.
TEST_F(EventLogTest, TheFirstLineAfterMidnightGoesIntoTheNewDaysFileAfterTheReopeningLine) {
    gLogTestNow = LocalTime(2025, 1, 1, 23, 59, 50);
    CEventLogFile* log = MakeEventLog("Event Log"_p, 0x0FFFFFFF);
    log->StartLogging();
    ASSERT_TRUE(log->IsLogging());
    std::string line = "01/01 23:59:50  DOWN  host::  \n";
    log->AppendEventLogLine(CEventLogFile::kDownKind, line.data(), SInt32(line.size()));
    gLogTestNow = LocalTime(2025, 1, 2, 0, 0, 30);
    std::string next = "01/02 00:00:30  UP    host::  \n";
    log->AppendEventLogLine(CEventLogFile::kUpKind, next.data(), SInt32(next.size()));
    // The log is still open, so its text has to be flushed before the file is read by name.
    log->Flush();
    EXPECT_EQ(tqtest::ReadFileBytes(LogFile("Event Log202501020000.txt")),
              "01/02 00:00:00  ****  Re-opening log file. (00:00:30)\n" + next);
    log->StopLogging();
    // The old file holds just its own line: nothing marks the rotation at its end.
    EXPECT_EQ(tqtest::ReadFileBytes(LogFile("Event Log202501010000.txt")), line);
    struct stat st;
    ASSERT_EQ(stat(LogFile("Event Log202501020000.txt").c_str(), &st), 0);
    // No group shares the settings here: the daemon's user alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(dir.File("Topowatcher Logs").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Rotation off: the file named after the log alone.
    log->SetCloseEnabled(FALSE);
    // Rotation was switched off while the log was stopped, so this start picks the plain name,
    // without a period stamp.
    log->StartLogging();
    log->Append("x\n", 2);
    log->StopLogging();
    EXPECT_EQ(tqtest::ReadFileBytes(LogFile("Event Log.txt")), "x\n");
    log->Dispose();
}

// The next period's name is known in advance: whoever can write the log
// folder plants a link to another file, or a FIFO, there. The rotation
// refuses it and leaves it as it is, the log says why, and the following
// period is logged again.
TEST_F(EventLogTest, ALinkOrFifoPlantedAsTheNextPeriodsFileIsRefused) {
    std::string target = dir.File("root-only");
    tqtest::WriteFileBytes(target, "secret\n");
    chmod(target.c_str(), 0600);
    // The folder is made ahead of the log so that the two names can be planted in it.
    mkdir(dir.File("Topowatcher Logs").c_str(), 0770);
    ASSERT_EQ(symlink(target.c_str(), LogFile("Event Log202501020000.txt").c_str()), 0);
    ASSERT_EQ(mkfifo(LogFile("Event Log202501030000.txt").c_str(), 0666), 0);
    gLogTestNow = LocalTime(2025, 1, 1, 23, 0, 0);
    CEventLogFile* log = MakeEventLog("Event Log"_p, 0x0FFFFFFF);
    log->StartLogging();
    std::string line = "a line\n";
    // Day 2 meets the link and day 3 the FIFO.
    for (int day : {2, 3}) {
        // A new capture for each day, so that the message about day 2 can't satisfy the check for
        // day 3.
        tqtest::CapturingDebug debug;
        gLogTestNow = LocalTime(2025, 1, day, 0, 0, 30);
        log->AppendEventLogLine(CEventLogFile::kDownKind, line.data(), SInt32(line.size()));
        log->Poll();
        EXPECT_FALSE(log->IsLogging()) << day;
        EXPECT_NE(debug.itsText.find("File " + LogFile("Event Log2025010" + std::to_string(day) + "0000.txt")),
                  std::string::npos)
            << debug.itsText;
    }
    // Nothing is planted for day 4. The append alone has to open the file again, with no second
    // StartLogging.
    gLogTestNow = LocalTime(2025, 1, 4, 0, 0, 30);
    log->AppendEventLogLine(CEventLogFile::kDownKind, line.data(), SInt32(line.size()));
    log->Flush();
    EXPECT_TRUE(log->IsLogging());
    EXPECT_NE(tqtest::ReadFileBytes(LogFile("Event Log202501040000.txt")).find(line), std::string::npos);
    log->Dispose();
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(tqtest::ReadFileBytes(target), "secret\n");
    // Uses lstat to look at the name itself. Opening the FIFO to check it could block, as it has
    // no other end.
    ASSERT_EQ(lstat(LogFile("Event Log202501030000.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// Whoever can write the settings folder renames the checked logs folder
// away and makes another one at its name: the logs are still written,
// rotated and pruned in the folder that was checked, and the other one
// gets nothing and loses nothing.
TEST_F(EventLogTest, LogsStayInTheFolderThatWasCheckedWhateverTakesItsNameLater) {
    gLogTestNow = LocalTime(2025, 1, 1, 23, 59, 0);
    // Must come before the rename: this call settles which folder the logs use, and it creates the
    // folder if there is none.
    CEventLogFile::CheckLogFolder();
    const std::string moved = dir.File("moved"), planted = dir.File("Topowatcher Logs");
    ASSERT_EQ(rename(planted.c_str(), moved.c_str()), 0);
    ASSERT_EQ(mkdir(planted.c_str(), 0777), 0);
    // The same old file goes into both folders, so its fate in each shows where pruning took
    // place.
    for (const std::string& folder : {moved, planted}) tqtest::WriteFileBytes(folder + "/Event Log202412300000.txt", "old\n");
    CEventLogFile* log = MakeEventLog("Event Log"_p, 0x0FFFFFFF);
    // After the rotation at midnight the file of January 1 is the one old file kept, and that of
    // December 30 goes.
    log->SetKeepLastCount(1);
    log->StartLogging();
    ASSERT_TRUE(log->IsLogging());
    log->Append("before\n", 7);
    gLogTestNow = LocalTime(2025, 1, 2, 0, 0, 30);
    log->Poll();  // the period is over: rotate, then delete
    log->Append("after\n", 6);
    log->Flush();
    EXPECT_EQ(tqtest::ReadFileBytes(moved + "/Event Log202501010000.txt"), "before\n");
    EXPECT_NE(tqtest::ReadFileBytes(moved + "/Event Log202501020000.txt").find("after\n"), std::string::npos);
    EXPECT_FALSE(tqtest::PathExists(moved + "/Event Log202412300000.txt"));
    EXPECT_EQ(tqtest::ReadFileBytes(planted + "/Event Log202412300000.txt"), "old\n");
    EXPECT_FALSE(tqtest::PathExists(planted + "/Event Log202501010000.txt"));
    EXPECT_FALSE(tqtest::PathExists(planted + "/Event Log202501020000.txt"));
    log->Dispose();

    // A folder removed is had by its path again.
    for (const char* f : {"/Event Log202501010000.txt", "/Event Log202501020000.txt"})
        ASSERT_EQ(unlink((moved + f).c_str()), 0);
    ASSERT_EQ(rmdir(moved.c_str()), 0);
    // The clock still stands at 00:00:30 on January 2, so the new log writes that day's name, now
    // in the folder found by path.
    log = MakeEventLog("Event Log"_p, 0x0FFFFFFF);
    log->StartLogging();
    log->Append("again\n", 6);
    log->Dispose();
    EXPECT_EQ(tqtest::ReadFileBytes(planted + "/Event Log202501020000.txt"), "again\n");
}

// Each stray file differs from a rotated file of this log in one way: a longer log name, no period
// stamp, a shorter log name, or another extension. Matching by prefix alone would delete some of
// them.
TEST_F(EventLogTest, KeepLastDeletesOnlyThisLogsOwnOldRotatedFiles) {
    mkdir(dir.File("Topowatcher Logs").c_str(), 0775);
    const char* files[] = {"Event Log202412300000.txt", "Event Log202501010000.txt", "Event Logs202412300000.txt",
                           "Event Log.txt", "E202412300000.txt", "Event Log202412300000.log"};
    for (const char* f : files) tqtest::WriteFileBytes(LogFile(f), "old\n");
    gLogTestNow = LocalTime(2025, 1, 1, 23, 59, 0);
    CEventLogFile* log = MakeEventLog("Event Log"_p, 0x0FFFFFFF);
    // The count covers closed files, not the open one: January 2 is open, January 1 is the one
    // kept, December 30 is deleted.
    log->SetKeepLastCount(1);
    log->StartLogging();
    gLogTestNow = LocalTime(2025, 1, 2, 0, 0, 30);
    log->Poll();  // the period is over: rotate, then delete
    EXPECT_TRUE(tqtest::PathExists(LogFile("Event Log202501020000.txt")));
    EXPECT_FALSE(tqtest::PathExists(LogFile("Event Log202412300000.txt")));
    for (const char* kept : {"Event Log202501010000.txt", "Event Logs202412300000.txt", "Event Log.txt",
                             "E202412300000.txt", "Event Log202412300000.log"})
        EXPECT_TRUE(tqtest::PathExists(LogFile(kept))) << kept;
    log->Dispose();
}

// Checks the rows made from UP lines: end date and time, name, duration, then the start, which is
// the end minus the duration. For 09:30:10 less 2 hours, 30 minutes and 5 seconds the start is
// 07:00:05, shown as 07:00. Lines carry no year, so it comes from the clock.
TEST_F(EventLogTest, TheOutagesFormatterTurnsRealUpLinesIntoRows) {
    gLogTestNow = LocalTime(2025, 1, 5, 10, 0, 0);
    COutageLogFileFormatter* f = New<COutageLogFileFormatter>(&COutageLogFileFormatter::IEventLogFileFormatter);
    struct Case {
        UInt32 kind;
        std::string line, expected;
    } cases[] = {
        {CEventLogFile::kUpKind, "01/05 09:30:10  UP    router 1::  (Was down for 2 hours, 30 minutes, 5 seconds)\n",
         "01/05/25\t09:30\trouter 1\t2 hours, 30 minutes, 5 seconds\t01/05/25\t07:00\n"},
        // Month 12 read in January is last year's.
        {CEventLogFile::kUpKind, "12/31 23:00:00  UP    gw::  (Was down for 1 day, 2 hours)\n",
         "12/31/24\t23:00\tgw\t1 day, 2 hours\t12/30/24\t21:00\n"},
        // A name that begins like a formula is a text cell; a tab in it
        // stays inside its column.
        {CEventLogFile::kUpKind, "01/05 09:30:10  UP    =HYPERLINK(\"x\")\tgw::  (Was down for 5 seconds)\n",
         "01/05/25\t09:30\t'=HYPERLINK(\"x\") gw\t5 seconds\t01/05/25\t09:30\n"},
        {CEventLogFile::kUpKind, "01/05 09:30:10  UP    gw::  \n", "01/05 09:30:10  UP    gw::  \n"},
        {CEventLogFile::kDownKind, "01/05 09:30:10  DOWN  gw::  (Was down for 1 day)\n",
         "01/05 09:30:10  DOWN  gw::  (Was down for 1 day)\n"},
    };
    // The last two cases come back unchanged: an UP line without a duration, and a DOWN line even
    // though it has one.
    for (const Case& c : cases) {
        const char* out;
        SInt32 len;
        f->FormatLogLine(c.kind, c.line.data(), SInt32(c.line.size()), &out, &len);
        // The text is taken by pointer and length, without counting on a terminating null.
        EXPECT_EQ(std::string(out, size_t(len)), c.expected) << c.line;
    }
    f->Dispose();
}

// Takes one log through its stored form, then checks the XML and the rotation texts on the copy
// read back, so a field lost in storing shows up there too.
TEST_F(EventLogTest, StoredAndXMLFormsAndRotationTexts) {
    CEventLogFile* log = MakeEventLog("Web<&>"_p, CEventLogFile::kHttpKind);
    log->SetClosePerDay(2);
    log->SetCloseTime(0, 8, 0);
    log->SetCloseTime(1, 20, 0);
    log->SetKeepLastCount(3);
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 64);
    log->Save(out);
    Handle saved = out->GetStreamHandle();
    // The name is stored with its length in front, 06 for six characters. The close hours 8 and 20
    // appear as 08 and 14 in hex, and the keep count 3 is the last two bytes.
    EXPECT_EQ(tqtest::Hex(std::string(*saved, size_t(XGetHandleSize(saved)))),
              "f700000800" "06576562" "3c263e" "522a6368" "01020000" "08000101" "14000101" "0003");
    // Reads straight from the handle obtained from the output stream, so that stream is released
    // only after this one.
    CHandleStream* in = CHandleStream::OpenInputStream(saved, 64);
    CEventLogFile* back =
        New<CEventLogFile>([](CEventLogFile* l, CStream* s) { l->IEventLogFile(s, 0); }, static_cast<CStream*>(in));
    Str255 text;
    back->GetRotateTimes(text);
    EXPECT_EQ(tqtest::P(text), "Twice Daily at 08:00, 20:00");
    EXPECT_EQ(back->GetKeepLastCount(), 3);
    CObject::ForgetCObject(&in);
    CObject::ForgetCObject(&out);

    CHandleStream* xml = CHandleStream::OpenOutputStream(nullptr, 64);
    back->SaveXML(xml);
    Handle h = xml->GetStreamHandle();
    char id[16];
    // The log's ID is given at run time, so the expected text is built around it.
    snprintf(id, sizeof id, "L%x", back->GetLogID());
    EXPECT_EQ(std::string(*h, size_t(XGetHandleSize(h))),
              std::string("<logfile id='") + id +
                  "' special='false' name='Web&lt;&amp;&gt;' rotate='2,08:00,20:00' deletefile='true' "
                  "deletefileafter='3'>This event log file is a user-defined log file. You can choose to divert "
                  "events away from the default log file into this log file.</logfile>");
    CObject::ForgetCObject(&xml);

    struct RotateCase {
        Boolean on;
        UInt8 perDay, perWeek;
        const char* text;
    } rotations[] = {{FALSE, 1, 0, "Never"},
                     {TRUE, 1, 0, "Daily at 08:00"},
                     {TRUE, 0, 1, "Weekly on Tue at 08:00"},
                     {TRUE, 0, 2, "Twice Weekly: Tue 08:00, Sat 20:00"},
                     {TRUE, 0, 0, "Unspecified"}};
    // Weekday 3 is Tuesday and 7 is Saturday, as Sunday is 1. The hours in the texts are still
    // those read from the stored form.
    back->SetCloseDayOfWeek(0, 3);
    back->SetCloseDayOfWeek(1, 7);
    for (const RotateCase& r : rotations) {
        back->SetCloseEnabled(r.on);
        // Set even when it is 0. In the last row this call alone has to clear the twice weekly
        // setting of the row before, or the text would not be "Unspecified".
        back->SetClosePerDay(r.perDay);
        if (r.perWeek) back->SetClosePerWeek(r.perWeek);
        back->GetRotateTimes(text);
        EXPECT_EQ(tqtest::P(text), r.text);
    }
    back->Dispose();
    log->Dispose();
}

TEST_F(EventLogTest, DamagedStoredFormsAndOutsideNamesAreRefused) {
    // Refused are the empty name, one of sixteen characters, the two dot names and one with a
    // slash, which would lead into another folder.
    for (const char* bad : {"", "1234567890123456", ".", "..", "a/b"}) {
        std::vector<unsigned char> name = tqtest::MakeP(bad);
        EXPECT_FALSE(CEventLogFile::IsLegalName(name.data())) << bad;
    }
    EXPECT_TRUE(CEventLogFile::IsLegalName("Event Log"_p));
    // A stored name of "..", and a rotation hour of 24.
    const std::string stored[] = {
        std::string("\xf7\x00\x00\x00\x01\x02..R*ch\x01\x01\x00\x00\x00\x00\x01\x01\x00\x00\x01\x01\xff\xff", 25),
        std::string("\xf7\x00\x00\x00\x01\x01xR*ch\x01\x01\x00\x00\x18\x00\x01\x01\x00\x00\x01\x01\xff\xff", 24),
        std::string("\xf7\x00\x00\x00\x01\x05x", 7)};
    for (const std::string& s : stored) {
        Handle h = XNewHandle(s.data(), SInt32(s.size()));
        CHandleStream* in = CHandleStream::OpenInputStream(h, 64);
        EXPECT_THROW(New<CEventLogFile>([](CEventLogFile* l, CStream* st) { l->IEventLogFile(st, 0); },
                                        static_cast<CStream*>(in)),
                     XPlatform_Exception);
        // A failed read leaves both objects with the test: the stream goes first, then the handle
        // it was reading.
        CObject::ForgetCObject(&in);
        XDisposeHandle(h);
    }
}

// The folder's parent doesn't exist either, so no folder can be made. StartLogging, Append and
// Poll must all return normally, and a request for the log's text gets a message instead.
TEST_F(EventLogTest, WithoutAFileCopiesAnswerCantOpenAndLinesAreDropped) {
    CEventLogFile::SetLogFolderOverride(dir.File("missing/deeper").c_str());
    tqtest::CapturingDebug debug;
    CEventLogFile* log = MakeEventLog("Event Log"_p, 0x0FFFFFFF);
    log->StartLogging();
    EXPECT_FALSE(log->IsLogging());
    log->Append("x\n", 2);
    log->Poll();
    EXPECT_EQ(TakeHandleText(log->CopyEventLogText(10)), "CAN'T OPEN LOG FILE.\r\n");
    log->Dispose();
}

// Carriage returns, line feeds and pairs of the two all become one line feed in the file. The log
// has to remember a trailing carriage return between appends: after "a\r", the line feed that
// opens "\nb\r" adds no second break.
TEST_F(EventLogTest, EveryLogFileEndsItsLinesWithALineFeedAndItsIndexReadsThemAsWritten) {
    struct Case {
        std::vector<std::string> appends;
        std::string file;
        std::vector<std::string> lines;
    } cases[] = {
        {{"a\r", "b\n", "c\r\n"}, "a\nb\nc\n", {"a", "b", "c"}},
        // A pair split between two appends is one break; two carriage
        // returns, or a line feed then a carriage return, are two.
        {{"a\r", "\nb\r"}, "a\nb\n", {"a", "b"}},
        {{"a\r\r\n", "b\n\r"}, "a\n\nb\n\n", {"a", "", "b", ""}},
        {{"a\tb\r\nc"}, "a\tb\nc", {"a\tb"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string name = "Log " + std::to_string(++n);
        CEventLogFile* log = MakeEventLog(tqtest::MakeP(name).data(), 0x0FFFFFFF);
        // Without rotation the file name doesn't depend on the clock, which this test leaves
        // unset. A name per case keeps the files apart.
        log->SetCloseEnabled(FALSE);
        log->StartLogging();
        for (const std::string& a : c.appends) log->Append(a.data(), SInt32(a.size()));
        std::vector<std::string> indexed;
        // Lines are numbered from 1 and only finished ones count: in the last case "c" is in the
        // file but not in the index.
        for (SInt32 i = 1; i <= log->GetEventLogArray()->GetLineCount(); ++i)
            indexed.push_back(tqtest::ReadLogLine(log->GetEventLogArray(), i));
        EXPECT_EQ(indexed, c.lines) << name;
        log->StopLogging();
        EXPECT_EQ(tqtest::ReadFileBytes(LogFile(name + ".txt")), c.file) << name;
        log->Dispose();
    }
}

// A suite of its own: the thread sanitizer's run picks it by name.
class EventLogThreads : public EventLogTest {};

// While a debug log is open it takes the place of gDebug, and StopLogging puts the former object
// back. Lines from a second thread are queued and reach the file at a Poll on the main thread.
TEST_F(EventLogThreads, TheDebugLogHoldsStartAndStopLinesAndWholeLinesFromASecondThread) {
    gLogTestNow = LocalTime(2025, 1, 1, 12, 0, 0);
    tqtest::CapturingDebug previous;
    CEventLogFile* log = MakeEventLog("Debug"_p, CEventLogFile::kDebugLog);
    log->SetCloseEnabled(FALSE);
    log->StartLogging();
    ASSERT_NE(gDebug, &previous);
    gDebug->Printf("main %d\r", 1);
    std::thread worker([] {
        for (int i = 0; i < 200; ++i) gDebug->Printf("worker line %d of the second thread\r", i);
    });
    for (int i = 0; i < 200; ++i) gDebug->Printf("main line %d\r", i);
    // Joining before the Poll ensures that all 200 worker lines are queued by then.
    worker.join();
    log->Poll();  // appends what the worker queued
    log->StopLogging();
    EXPECT_EQ(gDebug, &previous);
    std::string text = tqtest::ReadFileBytes(LogFile("Debug.txt"));
    // Debug lines end with a carriage return; the file has line feeds.
    EXPECT_EQ(text.find('\r'), std::string::npos);
    ASSERT_EQ(text.back(), '\n');
    std::vector<std::string> lines = tqtest::SplitLines(text);
    // At least 403 lines: the start and stop lines, "main 1", and 200 from each thread.
    ASSERT_GE(lines.size(), 403u);
    EXPECT_NE(lines.front().find(" Starting Topowatcher Debug Log File ("), std::string::npos);
    EXPECT_NE(lines.front().find("/daemon)."), std::string::npos);
    EXPECT_NE(lines.back().find(" Stopping Topowatcher Debug Log File ("), std::string::npos);
    int workerLines = 0;
    for (const std::string& l : lines)
        if (l.find("worker") != std::string::npos) {
            // The running count doubles as the expected number, so a lost, split or reordered
            // worker line fails here.
            EXPECT_EQ(l, "worker line " + std::to_string(workerLines) + " of the second thread");
            ++workerLines;
        }
    EXPECT_EQ(workerLines, 200);
    EXPECT_TRUE(previous.itsText.empty());
    log->Dispose();
}

TEST_F(EventLogTest, TheDebugLogEchoesToTheConsoleAllButLogOnlyLinesOfEitherThread) {
    gLogTestNow = LocalTime(2025, 1, 1, 12, 0, 0);
    tqtest::CapturingDebug previous;
    // The echo is switched on before the log opens, yet lines printed while the log has taken over
    // gDebug must reach the console as well.
    previous.SetEchoToStderr(TRUE);
    CEventLogFile* log = MakeEventLog("Debug"_p, CEventLogFile::kDebugLog);
    log->SetCloseEnabled(FALSE);
    // Capture begins before the first LogOnly line, so that an early leak to the console is caught
    // too.
    testing::internal::CaptureStderr();
    // Detail before the log opens waits for it rather than reach the console.
    gDebug->LogOnly("kept before the log %d\r", 0);
    log->StartLogging();
    gDebug->Printf("shown on main\r");
    gDebug->LogOnly("kept on main %d\r", 1);
    std::thread worker([] {
        gDebug->LogOnly("kept on worker %d\r", 2);
        gDebug->Printf("shown on worker\r");
    });
    worker.join();
    // Needed for both worker lines to get into the file before the log stops.
    log->Poll();
    log->StopLogging();
    std::string console = testing::internal::GetCapturedStderr();
    std::string text = tqtest::ReadFileBytes(LogFile("Debug.txt"));
    for (const char* line :
         {"kept before the log 0\n", "shown on main\n", "kept on main 1\n", "kept on worker 2\n", "shown on worker\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // The early line must be held for the log and not written to the object that was current when
    // it was made.
    EXPECT_EQ(previous.itsText.find("kept"), std::string::npos) << previous.itsText;
    EXPECT_NE(console.find("shown on main\n"), std::string::npos) << console;
    EXPECT_NE(console.find("shown on worker\n"), std::string::npos) << console;
    EXPECT_EQ(console.find("kept"), std::string::npos) << console;
    log->Dispose();
}

}  // namespace

namespace {

// A strip chart as its chart log sees it.
class FakeChart : public CCollaborator, public CChartLogLineSource {
public:
    // The test changes this text between polls; the log gets a pointer to it, so it sees whatever
    // the text is at that moment.
    XString itsLine{64};
    const XString* GetLastLogLine() override { return &itsLine; }
};

// The time that ChartTicks reports, in nanoseconds; it moves only when the test adds to it.
UInt64 gChartNanos = 0;
UInt64 ChartTicks() {
    return gChartNanos;
}

// The tick clock alone decides when a line is due, as the date clock stays at noon. The poll at 0
// seconds appends "5", the one at 30 seconds appends nothing, and the one at 61 seconds appends
// "7", so "6" is never written. The log adds the line feed that the chart's text lacks.
TEST_F(EventLogTest, AChartLogAppendsItsChartsLineAtItsFirstPollAndEveryIntervalAfter) {
    XTickClock savedTicks = XSetTickClock(ChartTicks);
    gLogTestNow = LocalTime(2025, 1, 1, 12, 0, 0);
    CEventLogFile* log = MakeEventLog("Chart"_p, CEventLogFile::kChartLog);
    EXPECT_EQ(log->GetUpdateInterval(), 60u);
    log->SetCloseEnabled(FALSE);
    FakeChart* chart = New<FakeChart>(&FakeChart::ICollaborator);
    // Makes the chart the log's source: no line is ever handed to the log directly.
    log->DependUpon(chart);
    log->StartLogging();
    chart->itsLine.SetData("1/1\t12:00:00\t5", 14);
    log->Poll();
    chart->itsLine.SetData("1/1\t12:00:30\t6", 14);
    // The cast keeps the product in 64 bits; 30 thousand million doesn't fit in a 32-bit int.
    gChartNanos += UInt64(30) * 1000000000;
    log->Poll();  // not yet a minute
    chart->itsLine.SetData("1/1\t12:01:01\t7", 14);
    gChartNanos += UInt64(31) * 1000000000;
    log->Poll();
    log->StopLogging();
    EXPECT_EQ(tqtest::ReadFileBytes(LogFile("Chart.txt")), "1/1\t12:00:00\t5\n1/1\t12:01:01\t7\n");
    // The log goes before the chart it depends on.
    log->Dispose();
    CObject::ForgetCObject(&chart);
    XSetTickClock(savedTicks);
}

}  // namespace
