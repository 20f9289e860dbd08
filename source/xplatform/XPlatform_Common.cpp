// Exceptions, assertions, the debug sink and process start-up.
#include <cxxabi.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <ctime>
#include <exception>
#include <new>

#include "UString.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XStackwalk.h"

namespace {
// Assertion and exception lines name this file whatever it is compiled as.
const char kCommonFile[] = "source/xplatform/XPlatform_Common";
const SInt32 kMaxLoggedExceptions = 1999;

XBugReportHandler sBugReportHandler = XDaemonBugReport;

template <typename... Args>
void AppendPrintf(unsigned char* s, const char* format, const Args&... args) {
    UPrintf::Format(UPrintf::AppendToPString, s, format, args...);
}

void DebugWrite(void* data, const char* bytes, SInt32 len) {
    static_cast<XDebugBase*>(data)->PrintPtr(bytes, len);
}

[[noreturn]] void TerminateHandler() {
    static const unsigned char* const kText =
        "TERMINATE HANDLER CALLED. This should never be called. Please report this error to the developer immediately."_p;
    XBugReport(kText);
    std::abort();
}

void NewHandler() { throw std::bad_alloc(); }
}  // namespace

XDebugBase* gDebug = nullptr;
UInt32 gBugReportExitDelay = 5;

namespace XPlatform {
std::atomic<UInt32> gExceptionCount{0};
std::atomic<UInt32> gAssertionCount{0};
Str255 gAppSoftwareVersion = {0};
Str255 gSysSoftwareVersion = {0};
}  // namespace XPlatform

// ---------------------------------------------------------------------------
// Exceptions

void XThrowException(SInt32 code, const char* file, SInt32 line) {
    // Throws are frequent: their walk stays numeric and starts no process.
    XStackwalk(nullptr).WalkStackToLog(15, FALSE);
    UInt32 count = ++XPlatform::gExceptionCount;
    if (code != kErrMemFull && gDebug && count <= kMaxLoggedExceptions) {
        // Like the walk before it, for the Debug log: what the operator
        // must know is said by the code that handles the error.
        char stamp[16];
        XDebugBase::TimeText(stamp);
        gDebug->LogOnly("%s XPlatform_ThrowException #%ld: code=%ld, file=%s, line=%ld\r", stamp, count, code,
                        file ? file : "NULL", line);
    }
    throw XPlatform_Exception{code, file, line};
}

// A thread ending itself (pthread_exit) unwinds with an exception that is
// not an error and must not be stopped: the C library aborts the process
// when a handler finishes with it. It passes on from here, so a handler
// that only logs what it caught lets the thread end. Binding the handler's
// reference to it is binding to null, which the null sanitizer would stop.
__attribute__((no_sanitize("null"))) SInt32 XCaughtException(const char** file, SInt32* line) {
    SInt32 code;
    const char* f;
    SInt32 l;
    try {
        throw;
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (const XPlatform_Exception& e) {
        code = e.code;
        f = e.file ? e.file : "NULL";
        l = e.line;
    } catch (const std::bad_alloc&) {
        code = kErrMemFull;
        f = "std::bad_alloc";
        l = 0;
    } catch (...) {
        code = kErrForeignException;
        f = "";
        l = 0;
    }
    if (file) *file = f;
    if (line) *line = l;
    return code;
}

void XExceptionCaught(const char* file, SInt32 line) {
    SInt32 code = XCaughtException();
    UInt32 count = XPlatform::gExceptionCount;
    if (code != kErrMemFull && gDebug && count <= kMaxLoggedExceptions) {
        char stamp[16];
        XDebugBase::TimeText(stamp);
        gDebug->LogOnly("%s XPlatform_CatchException #%ld: code=%ld, file=%s, line=%ld\r", stamp, count, code,
                        file ? file : "NULL", line);
    }
}

void XAssertionFailed(const char* expression, const char* file, SInt32 line) {
    UInt32 assertions = ++XPlatform::gAssertionCount;
    Str255 report;
    report[0] = 0;
    AppendPrintf(report, "ASSERT#%#s#%#s#%s#%s#%ld", "UNIX"_p, XPlatform::gAppSoftwareVersion,
                 expression ? expression : "NULL", file ? file : "NULL", line);
    AppendPrintf(report, "#%#s#Ex%ld#As%ld#", XPlatform::gSysSoftwareVersion, XPlatform::gExceptionCount.load(),
                 assertions);
    XStackwalk(nullptr).WalkStackToLog(0);
    XBugReport(report);
    XThrowException(kErrAssertion, kCommonFile, 173);
}

const char* const kXBuildKind = "UNIX";

// ---------------------------------------------------------------------------
// Bug reports

XBugReportHandler XSetBugReportHandler(XBugReportHandler handler) {
    XBugReportHandler old = sBugReportHandler;
    sBugReportHandler = handler ? handler : XDaemonBugReport;
    return old;
}

void XBugReport(const unsigned char* report) { sBugReportHandler(report); }

// ---------------------------------------------------------------------------
// The debug sink

XDebugBase::XDebugBase() : itsEchoToStderr(FALSE) {}

XDebugBase::~XDebugBase() = default;

#undef XSOURCE_FILE
#define XSOURCE_FILE kCommonFile

int XDebugBase::TimeText(char* text) {
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    return snprintf(text, 16, "%2.2d:%2.2d:%2.2d", local.tm_hour, local.tm_min, local.tm_sec);
}

void XDebugBase::Timestamp() {
    XAssert(gDebug);
    char text[16];
    PrintPtr(text, TimeText(text));
}

void XDebugBase::VPrintf(const char* format, const UPrintf::ArgList& args) {
    XAssert(gDebug);
    UPrintf::VFormat(DebugWrite, this, format, args);
}

void XDebugBase::VLogOnly(const char* format, const UPrintf::ArgList& args) {
    if (!itsEchoToStderr) {
        VPrintf(format, args);
        return;
    }
    UPrintf::VFormat([](void* data, const char* bytes, SInt32 len) { static_cast<std::string*>(data)->append(bytes, size_t(len)); },
                     &itsHeld, format, args);
    constexpr size_t kMostHeld = 64 * 1024;
    if (itsHeld.size() > kMostHeld) itsHeld.erase(0, itsHeld.size() - kMostHeld);
}

std::string XDebugBase::TakeHeldLines() {
    std::string held;
    held.swap(itsHeld);
    return held;
}

void XDebugBase::PrintPtr(const void* ptr, SInt32 len) {
    XAssert(gDebug);
    XAssert((ptr != NULL) || (len == 0));
    const unsigned char* p = static_cast<const unsigned char*>(ptr);
    // Carriage returns end lines inside the system; the console wants
    // line feeds, and UTF-8 where the system's text is Mac Roman.
    char chunk[512];
    SInt32 n = 0;
    for (SInt32 i = 0; i < len; ++i) {
        unsigned char c = p[i];
        if (c == '\r') {
            chunk[n++] = '\n';
        } else if (c < 0x80) {
            chunk[n++] = char(c);
        } else {
            UInt16 u = UString::MacRomanToUnicode(c);
            if (u < 0x800) {
                chunk[n++] = char(0xC0 | (u >> 6));
            } else {
                chunk[n++] = char(0xE0 | (u >> 12));
                chunk[n++] = char(0x80 | ((u >> 6) & 0x3F));
            }
            chunk[n++] = char(0x80 | (u & 0x3F));
        }
        if (n > SInt32(sizeof chunk) - 4) {
            fwrite(chunk, 1, size_t(n), stderr);
            n = 0;
        }
    }
    if (n) fwrite(chunk, 1, size_t(n), stderr);
}

void XDebugBase::PrintHex(const void* ptr, SInt32 len) {
    XAssert(gDebug);
    XAssert((ptr != NULL) || (len == 0));
    if (len <= 0) return;
    const unsigned char* p = static_cast<const unsigned char*>(ptr);
    // Each byte costs 3 characters of hex and 1 of text; each row adds
    // " | " and a carriage return.
    std::string text;
    text.reserve(size_t(len) * 4 + size_t(len / 16 + 2) * 4 + 64);
    static const char kHex[] = "0123456789abcdef";
    auto rowText = [&](SInt32 from, SInt32 to) {
        text += " | ";
        for (SInt32 j = from; j < to; ++j) text += (isgraph(p[j]) && p[j] < 0x80) ? char(p[j]) : '.';
    };
    for (SInt32 i = 0; i < len; ++i) {
        text += kHex[p[i] >> 4];
        text += kHex[p[i] & 0xF];
        text += ' ';
        if ((i + 1) % 16 == 0) {
            rowText(i - 15, i + 1);
            text += '\r';
        }
    }
    SInt32 rest = len % 16;
    if (rest != 0) {
        text.append(size_t(16 - rest) * 3, ' ');
        rowText(len - rest, len);
    }
    text += '\r';
    PrintPtr(text.data(), SInt32(text.size()));
}

void XDebugBase::PrintHandle(Handle data) {
    XAssert(gDebug);
    XAssert(data);
    XHandleState state = XLockHandle(data);
    PrintPtr(*data, XGetHandleSize(data));
    XRestoreHandle(data, state);
}

void XDebugBase::Flush() {
    XAssert(gDebug);
    fflush(stderr);
}

// ---------------------------------------------------------------------------
// Start-up

void XPlatformInit(int argc, const char* const* argv) {
    XPlatformParseArguments(argc, argv);
    std::set_new_handler(NewHandler);
    // C++ has no unexpected-exception handler any more; an exception that
    // escapes a noexcept function reaches the terminate handler.
    std::set_terminate(TerminateHandler);
    if (!gDebug) gDebug = new XDebugBase();
    XPlatform::InitAppSoftwareVersion();
    XPlatform::InitSysSoftwareVersion();
}

unsigned char* XGetApplicationVersionStr(unsigned char* buffer) {
    memcpy(buffer, XPlatform::gAppSoftwareVersion, size_t(XPlatform::gAppSoftwareVersion[0]) + 1);
    return buffer;
}

unsigned char* XGetSystemVersionStr(unsigned char* buffer) {
    memcpy(buffer, XPlatform::gSysSoftwareVersion, size_t(XPlatform::gSysSoftwareVersion[0]) + 1);
    return buffer;
}

unsigned char* XGetBuildNumber(unsigned char* buffer) {
    buffer[0] = 0;
    AppendPrintf(buffer, "%s", TQ_BUILD_NUMBER);
    return buffer;
}

unsigned char* XGetBuildTarget(unsigned char* buffer) {
    buffer[0] = 0;
#if defined(__x86_64__)
    AppendPrintf(buffer, "x86_64/Linux");
#elif defined(__aarch64__)
    AppendPrintf(buffer, "aarch64/Linux");
#else
    AppendPrintf(buffer, "Linux");
#endif
    return buffer;
}
