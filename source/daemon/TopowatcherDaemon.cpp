// The daemon's entry point: the command line and configuration file,
// detaching, the system log, signals, the change of group and user, the pid
// file, the privileged helper's path, and the life of the application
// object.
//
// Channels: option and configuration faults and (in debug mode) "TQ> "
// lines go to standard error; start, stop, signal and privilege lines to
// the system log (ident "topowatcherd", with the process id, user
// facility), or to standard error while the process is attached and no
// system log listens; everything else to the debug output, echoed to
// standard error. Once the main loop runs, standard error is buffered and
// written at the end of each turn of the loop.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <new>
#include <string>

#include "CTarnServer.h"
#include "CTelnetServer.h"
#include "CUsersAndGroupsBuiltin.h"
#include "CUsersAndGroupsDatabase.h"
#include "CUsersAndGroupsFactory.h"
#include "CWebServer.h"
#include "CEventLogFileList.h"
#include "CLogFile.h"
#include "CNodeAddr.h"
#include "CTQDaemonApplication.h"
#include "RGetOpt.h"
#include "RTQDaemonConfig.h"
#include "UControlSocketFolder.h"
#include "UDaemonHostLookup.h"
#include "XGetAddrInfoIP.h"
#include "UDaemonSubsystems.h"
#include "UPosix.h"
#include "UTQGlobals.h"
#include "XInitFailure.h"
#include "XPlatform.h"
#include "XSocketInterfaces.h"
#include "XSocketUNIX.h"
#include "XSocketUtils.h"
#include "XString.h"
#include "XSysLog.h"

namespace {

const char* const kUsage =
    "Usage: topowatcherd [-d] [-v] [-f <config-file>] [-A <user-addr>]\n"
    "       -d                Start in debug mode; don't disassociate from controlling terminal.\n"
    "       -v                Print the version number and then exit.\n"
    "       -f <config-file>  Use the specified configuration file.\n"
    "       -A <user-addr>    Add the specified '[user[:pass]@]address' to the access list.\n";

// The system log's socket may be moved for tests and for machines whose
// log listens elsewhere.
const char* const kSysLogPathVariable = "TOPOWATCHER_SYSLOG_SOCKET";
// Likewise the resolver configuration whose name servers the daemon asks
// when the preferences name none (systemd-resolved keeps the upstream
// servers in /run/systemd/resolve/resolv.conf).
const char* const kResolverConfVariable = "TOPOWATCHER_RESOLV_CONF";

CTQDaemonApplication* sApplication = nullptr;

[[noreturn]] void FailWithErrno(const char* what) {
    XSysLog::LogErrno(XSysLog::kError, what);
    exit(1);
}

// A reason the start cannot go on, as one line on the console and one in
// the system log (whose console fallback would print it a second time).
void SayOnce(const std::string& line) {
    fprintf(stderr, "%s\n", line.c_str());
    const Boolean fallback = XSysLog::GetConsoleFallback();
    XSysLog::SetConsoleFallback(FALSE);
    XSysLog::LogText(XSysLog::kError, line.c_str());
    XSysLog::SetConsoleFallback(fallback);
}

// ---------------------------------------------------------------------------
// Signals: the handlers only raise a flag; the main loop writes the log
// line and quits (the log client and the application are not safe to use
// from a handler).

void sig_term(int) { CTQDaemonApplication::NoteSignal(CTQDaemonApplication::kSigTerm); }
void sig_hup(int) { CTQDaemonApplication::NoteSignal(CTQDaemonApplication::kSigHup); }
void sig_chld(int) { CTQDaemonApplication::NoteSignal(CTQDaemonApplication::kSigChld); }

void install_signal_handler(int signal, void (*handler)(int), int flags) {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    if (sigaction(signal, &action, nullptr) != 0) FailWithErrno("sigaction failed");
}

// ---------------------------------------------------------------------------
// Identity

// The name of an id, "?" when the system does not know it.
const char* UserName(uid_t uid, char* buffer, size_t size) {
    return RTQDaemonConfig::UserNameOf(uid, buffer, size) ? buffer : "?";
}

const char* GroupName(gid_t gid, char* buffer, size_t size) {
    return RTQDaemonConfig::GroupNameOf(gid, buffer, size) ? buffer : "?";
}

// Supplementary groups first (while the process may still change them),
// then the group, then the user: each checked, and a failure ends the
// process, since running on with more privilege than configured is worse
// than not running. A user without a configured group takes the user's
// own group, so that root's group is not kept behind the new user; only
// root can change these, and a process that is not root tries just what
// is configured (and fails on it if it is not its own).
void DropPrivileges(RTQDaemonConfig* config) {
    if (!config->HasRunAsUser() && !config->HasRunAsGroup()) return;
    bool haveGroup = config->HasRunAsGroup();
    gid_t gid = config->GetRunAsGroup();
    if (geteuid() == 0) {
        if (config->HasRunAsUser()) {
            struct passwd entry, *found = nullptr;
            char scratch[4096];
            if (getpwuid_r(config->GetRunAsUser(), &entry, scratch, sizeof scratch, &found) != 0 || found == nullptr) {
                XSysLog::LogText(XSysLog::kError, "initgroups failed: unknown user");
                exit(1);
            }
            if (!haveGroup) gid = found->pw_gid, haveGroup = true;
            if (initgroups(found->pw_name, gid) != 0) FailWithErrno("initgroups failed");
        } else if (setgroups(0, nullptr) != 0) {
            FailWithErrno("setgroups failed");
        }
    }
    if (haveGroup && setgid(gid) != 0) FailWithErrno("setgid failed");
    if (config->HasRunAsUser() && setuid(config->GetRunAsUser()) != 0) FailWithErrno("setuid failed");
}

// ---------------------------------------------------------------------------
// The control socket

// One daemon per control socket: a second one would monitor the same maps
// and, at its end, leave the first one unreachable. It stops before it
// touches anything of the first one's (pid file, settings folder, logs),
// while whoever started it still sees its status.
void RefuseSecondDaemon(RTQDaemonConfig* config) {
    const char* path = config->GetControlSocket();
    // Only a server of the identity the daemon runs as (or root's) is a
    // daemon: another user's is a squatter, whose socket the control
    // server replaces.
    uid_t owner = config->HasRunAsUser() ? config->GetRunAsUser() : geteuid();
    SInt32 pid = 0;
    if (!XSocketUNIX::IsServedBy(path, UInt32(owner), &pid)) return;
    std::string who = "Another Topowatcher daemon";
    if (pid > 0) who += " (pid " + std::to_string(pid) + ")";
    if (const char* log = getenv(kSysLogPathVariable)) XSysLog::SetSocketPath(log);
    XSysLog::Open("topowatcherd");
    SayOnce(who + " answers on the control socket " + path + "; not starting.");
    exit(1);
}

// The socket's folder belongs to the identity the daemon is about to take,
// and is made while it may still be root. A folder that is a link or
// someone else's ends the start; one that cannot be made leaves the daemon
// without control socket, which its server reports.
void PrepareControlSocketFolder(RTQDaemonConfig* config) {
    uid_t uid = config->HasRunAsUser() ? config->GetRunAsUser() : geteuid();
    gid_t gid = getegid();
    if (config->HasRunAsGroup()) {
        gid = config->GetRunAsGroup();
    } else if (config->HasRunAsUser()) {
        struct passwd entry, *found = nullptr;
        char scratch[4096];
        if (getpwuid_r(uid, &entry, scratch, sizeof scratch, &found) == 0 && found != nullptr) gid = found->pw_gid;
    }
    const char* path = config->GetControlSocket();
    SInt32 err = UControlSocketFolder::Prepare(path, uid, gid, config->HasRunAsGroup());
    if (err == 0) return;
    const bool refused = err == ELOOP || err == ENOTDIR || err == EPERM || err == UControlSocketFolder::kErrOpenToAll;
    const char* why = err == ELOOP                               ? "it is a symbolic link"
                      : err == ENOTDIR                           ? "it is not a folder"
                      : err == EPERM                             ? "it belongs to another user"
                      : err == UControlSocketFolder::kErrOpenToAll ? "every user may write it"
                                                                 : strerror(int(err));
    std::string folder(path);
    if (size_t slash = folder.rfind('/'); slash != std::string::npos && slash > 0) folder.erase(slash);
    SayOnce("The folder " + folder + " of the control socket " + path + " cannot be used: " + why + ".");
    if (refused) exit(1);
}

// ---------------------------------------------------------------------------
// The administrator given with -A

// A password in "[user[:pass]@]address" would stay readable by every local
// user in the process's command line: blank it out in the argument copy
// (the configuration keeps its own copy).
void ScrubAdminPassword(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (strcmp(argv[i], "-A") != 0) continue;
        char* text = argv[i + 1];
        char* at = strrchr(text, '@');
        char* colon = strchr(text, ':');
        if (at != nullptr && colon != nullptr && colon < at) {
            memset(colon + 1, '*', size_t(at - colon - 1));
            XSysLog::LogText(XSysLog::kError,
                             "Warning: a password was given on the command line with -A; "
                             "other local users may have seen it.");
        }
        return;
    }
}

// The address text with any password shown as "****".
void MaskedAdminAddress(const char* text, char* out, size_t size) {
    const char* at = strrchr(text, '@');
    const char* colon = strchr(text, ':');
    if (at != nullptr && colon != nullptr && colon < at)
        snprintf(out, size, "%.*s:****%s", int(colon - text), text, at);
    else
        snprintf(out, size, "%s", text);
}

// ---------------------------------------------------------------------------
// The configuration dump of debug mode: into the Debug log only, where
// whoever looks into a fault finds it; the console keeps its one line on
// where the logs are.

void DumpDaemonConfig(int argc, char** argv) {
    RTQDaemonConfig* config = gDaemonConfig;
    gDebug->LogOnly("******** Topowatcher Config ********\r");
    gDebug->LogOnly("%d Command line arguments: ", argc);
    for (int i = 0; i < argc; ++i) gDebug->LogOnly("'%s' ", argv[i]);
    gDebug->LogOnly("\r");
    gDebug->LogOnly("Daemon Configuration:\r");
    gDebug->LogOnly("  debug_flag=%s\r", config->IsDebug() ? "true" : "false");
    gDebug->LogOnly("  version_flag=%s\r", config->IsVersion() ? "true" : "false");
    char name[256];
    if (config->GetUserName(name, sizeof name))
        gDebug->LogOnly("  run_as_user=%lu (%s)\r", UInt32(config->GetRunAsUser()), name);
    else
        gDebug->LogOnly("  run_as_user=%lu (%s)\r", UInt32(config->GetRunAsUser()), "(null)");
    if (config->GetGroupName(name, sizeof name))
        gDebug->LogOnly("  run_as_group=%lu (%s)\r", UInt32(config->GetRunAsGroup()), name);
    else
        gDebug->LogOnly("  run_as_group=%lu (%s)\r", UInt32(config->GetRunAsGroup()), "(null)");
    gDebug->LogOnly("  settings_folder_path=\"%s\"\r", config->GetSettingsFolder());
    gDebug->LogOnly("  font_folder_path=\"%s\"\r", config->GetFontFolder());
    if (const char* helper = config->GetAuthSockDaemon())
        gDebug->LogOnly("  auth_sock_daemon=\"%s\"\r", helper);
    else
        gDebug->LogOnly("  auth_sock_daemon=(null)\r");
    char admin[RGetOpt::kMaxArgLen + 8];
    MaskedAdminAddress(config->GetAdminAddress(), admin, sizeof admin);
    gDebug->LogOnly("  admin_address=\"%s\"\r", admin);
    UTQGlobals::DumpConfig();
    gDebug->LogOnly("************************************\r");
    gDebug->Flush();
}

// The servers that listen, each with its port, and the local
// administrator's log-in when it has no password: the rest of the start line.
std::string ListeningServers() {
    std::string text;
    auto add = [&text](CStreamServer* server, const char* before, const char* after) {
        if (server == nullptr || !server->IsListening()) return;
        text += before + std::to_string(server->GetPortNumber()) + after;
    };
    add(gWebServer, "; web: http://127.0.0.1:", "/");
    add(gTarnServer, "; remote access: port ", "");
    add(gTelnetServer, "; telnet: port ", "");
    Str255 password = {0};
    CUsersAndGroupsDatabase* users = CUsersAndGroupsFactory::GetUsersAndGroups()->GetDatabase();
    if (!text.empty() && gDaemonConfig->IsLocalAdmin() && users->GetUserPassword("Admin"_p, password) &&
        password[0] == 0)
        text += "; log in as \"Admin\" without a password from 127.0.0.1";
    memset(password, 0, sizeof password);
    return text;
}

// Debug mode's one line on where to look: the event log's file now (it
// starts a new one at its rotation times), the settings folder and the
// servers a user can reach.
void ShowWhereTheLogsAre() {
    XString path(256);
    std::string where;
    CEventLogFile* log = gEventLogList ? gEventLogList->FindEventLogFlags(CEventLogFile::kDefaultKind) : nullptr;
    XFile file;
    if (log != nullptr && log->GetLogFile() != nullptr) {
        log->GetLogFile()->GetFile(&file);
        file.GetFullPath(&path);
        where = path.GetCStr();
    } else if (gEventLogList != nullptr && CEventLogFile::GetLogFolder(&file)) {
        file.GetFullPath(&path);
        where = std::string(path.GetCStr()) + " (no event log file open)";
    } else {
        where = "none while the daemon sleeps";
    }
    fprintf(stderr, "TQ> Event log: %s; settings folder: %s%s\n", where.c_str(), gDaemonConfig->GetSettingsFolder(),
            ListeningServers().c_str());
}

// A start that fails leaves no pid file behind; exit runs this too.
void RemovePidFileAtExit() {
    if (gDaemonConfig) gDaemonConfig->RemovePidFile();
}

// A configured settings folder must lie in a folder that exists: a
// mistyped value must not make the daemon start on a new, empty folder.
// (A relative path is the default, in the program's folder; a relative
// value is refused with the configuration.)
void CheckSettingsFolder(RTQDaemonConfig* config) {
    const char* path = config->GetSettingsFolder();
    if (path[0] != '/') return;
    std::string parent(path);
    while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
    parent.erase(parent.find_last_of('/') + 1);
    struct stat info;
    if (stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return;
    SayOnce(std::string("Settings folder \"") + path + "\": its parent folder does not exist");
    exit(1);
}

void ReportInitFailure() {
    RemovePidFileAtExit();
    XReportInitFailure();
}

}  // namespace

int realmain(int argc, char** argv) {
    // System log lines that find no log (a machine without one) go to
    // standard error while there is one to read them: until the process
    // detaches, and all along in debug mode.
    XSysLog::SetConsoleFallback(TRUE);

    // 1. The command line and the configuration file (whose fatal faults
    // are logged too, so the log's socket is set first).
    if (const char* path = getenv(kSysLogPathVariable)) XSysLog::SetSocketPath(path);
    RGetOpt options(argc, argv, "df:vA:", kUsage);
    RTQDaemonConfig::Install(new RTQDaemonConfig(&options));
    RTQDaemonConfig* config = gDaemonConfig;
    if (!config->IsVersion()) RefuseSecondDaemon(config);

    // 2. Detach, keeping the working folder.
    if (!config->IsDebug() && !config->IsVersion()) {
        if (daemon(1, 0) != 0) {
            XSysLog::Open("topowatcherd");
            FailWithErrno("daemon failed");
        }
        XSysLog::SetConsoleFallback(FALSE);
    }

    // 3. Files are shared with the configured group, never with everyone.
    umask(config->HasRunAsGroup() ? 002 : 022);

    // 4. The system log.
    if (const char* path = getenv(kResolverConfVariable)) XSocketInterfaces::SetResolverConfPath(path);
    XSysLog::Open("topowatcherd");
    ScrubAdminPassword(argc, argv);

    // 5. Signals.
    install_signal_handler(SIGTERM, sig_term, SA_RESTART);
    // SIGINT ends only a daemon in debug mode; a detached one ignores it
    // (its default action would end the process without its shut-down).
    if (config->IsDebug())
        install_signal_handler(SIGINT, sig_term, SA_RESTART);
    else
        install_signal_handler(SIGINT, SIG_IGN, 0);
    install_signal_handler(SIGHUP, sig_hup, SA_RESTART);
    install_signal_handler(SIGCHLD, sig_chld, SA_RESTART | SA_NOCLDSTOP);
    install_signal_handler(SIGPIPE, SIG_IGN, 0);

    // 6. The control socket's folder and the pid file, while the process
    // may still write where root keeps such things; then group, then user.
    if (!config->IsVersion()) {
        CheckSettingsFolder(config);
        PrepareControlSocketFolder(config);
        config->SavePidFile();
        atexit(RemovePidFileAtExit);
    }
    DropPrivileges(config);

    // 7. The start line: -v starts nothing, and prints its version alone.
    if (!config->IsVersion()) {
        char userName[256], groupName[256];
        XSysLog::Log(XSysLog::kInfo, "Topowatcher daemon started. (euid=%s[%d], egid=%s[%d])",
                     UserName(geteuid(), userName, sizeof userName), SInt32(geteuid()),
                     GroupName(getegid(), groupName, sizeof groupName), SInt32(getegid()));

        // Every probe, server and client shares the descriptors: the few a
        // login session gets by default would let a crowd of clients starve
        // the rest.
        UInt64 filesBefore = 0, filesAfter = 0;
        if (SInt32 error = UPosix::RaiseOpenFileLimit(&filesBefore, &filesAfter); error != 0)
            XSysLog::Log(XSysLog::kError, "The open-file limit stays at %lu: %s", UInt32(filesBefore),
                         strerror(int(error)));
        else if (filesAfter != filesBefore)
            XSysLog::Log(XSysLog::kInfo, "The open-file limit was raised from %lu to %lu.", UInt32(filesBefore),
                         UInt32(filesAfter));
    }

    // 8. The platform layer; debug output is echoed to standard error.
    XPlatformInit(argc, argv);
    XSetBugReportHandler(XDaemonBugReport);
    gDebug->SetEchoToStderr(TRUE);
    // Debug mode shows the event lines as they are written.
    CEventLogFileList::SetConsoleEcho(config->IsDebug());

    // 9. -v.
    if (config->IsVersion()) config->PrintVersion();

    // 10-12.
    if (chdir("/") != 0) XSysLog::LogErrno(XSysLog::kError, "chdir error");
    if (const char* helper = config->GetAuthSockDaemon()) {
        if (helper[0] != '\0') XSocketUtils::SetAuthDaemonPathName(helper);
    }
    // Host names must never hold up the main loop.
    CNodeAddr::SetHostLookup(UDaemonHostLookup::LookupAddr);
    // The device kinds and the server core's subsystems, in one order.
    UDaemonSubsystems::Install();
    // The daemon's telnet server has RELOAD.
    CTelnetServer::InstallReload([] {
        if (sApplication != nullptr) sApplication->Reload();
    });

    // 13. The application object and the server core.
    try {
        sApplication = new (std::nothrow) CTQDaemonApplication();
        XThrowIfNULL(sApplication);
        gDaemon = sApplication;
        sApplication->ITQDaemonApp();
    } catch (...) {
        ReportInitFailure();
        // The report ends the process; should a handler let it return, the
        // start has still failed.
        config->RemovePidFile();
        return 1;
    }

    // 14-15.
    if (config->IsDebug()) {
        DumpDaemonConfig(argc, argv);
        ShowWhereTheLogsAre();
    }
    // From here standard error is written a turn at a time (the loop
    // empties the buffer before it waits): a busy web server's event lines
    // would otherwise cost a write each.
    // The buffer is the program's: glibc would keep unbuffered stderr's
    // one byte as the buffer if given none.
    static char consoleBuffer[1 << 16];
    fflush(stderr);
    setvbuf(stderr, consoleBuffer, _IOFBF, sizeof consoleBuffer);
    sApplication->Run();
    sApplication->Exit();
    // Lookups still inside the resolver end before the process does.
    UDaemonHostLookup::Forget();
    XGetAddrInfoIP::JoinWorkers(XGetAddrInfoIP::kExitWaitTicks);

    // 16.
    XSysLog::LogText(XSysLog::kInfo, "Topowatcher daemon exiting gracefully.");
    if (config->IsDebug()) fprintf(stderr, "TQ> Exiting.\n");
    config->RemovePidFile();
    return 0;
}

int main(int argc, char** argv) { return realmain(argc, argv); }
