// Errors, assertions, debug output and process-wide platform services.
//
// Errors travel as XPlatform_Exception values; a failed assertion writes a
// bug report and then unwinds as error code 1. All diagnostic text goes to
// the one replaceable sink gDebug.
#pragma once

#include <atomic>
#include <string>

#include "XTypes.h"
#include "UPrintf.h"

// Each source file is compiled with XSOURCE_FILE naming it (for example
// "source/tcl/CArray"); a file that is not can still use the macros.
#ifndef XSOURCE_FILE
#define XSOURCE_FILE __FILE__
#endif

// Error codes shared across the system.
enum : SInt32 {
    kErrAssertion = 1,
    kErrFileNotFound = -43,
    kErrDuplicateName = -48,
    kErrParam = -50,
    kErrMemFull = -108,
    kErrResNotFound = -192,
    kErrNotAFile = -1302,  // a folder, FIFO or device where a file belongs
    kErrDiffVolume = -1303,
    kErrFileExists = -1421,
    kErrForeignException = 999999999
};

struct XPlatform_Exception {
    SInt32 code;
    const char* file;  // not copied: must live for the whole run
    SInt32 line;
};

[[noreturn]] void XThrowException(SInt32 code, const char* file, SInt32 line);
// Inside a handler: the code of what is being handled. A thread's own exit
// (its forced unwind) is no error and passes on from here.
SInt32 XCaughtException(const char** file = nullptr, SInt32* line = nullptr);
void XExceptionCaught(const char* file, SInt32 line);
[[noreturn]] void XAssertionFailed(const char* expression, const char* file, SInt32 line);

#define XThrow(code) XThrowException((code), XSOURCE_FILE, __LINE__)
#define XThrowIfError(code)                         \
    do {                                            \
        SInt32 xErr_ = (code);                      \
        if (xErr_ != 0) XThrow(xErr_);              \
    } while (0)
#define XThrowIfNULL(p)                             \
    do {                                            \
        if ((p) == nullptr) XThrow(kErrMemFull);    \
    } while (0)
#define XCatchLog() XExceptionCaught(XSOURCE_FILE, __LINE__)

// The expression text is the code as written, so the reports read the same
// as the source.
#define XAssert(expr) ((expr) ? (void)0 : XAssertionFailed(#expr, XSOURCE_FILE, __LINE__))
#define XAssertText(expr, text) ((expr) ? (void)0 : XAssertionFailed((text), XSOURCE_FILE, __LINE__))
#define XImpossible() XAssertionFailed("_IMPOSSIBLE_", XSOURCE_FILE, __LINE__)

// The debug sink. PrintPtr is the one output primitive: a subclass that
// overrides PrintPtr and Flush redirects all output.
class XDebugBase {
public:
    XDebugBase();
    virtual ~XDebugBase();
    // Writes the time of day as a line's stamp: "HH:MM:SS".
    virtual void Timestamp();
    // The same stamp into text (16 bytes); its length. For a stamped line
    // that goes out in one call, as LogOnly's must.
    static int TimeText(char* text);
    template <typename... Args>
    void Printf(const char* format, const Args&... args) {
        UPrintf::PrintArg list[] = {UPrintf::PrintArg(args)..., UPrintf::PrintArg()};
        VPrintf(format, UPrintf::ArgList{list, sizeof...(Args)});
    }
    virtual void VPrintf(const char* format, const UPrintf::ArgList& args);
    // For lines that are part of normal running but read like faults
    // (another program's echo replies, a probe kind not built yet): a sink
    // that keeps the output (the Debug log) keeps them and never echoes
    // them to the console. The base sink writes them as it writes the rest,
    // except in a program whose console shows only what its operator reads
    // (echo to standard error on: the daemon before its Debug log opens):
    // there it holds them, the last 64 KB, for the Debug log to take over
    // (TakeHeldLines) once it opens.
    template <typename... Args>
    void LogOnly(const char* format, const Args&... args) {
        UPrintf::PrintArg list[] = {UPrintf::PrintArg(args)..., UPrintf::PrintArg()};
        VLogOnly(format, UPrintf::ArgList{list, sizeof...(Args)});
    }
    virtual void VLogOnly(const char* format, const UPrintf::ArgList& args);
    std::string TakeHeldLines();
    virtual void PrintHex(const void* ptr, SInt32 len);
    virtual void PrintHandle(Handle data);
    virtual void PrintPtr(const void* ptr, SInt32 len);
    virtual void Flush();

    Boolean GetEchoToStderr() const { return itsEchoToStderr; }
    void SetEchoToStderr(Boolean echo) { itsEchoToStderr = echo; }

protected:
    Boolean itsEchoToStderr;
    std::string itsHeld;
};

extern XDebugBase* gDebug;

// Bug reports. The form depends on the program: the daemon writes the
// report to the debug output and the system log, waits and exits 1; unit
// tests record it and let the assertion unwind. Handlers get the report as
// a length-prefixed string.
typedef void (*XBugReportHandler)(const unsigned char* report);
void XBugReport(const unsigned char* report);
XBugReportHandler XSetBugReportHandler(XBugReportHandler handler);
void XDaemonBugReport(const unsigned char* report);
// Seconds the daemon form waits before exiting (tests shorten it).
extern UInt32 gBugReportExitDelay;

namespace XPlatform {
// Worker threads throw and assert too, so the counters are atomic.
extern std::atomic<UInt32> gExceptionCount;
extern std::atomic<UInt32> gAssertionCount;
extern Str255 gAppSoftwareVersion;
extern Str255 gSysSoftwareVersion;
void InitAppSoftwareVersion();
void InitSysSoftwareVersion();
}  // namespace XPlatform

void XPlatformInit(int argc, const char* const* argv);
void XPlatformParseArguments(int argc, const char* const* argv);
unsigned char* XGetApplicationVersionStr(unsigned char* buffer);
unsigned char* XGetSystemVersionStr(unsigned char* buffer);
unsigned char* XGetBuildNumber(unsigned char* buffer);
unsigned char* XGetBuildTarget(unsigned char* buffer);
unsigned char* XGetMachineName(unsigned char* buffer);
const char* XGetApplicationName(Boolean copy);
const char* XGetApplicationDir(Boolean copy);
// The daemon configuration's font folder; only in the daemon.
const char* XGetSystemFontDir(Boolean copy);
SInt32 XGetSystemUpTime();
[[noreturn]] void XExitProcess(const char* message);
SInt32 XNormalizeError(UInt32 code);

// The build kind written into assertion reports.
extern const char* const kXBuildKind;
