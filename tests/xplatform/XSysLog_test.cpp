// The system log client's way out when no log listens: standard error,
// only where the process asked for it (attached to a terminal).
#include "XSysLog.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "SysLogMessages.h"
#include "TestSupport.h"

namespace {

TEST(XSysLogTest, AMessageThatFindsNoLogGoesToStandardErrorOnlyWithTheFallback) {
    tqtest::TempDir dir;
    int logFd = tqtest::BindSysLogSocket(dir.File("log"));
    ASSERT_GE(logFd, 0);
    XSysLog::Open("tqtest");
    struct Case {
        const char* socket;
        bool fallback;
        bool toLog, toConsole;
    } cases[] = {
        {"log", true, true, false},     // a log listens: it gets the line
        {"nolog", true, false, true},   // none: the console does
        {"nolog", false, false, false}, // detached: dropped as before
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.socket) + (c.fallback ? " with" : " without") + " the fallback");
        XSysLog::SetSocketPath(dir.File(c.socket).c_str());
        XSysLog::SetConsoleFallback(c.fallback);
        testing::internal::CaptureStderr();
        XSysLog::Log(XSysLog::kInfo, "sig_hup called. %ld", 7);
        std::string console = testing::internal::GetCapturedStderr();
        std::vector<std::string> logged = tqtest::SysLogMessages(logFd);
        EXPECT_EQ(logged, c.toLog ? std::vector<std::string>{"sig_hup called. 7"} : std::vector<std::string>{});
        EXPECT_EQ(console, c.toConsole ? "tqtest: sig_hup called. 7\n" : "");
    }
    XSysLog::SetConsoleFallback(FALSE);
    XSysLog::SetSocketPath(nullptr);
    XSysLog::Close();
    close(logFd);
}

}  // namespace
