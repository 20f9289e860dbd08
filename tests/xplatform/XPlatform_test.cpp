/*
 * Checks exception throwing and logging, assertion reports, the layouts the debug sink writes and
 * the system queries against exact text and numbers. Most tests let a CapturingDebug gather the
 * output for their scope and compare its itsText, once WithoutWalks and WithoutTimestamps have
 * taken out what varies from run to run. Tests that set the process-wide counters or version
 * strings run in a fixture that saves and restores them. Cases that end the process run as death
 * tests, in a child.
 */
#include "XPlatform.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <new>
#include <stdexcept>

#include "TestSupport.h"
#include "XMemory.h"
#include "XPThread.h"

namespace {

using tqtest::CapturingDebug;
using tqtest::P;

// Keeps the process-wide counters of a test from leaking into the next.
class XPlatformTest : public testing::Test {
protected:
    void SetUp() override {
        savedExceptions = XPlatform::gExceptionCount;
        savedAssertions = XPlatform::gAssertionCount;
        // Copied as a full Str255, length byte and all, so TearDown puts back every byte whatever
        // length a test wrote.
        memcpy(savedApp, XPlatform::gAppSoftwareVersion, sizeof savedApp);
        memcpy(savedSys, XPlatform::gSysSoftwareVersion, sizeof savedSys);
    }
    void TearDown() override {
        XPlatform::gExceptionCount = savedExceptions;
        XPlatform::gAssertionCount = savedAssertions;
        memcpy(XPlatform::gAppSoftwareVersion, savedApp, sizeof savedApp);
        memcpy(XPlatform::gSysSoftwareVersion, savedSys, sizeof savedSys);
    }
    UInt32 savedExceptions = 0, savedAssertions = 0;
    Str255 savedApp, savedSys;
};

// Text after the "hh:mm:ss" time stamp of each logged line.
std::string WithoutTimestamps(const std::string& text) {
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\r', pos);
        // An unfinished last line ends at the text's last character, so it is taken whole and pos
        // then reaches text.size(), which ends the loop.
        if (end == std::string::npos) end = text.size() - 1;
        std::string line = text.substr(pos, end - pos + 1);
        // Only the eight stamp characters go: "12:34:56 XPlatform_..." keeps its leading space,
        // and the expected texts begin with it. The size check guards the two indexed characters;
        // shorter lines pass unchanged.
        if (line.size() > 8 && line[2] == ':' && line[5] == ':') line = line.substr(8);
        out += line;
        pos = end + 1;
    }
    return out;
}

// The text with every stack walk taken out, and how many there were.
std::string WithoutWalks(const std::string& text, int* walks = nullptr) {
    const std::string begin = "======= Begin Stack Walk ========\r", end = "======= End Stack Walk ========\r";
    std::string out;
    int count = 0;
    size_t pos = 0;
    for (;;) {
        size_t b = text.find(begin, pos);
        if (b == std::string::npos) break;
        size_t e = text.find(end, b);
        // A walk that begins but never ends is not counted and stays in the result, so the
        // caller's comparison fails instead of hiding it.
        if (e == std::string::npos) break;
        out += text.substr(pos, b - pos);
        pos = e + end.size();
        ++count;
    }
    out += text.substr(pos);
    if (walks) *walks = count;
    return out;
}

TEST_F(XPlatformTest, ThrowCarriesCodeFileAndLineAndIsLogged) {
    CapturingDebug debug;
    // The throw raises the count to 42 and the catch leaves it there, so both log lines carry #42.
    // The catch line repeats the thrown code but names the handler's own file and line.
    XPlatform::gExceptionCount = 41;
    try {
        XThrowException(-36, "source/x/Y", 12);
        FAIL();
    } catch (const XPlatform_Exception& e) {
        EXPECT_EQ(e.code, -36);
        EXPECT_STREQ(e.file, "source/x/Y");
        EXPECT_EQ(e.line, 12);
        XExceptionCaught("source/x/Handler", 99);
    }
    EXPECT_EQ(XPlatform::gExceptionCount, 42u);
    // The throw's stack walk comes first.
    EXPECT_EQ(debug.itsText.rfind("======= Begin Stack Walk ========\r", 0), 0u);
    int walks = 0;
    EXPECT_EQ(WithoutTimestamps(WithoutWalks(debug.itsText, &walks)),
              " XPlatform_ThrowException #42: code=-36, file=source/x/Y, line=12\r"
              " XPlatform_CatchException #42: code=-36, file=source/x/Handler, line=99\r");
    EXPECT_EQ(walks, 1);
}

TEST_F(XPlatformTest, LoggingStopsAfter1999ExceptionsAndNeverLogsOutOfMemory) {
    CapturingDebug debug;
    // The first throw raises the count to 1999, the second to 2000, where the throw line and the
    // catch line both fall silent.
    XPlatform::gExceptionCount = 1998;
    for (int i = 0; i < 2; ++i) {
        try {
            XThrowException(5, "f", 1);
        } catch (...) {
            XExceptionCaught("h", 2);
        }
    }
    // Both throws walk the stack; only the 1999th is logged.
    int walks = 0;
    EXPECT_EQ(WithoutTimestamps(WithoutWalks(debug.itsText, &walks)),
              " XPlatform_ThrowException #1999: code=5, file=f, line=1\r"
              " XPlatform_CatchException #1999: code=5, file=h, line=2\r");
    EXPECT_EQ(walks, 2);

    debug.itsText.clear();
    // Far below the limit, so the silence that follows can only come from the code kErrMemFull.
    // The exception is still counted, from 3 to 4, and its stack is still walked.
    XPlatform::gExceptionCount = 3;
    try {
        XThrowException(kErrMemFull, "f", 1);
    } catch (...) {
        XExceptionCaught("h", 2);
    }
    EXPECT_EQ(WithoutWalks(debug.itsText, &walks), "");
    EXPECT_EQ(walks, 1);
    EXPECT_EQ(XPlatform::gExceptionCount, 4u);
}

TEST_F(XPlatformTest, CaughtExceptionClassifiesWhatIsBeingHandled) {
    struct Case {
        void (*raise)();
        SInt32 code;
        std::string file;
        SInt32 line;
    } cases[] = {
        {[] { throw XPlatform_Exception{-50, "a/b", 7}; }, -50, "a/b", 7},
        {[] { throw XPlatform_Exception{3, nullptr, 8}; }, 3, "NULL", 8},
        {[] { throw std::bad_alloc(); }, -108, "std::bad_alloc", 0},
        {[] { throw std::runtime_error("x"); }, 999999999, "", 0},
        {[] { throw 42; }, 999999999, "", 0},
    };
    for (const auto& c : cases) {
        try {
            c.raise();
        } catch (...) {
            const char* file = "unset";
            SInt32 line = -1;
            EXPECT_EQ(XCaughtException(&file, &line), c.code);
            EXPECT_EQ(file, c.file);
            EXPECT_EQ(line, c.line);
            // The second call gives the same code, so asking does not use up the exception.
            EXPECT_EQ(XCaughtException(), c.code);  // out-pointers are optional
        }
    }
}

// A thread that ends itself unwinds its stack through the catch-alls on the
// way; logging what such a handler caught must not stop that unwind, or the
// C library aborts the whole process.
struct UnwindProbe {
    // What the handler would do if it ran on after XCatchLog. The test tries both values, and the
    // outcome must be the same.
    bool rethrow;
    std::atomic<bool> cleanedUp{false};
    std::atomic<bool> handlerFinished{false};
};

struct CleanUpOnUnwind {
    std::atomic<bool>* flag;
    // Runs only when the thread's stack is really unwound, which makes the flag the proof of it.
    ~CleanUpOnUnwind() { flag->store(true); }
};

void* ExitThroughACatchAll(void* arg) {
    UnwindProbe* probe = static_cast<UnwindProbe*>(arg);
    // Declared outside the try block, so it is destroyed only when the unwind gets past the
    // catch-all and leaves this function.
    CleanUpOnUnwind keeper{&probe->cleanedUp};
    try {
        XPThread::Exit();
    } catch (...) {
        // Does not return during a thread's exit: the unwind goes on from inside it, so
        // handlerFinished stays false and the lines below are not reached.
        XCatchLog();
        probe->handlerFinished = true;
        if (probe->rethrow) throw;
    }
    return nullptr;
}

// A suite of its own: the thread sanitizer's run picks it by name.
class XPlatformThreadExit : public XPlatformTest {};

TEST_F(XPlatformThreadExit, LoggingACatchAllPassesAThreadsExitOn) {
    CapturingDebug debug;
    for (bool rethrow : {true, false}) {
        UnwindProbe probe;
        probe.rethrow = rethrow;
        XPThread thread;
        thread.CreateJoinable(ExitThroughACatchAll, &probe);
        // The thread works on the probe of this loop pass, so it must have ended before the flags
        // are read and the probe goes out of scope.
        thread.Join();
        EXPECT_TRUE(probe.cleanedUp.load()) << (rethrow ? "rethrowing" : "swallowing");
        EXPECT_FALSE(probe.handlerFinished.load()) << (rethrow ? "rethrowing" : "swallowing");
    }
    // The thread's end is no error: nothing was logged as caught.
    EXPECT_EQ(debug.itsText.find("XPlatform_CatchException"), std::string::npos) << debug.itsText;
}

TEST_F(XPlatformTest, AssertionReportsAndUnwindsWithCodeOne) {
    CapturingDebug debug;
    // Pascal strings: a length byte of 3, then "5.0", four bytes in all. The literal is split
    // because the hex escape would otherwise take in the digit 5 as well.
    memcpy(XPlatform::gAppSoftwareVersion, "\x03" "5.0", 4);
    memcpy(XPlatform::gSysSoftwareVersion, "\x06" "10.2.8", 7);
    XPlatform::gExceptionCount = 3;
    XPlatform::gAssertionCount = 1;
    // The recorder still holds the reports of earlier tests, so the check is that exactly one was
    // added.
    size_t before = tqtest::RecordedBugReports().size();
    try {
        XAssertionFailed("x", "f", 7);
        FAIL();
    } catch (const XPlatform_Exception& e) {
        EXPECT_EQ(e.code, 1);
        // The exception carries the place it was thrown from, not the "f" and 7 handed to
        // XAssertionFailed; those appear in the report.
        EXPECT_STREQ(e.file, "source/xplatform/XPlatform_Common");
        EXPECT_EQ(e.line, 173);
    }
    ASSERT_EQ(tqtest::RecordedBugReports().size(), before + 1);
    // The report is made after the assertion count went from 1 to 2 but with the exception count
    // still at 3, hence Ex3 and As2.
    EXPECT_EQ(tqtest::RecordedBugReports().back(), "ASSERT#UNIX#5.0#x#f#7#10.2.8#Ex3#As2#");
    EXPECT_EQ(XPlatform::gAssertionCount, 2u);
}

TEST_F(XPlatformTest, AssertionReportIsCutAt255Characters) {
    std::string longExpr(400, 'e');
    try {
        XAssertionFailed(longExpr.c_str(), "f", 1);
    } catch (const XPlatform_Exception&) {
    }
    EXPECT_EQ(tqtest::RecordedBugReports().back().size(), 255u);
}

TEST_F(XPlatformTest, AssertMacroPassesTheExpressionAsWritten) {
    int index = 0, numItems = 3;
    // With index 0 the condition is false. The uneven spacing is deliberate: the report must show
    // the expression exactly as typed.
    EXPECT_ASSERTION(XAssert(( index > 0)&&( index <= numItems)), "( index > 0)&&( index <= numItems)");
}

TEST_F(XPlatformTest, PrintHexLayout) {
    CapturingDebug debug;
    const unsigned char three[] = {0x41, 0x42, 0x00};
    debug.PrintHex(three, 3);
    // The hex part is 16 columns of three characters, 48 in all. Three bytes fill 9, so 39 spaces
    // bring the bar to the same place as in a full row; the two bytes further down need 42.
    EXPECT_EQ(debug.itsText, "41 42 00 " + std::string(39, ' ') + " | AB.\r");

    debug.itsText.clear();
    unsigned char row[16];
    // Gives a space followed by 'b' to 'p'. The space is shown as a dot in the text part, and a
    // full row ends in two returns where a shorter one ends in one.
    for (int i = 0; i < 16; ++i) row[i] = static_cast<unsigned char>(i == 0 ? ' ' : 'a' + i);
    debug.PrintHex(row, 16);
    EXPECT_EQ(debug.itsText,
              "20 62 63 64 65 66 67 68 69 6a 6b 6c 6d 6e 6f 70  | .bcdefghijklmnop\r\r");

    debug.itsText.clear();
    const unsigned char high[] = {0xFF, 0x7E};
    debug.PrintHex(high, 2);
    EXPECT_EQ(debug.itsText, "ff 7e " + std::string(42, ' ') + " | .~\r");

    debug.itsText.clear();
    // A length of zero or less writes nothing, not even a return. A null pointer is refused only
    // when the length is not zero.
    debug.PrintHex(three, 0);
    debug.PrintHex(three, -4);
    EXPECT_EQ(debug.itsText, "");
    EXPECT_ASSERTION(debug.PrintHex(nullptr, 2), "(ptr != NULL) || (len == 0)");
}

TEST_F(XPlatformTest, PrintHandleWritesTheWholeContents) {
    CapturingDebug debug;
    Handle h = XNewHandle("abc\rd", 5);
    ASSERT_TRUE(h);
    debug.PrintHandle(h);
    EXPECT_EQ(debug.itsText, "abc\rd");
    XDisposeHandle(h);
    EXPECT_ASSERTION(debug.PrintHandle(nullptr), "data");
}

TEST_F(XPlatformTest, BaseSinkWritesCarriageReturnsAsLineFeedsToStderr) {
    testing::internal::CaptureStderr();
    gDebug->PrintPtr("a\rb", 3);
    gDebug->Printf("%d\r", 12);
    // Flushed before the capture is read, so that text still held in a buffer is not missed.
    gDebug->Flush();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "a\nb12\n");
}

TEST_F(XPlatformTest, TimestampIsEightCharacters) {
    CapturingDebug debug;
    debug.Timestamp();
    ASSERT_EQ(debug.itsText.size(), 8u);
    EXPECT_EQ(debug.itsText[2], ':');
    EXPECT_EQ(debug.itsText[5], ':');
}

// The delay and the handler are set inside the statement that runs in the child, so the parent
// keeps its own. The pattern leaves the version fields open.
TEST(XPlatformDeathTest, DaemonBugReportLogsAndExitsWithOne) {
    EXPECT_EXIT(
        {
            gBugReportExitDelay = 0;
            XSetBugReportHandler(XDaemonBugReport);
            XAssertionFailed("a == b", "source/x/Z", 5);
        },
        testing::ExitedWithCode(1), "ASSERT#UNIX#.*#a == b#source/x/Z#5#");
}

TEST(XPlatformDeathTest, ExitProcessWritesItsMessage) {
    EXPECT_EXIT(XExitProcess("bye now"), testing::ExitedWithCode(1), "XExitProcess: bye now");
}

TEST(XPlatformServices, MachineAndSystemNamesComeFromUname) {
    struct utsname u;
    ASSERT_EQ(uname(&u), 0);
    Str255 s;
    EXPECT_EQ(P(XGetMachineName(s)), u.nodename);
    EXPECT_EQ(P(XGetSystemVersionStr(s)), std::string(u.sysname) + "/" + u.release);
    EXPECT_EQ(P(XGetBuildNumber(s)), TQ_BUILD_NUMBER_TEXT);
    EXPECT_FALSE(P(XGetBuildTarget(s)).empty());
}

TEST(XPlatformServices, UpTimeAgreesWithProc) {
    std::ifstream in("/proc/uptime");
    double up = 0;
    in >> up;
    // The two figures are read one after the other and need not round alike, so a difference of
    // two seconds passes. If the file cannot be read, up stays 0 and the check fails.
    EXPECT_NEAR(double(XGetSystemUpTime()), up, 2.0);
}

TEST(XPlatformServices, NormalizeError) {
    // Two system codes are translated to negative ones; a code without a translation, such as 13,
    // comes back unchanged.
    EXPECT_EQ(XNormalizeError(2), -43);
    EXPECT_EQ(XNormalizeError(17), -48);
    EXPECT_EQ(XNormalizeError(13), 13);
}

}  // namespace
