// Process-wide services of the Unix platform: program path and folder,
// machine name, up time, version texts, error mapping and process exit.
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "XBundle.h"
#include "XConfigReader.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XSysLog.h"

namespace {
char sAppName[1024];
char sAppDir[1024];

template <typename... Args>
void SetPrintf(unsigned char* s, const char* format, const Args&... args) {
    s[0] = 0;
    UPrintf::Format(UPrintf::AppendToPString, s, format, args...);
}

const char* CopyOrBuffer(const char* text, Boolean copy) {
    if (!copy) return text;
    SInt32 len = SInt32(strlen(text)) + 1;
    Ptr p = XNewPtrClear(len);
    XThrowIfNULL(p);
    memcpy(p, text, size_t(len));
    return p;
}

// Appends with truncation at the buffer's end (always NUL-terminated).
void AppendText(char* buf, size_t size, const char* text) {
    size_t used = strlen(buf);
    if (used + 1 >= size) return;
    strncat(buf, text, size - used - 1);
}
}  // namespace

void XPlatformParseArguments(int argc, const char* const* argv) {
    XAssert(argc >= 1);
    const char* name = argv[0];
    XAssert(name);
    memset(sAppName, 0, sizeof sAppName);
    memset(sAppDir, 0, sizeof sAppDir);
    char* dir_name = sAppDir;
    char* app_name = sAppName;
    if (name[0] == '/') {
        AppendText(app_name, sizeof sAppName, name);
        const char* s = strrchr(name, '/');
        XAssert(s);
        // A program in the root folder has "/" as its folder.
        size_t n = s == name ? 1 : size_t(s - name);
        if (n >= sizeof sAppDir) n = sizeof sAppDir - 1;
        memcpy(dir_name, name, n);
        dir_name[n] = '\0';
    } else {
        if (getcwd(dir_name, sizeof sAppDir) == nullptr && errno != 0) XThrow(errno);
        XAssert(dir_name[0] == '/');
        AppendText(app_name, sizeof sAppName, dir_name);
        if (app_name[strlen(app_name) - 1] != '/') AppendText(app_name, sizeof sAppName, "/");
        AppendText(app_name, sizeof sAppName, strncmp(name, "./", 2) == 0 ? name + 2 : name);
    }
    XAssert(dir_name[0] == '/');
    XAssert(app_name[0] == '/');
}

const char* XGetApplicationName(Boolean copy) { return CopyOrBuffer(sAppName, copy); }

const char* XGetApplicationDir(Boolean copy) { return CopyOrBuffer(sAppDir, copy); }

const char* XGetSystemFontDir(Boolean copy) {
    XAssertText(gConfigReader, "gDaemonConfig");
    return CopyOrBuffer(gConfigReader->GetFontFolder(), copy);
}

unsigned char* XGetMachineName(unsigned char* buffer) {
    struct utsname u;
    if (uname(&u) != 0) {
        SetPrintf(buffer, "Unknown - uname(2) errno=%ld", errno);
        return buffer;
    }
    SetPrintf(buffer, "%s", u.nodename);
    // Curly quotes (Mac Roman 0xD2-0xD5) become straight ones.
    for (int i = 1; i <= buffer[0]; ++i) {
        if (buffer[i] == 0xD2 || buffer[i] == 0xD3) buffer[i] = '"';
        if (buffer[i] == 0xD4 || buffer[i] == 0xD5) buffer[i] = '\'';
    }
    return buffer;
}

SInt32 XGetSystemUpTime() {
    // Linux keeps the time since boot directly; the boot clock also counts
    // time spent suspended, as the boot-time difference would.
    struct timespec ts;
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0) {
        if (gDebug) gDebug->Printf("XGetSystemUpTime failed: errno = %ld, len = %lu\r", errno, 0);
        return 0;
    }
    return SInt32(ts.tv_sec);
}

void XPlatform::InitAppSoftwareVersion() {
    // The short version text of the program's 'vers' 1 resource: a
    // length-prefixed string at byte 6 of its data. A program built without
    // resources (most test programs) has none.
    try {
        if (XBundle::ProgramHasResources()) {
            Handle vers = XBundle::ApplicationResFile()->GetResource(FourCC("vers"), 1);
            if (vers) {
                const unsigned char* data = reinterpret_cast<const unsigned char*>(*vers);
                SInt32 size = XGetHandleSize(vers);
                if (size > 6 && 6 + 1 + data[6] <= size) {
                    memcpy(gAppSoftwareVersion, data + 6, size_t(data[6]) + 1);
                    return;
                }
            }
        }
    } catch (const XPlatform_Exception&) {
        XCatchLog();
    }
    SetPrintf(gAppSoftwareVersion, "No version info available.");
}

void XPlatform::InitSysSoftwareVersion() {
    struct utsname u;
    if (uname(&u) != 0)
        SetPrintf(gSysSoftwareVersion, "uname(2) errno=%ld", errno);
    else
        SetPrintf(gSysSoftwareVersion, "%s/%s", u.sysname, u.release);
}

SInt32 XNormalizeError(UInt32 code) {
    if (code == ENOENT) return kErrFileNotFound;
    if (code == EEXIST) return kErrDuplicateName;
    return SInt32(code);
}

void XExitProcess(const char* message) {
    if (gDebug) {
        const char* reason = (message && message[0]) ? message : "[No reason given]";
        if (gDebug->GetEchoToStderr()) {
            // A console that shows the operator's lines gets the reason
            // once, plainly; the system log and the Debug log keep theirs.
            fprintf(stderr, "%s: %s\n", program_invocation_short_name, reason);
            const Boolean fallback = XSysLog::GetConsoleFallback();
            XSysLog::SetConsoleFallback(FALSE);
            XSysLog::Log(XSysLog::kError, "Topowatcher daemon exited. %s", reason);
            XSysLog::SetConsoleFallback(fallback);
            if (message) gDebug->LogOnly("XExitProcess: %s\r", message);
        } else {
            XSysLog::Log(XSysLog::kError, "Topowatcher daemon exited. %s", reason);
            if (message) gDebug->Printf("XExitProcess: %s\r", message);
        }
        gDebug->Flush();
    }
    exit(1);
}

void XDaemonBugReport(const unsigned char* report) {
    char text[256];
    memcpy(text, report + 1, report[0]);
    text[report[0]] = '\0';
    if (gDebug) {
        gDebug->Printf("%s\r", text);
        gDebug->Flush();
    }
    XSysLog::LogText(XSysLog::kError, text);
    // The pid file must not outlive the process and name another one.
    if (gConfigReader) gConfigReader->RemovePidFile();
    // The daemon's standard error is written a turn at a time: the lines
    // before the failure go out now, not never.
    fflush(stderr);
    sleep(gBugReportExitDelay);
    // Nothing after a failed assertion can be trusted: leave without
    // running destructors of a process in an unknown state.
    _exit(1);
}
