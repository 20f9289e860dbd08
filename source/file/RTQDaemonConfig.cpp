// The daemon's configuration: defaults, command line, configuration file.
#include "RTQDaemonConfig.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "RGetOpt.h"
#include "UString.h"
#include "XPlatform.h"
#include "XSocketDDP.h"
#include "XSysLog.h"

namespace {
RTQDaemonConfig* sInstalled = nullptr;
}  // namespace

RTQDaemonConfig* const& gDaemonConfig = sInstalled;
RTQDaemonConfig::FatalExit RTQDaemonConfig::cFatalExit = exit;

// Telnet, the DHCP probe's client port, web, NTP, SNMP, SNMP traps. The
// remote-access server's 8181 needs no privilege.
const std::vector<UInt16> RTQDaemonConfig::kDefaultPrivilegedPorts = {23, 68, 80, 123, 161, 162};

namespace {

// The C character classes, whatever locale the process runs in.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsLetterOrDigit(char c) { return IsLetter(c) || (c >= '0' && c <= '9'); }

// The longest line the file may hold, its line feed not counted.
constexpr size_t kMaxLineLength = 499;

// Reads one line into `line` (NUL-terminated, without its line feed) and
// sets `tooLong` when the line held more than kMaxLineLength characters: it
// is then read to its end and dropped, never cut into pieces (the tail of a
// long comment would otherwise read as a line of its own). FALSE at the end
// of the file.
bool ReadLine(FILE* file, char (&line)[kMaxLineLength + 1], bool& tooLong) {
    size_t len = 0;
    tooLong = false;
    int c = getc(file);
    if (c == EOF) return false;
    for (; c != EOF && c != '\n'; c = getc(file)) {
        if (len < kMaxLineLength)
            line[len++] = char(c);
        else
            tooLong = true;
    }
    line[len] = '\0';
    return true;
}

}  // namespace

void RTQDaemonConfig::Install(RTQDaemonConfig* config) {
    sInstalled = config;
    gConfigReader = config;
}

RTQDaemonConfig::RTQDaemonConfig()
    : pid_file(""),
      font_folder_path("Topowatcher Settings/Fonts"),
      auth_sock_daemon(""),
      settings_folder("Topowatcher Settings"),
      group_name(""),
      admin_address(""),
      config_file("") {}

RTQDaemonConfig::RTQDaemonConfig(RGetOpt* options) : RTQDaemonConfig() {
    XAssert(options);
    debug_flag = options->FindOpt('d', nullptr);
    version_flag = options->FindOpt('v', nullptr);
    std::vector<char> text(RGetOpt::kMaxArgLen);
    if (options->FindOpt('A', text.data())) admin_address.SetData(text.data(), UInt32(strlen(text.data())));
    if (options->FindOpt('f', text.data())) ParseConfigFile(text.data());
}

RTQDaemonConfig::FatalExit RTQDaemonConfig::SetFatalExit(FatalExit exitFunc) {
    FatalExit previous = cFatalExit;
    cFatalExit = exitFunc ? exitFunc : exit;
    return previous;
}

void RTQDaemonConfig::Fatal() {
    fflush(stderr);
    cFatalExit(1);
}

// ---------------------------------------------------------------------------
// Paths

void RTQDaemonConfig::SetPath(XString& field, const char* path) {
    XAssert(path);
    size_t len = strlen(path);
    if (len >= XString::kMaxCapacity) XThrow(kErrParam);
    field.SetData(path, UInt32(len));
}

void RTQDaemonConfig::SetFontFolder(const char* path) { SetPath(font_folder_path, path); }

void RTQDaemonConfig::SetAuthSockDaemon(const char* path) { SetPath(auth_sock_daemon, path); }

void RTQDaemonConfig::SetSettingsFolder(const char* path) { SetPath(settings_folder, path); }

void RTQDaemonConfig::SetControlSocket(const char* path) {
    XAssert(path);
    if (strlen(path) >= sizeof(sockaddr_un::sun_path)) XThrow(kErrParam);
    SetPath(control_socket, path);
}

void RTQDaemonConfig::SetGroup(const char* name) {
    XAssert(name);
    size_t len = strlen(name);
    if (len > 255) XThrow(kErrParam);
    group_name.SetData(name, UInt32(len));
}

const char* RTQDaemonConfig::ResolvedPath(XString& field) {
    const char* folder = XGetApplicationDir(FALSE);
    if (field.GetLength() == 0 || field.FirstChar() == '/' || folder[0] != '/') return field.GetCStr();
    size_t folderLen = strlen(folder);
    bool slash = folder[folderLen - 1] != '/';
    if (folderLen + (slash ? 1 : 0) + field.GetLength() >= XString::kMaxCapacity) XThrow(kErrParam);
    XString relative(field);
    field.SetData(folder, UInt32(folderLen));
    if (slash) field.PushChar('/');
    field.Append(relative.GetCStr(), relative.GetLength());
    return field.GetCStr();
}

const char* RTQDaemonConfig::GetFontFolder() { return ResolvedPath(font_folder_path); }

const char* RTQDaemonConfig::GetSettingsFolder() { return ResolvedPath(settings_folder); }

const char* RTQDaemonConfig::GetAuthSockDaemon() {
    if (auth_sock_daemon.GetLength() == 0) return nullptr;
    return ResolvedPath(auth_sock_daemon);
}

// ---------------------------------------------------------------------------
// Identities

Boolean RTQDaemonConfig::UserNameOf(uid_t uid, char* name, size_t size) {
    name[0] = '\0';
    struct passwd entry, *found = nullptr;
    char buffer[4096];
    if (getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr) return FALSE;
    snprintf(name, size, "%s", found->pw_name);
    return TRUE;
}

Boolean RTQDaemonConfig::GroupNameOf(gid_t gid, char* name, size_t size) {
    name[0] = '\0';
    struct group entry, *found = nullptr;
    char buffer[4096];
    if (getgrgid_r(gid, &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr) return FALSE;
    snprintf(name, size, "%s", found->gr_name);
    return TRUE;
}

Boolean RTQDaemonConfig::GetUserName(char* name, size_t size) const {
    name[0] = '\0';
    return has_user && UserNameOf(run_as_user, name, size);
}

Boolean RTQDaemonConfig::GetGroupName(char* name, size_t size) const {
    name[0] = '\0';
    return has_group && GroupNameOf(run_as_group, name, size);
}

// ---------------------------------------------------------------------------
// Version and pid file

void RTQDaemonConfig::PrintVersion() {
    Str255 version;
    XGetApplicationVersionStr(version);
    // The console reads UTF-8; the version text is Mac Roman.
    UString::MacRomanToUTF8(version);
    fprintf(stderr, "%.*s\n", int(version[0]), reinterpret_cast<const char*>(version + 1));
    fflush(stderr);
    // Asked for and done: a success, not the failure exit of XExitProcess
    // (which would also log the end as an error).
    if (gDebug) gDebug->Flush();
    exit(0);
}

namespace {

// "Error creating pid file ...", on standard error and the system log.
void ReportPidFileError(const char* path, const char* why) {
    fprintf(stderr, "Error creating pid file \"%s\": %s\n", path, why);
    XSysLog::Log(XSysLog::kError, "Error creating pid file \"%s\": %s", path, why);
}

// Opens the pid file without following a link and without waiting on a
// FIFO: a descriptor of a plain file with no other names, or -1 with errno
// set (ELOOP for a link, ENXIO for a FIFO, EINVAL for anything else but a
// plain file).
int OpenPidFile(const char* path, int flags) {
    int fd = open(path, flags | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1 ||
        fcntl(fd, F_SETFL, flags & O_ACCMODE) != 0) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

}  // namespace

Boolean RTQDaemonConfig::SavePidFile() {
    if (pid_file.GetLength() == 0) return TRUE;
    const char* path = pid_file.GetCStr();
    if (debug_flag) fprintf(stderr, "TQ> Saving PID file: %s\n", path);
    int fd = OpenPidFile(path, O_WRONLY | O_CREAT);
    if (fd < 0) {
        // ENXIO: a FIFO without a reader refuses a non-blocking writer.
        bool planted = errno == ELOOP || errno == EINVAL || errno == ENXIO;
        ReportPidFileError(path, planted ? "a link or not a plain file stands there" : strerror(errno));
        return FALSE;
    }
    // Readable by everyone (whoever stops the daemon reads it), whatever
    // the file-creation mask; owned by the user the daemon will run as, so
    // that it can still empty the file at its end.
    char text[32];
    int n = snprintf(text, sizeof text, "%d\n", int(getpid()));
    bool written = ftruncate(fd, 0) == 0 && fchmod(fd, 0644) == 0 &&
                   (!has_user || geteuid() != 0 || fchown(fd, run_as_user, gid_t(-1)) == 0) &&
                   write(fd, text, size_t(n)) == n;
    int err = errno;
    if (close(fd) != 0 && written) written = false, err = errno;
    pid_file_written = TRUE;
    if (!written) ReportPidFileError(path, strerror(err));
    return written;
}

void RTQDaemonConfig::RemovePidFile() {
    if (!pid_file_written) return;
    pid_file_written = FALSE;
    // Only a file that still names this process: another daemon may have
    // taken the path over since.
    char text[32] = {0};
    int fd = OpenPidFile(pid_file.GetCStr(), O_RDWR);
    if (fd < 0) return;
    ssize_t n = read(fd, text, sizeof text - 1);
    if (n > 0 && atol(text) == long(getpid()) && unlink(pid_file.GetCStr()) != 0) {
        // A folder of root's, left by a daemon that now runs as its own
        // user: the file it owns is emptied, so no stale id is read.
        if (ftruncate(fd, 0) != 0)
            XSysLog::Log(XSysLog::kError, "Cannot remove pid file \"%s\": %s", pid_file.GetCStr(), strerror(errno));
    }
    close(fd);
}

// ---------------------------------------------------------------------------
// Configuration file

void RTQDaemonConfig::ParseConfigFile(const char* path) {
    if (debug_flag) fprintf(stderr, "TQ> Reading configuration file: %s\n", path);
    FILE* file = fopen(path, "re");
    if (file == nullptr) {
        fprintf(stderr, "can't open config file: %s\n", path);
        Fatal();
        return;
    }
    // Closed also when a fatal fault does not end the process (tests).
    std::unique_ptr<FILE, int (*)(FILE*)> keeper(file, fclose);
    // Kept for the privileged helper, which is started after the daemon has
    // left its working folder.
    if (char* absolute = realpath(path, nullptr)) {
        if (strlen(absolute) < XString::kMaxCapacity) config_file.SetData(absolute, UInt32(strlen(absolute)));
        free(absolute);
    }
    char line[kMaxLineLength + 1];
    bool tooLong = false;
    for (SInt32 lineNumber = 1; ReadLine(file, line, tooLong); ++lineNumber) {
        if (tooLong) {
            fprintf(stderr, "line %d is longer than %d characters, ignored\n", int(lineNumber), int(kMaxLineLength));
            continue;
        }
        // A CR LF line keeps its "\r"; only the last line, without a line
        // feed, loses a final one.
        size_t len = strlen(line);
        if (len > 0 && line[len - 1] == '\r' && feof(file)) line[len - 1] = '\0';
        ParseConfigLine(line, lineNumber);
    }
}

void RTQDaemonConfig::ParseCmd(char* line, CmdInfo* info) {
    info->name = nullptr;
    info->value = nullptr;
    char* p = line;
    while (IsBlank(*p)) ++p;
    if (!IsLetter(*p)) {
        if (*p != '#' && *p != '\0') fprintf(stderr, "bad cmd start\n");
        return;
    }
    char* name = p;
    while (IsLetterOrDigit(*p)) ++p;
    if (*p == '\0') {
        info->name = name;
        return;
    }
    if (!IsBlank(*p)) {
        fprintf(stderr, "bad cmd name\n");
        return;
    }
    *p++ = '\0';
    while (IsBlank(*p)) ++p;
    if (*p == '"') {
        char* value = p + 1;
        char* close = strchr(value, '"');
        if (close == nullptr) {
            fprintf(stderr, "unterminated quoted param\n");
            return;
        }
        *close = '\0';
        info->name = name;
        info->value = value;
        return;
    }
    // Blanks before a comment stay in the value.
    char* comment = strchr(p, '#');
    if (comment) *comment = '\0';
    info->name = name;
    info->value = p;
}

void RTQDaemonConfig::ParseConfigLine(char* line, SInt32 lineNumber) {
    CmdInfo info;
    ParseCmd(line, &info);
    if (info.name == nullptr) return;
    struct Key {
        const char* name;
        void (RTQDaemonConfig::*handler)(const char*);
    };
    static const Key kKeys[] = {{"PidFile", &RTQDaemonConfig::KeyPidFile},
                                {"User", &RTQDaemonConfig::KeyUser},
                                {"Group", &RTQDaemonConfig::KeyGroup},
                                {"SettingsFolder", &RTQDaemonConfig::KeySettingsFolder},
                                {"PrivilegedSocketTool", &RTQDaemonConfig::KeyAuthSockDaemon},
                                {"FontFolder", &RTQDaemonConfig::KeyFontFolder},
                                {"ControlSocket", &RTQDaemonConfig::KeyControlSocket},
                                {"PrivilegedPorts", &RTQDaemonConfig::KeyPrivilegedPorts},
                                {"SoundCommand", &RTQDaemonConfig::KeySoundCommand},
                                {"LocalAdmin", &RTQDaemonConfig::KeyLocalAdmin},
                                {"AppleTalkOverUDP", &RTQDaemonConfig::KeyAppleTalkOverUDP}};
    for (const Key& key : kKeys) {
        if (strcasecmp(info.name, key.name) == 0) {
            (this->*key.handler)(info.value);
            return;
        }
    }
    fprintf(stderr, "Unrecognized cmd: %s (line %d)\n", info.name, int(lineNumber));
}

// The keys whose value must be an absolute path.
Boolean RTQDaemonConfig::CheckAbsolutePath(const char* key, const char* value) {
    if (value == nullptr) {
        fprintf(stderr, "no argument to %s\n", key);
        return FALSE;
    }
    if (value[0] != '/') {
        fprintf(stderr, "%s argument must be fully qualified\n", key);
        return FALSE;
    }
    return TRUE;
}

void RTQDaemonConfig::KeyPidFile(const char* value) {
    if (CheckAbsolutePath("PidFile", value)) SetPath(pid_file, value);
}

void RTQDaemonConfig::KeyUser(const char* value) {
    if (value == nullptr) {
        fprintf(stderr, "no argument to User\n");
        return;
    }
    struct passwd entry, *found = nullptr;
    char buffer[4096];
    if (getpwnam_r(value, &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr) {
        fprintf(stderr, "bad user name: %s\n", value);
        Fatal();
        return;
    }
    run_as_user = found->pw_uid;
    has_user = TRUE;
}

void RTQDaemonConfig::KeyGroup(const char* value) {
    if (value == nullptr) {
        fprintf(stderr, "no argument to Group\n");
        return;
    }
    struct group entry, *found = nullptr;
    char buffer[4096];
    if (getgrnam_r(value, &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr ||
        strlen(found->gr_name) > 255) {
        fprintf(stderr, "bad group name: %s\n", value);
        Fatal();
        return;
    }
    run_as_group = found->gr_gid;
    has_group = TRUE;
    SetGroup(found->gr_name);
}

void RTQDaemonConfig::KeySettingsFolder(const char* value) {
    if (CheckAbsolutePath("SettingsFolder", value)) {
        SetSettingsFolder(value);
        return;
    }
    // A daemon that quietly took the folder beside the program instead
    // would start on new, empty settings.
    XSysLog::Log(XSysLog::kError, "SettingsFolder \"%s\" is not an absolute path", value ? value : "");
    Fatal();
}

void RTQDaemonConfig::KeyAuthSockDaemon(const char* value) {
    if (value == nullptr || value[0] == '\0') {
        fprintf(stderr, "no argument to AuthSockDaemon\n");
        return;
    }
    SetAuthSockDaemon(value);
}

void RTQDaemonConfig::KeyFontFolder(const char* value) {
    if (CheckAbsolutePath("FontFolder", value)) SetFontFolder(value);
}

void RTQDaemonConfig::KeySoundCommand(const char* value) {
    if (CheckAbsolutePath("SoundCommand", value)) SetSoundCommand(value);
}

void RTQDaemonConfig::KeyLocalAdmin(const char* value) {
    if (value == nullptr) {
        fprintf(stderr, "no argument to %s\n", "LocalAdmin");
        return;
    }
    SetLocalAdmin(strcasecmp(value, "yes") == 0);
}

void RTQDaemonConfig::KeyControlSocket(const char* value) {
    if (!CheckAbsolutePath("ControlSocket", value)) return;
    if (strlen(value) >= sizeof(sockaddr_un::sun_path)) {
        fprintf(stderr, "ControlSocket argument is too long\n");
        return;
    }
    SetControlSocket(value);
}

void RTQDaemonConfig::KeyPrivilegedPorts(const char* value) {
    if (value == nullptr) {
        fprintf(stderr, "no argument to PrivilegedPorts\n");
        return;
    }
    if (!ParsePortList(value, &privileged_ports)) fprintf(stderr, "bad port list for PrivilegedPorts: %s\n", value);
}

void RTQDaemonConfig::KeyAppleTalkOverUDP(const char* value) {
    std::vector<UInt16> ports;
    if (value == nullptr) {
        fprintf(stderr, "no argument to AppleTalkOverUDP\n");
    } else if (!ParsePortList(value, &ports) || ports.size() != 1) {
        fprintf(stderr, "bad port for AppleTalkOverUDP: %s\n", value);
    } else if (ports[0] > XSocketDDP::kMaxOverUDPBase) {
        fprintf(stderr, "AppleTalkOverUDP base port %u is above %u: no room for 256 sockets\n", unsigned(ports[0]),
                unsigned(XSocketDDP::kMaxOverUDPBase));
    } else {
        appletalk_over_udp = ports[0];
    }
}

// ---------------------------------------------------------------------------
// Privileged ports

Boolean RTQDaemonConfig::ParsePortList(const char* text, std::vector<UInt16>* ports) {
    XAssert(text);
    XAssert(ports);
    std::vector<UInt16> list;
    const char* p = text;
    for (;;) {
        while (IsBlank(*p) || *p == ',') ++p;
        if (*p == '\0') break;
        UInt32 port = 0;
        const char* digits = p;
        // Once past the range it stays there, without overflowing.
        for (; *p >= '0' && *p <= '9'; ++p)
            if (port <= 65535) port = port * 10 + UInt32(*p - '0');
        if (p == digits || port == 0 || port > 65535) return FALSE;
        if (!(IsBlank(*p) || *p == ',' || *p == '\0')) return FALSE;
        list.push_back(UInt16(port));
    }
    *ports = std::move(list);
    return TRUE;
}

Boolean RTQDaemonConfig::ReadPrivilegedPorts(FILE* file, std::vector<UInt16>* ports) {
    XAssert(file);
    XAssert(ports);
    static const char kKey[] = "PrivilegedPorts";
    constexpr size_t kKeyLen = sizeof kKey - 1;
    char line[4096];
    bool found = false;
    bool continued = false;  // the rest of a line too long for the buffer
    std::vector<UInt16> list;
    while (fgets(line, sizeof line, file) != nullptr) {
        size_t len = strlen(line);
        bool whole = len > 0 && line[len - 1] == '\n';
        bool skip = continued || (!whole && !feof(file));
        continued = !whole && !feof(file);
        if (skip) continue;
        if (whole) line[len - 1] = '\0';
        const char* p = line;
        while (IsBlank(*p)) ++p;
        // Only this key's lines are split: the others are the daemon's to
        // judge and report.
        if (strncasecmp(p, kKey, kKeyLen) != 0 || !(IsBlank(p[kKeyLen]) || p[kKeyLen] == '\0')) continue;
        CmdInfo info;
        ParseCmd(line, &info);
        if (info.value == nullptr) continue;
        std::vector<UInt16> parsed;
        if (!ParsePortList(info.value, &parsed)) continue;
        list = std::move(parsed);
        found = true;
    }
    if (!found) return FALSE;
    *ports = std::move(list);
    return TRUE;
}
