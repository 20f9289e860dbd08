// The GUI application's bug reports: log file, mail and the dialog's
// choices.
#include "XBugReport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "XMailSender.h"
#include "XPrefsReader.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {
// All callbacks are null until XSetBugReportUI is called, so each is tested before use; without
// runDialog a report ends in DoBugReport.
XBugReportUI sUI = {nullptr, nullptr, nullptr};

const SInt32 kLogFrames = 20;
// With 0 to 5 assertions counted, mailing can be the default button; from 6 on it no longer is.
const UInt32 kTooManyAssertions = 6;

void CopyPString(const unsigned char* from, unsigned char* to) { memcpy(to, from, size_t(from[0]) + 1); }

// A write may take only part of the data, so the loop moves on by what was taken. An interrupted
// write is tried again; any other error, or a write of nothing, gives FALSE.
Boolean WriteAll(int fd, const void* data, size_t len) {
    const char* p = static_cast<const char*>(data);
    while (len > 0) {
        ssize_t n = write(fd, p, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return FALSE;
        p += n;
        len -= size_t(n);
    }
    return TRUE;
}

// An empty string means the path could not be built; callers treat it as having no file.
std::string PathOf(const FSSpec* file) {
    char path[FSSpec::kMaxFolderPath + 80];
    if (UFile::GetPosixPath(file, path, sizeof path) != 0) return "";
    return path;
}
}  // namespace

// The struct is copied, so the caller's may go away afterwards; null takes all callbacks out
// again.
void XSetBugReportUI(const XBugReportUI* ui) { sUI = ui ? *ui : XBugReportUI{nullptr, nullptr, nullptr}; }

void MyFSWriter::Write(const unsigned char* line) { WriteAll(itsFileRef, line + 1, line[0]); }

// ---------------------------------------------------------------------------
// The report and its dialog

void XDialogBugReport(const unsigned char* text) {
    if (gDebug) {
        gDebug->Timestamp();
        gDebug->Printf(" %#s\r", text);
    }
    DoBugReport(text);
}

void GetBugReportDialogSetup(XBugReportDialogSetup* setup) {
    setup->mailEnabled = TRUE;
    // Button 2, log only, stays the default unless every test below passes.
    setup->defaultButton = 2;
    const unsigned char* status = ""_p;
    if (!IsEmailSystemPresent(nullptr)) {
        setup->mailEnabled = FALSE;
        status = "Status: E-mail preferences are not configured."_p;
    } else if (!IsEmailAllowed()) {
        // The mail button stays enabled here, but LogAndEmail will then log and beep instead of
        // mailing.
        status = "Status: E-mail bug reports are currently disabled."_p;
    } else if (XPlatform::gAssertionCount < kTooManyAssertions) {
        setup->defaultButton = 1;
    } else {
        status = "Status: Too many failures. Time to restart."_p;
    }
    CopyPString(status, setup->status);
}

void DoBugReport(const unsigned char* text) {
    // Without a dialog nobody can choose, so nothing is logged or mailed.
    if (!sUI.runDialog) return;
    XBugReportDialogSetup setup;
    GetBugReportDialogSetup(&setup);
    switch (sUI.runDialog(text, &setup)) {
        case 1:
            LogAndEmail(text);
            break;
        case 2:
            LogOnly(text);
            break;
        case 4:
            AbortThisApp();
        case 8:
            EnterDebuggerNow();
        default:
            break;
    }
}

void PollBugReportMail() {
    // The check also covers a null gMailSender, and skips polling while cInMailServerSubsystem is
    // set.
    if (IsEmailSystemPresent(nullptr)) gMailSender->Poll();
}

// ---------------------------------------------------------------------------
// Logging and mailing

void LogOnly(const unsigned char* text) {
    FSSpec file;
    LogBugReportToFile(text, &file);
}

void LogAndEmail(const unsigned char* text) {
    FSSpec file;
    SInt32 offset = LogBugReportToFile(text, &file);
    // The offset is where this report starts in the log, so the mail carries this report and none
    // of the older ones. When logging failed (-1) there is no handle, and DoEmailBugReport sends
    // the report's text as the body instead.
    Handle logged = offset >= 0 ? GetDebugLogDataFromFile(&file, offset) : nullptr;
    if (IsEmailAllowed())
        DoEmailBugReport(text, logged);
    else if (sUI.beep)
        sUI.beep();
    // The handle belongs to this function and is released whether or not a mail went out.
    if (logged) XDisposeHandle(logged);
}

Boolean GetBugReportLogFileFSSpec(FSSpec* file) {
    if (!gPrefsReader || !file) return FALSE;
    Str255 name;
    name[0] = 0;
    gPrefsReader->GetPrefString(XPrefsReader::kPrefBugReportLogFile, name);
    if (name[0] == 0) return FALSE;
    return UFile::GetDesktopItem(file, name) == 0;
}

// Returns the log's length before the report was added, or -1. For a log of 5000 bytes the result
// is 5000, even when writing then fails part way.
SInt32 LogBugReportToFile(const unsigned char* text, FSSpec* file) {
    if (!text || !GetBugReportLogFileFSSpec(file)) return -1;
    std::string path = PathOf(file);
    if (path.empty()) return -1;
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        // Created only after the plain open found nothing; O_EXCL makes this fail if another
        // process creates the file in between, so type and creator are set only for a file made
        // here.
        fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            file->creator = FourCC("R*ch");
            file->type = FourCC("TEXT");
        }
    }
    if (fd < 0) return -1;
    SInt32 result = -1;
    off_t end = lseek(fd, 0, SEEK_END);
    if (end >= 0) {
        // A start beyond 2 GB does not fit the result: the report is still written, but -1 is
        // returned and it is not read back for the mail.
        if (end <= 0x7FFFFFFF) result = SInt32(end);
        if (WriteAll(fd, text + 1, text[0]) && WriteAll(fd, "\r", 1)) {
            try {
                MyFSWriter writer(fd);
                // An exception from the stack walk is logged and goes no further, so the file is
                // still synced and closed and the offset returned.
                XStackwalk(&writer).WalkStackToLog(kLogFrames);
            } catch (...) {
                XCatchLog();
            }
        }
    }
    fsync(fd);
    close(fd);
    return result;
}

// Returns the log from the offset to its end in a new handle that the caller disposes, or null.
// With a file of 5300 bytes and offset 5000 it holds 300 bytes.
Handle GetDebugLogDataFromFile(FSSpec* file, SInt32 offset) {
    if (!file || offset < 0) return nullptr;
    std::string path = PathOf(file);
    int fd = path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    Handle data = nullptr;
    struct stat info;
    if (fstat(fd, &info) == 0 && offset <= info.st_size && info.st_size - offset <= 0x7FFFFFFF) {
        SInt32 size = SInt32(info.st_size - offset);
        data = XNewHandle(size);
        if (data) {
            SInt32 done = 0;
            // Short reads are continued. If the file ends early or a read fails, the partial
            // handle is disposed below, so a caller gets the whole range or nothing.
            while (done < size) {
                ssize_t n = pread(fd, *data + done, size_t(size - done), off_t(offset) + done);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                done += SInt32(n);
            }
            if (done < size) {
                XDisposeHandle(data);
                data = nullptr;
            }
        }
    }
    close(fd);
    return data;
}

void DoEmailBugReport(const unsigned char* subject, Handle body) {
    Str255 address;
    // IsEmailSystemPresent also fills in the address, so it must run before any mail is sent.
    if (!subject || !IsEmailSystemPresent(address) || !IsEmailAllowed()) return;
    if (body) {
        // SendMail gets the bare pointer, so the block must not move during the call. Restoring
        // the saved state, rather than unlocking, keeps a lock the caller already held.
        XHandleState state = XLockHandle(body);
        gMailSender->SendMail(address, subject, *body, XGetHandleSize(body));
        XRestoreHandle(body, state);
    } else {
        char text[256];
        // At most 255 bytes, without a terminating zero; the length is passed along instead.
        memcpy(text, subject + 1, subject[0]);
        gMailSender->SendMail(address, subject, text, subject[0]);
    }
}

// Address may be null when only the answer matters; otherwise it needs room for a full Str255 and
// is written only on TRUE.
Boolean IsEmailSystemPresent(unsigned char* address) {
    if (!gMailSender || XMailSender::cInMailServerSubsystem || !gMailSender->IsMailServerConfigured() ||
        !gMailSender->IsSenderConfigured() || !gPrefsReader)
        return FALSE;
    Str255 to;
    to[0] = 0;
    gPrefsReader->GetPrefString(XPrefsReader::kPrefBugReportEmail, to);
    if (to[0] == 0) return FALSE;
    if (address) CopyPString(to, address);
    return TRUE;
}

Boolean IsEmailAllowed() { return gPrefsReader && gPrefsReader->GetPrefBoolean(XPrefsReader::kPrefBugReportEmailAllowed); }

Boolean IsMacsBugAllowed() { return gPrefsReader && gPrefsReader->GetPrefBoolean(XPrefsReader::kPrefDebuggerLogAllowed); }

Boolean GetMacsBugCommands(unsigned char* commands) {
    if (!commands) return FALSE;
    commands[0] = 0;
    if (!gPrefsReader) return FALSE;
    gPrefsReader->GetPrefString(XPrefsReader::kPrefDebuggerCommands, commands);
    if (commands[0] == 0) return FALSE;
    // Ends the commands with a semicolon if they lack one: "g" becomes "g;" with length 2. A text
    // of 255 bytes has no room and stays as it is.
    if (commands[commands[0]] != ';' && commands[0] < 255) commands[++commands[0]] = ';';
    return TRUE;
}

// ---------------------------------------------------------------------------
// Ending the program

void AbortThisApp() {
    // The GUI's own exit goes first; XExitProcess follows when there is none or it returns.
    if (sUI.exitApplication) sUI.exitApplication();
    XExitProcess("Abort requested by user.");
}

// abort raises SIGABRT, where an attached debugger stops; without one the process normally ends.
void EnterDebuggerNow() { abort(); }
