// The system log: our own client of the local syslog socket, writing one
// RFC 3164 datagram per message ("<PRI>Mmm dd hh:mm:ss ident[pid]: text").
//
// There is no syslog daemon on every machine this runs on, and tests read
// the log by binding their own datagram socket, so the socket's path is a
// setting (default "/dev/log"). Sending never blocks and never fails the
// caller: a missing socket, a full queue or a refused datagram drops the
// message (the connection is retried at the next message), except where
// the console fallback is on: a process attached to a terminal (not
// detached) then writes each message that finds no log at the socket to
// standard error as "ident: text", so that it does not vanish on a machine
// without a system log (a container). Open may be
// called before anything else of the platform layer; without it messages
// carry the ident "topowatcher", the process id and the user facility.
// Safe to call from any thread (one mutex around the socket).
#pragma once

#include "UPrintf.h"
#include "XTypes.h"

class XSysLog {
public:
    enum : SInt32 {
        kError = 3,  // LOG_ERR
        kInfo = 6    // LOG_INFO
    };
    enum : SInt32 { kFacilityUser = 1 << 3 };

    // `ident` is copied (at most 63 characters). Connects at once, so a
    // log that exists now keeps being reached after a chroot or a change
    // of user.
    static void Open(const char* ident, SInt32 facility = kFacilityUser);
    // Back to the state before Open: the program's name, no process id,
    // the user facility.
    static void Close();
    // The socket to send to; takes effect at the next message. NULL
    // restores "/dev/log".
    static void SetSocketPath(const char* path);
    static const char* GetSocketPath();
    // Off at start.
    static void SetConsoleFallback(Boolean on);
    static Boolean GetConsoleFallback();

    // Formats through the program's printf engine; the text is cut to
    // 1024 bytes. Line breaks inside the text are sent as they are.
    template <typename... Args>
    static void Log(SInt32 level, const char* format, const Args&... args) {
        UPrintf::PrintArg list[] = {UPrintf::PrintArg(args)..., UPrintf::PrintArg()};
        VLog(level, format, UPrintf::ArgList{list, sizeof...(Args)});
    }
    static void VLog(SInt32 level, const char* format, const UPrintf::ArgList& args);
    // The text as it is, not a format.
    static void LogText(SInt32 level, const char* text);
    // "<what>: <strerror(errno)>", the form of the C library's "%m".
    static void LogErrno(SInt32 level, const char* what);
};
