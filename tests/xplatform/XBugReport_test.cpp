/*
 * Checks what a bug report does once raised: which dialog appears, what is written to the log on
 * the desktop, what is mailed, and when the program ends. Most tests run inside a fake world where
 * the dialog and the beep are callbacks of the fixture. A test picks the button in sAnswer, calls
 * a report function, then reads the recorded dialogs and beeps, the fake server's mail and the log
 * file. Tests that end the program do so in child processes, so the test run itself goes on.
 */
#include "XBugReport.h"

#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "XMailSender.h"
#include "XPrefsReader.h"
#include "TestSupport.h"
#include "XMemory.h"
#include "support/BugReportFakes.h"
#include "support/ChildProcess.h"

namespace {

using tqtest::MakeP;
using tqtest::P;

// The report facility's world: preferences, a mail server, a home folder
// with its desktop, and a dialog that answers with a chosen button.
class XBugReportTest : public testing::Test, public tqtest::BugReportWorld {
public:
    // The recorders are static and outlive the fixture object, so they are cleared here; otherwise
    // a test would count dialogs and beeps of the one before. The mailing test also calls this by
    // hand, after TearDown, between its cases.
    void SetUp() override {
        EnterBugReportWorld();
        gMailSender = &itsMail;
        sAnswer = 0;
        sDialogs.clear();
        sBeeps = 0;
        // The third callback stays null here; the test of the quit button puts in one that leaves
        // a trace.
        XBugReportUI ui = {RunDialog, Beep, nullptr};
        XSetBugReportUI(&ui);
    }
    // Undoes SetUp in reverse: the callbacks are taken out while the fake world still stands.
    void TearDown() override {
        XSetBugReportUI(nullptr);
        LeaveBugReportWorld();
    }

    // Takes the place of the modal dialog: it records what would have been shown and returns the
    // chosen button at once. The record holds its own strings, so it can be read after the report
    // call has returned.
    static SInt16 RunDialog(const unsigned char* text, const XBugReportDialogSetup* setup) {
        sDialogs.push_back({P(text), setup->defaultButton, setup->mailEnabled != 0, P(setup->status)});
        return sAnswer;
    }
    static void Beep() { ++sBeeps; }

    struct Shown {
        std::string text;
        SInt16 defaultButton;
        bool mailEnabled;
        std::string status;
    };
    // Static because the callbacks are plain function pointers and get no fixture object passed to
    // them.
    static inline SInt16 sAnswer = 0;
    static inline std::vector<Shown> sDialogs;
    static inline int sBeeps = 0;
};

// The lines of a logged report after its text: the stack walk.
std::vector<std::string> WalkAfter(const std::string& log, size_t from) {
    std::vector<std::string> lines;
    // Lines end in a carriage return, not a newline. The last '\r' adds no empty entry:
    // "text\r0x1\r0x2\r" gives two lines.
    std::istringstream in(log.substr(from));
    std::string line;
    std::getline(in, line, '\r');  // the report text
    while (std::getline(in, line, '\r')) lines.push_back(line);
    return lines;
}
}  // namespace

// Both globals are null, and each question must still get a plain no instead of a crash.
TEST_F(XBugReportTest, WithoutPreferencesOrMailNothingIsLoggedOrMailed) {
    gPrefsReader = nullptr;
    gMailSender = nullptr;
    EXPECT_FALSE(IsEmailAllowed());
    EXPECT_FALSE(IsMacsBugAllowed());
    Str255 text;
    EXPECT_FALSE(GetMacsBugCommands(text));
    EXPECT_FALSE(IsEmailSystemPresent(text));
    FSSpec file;
    EXPECT_FALSE(GetBugReportLogFileFSSpec(&file));
    // Failure is -1 because 0 is a valid answer: the offset of the first report in a new file.
    EXPECT_EQ(LogBugReportToFile("boom"_p, &file), -1);
    LogAndEmail("boom"_p);
    // With neither a log nor mail possible, the beep is the only sign the user gets.
    EXPECT_EQ(sBeeps, 1);
    XBugReportDialogSetup setup;
    GetBugReportDialogSetup(&setup);
    EXPECT_FALSE(setup.mailEnabled);
    EXPECT_EQ(setup.defaultButton, 2);
    EXPECT_EQ(P(setup.status), "Status: E-mail preferences are not configured.");
    // The failed attempt must not have created the desktop folder either.
    EXPECT_NE(access((itsHome.Path() + "/Desktop").c_str(), F_OK), 0);
}

TEST_F(XBugReportTest, MailingNeedsServerSenderAddressAndNoMailCodeRunning) {
    Str255 address;
    EXPECT_TRUE(IsEmailSystemPresent(address));
    EXPECT_EQ(P(address), "dev@example.org");
    // A caller that only wants the yes or no may pass null for the address.
    EXPECT_TRUE(IsEmailSystemPresent(nullptr));
    // Each case takes away one condition. The change is a function pointer without captures, so it
    // gets the fixture as its argument.
    struct Case {
        const char* what;
        void (*change)(XBugReportTest*);
    } cases[] = {
        {"no server", [](XBugReportTest*) { gMailSender = nullptr; }},
        {"server not configured", [](XBugReportTest* t) { t->itsMail.itsServer = FALSE; }},
        {"sender not configured", [](XBugReportTest* t) { t->itsMail.itsSender = FALSE; }},
        {"inside mail code", [](XBugReportTest*) { XMailSender::cInMailServerSubsystem = TRUE; }},
        {"no address", [](XBugReportTest* t) { t->itsPrefs.itsStrings[XPrefsReader::kPrefBugReportEmail] = ""; }},
        {"no preferences", [](XBugReportTest*) { gPrefsReader = nullptr; }},
    };
    for (const Case& c : cases) {
        // A new world for each case keeps one missing condition from hiding the next. The
        // framework's own TearDown then pairs with the last SetUp made here.
        TearDown();
        SetUp();
        c.change(this);
        EXPECT_FALSE(IsEmailSystemPresent(address)) << c.what;
        DoEmailBugReport("subject"_p, nullptr);
        EXPECT_TRUE(itsMail.itsMail.empty()) << c.what;
        // Polling is held to the same conditions as sending, so the server must not be reached.
        PollBugReportMail();
        EXPECT_EQ(itsMail.itsPolls, 0) << c.what;
    }
}

TEST_F(XBugReportTest, DialogDefaultButtonAndStatus) {
    // Button 1 is the default only in the row where mail is configured, allowed, and the assertion
    // count is 5; at 6 the default moves to button 2. mailEnabled follows the configuration alone:
    // with mail merely disallowed, button 1 stays enabled.
    struct Case {
        Boolean configured, allowed;
        UInt32 assertions;
        SInt16 defaultButton;
        bool mailEnabled;
        std::string status;
    } cases[] = {
        {FALSE, TRUE, 0, 2, false, "Status: E-mail preferences are not configured."},
        {TRUE, FALSE, 0, 2, true, "Status: E-mail bug reports are currently disabled."},
        {TRUE, TRUE, 5, 1, true, ""},
        {TRUE, TRUE, 6, 2, true, "Status: Too many failures. Time to restart."},
    };
    for (const Case& c : cases) {
        itsMail.itsServer = c.configured;
        itsPrefs.itsBooleans[XPrefsReader::kPrefBugReportEmailAllowed] = c.allowed;
        XPlatform::gAssertionCount = c.assertions;
        sDialogs.clear();
        DoBugReport("ASSERT#x#"_p);
        // Stops the test here on a wrong count, since the lines below index the first record.
        ASSERT_EQ(sDialogs.size(), 1u);
        EXPECT_EQ(sDialogs[0].text, "ASSERT#x#");
        EXPECT_EQ(sDialogs[0].defaultButton, c.defaultButton) << c.status;
        EXPECT_EQ(sDialogs[0].mailEnabled, c.mailEnabled) << c.status;
        EXPECT_EQ(sDialogs[0].status, c.status);
    }
}

TEST_F(XBugReportTest, ReportsAppendTextAndWalkToTheDesktopFile) {
    FSSpec file;
    // The result is the offset in the file where the report begins, so the first one gives 0.
    EXPECT_EQ(LogBugReportToFile("first report"_p, &file), 0);
    EXPECT_EQ(file.creator, FourCC("R*ch"));
    EXPECT_EQ(file.type, FourCC("TEXT"));
    std::string log = tqtest::ReadFileBytes(LogPath());
    // Searching backwards from position 0 can only match at the start, so this asks whether the
    // log begins with the text.
    ASSERT_EQ(log.rfind("first report\r", 0), 0u) << log;
    ASSERT_EQ(log.back(), '\r');
    std::vector<std::string> walk = WalkAfter(log, 0);
    EXPECT_GE(walk.size(), 3u);
    EXPECT_LE(walk.size(), 20u);
    // An entry is "0x" and 16 characters more, the width of a 64-bit address.
    for (const std::string& line : walk) EXPECT_TRUE(line.size() == 18 && line.rfind("0x", 0) == 0) << line;

    SInt32 second = LogBugReportToFile("second"_p, &file);
    // The second report starts where the first ended, so its offset is the old file length.
    EXPECT_EQ(second, SInt32(log.size()));
    std::string both = tqtest::ReadFileBytes(LogPath());
    EXPECT_EQ(both.substr(0, log.size()), log);
    EXPECT_EQ(both.substr(log.size(), 7), "second\r");

    // The offset returned by logging is what this call takes to fetch that one report, from there
    // to the end of the file.
    Handle tail = GetDebugLogDataFromFile(&file, second);
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(std::string(*tail, size_t(XGetHandleSize(tail))), both.substr(size_t(second)));
    XDisposeHandle(tail);
    // Starting exactly at the end is valid and gives an empty handle; one byte further, or a
    // negative start, gives null.
    Handle none = GetDebugLogDataFromFile(&file, SInt32(both.size()));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(XGetHandleSize(none), 0);
    XDisposeHandle(none);
    EXPECT_EQ(GetDebugLogDataFromFile(&file, SInt32(both.size()) + 1), nullptr);
    EXPECT_EQ(GetDebugLogDataFromFile(&file, -1), nullptr);
    FSSpec missing;
    UFile::MakeFSSpec((itsHome.Path() + "/missing").c_str(), &missing);
    EXPECT_EQ(GetDebugLogDataFromFile(&missing, 0), nullptr);
}

TEST_F(XBugReportTest, LogFileThatCannotBeWrittenGivesMinusOne) {
    struct Case {
        const char* what;
        std::string name;
    } cases[] = {{"empty name", ""}, {"not a name", "../outside"}, {"a folder", "Folder"}};
    // The desktop folder is made first, so that the third case meets a real folder under the log
    // file's name.
    mkdir((itsHome.Path() + "/Desktop").c_str(), 0755);
    mkdir((itsHome.Path() + "/Desktop/Folder").c_str(), 0755);
    for (const Case& c : cases) {
        itsPrefs.itsStrings[XPrefsReader::kPrefBugReportLogFile] = c.name;
        FSSpec file;
        EXPECT_EQ(LogBugReportToFile("x"_p, &file), -1) << c.what;
    }
    // From the desktop, "../outside" would land in the home folder; nothing may have been written
    // there.
    EXPECT_NE(access((itsHome.Path() + "/outside").c_str(), F_OK), 0);
}

TEST_F(XBugReportTest, LogAndEmailMailsWhatWasLogged) {
    LogAndEmail("ASSERT#boom#"_p);
    ASSERT_EQ(itsMail.itsMail.size(), 1u);
    const tqtest::FakeMailServer::Mail& mail = itsMail.itsMail[0];
    EXPECT_EQ(mail.to, "dev@example.org");
    EXPECT_EQ(mail.subject, "ASSERT#boom#");
    // The log was new, so the whole file is this one report and must equal the mail's body.
    EXPECT_EQ(mail.body, tqtest::ReadFileBytes(LogPath()));
    // The "0x" right after the text's line end shows that the stack walk was mailed too.
    EXPECT_EQ(mail.body.rfind("ASSERT#boom#\r0x", 0), 0u);
    EXPECT_EQ(sBeeps, 0);
}

// The steps share one world and build on each other. One mail is sent early on, so each later
// count of 1 means that no further mail went out.
TEST_F(XBugReportTest, ButtonsOfTheDialog) {
    // Button 2 with no log file named writes nothing; button 1 then mails
    // the report text alone.
    itsPrefs.itsStrings[XPrefsReader::kPrefBugReportLogFile] = "";
    sAnswer = 2;
    DoBugReport("report two"_p);
    EXPECT_NE(access((itsHome.Path() + "/Desktop").c_str(), F_OK), 0);
    EXPECT_TRUE(itsMail.itsMail.empty());
    sAnswer = 1;
    DoBugReport("report one"_p);
    ASSERT_EQ(itsMail.itsMail.size(), 1u);
    EXPECT_EQ(itsMail.itsMail[0].subject, "report one");
    EXPECT_EQ(itsMail.itsMail[0].body, "report one");

    // With a log file: button 2 logs, 3 goes on without logging.
    itsPrefs.itsStrings[XPrefsReader::kPrefBugReportLogFile] = "Bug Reports";
    sAnswer = 2;
    DoBugReport("logged"_p);
    EXPECT_EQ(tqtest::ReadFileBytes(LogPath()).rfind("logged\r", 0), 0u);
    sAnswer = 3;
    DoBugReport("not logged"_p);
    EXPECT_EQ(tqtest::ReadFileBytes(LogPath()).find("not logged"), std::string::npos);
    EXPECT_EQ(itsMail.itsMail.size(), 1u);

    // Mailing not allowed: button 1 logs and beeps instead.
    itsPrefs.itsBooleans[XPrefsReader::kPrefBugReportEmailAllowed] = FALSE;
    sAnswer = 1;
    DoBugReport("no mail"_p);
    EXPECT_NE(tqtest::ReadFileBytes(LogPath()).find("no mail\r"), std::string::npos);
    EXPECT_EQ(itsMail.itsMail.size(), 1u);
    EXPECT_EQ(sBeeps, 1);

    // A report made inside mail code is logged, not mailed.
    itsPrefs.itsBooleans[XPrefsReader::kPrefBugReportEmailAllowed] = TRUE;
    XMailSender::cInMailServerSubsystem = TRUE;
    DoBugReport("from mail code"_p);
    EXPECT_NE(tqtest::ReadFileBytes(LogPath()).find("from mail code\r"), std::string::npos);
    EXPECT_EQ(itsMail.itsMail.size(), 1u);

    // Without a dialog nothing more happens.
    XSetBugReportUI(nullptr);
    // The flag is cleared again so that the missing dialog alone accounts for the silence.
    XMailSender::cInMailServerSubsystem = FALSE;
    size_t shown = sDialogs.size();
    DoBugReport("unseen"_p);
    EXPECT_EQ(sDialogs.size(), shown);
    EXPECT_EQ(tqtest::ReadFileBytes(LogPath()).find("unseen"), std::string::npos);
}

TEST_F(XBugReportTest, HandlerWritesTheReportThenShowsTheDialog) {
    tqtest::CapturingDebug debug;
    sAnswer = 3;
    XDialogBugReport("ASSERT#x#"_p);
    // Eight characters come first, whose content is not checked, then eleven: a blank, the nine of
    // "ASSERT#x#" and the carriage return.
    ASSERT_EQ(debug.itsText.size(), 8u + 11u);
    EXPECT_EQ(debug.itsText.substr(8), " ASSERT#x#\r");
    ASSERT_EQ(sDialogs.size(), 1u);
    PollBugReportMail();
    // With mail fully configured one poll reaches the server once, the counterpart of the zero
    // polls in the mailing test.
    EXPECT_EQ(itsMail.itsPolls, 1);
}

TEST_F(XBugReportTest, DebuggerPreferences) {
    Str255 commands;
    EXPECT_FALSE(GetMacsBugCommands(commands));
    EXPECT_FALSE(IsMacsBugAllowed());
    itsPrefs.itsBooleans[XPrefsReader::kPrefDebuggerLogAllowed] = TRUE;
    EXPECT_TRUE(IsMacsBugAllowed());
    // A closing semicolon is added only where it is missing, so both spellings give the same
    // commands.
    for (const char* text : {"sc;g", "sc;g;"}) {
        itsPrefs.itsStrings[XPrefsReader::kPrefDebuggerCommands] = text;
        EXPECT_TRUE(GetMacsBugCommands(commands));
        EXPECT_EQ(P(commands), "sc;g;");
    }
}

TEST_F(XBugReportTest, QuitAndDebuggerButtonsEndTheProgram) {
    // The exit callback writes to standard error because that is the output EXPECT_EXIT matches.
    XBugReportUI ui = {RunDialog, Beep, [] { fputs("application exit\n", stderr); }};
    XSetBugReportUI(&ui);
    sAnswer = 4;
    // The statement runs in a child process. The pattern also fixes the order: the exit callback
    // comes before the message of XExitProcess.
    EXPECT_EXIT(DoBugReport("quit"_p), testing::ExitedWithCode(1),
                "application exit\n(.|\n)*XExitProcess: Abort requested by user.");
    sAnswer = 8;
    EXPECT_EXIT(DoBugReport("debugger"_p), testing::KilledBySignal(SIGABRT), "");
}

// The daemon's form: the report to the debug output and to the system log
// under the program's name, then exit 1. The system log is a socket of our
// own at /dev/log, in a mount namespace of the child's.
TEST(XDaemonBugReportTest, DebugOutputSyslogAndExitOne) {
    tqtest::ChildResult result = tqtest::RunInChild([] {
        if (unshare(CLONE_NEWNS) != 0) return 77;
        // Makes the mounts private first; with shared propagation the new /dev could show up
        // outside the child's namespace.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;
        // An empty /dev hides the real one, so the name /dev/log is free to bind.
        if (mount("tmpfs", "/dev", "tmpfs", 0, "size=64k") != 0) return 77;
        int log = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        struct sockaddr_un addr = {};
        addr.sun_family = AF_UNIX;
        strcpy(addr.sun_path, "/dev/log");
        if (log < 0 || bind(log, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return 77;
        // A second process is needed because XDaemonBugReport ends its caller, while this one must
        // live on to read the status and the message.
        pid_t pid = fork();
        if (pid == 0) {
            gBugReportExitDelay = 0;
            XDaemonBugReport("ASSERT#UNIX#x == y#source/a/B#3#"_p);
            // Reached only if the call returns; status 99 then fails the check for status 1.
            _exit(99);
        }
        int status = tqtest::WaitForExit(pid);
        char message[512] = {0};
        struct pollfd p = {log, POLLIN, 0};
        // Waits up to five seconds. On a timeout the message stays empty, and the search for
        // "<11>" below fails instead of the test hanging.
        if (poll(&p, 1, 5000) == 1) recv(log, message, sizeof message - 1, 0);
        printf("status=%d\nsyslog=%s\n", status, message);
        return 0;
    });
    // 77 is the setup's own code for a refused mount, namespace or socket, so such a machine skips
    // the test.
    if (result.exitCode == 77) GTEST_SKIP() << "no mount namespace here";
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("ASSERT#UNIX#x == y#source/a/B#3#\n"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("status=1\n"), std::string::npos) << result.output;
    // Error priority of the user facility (3 + 8), the program's name.
    size_t at = result.output.find("syslog=<11>");
    ASSERT_NE(at, std::string::npos) << result.output;
    // Cut down to the one syslog line, so that the same text in the debug output cannot satisfy
    // the check.
    std::string line = result.output.substr(at, result.output.find('\n', at) - at);
    const std::string name = program_invocation_short_name;
    EXPECT_NE(line.find(" " + name + ": ASSERT#UNIX#x == y#source/a/B#3#"), std::string::npos) << line;
}
