/*
 * Runs the daemon's list of event logs through its start, its stored record, the sorting of log
 * lines, the change of day, lookups and the XML form. A test makes the list with InitEventLogList
 * on a folder of its own, feeds it lines through the dispatcher's broadcast, and reads back the
 * files, the stored preference or the XML. Time moves only when a test moves it: gLogTestNow is
 * the date and gNanos the ticks. The code under test reaches the preferences and the dispatcher
 * through globals, so the fixture sets these up before the list is made and takes them down after
 * it has gone.
 */
#include "CEventLogFileList.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "CHandleStream.h"
#include "CInternetDispatcher.h"
#include "CResFile.h"
#include "CTQPrefs.h"
#include "RTQDaemonConfig.h"
#include "TestPeers.h"
#include "EventLogTestSupport.h"
#include "TestSupport.h"
#include "XDateClock.h"
#include "XMemory.h"
#include "UString.h"
#include "XString.h"

namespace {

using tqtest::TempDir;
using tqtest::gLogTestNow;
using tqtest::LocalTime;
using tqtest::MakeEventLog;
using tqtest::TakeHandleText;

// The tick clock's reading. SetUp does not reset it, so tests add to it and never rely on its
// absolute value.
UInt64 gNanos = 0;
UInt64 TestTicks() {
    return gNanos;
}

// Sends a line as the dispatcher broadcasts it, byte for byte (also
// lines no builder makes, such as one of 21 bytes).
void Send(CInternetDispatcher* dispatcher, const std::string& text) {
    XString line(256);
    line.SetData(text.data(), UInt32(text.size()));
    dispatcher->BroadcastChange(CInternetDispatcher::kLogMessage, &line);
    // Whoever listens gets a pointer to this one line, so a listener that edited it in place would
    // change what the next one reads. The text must come back as it was sent.
    EXPECT_EQ(std::string(line.GetCStr(), line.GetLength()), text);
}

// Counts one change code of whatever it depends on.
class Counter : public CCollaborator {
public:
    // To be set before the counter depends on anything; other change codes are ignored.
    SInt32 itsReason = 0;
    SInt32 itsCount = 0;
    void ProviderChanged(CCollaborator*, SInt32 reason, void*) override {
        if (reason == itsReason) ++itsCount;
    }
};

// A preference store of the daemon's on a fresh settings folder, a
// dispatcher, a clock and a log folder.
class EventLogListTest : public testing::Test {
protected:
    void SetUp() override {
        // The program name belongs to the process, not to the fixture, so the old one is kept for
        // TearDown.
        savedProgram = XGetApplicationName(FALSE);
        mkdir(dir.File("bin").c_str(), 0755);
        SetProgram(dir.File("bin/topowatcherd"));
        config.SetSettingsFolder(dir.File("settings").c_str());
        // The group the test process runs under, so the configuration names one known on the
        // machine at hand.
        config.SetGroup(getgrgid(getegid())->gr_name);
        RTQDaemonConfig::Install(&config);
        // A resource file with nothing added to it, written out before the preferences are opened
        // on its path.
        XFile defaults(dir.File("defaults").c_str());
        CResFile* res = CResFile::OpenOutputFile(&defaults, FourCC("????"), FourCC("rsrc"));
        res->Update();
        res->Dispose();
        prefs = New<CTQPrefs>(&CTQPrefs::ITQPrefs, &defaults);
        gPrefs = prefs;
        // A fixed zone makes the local times in log lines and file names the same on every
        // machine; tzset makes the C library take it up.
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
        savedClock = XSetDateClock(tqtest::LogTestClock);
        savedTicks = XSetTickClock(TestTicks);
        // Ten minutes before midnight: the expected lines carry this time, and the new-day test
        // steps over midnight from here.
        gLogTestNow = LocalTime(2025, 1, 1, 23, 50, 0);
        dispatcher = New<CInternetDispatcher>(&CInternetDispatcher::IInternetDispatcher);
        gInternetDispatcher = dispatcher;
        CEventLogFile::SetLogFolderOverride(dir.File("logs").c_str());
    }
    void TearDown() override {
        // First of all, because disposing of the list writes its record into the preferences,
        // which must still be there.
        CEventLogFileList::DisposeEventLogList();
        gInternetDispatcher = nullptr;
        CObject::ForgetCObject(&dispatcher);
        CEventLogFile::SetLogFolderOverride(nullptr);
        XSetTickClock(savedTicks);
        XSetDateClock(savedClock);
        // The global is cleared before the object goes, so it does not point at a released store.
        gPrefs = nullptr;
        CObject::ForgetCObject(&prefs);
        RTQDaemonConfig::Install(nullptr);
        SetProgram(savedProgram);
    }
    static void SetProgram(const std::string& path) {
        const char* argv[] = {path.c_str(), nullptr};
        XPlatformParseArguments(1, argv);
    }
    std::string StoredList() {
        Handle h = gPrefs->GetPrefHandle(CEventLogFileList::kPrefEventLogList);
        if (h == nullptr) return "none";
        std::string hex = tqtest::Hex(TakeHandleText(h));
        // The record is binary, so it travels to the script as hex. A reader separate from the
        // program's own shows up an error that its writer and reader share.
        return tqtest::RunOracle("/usr/bin/python3 " TQ_TEST_DATA_DIR "/read_log_list.py " + hex);
    }
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        // Logs are numbered from 1, up to and including GetNumItems.
        for (SInt32 i = 1; i <= gEventLogList->GetNumItems(); ++i)
            names.push_back(tqtest::P(gEventLogList->GetLog(i)->GetNamePtr()));
        return names;
    }
    std::string LogText(const char* file) {
        // Lines may still be held in memory, so the logs are flushed before the file is read.
        for (SInt32 i = 1; i <= gEventLogList->GetNumItems(); ++i) gEventLogList->GetLog(i)->Flush();
        return tqtest::ReadFileBytes(dir.File(std::string("logs/") + file));
    }

    TempDir dir;
    RTQDaemonConfig config;
    std::string savedProgram;
    CTQPrefs* prefs = nullptr;
    CInternetDispatcher* dispatcher = nullptr;
    XDateClock savedClock = nullptr;
    XTickClock savedTicks = nullptr;
};

TEST_F(EventLogListTest, AFirstStartMakesAndStoresTheThreeStandardLogs) {
    CEventLogFileList::InitEventLogList();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Event Log", "Outages", "Debug"}));
    // Making the standard logs stores nothing yet; the record appears when the list is disposed
    // of.
    EXPECT_EQ(StoredList(), "none");
    CEventLogFileList::DisposeEventLogList();
    EXPECT_EQ(StoredList(),
              "version 0 count 3\n"
              "Event Log|0fffffff|R*ch|1|1/0/0|00:00|65535\n"
              "Outages|10000008|R*ch|0|1/0/0|00:00|65535\n"
              "Debug|20000000|R*ch|1|1/0/0|00:00|1\n");
    // The stored record is what the next start reads.
    CEventLogFileList::InitEventLogList();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Event Log", "Outages", "Debug"}));
    // Outages does not rotate, so its file is plain Outages.txt, while Event Log has a date in its
    // file name.
    EXPECT_FALSE(gEventLogList->GetLog(2)->IsCloseEnabled());
}

TEST_F(EventLogListTest, ADamagedRecordIsLoggedAndTheStandardLogsAreUsed) {
    // In place before the list is made, since the message comes while the record is read.
    tqtest::CapturingDebug debug;
    // Count 2, one good log, then the record ends.
    std::string bytes("\xf5\x00\x00\xf5\x00\x02\xf7\x00\x00\x00\x01\x04UserR*ch\x00\x01\x00\x00\x00\x00\x01\x01"
                      "\x00\x00\x01\x01\xff\xff",
                      34);
    Handle h = XNewHandle(bytes.data(), SInt32(bytes.size()));
    gPrefs->SetPrefHandle(CEventLogFileList::kPrefEventLogList, h);
    XDisposeHandle(h);
    CEventLogFileList::InitEventLogList();
    // The good log ahead of the break is not kept either: a record that ends early is dropped
    // whole.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Event Log", "Outages", "Debug"}));
    EXPECT_NE(debug.itsText.find("preference 2001 is damaged"), std::string::npos);
}

TEST_F(EventLogListTest, LinesGoToTheLogsThatTakeTheirKind) {
    CEventLogFileList::InitEventLogList();
    CEventLogFile* downs = MakeEventLog("Downs"_p, CEventLogFile::kDownKind);
    // Without rotation the file is named Downs.txt, with no date.
    downs->SetCloseEnabled(FALSE);
    gEventLogList->AddEventLog(downs);
    CEventLogFile* main = gEventLogList->FindEventLog("event log"_p, FALSE);
    ASSERT_NE(main, nullptr);
    // Event Log gives up this kind, so a DOWN line found there would be a sorting error.
    main->ClearOneFlag(CEventLogFile::kDownKind);
    gEventLogList->UpdateEventLog(main, FALSE);
    // The added log stands before Debug, which stays last.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Event Log", "Outages", "Downs", "Debug"}));

    std::string down = "01/01 23:50:00  DOWN  gw::  (Was up for 2 hours)";
    std::string up = "01/01 23:50:00  UP    gw::  (Was down for 1 minute, 5 seconds)";
    std::string shortLine = "01/01 23:50:00  DOWN ";  // 21 bytes: the default kind
    std::string okay = "01/01 23:50:00  okay  gw::  fine";
    for (const std::string& l : {down, up, shortLine, okay}) Send(dispatcher, l);
    // And one the dispatcher builds itself.
    dispatcher->CustomLogPrintf("DOWN"_p, "%#s::  %#s", "sw"_p, "(Was up for 1 day)"_p);
    EXPECT_EQ(LogText("Downs.txt"), down + "\n01/01 23:50:00  DOWN  sw::  (Was up for 1 day)\n");
    // The short line says DOWN but is not sorted as such, so it lands here. The file name holds
    // the start of the day, 2025-01-01 00:00, not the 23:50 of the writing.
    EXPECT_EQ(LogText("Event Log202501010000.txt"), up + "\n" + shortLine + "\n" + okay + "\n");
    // Written from the UP line alone: up at 23:50:00 after 1 minute, 5 seconds down gives
    // 23:48:55, shown as 23:48.
    EXPECT_EQ(LogText("Outages.txt"), "01/01/25\t23:50\tgw\t1 minute, 5 seconds\t01/01/25\t23:48\n");
    EXPECT_EQ(gEventLogList->FindEventLogFlags(CEventLogFile::kDownKind), downs);
}

TEST_F(EventLogListTest, TheFirstPollAfterMidnightRunsTheNewDayOncePerLog) {
    CEventLogFileList::InitEventLogList();
    std::vector<Counter*> counters;
    for (SInt32 i = 1; i <= gEventLogList->GetNumItems(); ++i) {
        Counter* c = New<Counter>(&Counter::ICollaborator);
        c->itsReason = CEventLogFile::kLogNewDay;
        c->DependUpon(gEventLogList->GetLog(i));
        counters.push_back(c);
    }
    gEventLogList->Poll();
    gLogTestNow = LocalTime(2025, 1, 2, 0, 0, 30);
    // The date has changed but the ticks have not, and it is the ticks that decide when a poll is
    // due.
    gEventLogList->Poll();  // not yet due
    gNanos += UInt64(11) * 1000000000;
    gEventLogList->Poll();
    gNanos += UInt64(11) * 1000000000;
    // Due again, but on the same day, so the counts must stay at 1.
    gEventLogList->Poll();
    for (Counter* c : counters) EXPECT_EQ(c->itsCount, 1);
    // The rotating logs moved to the new day's files at that poll.
    EXPECT_TRUE(tqtest::PathExists(dir.File("logs/Event Log202501020000.txt")));
    // By reference, as ForgetCObject is given the address of the pointer held in the vector.
    for (Counter*& c : counters) CObject::ForgetCObject(&c);
}

TEST_F(EventLogListTest, FindingNamingAndCopying) {
    CEventLogFileList::InitEventLogList();
    CEventLogFile* outages = gEventLogList->GetLog(2);
    char id[16];
    // A log's id as text is an L and the number in hex.
    snprintf(id, sizeof id, "L%x", outages->GetLogID());
    std::vector<unsigned char> idText = tqtest::MakeP(id);
    EXPECT_EQ(gEventLogList->FindEventLog(idText.data(), TRUE), outages);
    // With FALSE the text is taken as a name only, and no log is called that.
    EXPECT_EQ(gEventLogList->FindEventLog(idText.data(), FALSE), nullptr);
    // Not a hex number, so it finds nothing.
    EXPECT_EQ(gEventLogList->FindEventLog("Lzz"_p, TRUE), nullptr);
    EXPECT_EQ(gEventLogList->FindEventLog("OUTAGES"_p, TRUE), outages);

    Str255 name;
    UString::CopyPString("Event Log"_p, name);
    gEventLogList->DuplicateName(name);
    EXPECT_EQ(tqtest::P(name), "Event Log1");
    UString::CopyPString("ABCDEFGHIJKLMNO"_p, name);
    CEventLogFile* longName = MakeEventLog(name, CEventLogFile::kHttpKind);
    gEventLogList->AddEventLog(longName);
    gEventLogList->DuplicateName(name);
    // The taken name has 15 characters and the new one keeps to 15: the last letter gives way to
    // the digit, where the shorter "Event Log" simply grew by one.
    EXPECT_EQ(tqtest::P(name), "ABCDEFGHIJKLMN1");

    Send(dispatcher, "01/01 23:50:00  okay  gw::  one");
    Send(dispatcher, "01/01 23:50:00  okay  gw::  two");
    // Of the two lines only the newer is copied, ended by a return where the file has a newline.
    EXPECT_EQ(TakeHandleText(gEventLogList->CopyEventLogText(1)), "01/01 23:50:00  okay  gw::  two\r");
    CEventLogFile* main = gEventLogList->GetLog(1);
    main->SetName("Main"_p);
    gEventLogList->UpdateEventLog(main, TRUE);
    EXPECT_EQ(TakeHandleText(gEventLogList->CopyEventLogText(1)), "");
    EXPECT_EQ(gEventLogList->GetEventLogIndex(gEventLogList->GetLog(3)), 3);
    Str255 text;
    // The list holds four logs here, so 99 is past its end and is answered with FALSE.
    EXPECT_FALSE(gEventLogList->GetEventLogName(99, text));
}

TEST_F(EventLogListTest, TheXMLFormPassesXmllintAndReadsBack) {
    TQ_REQUIRE_TOOL("xmllint");
    CEventLogFileList::InitEventLogList();
    // Both kinds of quote in the name: the attributes stand in single quotes, so an unescaped one
    // would end the value early.
    CEventLogFile* weekly = MakeEventLog("W'eek\"ly"_p, CEventLogFile::kTelnetKind);
    weekly->SetClosePerWeek(2);
    // Closes are numbered from 0: the first is at 6:30 on day 1, the second at 18:00 on day 4.
    weekly->SetCloseTime(0, 6, 30);
    weekly->SetCloseDayOfWeek(0, 1);
    weekly->SetCloseTime(1, 18, 0);
    weekly->SetCloseDayOfWeek(1, 4);
    weekly->SetKeepLastCount(4);
    gEventLogList->AddEventLog(weekly);
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 256);
    gEventLogList->SaveXML(out);
    // The text is taken out before the stream is let go.
    std::string xml = TakeHandleText(XNewHandle(out->GetStreamHandle()));
    CObject::ForgetCObject(&out);
    EXPECT_EQ(xml.rfind("<logfilelist><logfile id='L", 0), 0u);
    std::string path = dir.File("list.xml");
    tqtest::WriteFileBytes(path, xml);
    tqtest::RunOracle("xmllint --noout '" + path + "'");

    std::vector<CEventLogFileList::LogSettings> logs;
    ASSERT_TRUE(CEventLogFileList::ReadXML(xml.data(), SInt32(xml.size()), &logs));
    ASSERT_EQ(logs.size(), 4u);
    EXPECT_EQ(logs[0].name, "Event Log");
    // The id is written out and read back, so a log can still be matched after its name changes.
    EXPECT_EQ(logs[0].id, gEventLogList->GetLog(1)->GetLogID());
    EXPECT_TRUE(logs[0].rotate);
    EXPECT_EQ(logs[0].perDay, 1);
    EXPECT_FALSE(logs[0].deleteFiles);
    EXPECT_TRUE(logs[1].special);
    EXPECT_FALSE(logs[1].rotate);
    EXPECT_EQ(logs[2].name, "W'eek\"ly");
    EXPECT_EQ(logs[2].perWeek, 2);
    EXPECT_EQ(logs[2].dayOfWeek[1], 4);
    EXPECT_EQ(logs[2].hour[0], 6);
    EXPECT_EQ(logs[2].minute[0], 30);
    EXPECT_EQ(logs[2].keepLast, 4);
    EXPECT_EQ(logs[3].keepLast, 1);
    EXPECT_EQ(logs[3].description.rfind("This log file records low-level information", 0), 0u);

    // In turn: a root never closed, another root element, a log without its attributes, a name
    // that leads out of the folder, and a close at 24:00, one minute past the last valid time,
    // 23:59.
    for (const char* bad : {"<logfilelist>", "<other/>", "<logfilelist><logfile id='L1'/></logfilelist>",
                            "<logfilelist><logfile id='L1' special='false' name='../x' rotate='0' deletefile='false' "
                            "deletefileafter=''>d</logfile></logfilelist>",
                            "<logfilelist><logfile id='L1' special='false' name='x' rotate='1,24:00' deletefile='false' "
                            "deletefileafter=''>d</logfile></logfilelist>"})
        EXPECT_FALSE(CEventLogFileList::ReadXML(bad, SInt32(strlen(bad)), &logs)) << bad;
}

}  // namespace
